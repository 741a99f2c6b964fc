/*
 * Builds the preferences window's page controllers and wires its tool bar so that each action
 * switches the stacked page and resizes the window to fit it. Each action carries its tab number
 * as data, and setCurrentIndex maps a tab number back to an action and a page. Saving goes through
 * the view's notifySave signal. Closing hides the window and deletes it later from the event loop.
 */
#include "ui/preferences/linux/settingwindowcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "ui/accounts/communitieswidget.h"
#include "ui/accounts/linux/communitieswidgetcontroller.h"
#include "ui/linux/platform.h"
#include "ui/preferences/linux/settinggeneralwidgetcontroller.h"
#include "ui/preferences/linux/settingtwitterwidgetcontroller.h"
#include "ui/preferences/linux/settingvoicewidgetcontroller.h"
#include "ui/preferences/settinggeneralwidget.h"
#include "ui/preferences/settingchathistorywidget.h"
#include "ui/preferences/settingcontactlistwidget.h"
#include "ui/preferences/settingtwitterwidget.h"
#include "ui/preferences/settingvoicewidget.h"
#include "ui/preferences/settingcallwidget.h"
#include "ui/preferences/settingchathistorywidgetcontroller.h"
#include "ui/preferences/settingcontactlistwidgetcontroller.h"
#include "ui/preferences/settingwindow.h"
#include "ui/toolkit/safemessagebox.h"

#include <QActionGroup>
#include <QCloseEvent>

