/*
 * Gives the Audio page its sound devices. current() prefers devices set for tests; otherwise it
 * wraps whichever sound controller the configured source or the call manager yields in an adapter
 * that forwards each call, and answers null when there is no controller. The file-scope hooks are
 * process-wide state that the static setters replace. startEchoTest goes through the test starter
 * when one is set, else through the call-window manager.
 */
#include "ui/preferences/voicedevices.h"

#include "calling/callmanager.h"
#include "calling/soundcontroller.h"
#include "ui/calls/callwindowmanager.h"

namespace desktop_ui {

namespace {

// Process-wide hooks; an empty one means the default path in current() or startEchoTest().
std::function<calling::SoundController*()> soundControllerSource;
std::shared_ptr<VoiceDevices> voiceDevicesForTesting;
std::function<void()> echoTestStarter;

// The engine's devices through its sound controller.
class SoundControllerDevices : public VoiceDevices
{
public:
    explicit SoundControllerDevices(calling::SoundController* controller)
        : m_controller(controller)
    {
    }
    calling::SoundDevice preferredMicrophone() override
    {
        return m_controller->GetPreferedSoundDevice(calling::SoundController::MICROPHONE);
    }
    calling::SoundDevice preferredSpeaker() override
    {
        return m_controller->GetPreferedSoundDevice(calling::SoundController::SPEAKER);
    }
    bool devicesPresent() override { return m_controller->AreSoundDevicesPresent(); }
    bool currentDevicesAvailable() override { return m_controller->AreCurrentSoundDevicesAvailable(); }
    std::vector<calling::SoundDevice> microphones() override { return m_controller->ListMicrophones(); }
    std::vector<calling::SoundDevice> speakers() override { return m_controller->ListSpeakers(); }
    void savePreferred(const calling::SoundDevice& microphone, const calling::SoundDevice& speaker) override
    {
        m_controller->SavePreferedSoundDevices(microphone, speaker);
    }
    void useTemporal(const calling::SoundDevice& microphone, const calling::SoundDevice& speaker) override
    {
        m_controller->UseTemporalSoundDevices(microphone, speaker);
    }
    void usePreferred() override { m_controller->UsePreferedSoundDevices(); }

private:
    // Not owned. Each current() call builds a new adapter over the controller found at that
    // moment, so an adapter that is kept keeps pointing at that controller.
    calling::SoundController* m_controller;
};

} // namespace

std::shared_ptr<VoiceDevices> VoiceDevices::current()
{
    // Test devices win over any engine, even while the phone runs.
    if (voiceDevicesForTesting)
        return voiceDevicesForTesting;
    // The phone's sound controller unless a source was set; it exists only
    // while the phone runs (after sign-in).
    calling::SoundController* controller = nullptr;
    if (soundControllerSource)
        controller = soundControllerSource();
    else if (auto* manager = calling::CallManager::getInstance())
        controller = manager->getSoundController();
    // Null when the source answers null or when there is no call manager or sound controller;
    // callers must check for it.
    if (!controller)
        return nullptr;
    return std::make_shared<SoundControllerDevices>(controller);
}

void VoiceDevices::setSoundControllerSource(std::function<calling::SoundController*()> source)
{
    soundControllerSource = std::move(source);
}

void VoiceDevices::setForTesting(std::shared_ptr<VoiceDevices> devices)
{
    voiceDevicesForTesting = std::move(devices);
}

void VoiceDevices::setEchoTestStarter(std::function<void()> starter)
{
    echoTestStarter = std::move(starter);
}

void VoiceDevices::startEchoTest()
{
    if (echoTestStarter)
        echoTestStarter();
    else
        CallWindowManager::getInstance()->newEchoTestCall();
}

} // namespace desktop_ui
