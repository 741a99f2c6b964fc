/*
 * Drives the Linux group chat window on top of the shared group chat controller logic.
 * Construction runs initialize, which sets up the member list, placement, the toolbar buttons, the
 * focus and typing signals and dragging by the status bar. It then starts a timer so that
 * initDockWidget sets up the member dock once the window is built, and initDockWidget may start a
 * second timer for onFocus. The toolbar's show button hides or shows the dock, and typing names
 * appear in the status bar. showWindowNotification and onChatWindowFocused set and clear the
 * attention flag under one lock, so a dock helper addNotification is matched by a
 * substractNotification when the flag clears or the controller is destroyed.
 */
#include "ui/chat/linux/groupchatdialogcontroller.h"

#include "chatsessions/chatroomchatsession.h"
#include "logging/logmanager.h"
#include "ui/chat/buttonchatwidget.h"
#include "ui/chat/buttongroupchatwidgetcontroller.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/groupchatdialog.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/linux/dock.h"
#include "ui/linux/platform.h"
#include "ui/notices/notificationmanager.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/toolkit/windowdragenabler.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace desktop_ui {

namespace {
// Shared by every group chat controller in the process and read when each timer or message starts,
// so the static setters below affect later windows and typing lines.
int g_groupDockMs = 500;
int g_groupFocusMs = 20;
int g_groupTypingMs = 30000;
// The width the member list opens with for its rows: a name of about twenty
// characters whole beside the picture and the status mark.
constexpr int kMemberRowWidth = 200;
} // namespace

void GroupChatDialogController::setSetUpDelays(int dockMs, int focusMs)
{
    // A negative value brings back the default, but zero is kept: setSetUpDelays(0, -1) gives an
    // immediate dock timer and a 20 ms focus delay.
    g_groupDockMs = dockMs >= 0 ? dockMs : 500;
    g_groupFocusMs = focusMs >= 0 ? focusMs : 20;
}

void GroupChatDialogController::setTypingInterval(int ms)
{
    // Unlike the set-up delays, zero also falls back to 30000, because a showMessage timeout of 0
    // would keep the typing line until something clears it.
    g_groupTypingMs = ms > 0 ? ms : 30000;
}

GroupChatDialogController::GroupChatDialogController(GroupChatDialog* window,
                                                     QList<std::shared_ptr<shared::ContactBase>> contacts)
    : GroupChatDialogControllerBase(window, std::move(contacts)), m_drag(new WindowDragEnabler())
{
    // Parented to the controller, so Qt deletes the drag helper together with the controller.
    m_drag->setParent(this);
    LOG_ENTRY(MEMORY) << "GroupChatDialogController()";
    // initialize reads dialog and messageController from the base part, which is already
    // constructed here, and does nothing when there is no dialog.
    initialize();
}

GroupChatDialogController::GroupChatDialogController(GroupChatDialog* window,
                                                     std::shared_ptr<chatsessions::ChatroomChatSession> room)
    : GroupChatDialogControllerBase(window, std::move(room)), m_drag(new WindowDragEnabler())
{
    m_drag->setParent(this);
    LOG_ENTRY(MEMORY) << "GroupChatDialogController()";
    initialize();
}

GroupChatDialogController::~GroupChatDialogController()
{
    LOG_ENTRY(MEMORY) << "~GroupChatDialogController()";
    // A controller destroyed while its window is still flagged would otherwise leave its dock
    // notification behind.
    if (isNeedsAttention())
        MacDockHelper::getInstance()->substractNotification();
}

void GroupChatDialogController::initialize()
{
    if (!dialog)
        return;
    initMemberContainerController();
    initializePosition();
    initializeButtons();
    connect(dialog->chatDialogMessageWidget->txtSendMessage, &SendMessageTextEdit::notifyFocused, this,
            &GroupChatDialogController::onChatWindowFocused);
    // Without a message controller no typing line is ever shown.
    if (messageController)
        connect(messageController, &ChatDialogMessageWidgetController::notifyTyping, this,
                &GroupChatDialogController::onTyping);
    // The status bar becomes a handle for dragging the whole window.
    m_drag->enableWindowDrag(dialog->statusbar, dialog);
    // The dock set-up waits 500 ms by default and is tied to this controller as context, so the
    // call is dropped if the controller is destroyed first.
    QTimer::singleShot(g_groupDockMs, this, &GroupChatDialogController::initDockWidget);
}

