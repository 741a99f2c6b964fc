// The preferences window's controller: creates the page controllers, turns
// tool-bar clicks and callers' requests into page changes, saves what is
// saved on close and closes the window when the session ends.
#pragma once

#include "ui/preferences/settingstabs.h"
#include "ui/preferences/settingwindow.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QPointer>
#include <memory>

class QAction;
class QCloseEvent;

namespace gateway_manager {
class Gateway;
}

namespace desktop_ui {

class CommunitiesWidgetControllerBase;
class CommunitiesWidgetController;
class SettingContactListWidgetController;
class SettingGeneralWidgetController;
class SettingCallWidgetController;
class SettingVoiceWidgetController;
class SettingTwitterWidgetController;
class SettingChatHistoryWidgetController;

class SettingWindowController : public SessionManagerListener
{
    Q_OBJECT
public:
    explicit SettingWindowController(SettingWindow* view);
    ~SettingWindowController() override;

    void setCurrentIndex(int tab, bool animate);
    void setGateway(std::shared_ptr<gateway_manager::Gateway> gateway);
    void activate();
    // Releases the window (later, from the event loop), without saving.
    void close();
    void focusCurrentWidget();
    void updateLayoutOptions();
    void messageBox(const QString& title, const QString& text);

    // The page last asked for, as a SettingsTabsEnum value.
    int currentIndex() const { return m_tab; }
    SettingWindow* window() const { return m_view; }
    CommunitiesWidgetController* communitiesController() const;
    SettingContactListWidgetController* contactListController() const { return m_contactList; }
    SettingGeneralWidgetController* generalController() const { return m_general; }
    SettingCallWidgetController* callController() const { return m_calls; }
    SettingVoiceWidgetController* voiceController() const { return m_voice; }
    SettingTwitterWidgetController* twitterController() const { return m_twitter; }
    SettingChatHistoryWidgetController* chatHistoryController() const { return m_chats; }

public Q_SLOTS:
    void onSave(QCloseEvent* event);
    void onTriggered(QAction* action);
    void onStackedChanged(int index);
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onCallWindowSizeChanged();

private:
    void initialize();
    void initializeSetting();
    void connectSignals();

    QPointer<SettingWindow> m_view;
    int m_tab = SETTINGS_GENERAL;
    SettingContactListWidgetController* m_contactList = nullptr;
    SettingGeneralWidgetController* m_general = nullptr;
    CommunitiesWidgetControllerBase* m_communities = nullptr;
    SettingCallWidgetController* m_calls = nullptr;
    SettingVoiceWidgetController* m_voice = nullptr;
    SettingTwitterWidgetController* m_twitter = nullptr;
    SettingChatHistoryWidgetController* m_chats = nullptr;
};

} // namespace desktop_ui
