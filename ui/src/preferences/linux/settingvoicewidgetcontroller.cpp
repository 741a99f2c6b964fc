/*
 * Keeps the Audio page's device choice stored as soon as either combo box is picked, lets the echo
 * test run on the devices currently shown, and gives the engine the stored pair back when the
 * controller is destroyed.
 */
#include "ui/preferences/linux/settingvoicewidgetcontroller.h"

#include "logging/logmanager.h"
#include "ui/preferences/settingvoicewidget.h"
#include "ui/preferences/voicedevices.h"

namespace desktop_ui {

SettingVoiceWidgetController::SettingVoiceWidgetController(SettingVoiceWidget* view)
    : SettingVoiceWidgetControllerBase(view)
{
    LOG_ENTRY(MEMORY) << "SettingVoiceWidgetController()";
    if (!view)
        return;
    connect(view->cmbMicrophone, &QComboBox::textActivated, this, &SettingVoiceWidgetController::onSave);
    connect(view->cmbSpeaker, &QComboBox::textActivated, this, &SettingVoiceWidgetController::onSave);
}

SettingVoiceWidgetController::~SettingVoiceWidgetController()
{
    // An echo test may have switched the engine to the shown devices, so the stored pair is put
    // back here.
    if (auto devices = VoiceDevices::current())
        devices->usePreferred();
}

void SettingVoiceWidgetController::onEchoTest()
{
    // The test uses the shown pair without storing it; the destructor restores the stored pair
    // afterwards.
    if (auto devices = VoiceDevices::current(); devices && m_view)
        devices->useTemporal(buildDeviceFromCombo(m_view->cmbMicrophone), buildDeviceFromCombo(m_view->cmbSpeaker));
    SettingVoiceWidgetControllerBase::onEchoTest();
}

void SettingVoiceWidgetController::checkDevices()
{
    // onSave ignores its text, so an empty string stores whatever both combos show.
    onSave(QString());
}

void SettingVoiceWidgetController::onSave(const QString&)
{
    auto devices = VoiceDevices::current();
    if (!devices || !m_view)
        return;
    devices->savePreferred(buildDeviceFromCombo(m_view->cmbMicrophone), buildDeviceFromCombo(m_view->cmbSpeaker));
}

} // namespace desktop_ui