QWidget* GroupChatDialogController::getDialog()
{
    return dialog;
}

void GroupChatDialogController::initializeButtons()
{
    if (!dialog)
        return;
    // The old button bar is deleted first so that a second call does not leave two bars on the
    // toolbar. addWidget below makes the toolbar the parent of the new one.
    delete m_buttons;
    m_buttons = new ButtonChatWidget(nullptr);
    m_buttonsController = new ButtonGroupChatWidgetController(m_buttons, session);
    dialog->toolBar->addWidget(m_buttons);
    // notifyShow carries the hide flag straight to onBtnExpandContactsToggled.
    connect(m_buttonsController, &ButtonGroupChatWidgetController::notifyShow, this,
            &GroupChatDialogController::onBtnExpandContactsToggled);
}

void GroupChatDialogController::initDockWidget()
{
    if (!dialog)
        return;
    QDockWidget* dock = dialog->participantDockWidget;
    // The member list is a fixed panel on the left: no floating, closing or
    // moving of its own.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // Removing and adding again puts the dock in the left area wherever the form placed it.
    dialog->removeDockWidget(dock);
    dialog->addDockWidget(Qt::LeftDockWidgetArea, dock);
    // Wide enough for whole member rows: the conversation keeps its own
    // minimum, so the window grows by the list (at its opening size the
    // list was left 68 pixels, cut its rows and scrolled sideways).
    QListWidget* list = dialog->groupChatContactList;
    // The dock's minimum fits rows at their smallest width, while listWidth below is the wider
    // opening width for rows of kMemberRowWidth.
    dock->setMinimumWidth(GroupChatMemberListController::listWidthFor(list, GroupChatMemberListController::RowMinimumWidth));
    dock->show();
    const int listWidth = GroupChatMemberListController::listWidthFor(list, kMemberRowWidth);
    // Activating the layout first makes minimumSizeHint include the dock that was just shown.
    if (QLayout* layout = dialog->layout())
        layout->activate();
    // The window's minimum already counts the dock at its minimum width, so that width is replaced
    // by listWidth. For example, a 500 hint with a 150 dock minimum and a 260 listWidth needs 610,
    // so a 560-wide window grows by 50.
    const int needed = dialog->minimumSizeHint().width() - dock->minimumWidth() + listWidth;
    if (dialog->width() < needed)
        dialog->resize(needed, dialog->height());
    // resizeDocks then gives the dock its opening width inside the widened window.
    dialog->resizeDocks({dock}, {listWidth}, Qt::Horizontal);
    // Lets eventFilter swallow mouse events on the dock's frame.
    dock->installEventFilter(this);
    // Focus given to the dock or to the list passes on to the message box.
    dock->setFocusProxy(dialog->chatDialogMessageWidget->txtSendMessage);
    dialog->groupChatContactList->setFocusProxy(dialog->chatDialogMessageWidget->txtSendMessage);
    // Only a window the user opened takes the focus: an invitation's window
    // stays where the registry left it.
    if (shownWithFocus)
        QTimer::singleShot(g_groupFocusMs, this, &GroupChatDialogController::onFocus);
}

// hide is true when the drawer is to close: the label then offers "Show" and the dock is hidden.
void GroupChatDialogController::onBtnExpandContactsToggled(bool hide)
{
    if (!dialog || !m_buttonsController)
        return;
    QPushButton* button = m_buttonsController->showButton();
    QLabel* label = m_buttonsController->showLabel();
    label->setText(QCoreApplication::translate("ButtonChatWidgetClass", hide ? "Show" : "Hide"));
    button->setToolTip(QCoreApplication::translate("ButtonChatWidgetClass", hide ? "Show Drawer" : "Hide Drawer"));
    // The "hide" property feeds style-sheet rules. Setting the style again and then unpolishing
    // and polishing makes the button pick up the new value.
    button->setProperty("hide", hide);
    button->setStyle(QApplication::style());
    button->style()->unpolish(button);
    button->style()->polish(button);
    dialog->participantDockWidget->setVisible(!hide);
}

