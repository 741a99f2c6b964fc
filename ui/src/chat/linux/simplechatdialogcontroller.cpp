/*
 * Drives the Linux one-to-one chat window on top of the shared controller logic. The constructor
 * connects closing and focusing of the message box to onChatWindowFocused and typing to the status
 * bar. It also makes the header holder and the status bar drag handles, then starts watching the
 * window's placement. showWindowNotification checks which window is active and either leaves the
 * user's current chat alone, brings this window up, or sets the attention flag with a dock
 * notification, a bounce and a window manager alert. onChatWindowFocused clears the flag and
 * removes the dock notification.
 */
#include "ui/chat/linux/simplechatdialogcontroller.h"

#include "logging/logmanager.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/linux/simplechatdialog.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/linux/dock.h"
#include "ui/linux/platform.h"
#include "ui/notices/notificationmanager.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/toolkit/windowdragenabler.h"

#include <QApplication>
#include <QStatusBar>
#include <QToolBar>

namespace desktop_ui {

namespace {
// Read at each alert or typing line, so the static setters take effect on the next one.
int g_alertMs = 1000;
int g_typingMs = 30000;
} // namespace

void SimpleChatDialogController::setAlertInterval(int ms)
{
    // Zero is kept: QApplication::alert with 0 keeps the alert until the window is activated.
    g_alertMs = ms >= 0 ? ms : 1000;
}

void SimpleChatDialogController::setTypingInterval(int ms)
{
    // Zero falls back to 30000, since a timeout of 0 would keep the typing line until it is
    // cleared.
    g_typingMs = ms > 0 ? ms : 30000;
}

SimpleChatDialogController::SimpleChatDialogController(SimpleChatDialog* window,
                                                       std::shared_ptr<object_library::JabberId> jid,
                                                       bool const& quietStart)
    : SimpleChatDialogControllerBase(window, std::move(jid), quietStart), m_drag(new WindowDragEnabler())
{
    m_drag->setParent(this);
    LOG_ENTRY(MEMORY) << "SimpleChatDialogController";
    ConnectSimpleChatDialogSignals();
    // Without a window only initializePosition runs, and it returns at once when getDialog gives
    // null.
    if (m_window) {
        m_drag->enableWindowDrag(m_window->toolBarHolder(), m_window);
        m_drag->enableWindowDrag(m_window->statusbar, m_window);
    }
    initializePosition();
}

SimpleChatDialogController::~SimpleChatDialogController()
{
    LOG_ENTRY(MEMORY) << "~SimpleChatDialogController";
}

void SimpleChatDialogController::ConnectSimpleChatDialogSignals()
{
    if (!m_window)
        return;
    // Closing the window counts as having seen the chat and clears a waiting flag.
    connect(m_window, &SimpleChatDialog::notifyWindowClosing, this, &SimpleChatDialogController::onChatWindowFocused);
    connect(m_window->chatDialogMessageWidget->txtSendMessage, &SendMessageTextEdit::notifyFocused, this,
            &SimpleChatDialogController::onChatWindowFocused);
    // Without a transcript controller no typing line is ever shown.
    if (transcript())
        connect(transcript(), &ChatDialogMessageWidgetController::notifyTyping, this,
                &SimpleChatDialogController::onTyping);
}

QWidget* SimpleChatDialogController::getDialog()
{
    return m_window;
}

void SimpleChatDialogController::onTyping(QString name)
{
    if (!m_window)
        return;
    if (name.isEmpty()) {
        // An empty message with no timeout clears the line.
        m_window->statusbar->showMessage(QString(), 0);
        return;
    }
    // Names over 60 characters are cut to 57 plus three dots.
    if (name.size() > 60)
        name = name.left(57) + QStringLiteral("...");
    m_window->statusbar->showMessage(
        QCoreApplication::translate("ChatDialogMessageWidgetClass", "%1 is typing...").arg(name), g_typingMs);
}

void SimpleChatDialogController::showWindowNotification()
{
    if (!m_window)
        return;
    setActiveNeedsAttention(false);
    QWidget* active = QApplication::activeWindow();
    if (active) {
        MainWindowController* shell = MainWindowController::getInstance();
        QWidget* mainWindow = shell ? shell->getMainWindow() : nullptr;
        // A tabbed chat container counts as a chat window too. Only a minimized top-level window
        // is shown, without taking activation, and the attention path still runs.
        if (active->objectName().contains(QLatin1String("chatdialog"), Qt::CaseInsensitive)
            || active->inherits("desktop_ui::PrettyTabWidget")) {
            // The chat the user is in keeps the keyboard.
            if (m_window->isMinimized() && !m_window->parentWidget())
                showWithoutActivating(m_window);
        } else if (mainWindow && active->objectName() == mainWindow->objectName() && !isDialogOpen()
                   && !m_window->parentWidget()) {
            // In the main window, with no dialog open and a top-level chat window, the chat is
            // focused and a sound plays, and ShowDialog(true) brings it forward. Nothing is
            // flagged, so the method returns here.
            Platform::getInstance()->Focus(m_window);
            m_window->activateWindow();
            NotificationManager::getInstance()->playNotificationsSound();
            ShowDialog(true);
            return;
        }
    }
    // The dock notification is added only on the first message while the window waits.
    if (!isNeedsAttention()) {
        MacDockHelper::getInstance()->addNotification();
        if (m_window->windowState() == Qt::WindowActive || m_window->isActiveWindow())
            setActiveNeedsAttention(true);
    }
    setNeedsAttention(true);
    MacDockHelper::getInstance()->bounceDock();
    // m_window->window() is the top-level window, which also covers a chat embedded in another
    // window.
    QApplication::alert(m_window->window(), g_alertMs);
}

void SimpleChatDialogController::onChatWindowFocused()
{
    // Unlike the group controller, the test and the clear take no lock here.
    if (!isNeedsAttention())
        return;
    MacDockHelper::getInstance()->substractNotification();
    setNeedsAttention(false);
}

void SimpleChatDialogController::setToolBarVisible()
{
    if (!m_window || m_window->toolBar->isVisible())
        return;
    m_window->toolBar->setVisible(true);
}

void SimpleChatDialogController::onChatWindowClosing()
{
    SimpleChatDialogControllerBase::onChatWindowClosing();
}

} // namespace desktop_ui
