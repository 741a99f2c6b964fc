/*
 * Keeps the top-level tabbed windows in which one-to-one chat dialogs are shown, one tab per chat
 * keyed by the bare JID that is stored as the tab's data. m_tabWindows lists the known windows and
 * m_current is the one that receives new tabs and activation; most methods take m_lock before
 * reading or changing either. Chats are placed by showSimpleChat, or by showPersistedSimpleChat
 * from an index pair that getTabWindowIdxForSimpleChat and getSimpleChatIndexInTabWindow produce.
 * Roster signals keep each tab's icon and text current, and controller signals drive the typing
 * animation and the tool tips.
 */
#include "ui/chat/chattabbarcontroller.h"

#include "chatsessions/chatroommember.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/chat/linux/simplechatdialog.h"
#include "ui/chat/linux/simplechatdialogcontroller.h"
#include "ui/chat/prettytabwidget.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/imagegenerator.h"

#include <QApplication>
#include <QMutexLocker>

namespace desktop_ui {

// Applied to every window in initPrettyTabWidget, including windows that a PrettyTabWidget reports
// through notifyNewTabWidget.
const QSize ChatTabbarController::InitialTabWindowSize(600, 480);

namespace {

const char* const kTypingMovie = ":/controls/typing-indicator.mng";

// The status is lowercased before the pixmap lookup, so "Online" and "online" give the same
// circle.
QString presenceCircle(const QString& status)
{
    return ImageGenerator::getInstance()->GetPresenceCirclePixmapFilePath(status.toLower(), 8);
}

} // namespace

// Name, presence and removal signals from the roster reach tabs by the contact's bare JID.
ChatTabbarController::ChatTabbarController(QObject* parent) : QObject(parent)
{
    LOG_ENTRY(MEMORY) << "ChatTabbarController";
    auto* roster = roster::RosterManager::getInstance();
    connect(roster, &roster::RosterManager::notifyNameUpdated, this, &ChatTabbarController::onNameUpdated);
    connect(roster, &roster::RosterManager::notifyPresenceUpdated, this, &ChatTabbarController::onPresenceUpdated);
    connect(roster, &roster::RosterManager::notifyContactRemoved, this, &ChatTabbarController::onContactRemoved);
}

ChatTabbarController::~ChatTabbarController()
{
    LOG_ENTRY(MEMORY) << "~ChatTabbarController";
    closeAllTabWindows();
}

// A linear search that returns the first window holding the JID, or null. Every caller holds
// m_lock.
PrettyTabWidget* ChatTabbarController::tabWindowOf(const QString& jid) const
{
    for (PrettyTabWidget* window : m_tabWindows) {
        if (window && window->containsData(jid))
            return window;
    }
    return nullptr;
}

// Window signals feed m_current and m_tabWindows. The close dialog is turned on here and turned
// off only by closeAllTabWindows.
void ChatTabbarController::initPrettyTabWidget(PrettyTabWidget* window)
{
    connect(window, &PrettyTabWidget::notifyNewTabWidget, this, &ChatTabbarController::onNewTabWidget);
    connect(window, &PrettyTabWidget::notifyTabWidgetClosed, this, &ChatTabbarController::onPrettyTabWidgetClosed);
    connect(window, &PrettyTabWidget::notifyTabWidgetActivated, this, &ChatTabbarController::onTabWidgetActivated);
    connect(window, &PrettyTabWidget::fileDropped, this, &ChatTabbarController::fileDropped);
    connect(window, &PrettyTabWidget::notifyTabRemoved, this, &ChatTabbarController::onTabRemoved);
    Platform::getInstance()->setWindowIcon(window, ImageGenerator::ACTIVE_CHAT_WINDOW_ICON);
    window->setDefaultMovie(QString::fromLatin1(kTypingMovie));
    window->resize(InitialTabWindowSize);
    window->setNeedToShowCloseDialog(true);
}

PrettyTabWidget* ChatTabbarController::createPrettyTabWidget(QString const& title)
{
    // The window has no parent. It stays in m_tabWindows until onPrettyTabWidgetClosed removes it.
    auto* window = new PrettyTabWidget(nullptr);
    initPrettyTabWidget(window);
    window->setWindowTitle(title);
    m_tabWindows.append(window);
    return window;
}

void ChatTabbarController::onNewTabWidget(PrettyTabWidget* newPrettyTab)
{
    QMutexLocker locker(&m_lock);
    // A window that is already known is skipped, so its signals are not connected a second time.
    if (!newPrettyTab || m_tabWindows.contains(newPrettyTab))
        return;
    m_tabWindows.append(newPrettyTab);
    initPrettyTabWidget(newPrettyTab);
}

void ChatTabbarController::showSimpleChat(SimpleChatDialogController* controller, bool const& activate)
{
    if (!controller || !controller->window())
        return;
    QMutexLocker locker(&m_lock);
    // A chat that already has a tab is not added again. Its window only becomes m_current and is
    // activated or notified.
    if (reopenSimpleChat(controller, activate))
        return;
    const QString jid = controller->getJabberId();
    QString text = jid;
    // The tab is labelled with the member's nickname when there is a member, and with the JID
    // otherwise.
    if (auto member = controller->getChatRoomMember())
        text = member->getNickName();
    // Without a current window, the first known window is used, or a new one titled with the tab
    // label when none exists.
    if (!m_current)
        m_current = m_tabWindows.isEmpty() ? createPrettyTabWidget(text) : m_tabWindows.first();
    m_current->addTab(controller->window(), text, jid, -1);
    prepareSimpleChatController(controller);
    setStatusToWidget(controller, m_current);
    activateWindow(activate, jid);
}

bool ChatTabbarController::reopenSimpleChat(SimpleChatDialogController* controller, bool activate)
{
    if (!controller) {
        LOG_ENTRY(DEBUG) << "reopenSimpleChat" << ": controller is null.";
        return false;
    }
    PrettyTabWidget* window = tabWindowOf(controller->getJabberId());
    if (!window)
        return false;
    m_current = window;
    activateWindow(activate, controller->getJabberId());
    return true;
}

void ChatTabbarController::showPersistedSimpleChat(SimpleChatDialogController* controller, int tabWindowIndex,
                                                   int indexInTabWindow)
{
    // Either index being -1 means no saved position, so the chat is placed like a new one without
    // activation. That path takes the lock itself, which is why it runs before the locker below.
    if (tabWindowIndex == -1 || indexInTabWindow == -1) {
        showSimpleChat(controller, false);
        return;
    }
    QMutexLocker locker(&m_lock);
    if (!controller || !controller->window())
        return;
    auto member = controller->getChatRoomMember();
    if (!member)
        return;
    const QString nickname = member->getNickName();
    // A saved window index is reused only while it still names a window. For example, index 2 with
    // only two windows left opens a new window, but the saved tab index is still passed on.
    if (tabWindowIndex < m_tabWindows.size() && m_tabWindows.at(tabWindowIndex))
        m_current = m_tabWindows.at(tabWindowIndex);
    else
        m_current = createPrettyTabWidget(nickname);
    m_current->addTab(controller->window(), nickname, controller->getJabberId(), indexInTabWindow);
    prepareSimpleChatController(controller);
    setStatusToWidget(controller, m_current);
    if (!m_current->isVisible())
        SimpleChatDialogControllerBase::showWithoutActivating(m_current);
}

// Activation focuses the window, raises it and selects the chat's tab. Otherwise the window is
// shown without taking focus and the tab is marked. A window that is not active and has more than
// one tab is retitled, and QApplication::alert with 0 keeps the alert up until the window is
// activated.
void ChatTabbarController::activateWindow(bool const& activate, QString const& jid)
{
    PrettyTabWidget* window = m_current;
    if (!window)
        return;
    if (activate) {
        Platform::getInstance()->Focus(window);
        window->activateWindow();
        window->raise();
        window->setVisibleAndSelected(jid);
        return;
    }
    if (!window->isVisible())
        SimpleChatDialogControllerBase::showWithoutActivating(window);
    window->showNotification(jid);
    if (!window->isActiveWindow() && window->getTabCount() > 1)
        window->setWindowTitle(QCoreApplication::translate("TabbedChat", "New chat message"));
    QApplication::alert(window, 0);
}

bool ChatTabbarController::prepareSimpleChatController(SimpleChatDialogController* controller)
{
    if (!controller) {
        LOG_ENTRY(DEBUG) << "prepareSimpleChatController" << ": controller is null.";
        return false;
    }
    // Qt::UniqueConnection keeps repeat calls for the same controller from delivering each signal
    // twice.
    connect(controller, &SimpleChatDialogControllerBase::showTyping, this, &ChatTabbarController::onStartTyping,
            Qt::UniqueConnection);
    connect(controller, &SimpleChatDialogControllerBase::hideTyping, this, &ChatTabbarController::onStopTyping,
            Qt::UniqueConnection);
    connect(controller, &SimpleChatDialogControllerBase::messageReceived, this,
            &ChatTabbarController::onMessageReceived, Qt::UniqueConnection);
    return true;
}

bool ChatTabbarController::setStatusToWidget(SimpleChatDialogController* controller, PrettyTabWidget* window)
{
    auto member = controller ? controller->getChatRoomMember() : nullptr;
    if (!controller || !member || !window) {
        LOG_ENTRY(DEBUG) << "setStatusToWidget" << ": needed instances are null.";
        return false;
    }
    window->setIcon(controller->getJabberId(), presenceCircle(member->getStatus(true).getDescription()));
    return true;
}

bool ChatTabbarController::containsSimpleChatDialogController(SimpleChatDialogController* controller)
{
    if (!controller)
        return false;
    QMutexLocker locker(&m_lock);
    return tabWindowOf(controller->getJabberId()) != nullptr;
}

void ChatTabbarController::closeAllTabWindows()
{
    // A copy is iterated because close() can emit notifyTabWidgetClosed, and
    // onPrettyTabWidgetClosed then removes the window from m_tabWindows mid-loop. Turning off the
    // close dialog lets each window close without asking.
    const QList<PrettyTabWidget*> windows = m_tabWindows;
    for (PrettyTabWidget* window : windows) {
        if (!window)
            continue;
        window->setNeedToShowCloseDialog(false);
        window->close();
    }
    m_tabWindows.clear();
    m_current = nullptr;
}

QString ChatTabbarController::getSelectedTab()
{
    // Empty when there is no current window.
    return m_current ? m_current->getCurrentTabData() : QString();
}

// The position in m_tabWindows of the window holding the chat, or -1. It is paired with
// getSimpleChatIndexInTabWindow to save a chat's place.
int ChatTabbarController::getTabWindowIdxForSimpleChat(SimpleChatDialogController const* controller)
{
    if (!controller)
        return -1;
    QMutexLocker locker(&m_lock);
    const QString jid = controller->getJabberId();
    for (int i = 0; i < m_tabWindows.size(); ++i) {
        if (m_tabWindows.at(i) && m_tabWindows.at(i)->containsData(jid))
            return i;
    }
    return -1;
}

int ChatTabbarController::getSimpleChatIndexInTabWindow(int const& tabWindowIndex,
                                                        SimpleChatDialogController const* controller)
{
    QMutexLocker locker(&m_lock);
    if (!controller || tabWindowIndex < 0 || tabWindowIndex >= m_tabWindows.size() || !m_tabWindows.at(tabWindowIndex))
        return -1;
    return m_tabWindows.at(tabWindowIndex)->getTabIndex(controller->getJabberId());
}

bool ChatTabbarController::isValidToPersist(SimpleChatDialogController* controller)
{
    // Only a chat that currently sits in some window has a position worth saving.
    return controller && getTabWindowIdxForSimpleChat(controller) != -1;
}

bool ChatTabbarController::isActive(QString const& jid)
{
    QMutexLocker locker(&m_lock);
    PrettyTabWidget* window = tabWindowOf(jid);
    // True only when the chat's window is active, not minimized and showing this chat's tab.
    return window && window->isActiveWindow() && !window->isMinimized() && window->getCurrentTabData() == jid;
}

bool ChatTabbarController::isVisible(QString const& jid)
{
    QMutexLocker locker(&m_lock);
    PrettyTabWidget* window = tabWindowOf(jid);
    return window && window->isVisible();
}

// The window the user brings forward becomes the one that receives new chats and activation.
void ChatTabbarController::onTabWidgetActivated()
{
    auto* window = qobject_cast<PrettyTabWidget*>(sender());
    if (window && m_tabWindows.contains(window))
        m_current = window;
}

void ChatTabbarController::onTabRemoved(QString)
{
    auto* window = qobject_cast<PrettyTabWidget*>(sender());
    // After a tab is removed, the title follows whichever tab is now current.
    if (window && m_tabWindows.contains(window))
        window->setWindowTitle(window->getCurrentTabText());
}

void ChatTabbarController::onPrettyTabWidgetClosed()
{
    QMutexLocker locker(&m_lock);
    auto* window = qobject_cast<PrettyTabWidget*>(sender());
    if (!window)
        return;
    // Clearing m_current makes the next showSimpleChat use the first remaining window or create a
    // new one.
    if (m_current == window)
        m_current = nullptr;
    m_tabWindows.removeAll(window);
    // Once the window is forgotten, none of its later signals reach this controller.
    disconnect(window, nullptr, this, nullptr);
}

void ChatTabbarController::onPresenceUpdated(std::shared_ptr<roster::Contact> contact)
{
    if (!contact || !contact->getJabberId())
        return;
    QMutexLocker locker(&m_lock);
    // Tabs are keyed by bare JID, so the contact's full JID is reduced before the lookup.
    const QString jid = contact->getJabberId()->getBareJabberId();
    if (PrettyTabWidget* window = tabWindowOf(jid))
        window->setIcon(jid, presenceCircle(contact->getShowDescription()));
}

void ChatTabbarController::onNameUpdated(std::shared_ptr<roster::Contact> contact)
{
    if (!contact || !contact->getJabberId())
        return;
    QMutexLocker locker(&m_lock);
    const QString jid = contact->getJabberId()->getBareJabberId();
    if (PrettyTabWidget* window = tabWindowOf(jid))
        window->setText(jid, contact->getName());
}

void ChatTabbarController::onContactRemoved(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid)
        return;
    QMutexLocker locker(&m_lock);
    if (PrettyTabWidget* window = tabWindowOf(jid->getBareJabberId()))
        window->setIcon(jid->getBareJabberId(), presenceCircle(QStringLiteral("offline")));
}