void GroupChatDialogController::onTyping(QString name)
{
    if (!dialog)
        return;
    // An empty name means typing stopped, so the line goes away at once.
    if (name.isEmpty()) {
        dialog->statusbar->clearMessage();
        return;
    }
    // Names over 60 characters are cut to 57 plus three dots, keeping the name at 60: a
    // 75-character name shows its first 57.
    if (name.size() > 60)
        name = name.left(57) + QStringLiteral("...");
    dialog->statusbar->showMessage(
        QCoreApplication::translate("ChatDialogMessageWidgetClass", "%1 is typing...").arg(name), g_groupTypingMs);
}

void GroupChatDialogController::onFocus()
{
    if (!dialog)
        return;
    // The window is activated before the message controller gets the keyboard.
    dialog->activateWindow();
    if (messageController)
        messageController->setFocus();
}

void GroupChatDialogController::onChatWindowFocused()
{
    // The mutex is recursive, so a nested call on the same thread while showWindowNotification
    // holds the lock does not block. The test and the clear happen under it together.
    QMutexLocker locker(&m_attentionLock);
    if (!isNeedsAttention())
        return;
    // Only a flagged window removes a dock notification, so the one added in
    // showWindowNotification is removed once.
    MacDockHelper::getInstance()->substractNotification();
    setNeedsAttention(false);
}

void GroupChatDialogController::showWindowNotification()
{
    if (!dialog)
        return;
    QMutexLocker locker(&m_attentionLock);
    // The active flag is worked out again below for this message.
    setActiveNeedsAttention(false);
    QWidget* active = QApplication::activeWindow();
    // A window opened with focus skips both cases and goes straight to the attention path.
    if (!shownWithFocus && active) {
        MainWindowController* shell = MainWindowController::getInstance();
        QWidget* mainWindow = shell ? shell->getMainWindow() : nullptr;
        // With another chat window in front, this one is shown unminimized, but the active chat is
        // activated and raised again so it keeps the keyboard. The attention path still runs
        // afterwards.
        if (active->objectName().contains(QLatin1String("chatdialog"), Qt::CaseInsensitive)) {
            dialog->showNormal();
            active->activateWindow();
            active->raise();
        } else if (mainWindow && active->objectName() == mainWindow->objectName()) {
            Platform::getInstance()->Focus(dialog);
            mainWindow->activateWindow();
            onFocus();
            NotificationManager::getInstance()->playNotificationsSound();
            // Returning here leaves the flag and the dock untouched, because the window was
            // brought up in front of the user.
            return;
        }
    }
    // The dock notification is added only for the first message while the window waits; later
    // messages only bounce the dock.
    if (!isNeedsAttention()) {
        MacDockHelper::getInstance()->addNotification();
        if (dialog->windowState() == Qt::WindowActive)
            setActiveNeedsAttention(true);
    }
    setNeedsAttention(true);
    MacDockHelper::getInstance()->bounceDock();
}

bool GroupChatDialogController::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events on the frame outside the dock's client area are swallowed, so the fixed dock
    // cannot be dragged. The match is by object name, and every other event goes to the base
    // filter.
    if (watched && watched->objectName() == QLatin1String("participantDockWidget")) {
        switch (event->type()) {
        case QEvent::NonClientAreaMouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
            return true;
        default:
            break;
        }
    }
    return GroupChatDialogControllerBase::eventFilter(watched, event);
}

void GroupChatDialogController::setToolBarVisible()
{
    if (dialog && !dialog->toolBar->isVisible())
        dialog->toolBar->setVisible(true);
}

void GroupChatDialogController::onContactAdded(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    GroupChatDialogControllerBase::onContactAdded(std::move(member));
}

void GroupChatDialogController::onContactLeave(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    GroupChatDialogControllerBase::onContactLeave(std::move(member));
}

} // namespace desktop_ui
