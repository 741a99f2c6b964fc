// The Audio page's choices: stores a picked device at once, runs the test
// call with the shown devices and gives the engine the stored ones back
// when the page goes.
#pragma once

#include "ui/preferences/settingvoicewidgetcontrollerbase.h"

namespace desktop_ui {

class SettingVoiceWidgetController : public SettingVoiceWidgetControllerBase
{
    Q_OBJECT
public:
    explicit SettingVoiceWidgetController(SettingVoiceWidget* view);
    ~SettingVoiceWidgetController() override;

    void onEchoTest() override;
    virtual void checkDevices();

public Q_SLOTS:
    void onSave(const QString&);
};

} // namespace desktop_ui
