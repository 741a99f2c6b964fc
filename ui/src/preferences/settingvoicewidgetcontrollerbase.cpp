/*
 * Keeps the Audio page's speaker and microphone lists in step with VoiceDevices. The constructor
 * records the preferred devices, shows a warning when no devices or not the chosen ones are found,
 * and fills the lists. A timer then re-reads what the user picked in each list and refills a list
 * whenever its devices change. Each item shows the device name and carries the device's string
 * form as data; selections are matched and devices rebuilt from that form.
 */
#include "ui/preferences/settingvoicewidgetcontrollerbase.h"

#include "logging/logmanager.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/preferences/settingvoicewidget.h"
#include "ui/preferences/voicedevices.h"

#include <QCoreApplication>
#include <QTimerEvent>

namespace desktop_ui {

namespace {

// Read only when a controller starts its timer, so setPollInterval affects controllers made
// afterwards.
int voicePollInterval = 500;

QString voiceText(const char* text)
{
    return QCoreApplication::translate("SettingVoiceWidgetClass", text);
}

QStringList deviceForms(const std::vector<calling::SoundDevice>& devices)
{
    QStringList forms;
    for (const auto& device : devices)
        forms << device.toString();
    return forms;
}

// Reads the item data, the device string forms that refillDevices stored, in list order.
QStringList boxForms(const QComboBox* box)
{
    QStringList forms;
    for (int i = 0; i < box->count(); ++i)
        forms << box->itemData(i).toString();
    return forms;
}

// Refills the box when the devices differ from its items (by their text
// forms, so that one headset swapped for another shows).
void refillDevices(QComboBox* box, const std::vector<calling::SoundDevice>& devices,
                   const calling::SoundDevice& selected)
{
    // Equal forms mean nothing was plugged in or out, so the user's selection is left alone; the
    // same devices in another order still count as different.
    if (deviceForms(devices) == boxForms(box))
        return;
    box->setEnabled(!devices.empty());
    // After the clear the first added item becomes current, so when the selected device is gone
    // the list shows the first device.
    box->clear();
    for (const auto& device : devices)
        box->addItem(device.getName(), device.toString());
    SettingVoiceWidgetControllerBase::updateSoundDeviceSelection(box, selected);
}

} // namespace

SettingVoiceWidgetControllerBase::SettingVoiceWidgetControllerBase(SettingVoiceWidget* view)
    : m_view(view)
    , m_microphone(calling::SoundDevice::DefaultDevice)
    , m_speaker(calling::SoundDevice::DefaultDevice)
{
    LOG_ENTRY(MEMORY) << "SettingVoiceWidgetControllerBase()";
    // setAudioDevices must run before initializeVoicePage, because it sets the devices the lists
    // select and the flag that keeps the warning shown.
    if (view) {
        // Parented to the view, so the controller is deleted with the page.
        setParent(view);
        connect(view->btnTest, &QPushButton::clicked, this, &SettingVoiceWidgetControllerBase::onEchoTest);
        view->cmbSpeaker->setEnabled(false);
        view->cmbMicrophone->setEnabled(false);
        view->btnTest->setEnabled(false);
        view->lblAudioNotFound->hide();
        setAudioDevices();
        initializeVoicePage();
    }
    // The timer starts even without a view; timerEvent then returns at once on each tick.
    m_timerId = startTimer(voicePollInterval);
}

SettingVoiceWidgetControllerBase::~SettingVoiceWidgetControllerBase()
{
    // startTimer gives 0 when no timer could be made, so only a real id is killed.
    if (m_timerId)
        killTimer(m_timerId);
}

void SettingVoiceWidgetControllerBase::setPollInterval(int milliseconds)
{
    voicePollInterval = milliseconds;
}

void SettingVoiceWidgetControllerBase::setAudioDevices()
{
    auto devices = VoiceDevices::current();
    if (!devices || !m_view)
        return;
    m_microphone = devices->preferredMicrophone();
    m_speaker = devices->preferredSpeaker();
    if (!devices->devicesPresent()) {
        m_view->lblAudioNotFound->setText(
            voiceText("Audio Devices not found. Are your Speaker and Microphone plugged in?"));
        m_view->lblAudioNotFound->show();
    } else if (!devices->currentDevicesAvailable()) {
        m_view->lblAudioNotFound->setText(
            voiceText("Your previously selected Audio Devices were not found. Default devices will be set."));
        m_view->lblAudioNotFound->show();
        // Set only here, so the replaced-devices warning stays visible through every later
        // refresh.
        m_devicesMissing = true;
    }
}

void SettingVoiceWidgetControllerBase::initializeVoicePage()
{
    auto devices = VoiceDevices::current();
    if (!devices || !m_view)
        return;
    const bool present = devices->devicesPresent();
    m_view->lblAudioNotFound->hide();
    // While a call is active the earlier warning text is dropped; a no-devices text is set again
    // just below when needed.
    if (CallWindowManager::getInstance()->isCurrentCallActive())
        m_view->lblAudioNotFound->clear();
    if (!present)
        m_view->lblAudioNotFound->setText(
            voiceText("Audio Devices not found. Are you speakers and microphone plugged in?"));
    m_view->lblAudioNotFound->setVisible(!present || m_devicesMissing);
    m_view->btnTest->setEnabled(present);
    refillDevices(m_view->cmbMicrophone, devices->microphones(), m_microphone);
    refillDevices(m_view->cmbSpeaker, devices->speakers(), m_speaker);
}

void SettingVoiceWidgetControllerBase::updateSoundDeviceSelection(QComboBox* box, const calling::SoundDevice& device)
{
    if (!box)
        return;
    // Matches the stored string form exactly and case-sensitively; with no match the current item
    // stays as it is.
    const int index = box->findData(device.toString(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

calling::SoundDevice SettingVoiceWidgetControllerBase::buildDeviceFromCombo(const QComboBox* box)
{
    if (!box) {
        LOG_ENTRY(DEBUG) << "buildDeviceFromCombo" << "combo is null";
        return calling::SoundDevice::DefaultDevice;
    }
    // Rebuilds the device from the current item's stored string form.
    return calling::SoundDevice::buildFromString(box->currentData().toString());
}

void SettingVoiceWidgetControllerBase::onEchoTest()
{
    VoiceDevices::startEchoTest();
}

void SettingVoiceWidgetControllerBase::timerEvent(QTimerEvent* event)
{
    // Other timers of this object are ignored, as is every tick after the page is gone or while
    // VoiceDevices has no current instance.
    if (event->timerId() != m_timerId || !m_view || !VoiceDevices::current())
        return;
    // The user's picks are read first, so the refresh below reselects them instead of the devices
    // chosen when the page opened; a disabled or empty list keeps the last known device.
    if (m_view->cmbMicrophone->isEnabled() && m_view->cmbMicrophone->currentIndex() >= 0)
        m_microphone = buildDeviceFromCombo(m_view->cmbMicrophone);
    if (m_view->cmbSpeaker->isEnabled() && m_view->cmbSpeaker->currentIndex() >= 0)
        m_speaker = buildDeviceFromCombo(m_view->cmbSpeaker);
    initializeVoicePage();
}

} // namespace desktop_ui
