// The pages a caller can ask the preferences window for. The numbers are
// also the data of the window's tool-bar actions.
#pragma once

namespace desktop_ui {

enum SettingsTabsEnum {
    SETTINGS_GENERAL = 0,
    SETTINGS_CHAT_WALLPAPER = 1,
    SETTINGS_PROFILE = 2,
    SETTINGS_ACCOUNT = 3,
    SETTINGS_ACCOUNTS = 4,
    SETTINGS_CHATS = 5,
    SETTINGS_CALLS = 6,
    SETTINGS_AUDIO = 7,
    SETTINGS_CONTACT_LIST = 8,
    SETTINGS_TWITTER = 9,
};

} // namespace desktop_ui
