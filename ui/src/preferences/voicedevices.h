// What the Audio page asks of the voice engine's sound devices, behind one
// small interface: the real one goes to the call manager's sound controller,
// tests put their own devices behind it.
#pragma once

#include "calling/sounddevice.h"

#include <functional>
#include <memory>
#include <vector>

namespace calling {
class SoundController;
}

namespace desktop_ui {

class VoiceDevices
{
public:
    virtual ~VoiceDevices() = default;
    virtual calling::SoundDevice preferredMicrophone() = 0;
    virtual calling::SoundDevice preferredSpeaker() = 0;
    virtual bool devicesPresent() = 0;
    virtual bool currentDevicesAvailable() = 0;
    virtual std::vector<calling::SoundDevice> microphones() = 0;
    virtual std::vector<calling::SoundDevice> speakers() = 0;
    virtual void savePreferred(const calling::SoundDevice& microphone, const calling::SoundDevice& speaker) = 0;
    virtual void useTemporal(const calling::SoundDevice& microphone, const calling::SoundDevice& speaker) = 0;
    virtual void usePreferred() = 0;

    // The devices of the running voice engine, or null while there is none
    // (the phone is stopped, or no sound controller was made known).
    static std::shared_ptr<VoiceDevices> current();
    // Where the sound controller comes from: the call manager's, set by the
    // application when it makes the call manager. Null answers: no engine.
    static void setSoundControllerSource(std::function<calling::SoundController*()> source);
    // Tests: devices that take the place of the engine's (null: the engine's).
    static void setForTesting(std::shared_ptr<VoiceDevices> devices);
    // Tests: the echo-test call is asked through this (none: the call
    // windows are asked).
    static void setEchoTestStarter(std::function<void()> starter);
    static void startEchoTest();
};

} // namespace desktop_ui
