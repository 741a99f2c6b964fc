/*
 * Builds the chat window's toolbar strip and the controllers that drive it. The strip has a Hide
 * toggle on the left, then Call, Send, Add and History, each with a caption below.
 * ButtonChatWidget only lays out widgets and texts. ButtonChatWidgetControllerBase is parented to
 * the view and wires buttons and captions to actions. It keeps the Add menu current with roster
 * presence and hides or shows each button together with its caption.
 * ButtonSimpleChatWidgetController adds the one-to-one behaviour: visibility from the member's
 * capabilities, the History menu for the session, and the Send menu for the contact. Menus run
 * modally under their button while it is styled as open.
 */
#include "ui/chat/buttonchatwidget.h"

#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/chatsessionmanager.h"
#include "chatsessions/simplechatsession.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/avatarbase.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/chat/chatwallpapercontroller.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/contactlist/contactactionmenu.h"
#include "ui/contactlist/contactlistactionmenu.h"
#include "ui/preferences/settingstabs.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/safemessagebox.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

namespace desktop_ui {

namespace {

// The translation context is the strip's object name, shared by every toolbar text here.
QString toolbarText(const char* text)
{
    return QCoreApplication::translate("ButtonChatWidgetClass", text);
}

// Flat buttons fixed to one size with the icon filling it; NoFocus keeps a click from taking
// keyboard focus.
QPushButton* makeToolbarButton(QWidget* parent, const char* name, QSize size)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setFixedSize(size);
    button->setIconSize(size);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Captions use a 10 pixel font centred under their button, as plain text so translations are never
// read as markup.
QLabel* makeToolbarLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    label->setCursor(Qt::ArrowCursor);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The style sheet draws a button by its dynamic properties: re-applied
// after one changed.
void restyle(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

// ------------------------------------------------------------------ view

ButtonChatWidget::ButtonChatWidget(QWidget* parent) : QWidget(parent)
{
    // The object name matches the translation context used by toolbarText.
    setObjectName(QStringLiteral("ButtonChatWidgetClass"));
    resize(286, 53);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(8);
    gridLayout->setVerticalSpacing(0);
    btnShow = makeToolbarButton(this, "btnShow", QSize(42, 32));
    btnShow->setCheckable(true);
    // Dynamic property the style sheet reads to draw the Hide form of the toggle.
    btnShow->setProperty("hide", true);
    lblShow = makeToolbarLabel(this, "lblShow");
    gridLayout->addWidget(btnShow, 0, 0);
    gridLayout->addWidget(lblShow, 1, 0);
    horizontalLayout->addLayout(gridLayout);

    // The expanding spacer pushes the Hide group to the left edge and the other four to the right.
    horizontalSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);

    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setHorizontalSpacing(8);
    gridLayout_2->setVerticalSpacing(0);
    btnCall = makeToolbarButton(this, "btnCall", QSize(32, 32));
    btnSend = makeToolbarButton(this, "btnSend", QSize(42, 32));
    btnAdd = makeToolbarButton(this, "btnAdd", QSize(42, 32));
    btnChatTools = makeToolbarButton(this, "btnChatTools", QSize(42, 32));
    lblCall = makeToolbarLabel(this, "lblCall");
    lblSend = makeToolbarLabel(this, "lblSend");
    lblAdd = makeToolbarLabel(this, "lblAdd");
    lblChatTools = makeToolbarLabel(this, "lblChatTools");
    // One column per action: the button centred in row 0, its caption in row 1.
    int column = 0;
    for (auto pair : {std::make_pair(btnCall, lblCall), std::make_pair(btnSend, lblSend),
                      std::make_pair(btnAdd, lblAdd), std::make_pair(btnChatTools, lblChatTools)}) {
        gridLayout_2->addWidget(pair.first, 0, column, Qt::AlignHCenter);
        gridLayout_2->addWidget(pair.second, 1, column);
        ++column;
    }
    horizontalLayout->addLayout(gridLayout_2);
    // The pictures the style sheet draws, so that the strip shows them
    // before any sheet applies; the sheet's pressed and open forms win.
    btnCall->setIcon(QIcon(QStringLiteral(":/buttons/toolbar-call.png")));
    btnSend->setIcon(QIcon(QStringLiteral(":/buttons/toolbar-send-dropdown.png")));
    btnAdd->setIcon(QIcon(QStringLiteral(":/buttons/toolbar-add-dropdown.png")));
    btnChatTools->setIcon(QIcon(QStringLiteral(":/buttons/toolbar-history-dropdown.png")));
    btnShow->setIcon(QIcon(QStringLiteral(":/buttons/toggle-drawer-button_show.png")));
    // Texts are set last, once every widget they label exists.
    retranslateUi();
}

void ButtonChatWidget::retranslateUi()
{
    btnShow->setToolTip(toolbarText("Hide"));
    btnCall->setToolTip(toolbarText("Call"));
    btnSend->setToolTip(toolbarText("Send a file and / or a message"));
    btnAdd->setToolTip(toolbarText("Add"));
    lblShow->setText(toolbarText("Hide"));
    lblCall->setText(toolbarText("Call"));
    // The trailing spaces are part of the source text, so translations are looked up with them.
    lblSend->setText(toolbarText("Send  "));
    lblAdd->setText(toolbarText("Add  "));
    lblChatTools->setText(toolbarText("History"));
}

void ButtonChatWidget::changeEvent(QEvent* event)
{
    // Re-reads every text when the application language changes.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// --------------------------------------------------------- shared logic

ButtonChatWidgetControllerBase::ButtonChatWidgetControllerBase(ButtonChatWidget* view)
    : QObject(view), m_view(view)
{
    // Without a view nothing is wired, and most methods below check m_view too.
    if (!m_view)
        return;
    delete m_addMenu;
    // The Add menu is built with the group chat capability; picking a contact reaches addContact
    // through onAddParticipantContactSelected.
    m_addMenu = new ContactListActionMenu(m_view, shared::JabberUser::JabberUserCapabilities(GroupChatCapability));
    connect(m_addMenu, &ContactListActionMenu::onContactSelected, this,
            &ButtonChatWidgetControllerBase::onAddParticipantContactSelected);
    // Any presence change may alter who can be added, so it re-checks the Add button through
    // onRefresh.
    connect(roster::RosterManager::getInstance(), &roster::RosterManager::notifyPresenceUpdated, this,
            &ButtonChatWidgetControllerBase::onRefresh);
    connect(m_view->btnCall, &QPushButton::clicked, this, &ButtonChatWidgetControllerBase::onCallClicked);
    connect(m_view->btnAdd, &QPushButton::clicked, this, &ButtonChatWidgetControllerBase::onAddClicked);
    connect(m_view->btnSend, &QPushButton::clicked, this, &ButtonChatWidgetControllerBase::onSendClicked);
    connect(m_view->btnShow, &QPushButton::toggled, this, &ButtonChatWidgetControllerBase::onShow);
    // Clicks on these four captions act like their buttons through eventFilter; the History
    // caption gets no filter.
    for (QLabel* label : {m_view->lblCall, m_view->lblAdd, m_view->lblSend, m_view->lblShow})
        label->installEventFilter(this);
}

ButtonChatWidgetControllerBase::~ButtonChatWidgetControllerBase()
{
    delete m_addMenu;
}

bool ButtonChatWidgetControllerBase::eventFilter(QObject* watched, QEvent* event)
{
    // Only a mouse release counts as a click; every other event passes through.
    if (event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const QString name = watched->objectName();
    if (name == QLatin1String("lblCall")) {
        onCallClicked();
        return true;
    }
    if (name == QLatin1String("lblAdd")) {
        onAddClicked();
        return true;
    }
    if (name == QLatin1String("lblSend")) {
        onSendClicked();
        return true;
    }
    if (name == QLatin1String("lblShow") && m_view) {
        // Signals are blocked so the toggle does not also reach onShow through toggled; onShow
        // then runs exactly once with the new state.
        const QSignalBlocker quiet(m_view->btnShow);
        m_view->btnShow->setChecked(!m_view->btnShow->isChecked());
        onShow(m_view->btnShow->isChecked());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ButtonChatWidgetControllerBase::onCallClicked()
{
    callParticipant();
}

void ButtonChatWidgetControllerBase::onShow(bool flag)
{
    Q_EMIT notifyShow(flag);
}

void ButtonChatWidgetControllerBase::onAddParticipantContactSelected(QString jabberid)
{
    addContact(jabberid);
}

void ButtonChatWidgetControllerBase::refreshAddButton()
{
    // The mutex keeps two refreshes from regenerating the menu at the same time.
    QMutexLocker lock(&m_addMutex);
    if (!m_addMenu)
        return;
    m_addMenu->generateContents(getParticipantListJid());
    // Add is hidden whenever the regenerated menu ends up disabled.
    setButtonAddState(!m_addMenu->isEnabled());
}

void ButtonChatWidgetControllerBase::onRefresh(std::shared_ptr<roster::Contact>)
{
    // Skipped while the Add menu is open, so its contents are not rebuilt under the user; the
    // contact argument is ignored and any update re-checks.
    if (m_addMenuOpen)
        return;
    const auto contact = getContact();
    // Refreshes only for a contact that exists, is not removed and can group chat; otherwise the
    // Add button stays as it is.
    if (contact && contact->getState() != shared::REMOVED_STATE && contact->hasCapability(GroupChatCapability))
        refreshAddButton();
}

void ButtonChatWidgetControllerBase::onAddClicked()
{
    if (!m_view || !m_addMenu)
        return;
    // Refreshes first so the menu reflects current presence; a disabled menu is not opened, and
    // its button is already hidden by then.
    refreshAddButton();
    if (!m_addMenu->isEnabled())
        return;
    // exec blocks in a nested event loop where presence updates still arrive; the flag makes
    // onRefresh leave the menu alone until it closes.
    m_addMenuOpen = true;
    runMenuUnder(m_view->btnAdd, m_addMenu);
    m_addMenuOpen = false;
}

void ButtonChatWidgetControllerBase::runMenuUnder(QPushButton* button, SafeMenu* menu)
{
    if (!button || !menu)
        return;
    // Global point under the button's bottom-left corner, where the menu opens.
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    // The button is drawn as open only while the menu runs; restyle applies each property change.
    button->setProperty("open", true);
    restyle(button);
    menu->exec(at);
    button->setProperty("open", false);
    restyle(button);
}

void ButtonChatWidgetControllerBase::addWallpaperMenuItems(SafeMenu* menu)
{
    if (!menu)
        return;
    m_setWallpaper = menu->addAction(toolbarText("Set Wallpaper..."));
    m_clearWallpaper = menu->addAction(toolbarText("Clear Wallpaper"));
    connect(m_setWallpaper, &QAction::triggered, this, &ButtonChatWidgetControllerBase::onSetWallpaperTriggered);
    connect(m_clearWallpaper, &QAction::triggered, this, &ButtonChatWidgetControllerBase::onClearWallpaperTriggered);
    auto* wallpapers = ChatWallpaperController::getInstance();
    // Clear is enabled only while a global wallpaper exists: removal disables it, and a save
    // passes its flag straight to setEnabled.
    m_clearWallpaper->setEnabled(wallpapers->hasGlobalWallpaper());
    connect(wallpapers, &ChatWallpaperController::notifyGlobalWallpaperRemoved, this,
            &ButtonChatWidgetControllerBase::disableClearWallpaper);
    connect(wallpapers, &ChatWallpaperController::notifyGobalWallpaperSaved, m_clearWallpaper, &QAction::setEnabled);
}

void ButtonChatWidgetControllerBase::onSetWallpaperTriggered()
{
    const QPixmap picture = ChatWallpaperController::getInstance()->openWallpaperDialog();
    // A null picture, as when the dialog yields none, emits nothing.
    if (!picture.isNull())
        Q_EMIT notifySetWallpaper(picture);
}

void ButtonChatWidgetControllerBase::onClearWallpaperTriggered()
{
    Q_EMIT notifyClearWallpaper();
}

void ButtonChatWidgetControllerBase::disableClearWallpaper()
{
    if (m_clearWallpaper)
        m_clearWallpaper->setEnabled(false);
}

void ButtonChatWidgetControllerBase::setButtonCallState(bool hidden)
{
    if (!m_view)
        return;
    // Each button hides together with its caption, then the strip and its parent resize.
    m_view->btnCall->setHidden(hidden);
    m_view->lblCall->setHidden(hidden);
    updateSize();
}

void ButtonChatWidgetControllerBase::setButtonSendState(bool hidden)
{
    if (!m_view)
        return;
    m_view->btnSend->setHidden(hidden);
    m_view->lblSend->setHidden(hidden);
    updateSize();
}

void ButtonChatWidgetControllerBase::setButtonAddState(bool hidden)
{
    if (!m_view)
        return;
    m_view->btnAdd->setHidden(hidden);
    m_view->lblAdd->setHidden(hidden);
    updateSize();
}

void ButtonChatWidgetControllerBase::setButtonHideState(bool hidden)
{
    if (!m_view)
        return;
    m_view->btnShow->setHidden(hidden);
    m_view->lblShow->setHidden(hidden);
    updateSize();
}

void ButtonChatWidgetControllerBase::setButtonChatToolsState(bool hidden)
{
    if (!m_view)
        return;
    m_view->btnChatTools->setHidden(hidden);
    m_view->lblChatTools->setHidden(hidden);
    updateSize();
}

void ButtonChatWidgetControllerBase::updateSize()
{
    if (!m_view)
        return;
    // The view resizes first so the parent's adjustSize sees its new size.
    m_view->adjustSize();
    if (QWidget* parent = m_view->parentWidget())
        parent->adjustSize();
}

// ------------------------------------------------------------ one-to-one

ButtonSimpleChatWidgetController::ButtonSimpleChatWidgetController(
    ButtonChatWidget* view, std::shared_ptr<chatsessions::ChatRoomMember> member,
    std::shared_ptr<chatsessions::SimpleChatSession> session)
    : ButtonChatWidgetControllerBase(view), m_member(std::move(member)), m_session(std::move(session))
{
    if (!m_view)
        return;
    // A one-to-one chat has no Hide toggle; the spacer shrinks to zero width and the layout is
    // invalidated so the change takes effect.
    setButtonHideState(true);
    m_view->horizontalSpacer->changeSize(0, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    m_view->horizontalLayout->invalidate();
    // Runs alongside the base class's onRefresh for the same presence signal.
    connect(roster::RosterManager::getInstance(), &roster::RosterManager::notifyPresenceUpdated, this,
            &ButtonSimpleChatWidgetController::onContactUpdate);
    if (m_member)
        connect(m_member.get(), &chatsessions::ChatRoomMember::notifyMemberUpdated, this,
                &ButtonSimpleChatWidgetController::onMemberUpdated);
    buildChatToolsMenu();
    // Enabled states are recomputed each time the History menu is about to show.
    if (m_chatTools)
        connect(m_chatTools, &QMenu::aboutToShow, this, &ButtonSimpleChatWidgetController::prepareChatToolsMenu);
}

ButtonSimpleChatWidgetController::~ButtonSimpleChatWidgetController() = default;

std::shared_ptr<roster::Contact> ButtonSimpleChatWidgetController::getContact()
{
    // Null when there is no member or its contact is not a roster contact.
    return m_member ? std::dynamic_pointer_cast<roster::Contact>(m_member->getContact()) : nullptr;
}

QList<QString> ButtonSimpleChatWidgetController::getParticipantListJid()
{
    QList<QString> list;
    // At most one entry, the member's bare JID.
    if (m_member && m_member->getJabberId())
        list << m_member->getJabberId()->getBareJabberId();
    return list;
}

void ButtonSimpleChatWidgetController::updateData()
{
    if (!m_member)
        return;
    // Each capability the member lacks hides its button; onRefresh may then re-evaluate Add from
    // the roster contact and the regenerated menu.
    setButtonCallState(!m_member->hasCapability(VoiceCapability));
    setButtonAddState(!m_member->hasCapability(GroupChatCapability));
    setButtonSendState(!m_member->hasCapability(FileTransferCapability));
    onRefresh(nullptr);
}

void ButtonSimpleChatWidgetController::onMemberUpdated(const chatsessions::ChatRoomMember&)
{
    updateData();
}

void ButtonSimpleChatWidgetController::onContactUpdate(std::shared_ptr<roster::Contact> contact)
{
    const auto own = getContact();
    // Reacts only to updates of this chat's own contact, compared as the same object.
    if (contact && own && contact == own)
        updateData();
}

void ButtonSimpleChatWidgetController::callParticipant()
{
    if (auto contact = getContact())
        CallWindowManager::getInstance()->startNewSingleCall(contact);
}

void ButtonSimpleChatWidgetController::addContact(QString jid)
{
    auto chosen = roster::RosterManager::getInstance()->getContact(jid);
    auto partner = getContact();
    // Both the chosen contact and this chat's partner must be in the roster; the group chat dialog
    // then opens with the two of them.
    if (!chosen || !partner)
        return;
    ChatWindowController::getInstance()->ShowGroupChatDialog(
        {std::static_pointer_cast<shared::ContactBase>(chosen), std::static_pointer_cast<shared::ContactBase>(partner)});
}

void ButtonSimpleChatWidgetController::buildChatToolsMenu()
{
    // Without a session there is no History menu, and the constructor skips its aboutToShow
    // hookup.
    if (!m_session || !m_view)
        return;
    m_chatTools = new SafeMenu(m_view);
    m_keepHistory = m_chatTools->addAction(toolbarText("Keep Chat history"));
    m_keepHistory->setCheckable(true);
    // Checked means history is kept, the opposite of off the record.
    m_keepHistory->setChecked(!m_session->isOffTheRecord());
    connect(m_keepHistory, &QAction::toggled, this, &ButtonSimpleChatWidgetController::onOffTheRecordTriggered);
    m_deleteHistory = m_chatTools->addAction(toolbarText("Delete History"));
    connect(m_deleteHistory, &QAction::triggered, this, &ButtonSimpleChatWidgetController::onDeleteHistoryTriggered);
    m_viewInBrowser = m_chatTools->addAction(toolbarText("View in browser"));
    connect(m_viewInBrowser, &QAction::triggered, this, &ButtonSimpleChatWidgetController::onViewInBrowserTriggered);
    m_chatTools->addSeparator();
    QAction* settings = m_chatTools->addAction(toolbarText("Settings..."));
    connect(settings, &QAction::triggered, this, &ButtonSimpleChatWidgetController::onChatHistorySettingsTriggered);
    addWallpaperMenuItems(m_chatTools);
    // Sets the first enabled states before the menu is attached; attaching it makes the History
    // button open the menu on press.
    prepareChatToolsMenu();
    m_view->btnChatTools->setMenu(m_chatTools);
}

void ButtonSimpleChatWidgetController::prepareChatToolsMenu()
{
    if (!m_session || !m_chatTools || !m_keepHistory || !m_deleteHistory || !m_viewInBrowser)
        return;
    // Keep Chat history is usable only while chat history is enabled globally. Delete needs saved
    // history. View in browser needs saved history and a member that is not the announcement user.
    m_keepHistory->setEnabled(chatsessions::ChatSessionManager::getInstance()->isEnableChatHistory());
    const bool hasHistory = m_session->hasChatHistory();
    m_deleteHistory->setEnabled(hasHistory);
    m_viewInBrowser->setEnabled(hasHistory && !(m_member && m_member->isAnnouncementUser()));
}

void ButtonSimpleChatWidgetController::onOffTheRecordTriggered(bool checked)
{
    if (!m_session)
        return;
    // Saving comes back before it is announced, and stops after.
    if (checked) {
        m_session->setOffTheRecord(false);
        Q_EMIT notifyOffTheRecordChanged(false);
    } else {
        Q_EMIT notifyOffTheRecordChanged(true);
        m_session->setOffTheRecord(true);
    }
}

void ButtonSimpleChatWidgetController::onChatHistorySettingsTriggered()
{
    OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_CHATS);
}

void ButtonSimpleChatWidgetController::onViewInBrowserTriggered()
{
    auto* history = chatsessions::ChatHistoryManager::getInstance();
    // The templates are installed once, translated under SystemMessages, before the first browse
    // needs them.
    if (!history->hasTemplates()) {
        const auto text = [](const char* t) { return QCoreApplication::translate("SystemMessages", t); };
        history->setTemplates(text("Chat history with %0"), text("%1 is online again"),
                              text("%1 is offline and will receive your messages later"),
                              text("You have sent the file %1"), text("%1 sent you the file %2"),
                              text("Chat history will be saved"), text("Chat history will not be saved"));
    }
    if (m_session)
        m_session->browseChatHistory();
}

void ButtonSimpleChatWidgetController::onDeleteHistoryTriggered()
{
    if (!m_member)
        return;
    const auto contact = getContact();
    QByteArray picture;
    // Dialog picture: the announcement picture for the announcement user, else the contact's
    // avatar, with the default avatar when either is missing or empty.
    if (m_member->isAnnouncementUser())
        picture = shared::AvatarBase::getAnnouncementData();
    else if (contact && contact->getAvatar())
        picture = contact->getAvatar()->getData();
    if (picture.isEmpty())
        picture = shared::AvatarBase::getDefaultAvatarData();
    // The name comes from the roster contact when there is one, else from the member.
    const QString name = contact ? contact->getNickname() : m_member->getNickName();
    SafeMessageBox box(m_view ? m_view->window() : nullptr, QMessageBox::NoIcon, toolbarText("Clear Chat History"),
                       toolbarText("Do you want to clear all messages from %1?").arg(name), QMessageBox::NoButton,
                       Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Plain text, so a nickname is shown as typed rather than read as markup.
    box.setTextFormat(Qt::PlainText);
    QPixmap icon;
    // The picture is shown only if its bytes decode, scaled to fit 48 by 48 while keeping its
    // proportions.
    if (icon.loadFromData(picture))
        box.setIconPixmap(icon.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    box.setInformativeText(toolbarText("Chat history for this contact will be permanently cleared."));
    QPushButton* clear = box.addButton(QCoreApplication::translate("DialogButtonMessage", "Clear"),
                                       QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "Cancel"), QMessageBox::RejectRole);
    box.setWindowIcon();
    box.setWidth(460);
    box.exec();
    // Only the Clear button clears; Cancel or closing the box leaves the history as it is.
    if (box.clickedButton() == clear && m_session)
        m_session->clearChatHistory();
}

ContactActionMenu* ButtonSimpleChatWidgetController::buildSendMenu()
{
    // all & ~left clears the five listed action flags from all, so the Send menu offers the
    // remaining actions for this contact.
    const unsigned int all = 0xffff;
    const unsigned int left = SafeMenu::ACTION_CHAT | SafeMenu::ACTION_CALL | SafeMenu::ACTION_ADD_PARTICIPANT
                              | SafeMenu::ACTION_VIEW_PROFILE | SafeMenu::ACTION_SEND_MESSAGE;
    return new ContactActionMenu(m_view, getContact(), QString(), all & ~left);
}

void ButtonSimpleChatWidgetController::onSendClicked()
{
    if (!m_view)
        return;
    // A fresh menu for each click, run modally under the button and deleted once it closes.
    ContactActionMenu* menu = buildSendMenu();
    runMenuUnder(m_view->btnSend, menu);
    delete menu;
}

} // namespace desktop_ui