void ChatTabbarController::onStartTyping()
{
    // The sender is a controller connected in prepareSimpleChatController. Other senders fail the
    // cast and are ignored.
    auto* controller = qobject_cast<SimpleChatDialogController*>(sender());
    if (!controller)
        return;
    QMutexLocker locker(&m_lock);
    if (PrettyTabWidget* window = tabWindowOf(controller->getJabberId()))
        window->startMovie(controller->getJabberId());
}

void ChatTabbarController::onStopTyping()
{
    auto* controller = qobject_cast<SimpleChatDialogController*>(sender());
    if (!controller)
        return;
    QMutexLocker locker(&m_lock);
    if (PrettyTabWidget* window = tabWindowOf(controller->getJabberId()))
        window->stopMovie(controller->getJabberId());
}

void ChatTabbarController::onMessageReceived(QString message, QDateTime,
                                             std::shared_ptr<chatsessions::ChatRoomMember> user)
{
    if (!user || !user->getJabberId())
        return;
    const QString jid = user->getJabberId()->getBareJabberId();
    // Name and text are the partner's own words: both escaped.
    const QString tip = QStringLiteral("<b style='white-space:nowrap;'>%1:</b><br>%2")
                            .arg(user->getNickName().toHtmlEscaped(), message.toHtmlEscaped());
    // Unlike tabWindowOf, this loop does not stop at the first match. Every window holding the JID
    // gets the tip, and no lock is taken here.
    for (PrettyTabWidget* window : m_tabWindows) {
        if (window && window->containsData(jid))
            window->addToolTipText(jid, tip);
    }
}

} // namespace desktop_ui