namespace desktop_ui {

SettingWindowController::SettingWindowController(SettingWindow* view)
    : m_view(view)
{
    LOG_ENTRY(MEMORY) << "SettingWindowController()";
    // With a null view nothing is parented, built or connected, so every page-controller pointer
    // stays null.
    if (!view)
        return;
    setParent(view);
    initialize();
    connectSignals();
}

SettingWindowController::~SettingWindowController()
{
    LOG_ENTRY(MEMORY) << "~SettingWindowController()";
}

void SettingWindowController::initialize()
{
    // The group is parented to the view so it lives as long as the window. Because it is
    // exclusive, checking one action unchecks the previous one and the tool bar shows one current
    // page.
    auto* group = new QActionGroup(m_view);
    const QList<QPair<QAction*, int>> actions{
        {m_view->actionGeneral, SETTINGS_GENERAL}, {m_view->actionContactList, SETTINGS_CONTACT_LIST},
        {m_view->actionAccounts, SETTINGS_ACCOUNTS}, {m_view->actionCalls, SETTINGS_CALLS},
        {m_view->actionChats, SETTINGS_CHATS},       {m_view->actionAudio, SETTINGS_AUDIO},
        {m_view->actionTwitter, SETTINGS_TWITTER}};
    for (const auto& [action, tab] : actions) {
        // onTriggered reads this number back with toInt to choose the page.
        action->setData(tab);
        group->addAction(action);
    }
    group->setExclusive(true);
    connect(group, &QActionGroup::triggered, this, &SettingWindowController::onTriggered);
    // setChecked emits no triggered signal, so General is marked in the tool bar without going
    // through onTriggered or resizing the window.
    m_view->actionGeneral->setChecked(true);
    initializeSetting();
}

void SettingWindowController::initializeSetting()
{
    m_contactList = new SettingContactListWidgetController(m_view->pageContactList, true);
    m_general = new SettingGeneralWidgetController(m_view->pageGeneral);
    // The concrete type is kept only long enough to call init. After that the controller is held
    // through the base pointer, and communitiesController casts it back.
    auto* communities = new CommunitiesWidgetController(m_view->pageAccounts);
    m_communities = communities;
    communities->init();
    m_calls = new SettingCallWidgetController(m_view->pageCalls, true);
    m_voice = new SettingVoiceWidgetController(m_view->pageVoice);
    m_twitter = new SettingTwitterWidgetController(m_view->pageTwitter);
    // Only the tool-bar button is removed. The page and its controller still exist, and
    // setCurrentIndex(SETTINGS_TWITTER, ...) can still show the page.
    if (!m_twitter->isActive())
        m_view->settingToolBar->removeAction(m_view->actionTwitter);
    m_chats = new SettingChatHistoryWidgetController(m_view->pageChats, true);
}

void SettingWindowController::connectSignals()
{
    if (m_view) {
        connect(m_view, &SettingWindow::notifySave, this, &SettingWindowController::onSave);
        connect(m_view->stackedWidget, &QStackedWidget::currentChanged, this,
                &SettingWindowController::onStackedChanged);
    }
    if (m_calls)
        connect(m_calls, &SettingCallWidgetController::notifyWindowSizeChanged, this,
                &SettingWindowController::onCallWindowSizeChanged);
}

CommunitiesWidgetController* SettingWindowController::communitiesController() const
{
    return qobject_cast<CommunitiesWidgetController*>(m_communities);
}

void SettingWindowController::setCurrentIndex(int tab, bool animate)
{
    if (!m_view)
        return;
    // Any tab number not handled below falls back to the General action and page, and m_tab is
    // reset to General first.
    QAction* action = m_view->actionGeneral;
    QWidget* page = m_view->pageGeneral;
    m_tab = SETTINGS_GENERAL;
    switch (tab) {
    case SETTINGS_ACCOUNTS:
        action = m_view->actionAccounts;
        page = m_view->pageAccounts;
        break;
    case SETTINGS_CHATS:
        action = m_view->actionChats;
        page = m_view->pageChats;
        break;
    case SETTINGS_CALLS:
        action = m_view->actionCalls;
        page = m_view->pageCalls;
        break;
    case SETTINGS_AUDIO:
        action = m_view->actionAudio;
        page = m_view->pageVoice;
        break;
    case SETTINGS_CONTACT_LIST:
        action = m_view->actionContactList;
        page = m_view->pageContactList;
        break;
    case SETTINGS_TWITTER:
        action = m_view->actionTwitter;
        page = m_view->pageTwitter;
        break;
    default:
        break;
    }
    // m_tab takes the requested number only when it resolved to another page, so an unknown number
    // leaves m_tab at SETTINGS_GENERAL.
    if (page != m_view->pageGeneral)
        m_tab = tab;
    QString title;
    if (action) {
        // Checking an action in the exclusive group does not emit triggered, so this does not
        // re-enter onTriggered.
        action->setChecked(true);
        title = action->text();
    }
    if (page && m_view->settingToolBar && m_view->stackedWidget) {
        // The window height is the page's minimum height plus the tool bar's maximum height. For
        // example, a page minimum of 384 and a tool-bar maximum of 60 gives 444.
        const int target = page->minimumHeight() + m_view->settingToolBar->maximumHeight();
        // The animated path leaves both the page switch and the resize to the view; otherwise both
        // happen at once.
        if (animate) {
            m_view->startAnimation(target, page);
        } else {
            m_view->stackedWidget->setCurrentWidget(page);
            m_view->setFixedHeight(target);
        }
    }
    if (!title.isEmpty())
        m_view->setWindowTitle(title);
}

void SettingWindowController::setGateway(std::shared_ptr<gateway_manager::Gateway> gateway)
{
    // Accounts is made current without animation first, so that page is already shown when the
    // communities controller receives the gateway.
    setCurrentIndex(SETTINGS_ACCOUNTS, false);
    if (m_communities)
        m_communities->setGateway(std::move(gateway));
}

void SettingWindowController::activate()
{
    if (!m_view)
        return;
    Platform::getInstance()->Focus(m_view);
    m_view->activateWindow();
}

void SettingWindowController::close()
{
    if (!m_view)
        return;
    // Later, so that a page whose box or dialog is still running returns
    // to a live window and finds its page gone only after it asked.
    m_view->hide();
    m_view->deleteLater();
}

void SettingWindowController::focusCurrentWidget()
{
    if (!m_view || !m_view->stackedWidget->currentWidget())
        return;
    // Focus goes to the current page's parent, not to the page itself.
    if (auto* holder = m_view->stackedWidget->currentWidget()->parentWidget())
        holder->setFocus(Qt::OtherFocusReason);
}

void SettingWindowController::updateLayoutOptions()
{
    if (m_contactList)
        m_contactList->updateCommonOptions();
}

void SettingWindowController::messageBox(const QString& title, const QString& text)
{
    // The main text is only three tabs; the actual message goes in the informative text.
    SafeMessageBox box(m_view, QMessageBox::NoIcon, title, QStringLiteral("\t\t\t"));
    box.setInformativeText(text);
    box.exec();
}

void SettingWindowController::onSave(QCloseEvent* event)
{
    // The current user's data is saved only when a user exists. The call page is saved next, and
    // the close event is then accepted so the window may close.
    if (auto user = account_manager::AccountManager::getInstance()->getCurrentUser())
        user->save();
    if (m_calls)
        m_calls->saveCallPage();
    if (event)
        event->accept();
}

void SettingWindowController::onTriggered(QAction* action)
{
    // An action without data would give 0 from toInt, which setCurrentIndex treats like any other
    // tab number.
    if (action)
        setCurrentIndex(action->data().toInt(), true);
}

void SettingWindowController::onStackedChanged(int)
{
    focusCurrentWidget();
}

void SettingWindowController::onSessionEnded(error_codes::SessionEndedCause)
{
    close();
}

void SettingWindowController::onCallWindowSizeChanged()
{
    // Re-running setCurrentIndex for the call page recomputes the window height from that page's
    // new minimum height.
    setCurrentIndex(SETTINGS_CALLS, true);
}

} // namespace desktop_ui
