/*
 * Saves the open one-to-one chats into the account's chat window state store and reopens them
 * later, one window per timer tick. persistChatWindows first stops any reopening still running,
 * wipes the stored states and writes one entry for each saveable chat whose partner is on the
 * roster. showPersistedChatWindows moves the stored states into m_pending, deletes them from the
 * store and starts a timer. Each timerEvent then hands one state to
 * ChatWindowController::ShowPersistedSimpleChatDialog. Both paths report how they ended through
 * their signals with an EndReasons value.
 */
#include "ui/chat/chatwindowpersistencecontroller.h"

#include "logging/logmanager.h"
#include "object_library/chatwindowstatedata.h"
#include "object_library/jabberid.h"
#include "persistence/chatwindowstatecontainer.h"
#include "persistence/persistencemanager.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/chat/chattabbarcontroller.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/chat/linux/simplechatdialog.h"
#include "ui/chat/linux/simplechatdialogcontroller.h"

#include <QTimerEvent>

namespace desktop_ui {

namespace {

// Null when there is no persistence manager; callers then skip the store.
persistence::ChatWindowStateContainer* stateStore()
{
    auto* manager = persistence::PersistenceManager::getInstance();
    return manager ? manager->getChatWindowStateContainer() : nullptr;
}

} // namespace

ChatWindowPersistenceController* ChatWindowPersistenceController::getInstance()
{
    static ChatWindowPersistenceController instance;
    return &instance;
}

ChatWindowPersistenceController::ChatWindowPersistenceController() = default;

void ChatWindowPersistenceController::persistChatWindows()
{
    // Stopping first keeps a running reopening from adding chats after the store is rewritten; it
    // emits ShowStopped even when nothing was showing.
    stopShowingChatWindows();
    auto* store = stateStore();
    // Without a store nothing is written and persistChatWindowsEnded is not emitted.
    if (!store)
        return;
    // Old states are removed first, so only the chats open now are kept.
    store->deleteChatWindowStates();
    auto* registry = ChatWindowController::getInstance();
    auto tabs = registry->getChatTabbarController();
    auto* roster = roster::RosterManager::getInstance();
    int saved = 0;
    for (SimpleChatDialogController* controller : registry->getSimpleChatControllers()) {
        // A chat whose partner is not a roster contact is not saved.
        if (!controller || !roster->getContact(controller->getJabberId()))
            continue;
        if (tabs) {
            const int tabWindow = tabs->getTabWindowIdxForSimpleChat(controller);
            const int index = tabs->getSimpleChatIndexInTabWindow(tabWindow, controller);
            // Either the tab controller or the chat itself may mark the chat as worth keeping.
            if ((tabs->isValidToPersist(controller) || controller->isValidToPersist()) && controller->window())
                saved += store->addChatWindowState(controller->getJabberId(), controller->window()->saveGeometry(),
                                                   tabWindow, index);
        } else if (controller->isValidToPersist()) {
            // The -1, -1 pair marks a chat that sits outside any tab window.
            saved += store->addChatWindowState(controller->getJabberId(), controller->window()->saveGeometry(), -1, -1);
        }
    }
    LOG_ENTRY(INFO) << "ChatWindowPersistenceController: " << saved << " open chats kept for the next sign-in";
    Q_EMIT persistChatWindowsEnded(PersistDone);
}

void ChatWindowPersistenceController::showPersistedChatWindows(int windowsPerSecond)
{
    if (m_showTimer != -1) {
        Q_EMIT showPersistedChatWindowsEnded(AlreadyShowing);
        return;
    }
    auto* store = stateStore();
    if (store) {
        // Reading and then deleting makes the saved states one-shot: a second call finds nothing
        // unless persistChatWindows ran in between.
        m_pending = store->getChatWindowStates();
        store->deleteChatWindowStates();
    }
    if (m_pending.isEmpty()) {
        Q_EMIT showPersistedChatWindowsEnded(NothingToShow);
        return;
    }
    // At 10 per second the interval is 1000 / 10 = 100 ms; a zero or negative rate falls back to
    // one window per second.
    startShowTimer(windowsPerSecond > 0 ? 1000 / windowsPerSecond : 1000);
}

void ChatWindowPersistenceController::startShowTimer(int interval)
{
    if (m_showTimer != -1)
        return;
    // Intervals below 10 ms are raised to 10, so 200 per second gives 10 ms rather than 5.
    m_showTimer = startTimer(qMax(10, interval));
}

void ChatWindowPersistenceController::killShowTimer()
{
    if (m_showTimer != -1)
        killTimer(m_showTimer);
    // Resetting to -1 is what isShowing and the guards in this file test.
    m_showTimer = -1;
}

void ChatWindowPersistenceController::stopShowingChatWindows()
{
    killShowTimer();
    m_pending.clear();
    Q_EMIT showPersistedChatWindowsEnded(ShowStopped);
}

void ChatWindowPersistenceController::timerEvent(QTimerEvent* event)
{
    // Timers other than the reopening timer are passed on to QObject.
    if (event->timerId() != m_showTimer || m_showTimer == -1) {
        QObject::timerEvent(event);
        return;
    }
    // The tick after the last state ends the reopening, so ShowDone arrives one interval after the
    // final window.
    if (m_pending.isEmpty()) {
        killShowTimer();
        Q_EMIT showPersistedChatWindowsEnded(ShowDone);
        return;
    }
    const auto state = m_pending.takeFirst();
    // An incomplete state, or a contact no longer on the roster, uses up its tick without opening
    // a window.
    if (!state || state->getContact().isEmpty() || state->getGeometry().isEmpty())
        return;
    auto contact = roster::RosterManager::getInstance()->getContact(state->getContact());
    if (!contact || !contact->getJabberId())
        return;
    LOG_ENTRY(INFO) << "ChatWindowPersistenceController: the chat with " << contact->getJabberId()->getBareJabberId()
                    << " opens again";
    ChatWindowController::getInstance()->ShowPersistedSimpleChatDialog(
        contact->getJabberId(), state->getGeometry(), state->getTabWidgetId(), state->getIndexInTabWidget());
}

} // namespace desktop_ui
