// The desktop profile window controller: wires the buttons, chooses the
// first view and fits the window's height to what it shows.
#pragma once

#include "ui/profiles/profilemainwindowcontrollerbase.h"

namespace desktop_ui {

class ProfileMainWindowController : public ProfileMainWindowControllerBase
{
    Q_OBJECT
public:
    ProfileMainWindowController(ProfileMainWindow* window, std::shared_ptr<object_library::JabberId> jid,
                                const QString& name, bool inRoster);
    ProfileMainWindowController(ProfileMainWindow* window, std::shared_ptr<object_library::PhonebookEntry> entry,
                                bool edit);
    ProfileMainWindowController(ProfileMainWindow* window, const QString& number);
    ~ProfileMainWindowController() override;

    void connectSignalsPhoneSaveClose() override;
    void connectSignalsPhoneSaveView() override;
    void connectSignalsContact() override;
    void onUpdateSize() override;
    void editing(const bool& on) override;
    void updateProfileWindow() override;
};

} // namespace desktop_ui
