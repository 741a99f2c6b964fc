// The client's one voice engine object: the adapter over our voice engine,
// plus the sound devices (lists, the system defaults, the user's preferred
// devices in the voice settings, temporary devices for a test), volumes,
// local DTMF tones, the default voice-quality properties, the persisted
// network type and the codec list of every call route.
#pragma once

#include "calling/callbase.h"
#include "calling/sounddevice.h"
#include "jingle/VoiceEngineV3.h"

#include <memory>
#include <vector>

class CJingleP2PPhone;

namespace calling {

class SoundController : public CVoiceEngineV3
{
public:
    // Callers may pass other values (refused), so the type holds any int.
    enum SoundDeviceType : int { MICROPHONE = 0, SPEAKER = 1 };

    static const QString DEFAULT_DEVICE_NAME;
    static const QString INVALID_DEVICE_NAME;
    static const int DEFAULT_DEVICE_ID = -1;
    static const int INVALID_DEVICE_ID = -3;
    static const int DeviceNameBufferLength = 255;
    static const int DeviceGuidBufferLength = 255;

    SoundController();
    ~SoundController() override;

    bool Initialize(bool tracing, char* traceFile) override;
    int OpenRtpChannel(int localPort) override;
    using CVoiceEngineV3::OpenRtpChannel;

    bool InitCodecs(std::shared_ptr<CJingleP2PPhone> phone);

    std::vector<SoundDevice> ListMicrophones();
    std::vector<SoundDevice> ListSpeakers();
    SoundDevice GetCurrentDefaultSoundDevice(const SoundDeviceType& type);
    bool IsDefaultSoundDevice(const SoundDevice& device);
    static int indexOfDevice(const std::vector<SoundDevice>& devices, const SoundDevice& device);
    int GetCurrentIndexOfSoundDevice(const SoundDevice& device);

    SoundDevice GetPreferedSoundDevice(SoundDeviceType type);
    void SavePreferedSoundDevices(const SoundDevice& microphone, const SoundDevice& speaker);
    void LoadPreferredSoundDevices();

    bool SetSoundDevices(const SoundDevice& microphone, const SoundDevice& speaker);
    bool UseDefaultSoundDevices();
    bool UsePreferedSoundDevices();
    bool UseTemporalSoundDevices(const SoundDevice& microphone, const SoundDevice& speaker);
    bool AreCurrentSoundDevicesAvailable();
    bool AreSoundDevicesPresent();

    int GetVolume(const SoundDeviceType& type);
    bool SetVolume(const SoundDeviceType& type, int volume);
    bool PlayDTMFTone(calling::CallBase::DTMFEvent event);
    using CVoiceEngineV3::PlayDTMFTone;

    bool SetNetworkStatusNetworkType(int type);
    void InitSoundSettings();

private:
    std::vector<SoundDevice> ListDevices(bool recording, const char* operation);
    int LastEngineError();

    SoundDevice m_preferredMicrophone;
    SoundDevice m_preferredSpeaker;
};

} // namespace calling
