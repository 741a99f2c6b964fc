/*
 * Wraps the voice engine for calls. Once the base engine has initialized, Initialize applies fixed
 * echo, noise, gain and voice-activity settings, then restores statistics, network type and
 * preferred devices from settings. Device, volume, DTMF and codec work each borrow one engine
 * facet through SoundFacet and release it before returning, logging the engine's last error when a
 * release fails. Devices are kept as SoundDevice values and turned into engine indices only when
 * SetSoundDevices applies them. InitCodecs reads the engine's codecs and hands each one, in a
 * fixed order, to the phone for every route whose list names it.
 */
#include "calling/soundcontroller.h"

#include "calling/callmanager.h"
#include "jingle/JingleP2PPhone.h"
#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "voice/voiceengine.h"

#include <cstring>
#include <optional>

// Logs through the shared manager with the named level, the calling line and this file's tag; the
// macro is undefined again at the end of the file.
#define SOUND_LOG(level)                                                                                        \
    (::logging::LogManager::getInstance()->getLogger(::logging::level, __LINE__,                                 \
                                                     QStringLiteral("src/soundcontroller.cpp")))

namespace calling {

namespace {

// Semicolon-separated codec names in upper case. kCodecOrder fixes the order in which InitCodecs
// hands codecs to the phone; each of the other lists says which names one route receives, matched
// as substrings of the whole string.
const char* const kCodecOrder = "G729;ILBC;AMR;ISAC;EG711U;EG711A;PCMU;PCMA;TELEPHONE-EVENT";
const char* const kSipCodecs = "G729;ILBC;AMR;ISAC;EG711U;EG711A;PCMU;PCMA;TELEPHONE-EVENT";
const char* const kVelmoraOutCodecs = "G729;ILBC;AMR;EG711U;EG711A;PCMU;PCMA;TELEPHONE-EVENT";
const char* const kVelmoraCodecs = "ILBC;AMR;EG711U;EG711A;PCMU;PCMA;TELEPHONE-EVENT";
const char* const kP2PCodecs = "ISAC;ILBC;AMR;EG711U;EG711A;PCMU;PCMA;TELEPHONE-EVENT";

// Holds one facet of the engine for one operation.
template <typename Facet> class SoundFacet
{
public:
    // Acquires the facet from the engine, or holds null when the engine is null; callers test it
    // with operator bool before use.
    explicit SoundFacet(voice::VoiceEngine* engine) : m_facet(engine ? Facet::GetInterface(engine) : nullptr) {}
    ~SoundFacet() { release(); }
    SoundFacet(const SoundFacet&) = delete;
    SoundFacet& operator=(const SoundFacet&) = delete;
    Facet* operator->() const { return m_facet; }
    explicit operator bool() const { return m_facet != nullptr; }
    // Releases at most once: the pointer is cleared after Release, so the destructor does nothing
    // after an explicit call. It returns the engine's Release result, or 0 when nothing was held,
    // and callers compare that against -1.
    int release()
    {
        int result = 0;
        if (m_facet)
            result = m_facet->Release();
        m_facet = nullptr;
        return result;
    }

private:
    Facet* m_facet;
};

// Builds a device from the engine's buffers; an empty id falls back to the name, so a device named
// "Mic" with no id gets the id "Mic" as well.
SoundDevice soundDeviceFromBuffers(const char* name, const char* id)
{
    const QString deviceName = QString::fromUtf8(name);
    QString deviceId = QString::fromUtf8(id);
    if (deviceId.isEmpty())
        deviceId = deviceName;
    return SoundDevice(deviceId, deviceName);
}

} // namespace

const QString SoundController::DEFAULT_DEVICE_NAME = QStringLiteral("Default");
const QString SoundController::INVALID_DEVICE_NAME = QStringLiteral("Invalid");

SoundController::SoundController()
    : m_preferredMicrophone(SoundDevice::DefaultDevice), m_preferredSpeaker(SoundDevice::DefaultDevice)
{
    SOUND_LOG(MEMORY) << "SoundController";
}

SoundController::~SoundController()
{
    SOUND_LOG(MEMORY) << "~SoundController";
}

int SoundController::LastEngineError()
{
    // -1 stands for "no base interface", and it is what error logs show before initialization.
    return iBase ? iBase->LastError() : -1;
}

bool SoundController::Initialize(bool tracing, char* traceFile)
{
    // Nothing else is set up when the base engine fails; the audio properties and stored settings
    // are applied only after it succeeds.
    if (!CVoiceEngineV3::Initialize(tracing, traceFile))
        return false;
    SetEchoCancellationProperties(1, 0, 3, 5);
    SetNoiseReductionProperties(true, 0);
    SetAutomaticGainControlProperties(true, 2);
    SetVoiceActivityDetectionProperties(false, 0, false);
    if (iBase) {
        // The buffer is zeroed so that an engine which writes nothing still yields an empty
        // string.
        char version[1024];
        std::memset(version, 0, sizeof version);
        iBase->GetVersion(version, sizeof version);
        SOUND_LOG(INFO) << "Initialize" << "\n" << QString::fromUtf8(version);
    }
    InitSoundSettings();
    return true;
}

void SoundController::InitSoundSettings()
{
    // Statistics are switched on only when CallManager has a file name; an empty name leaves them
    // as the engine has them.
    if (!CallManager::CallStatisticsFilename.isEmpty())
        SetCallingStatistics(true, CallManager::CallStatisticsFilename);
    const QVariant networkType = settings::SettingsManager::getVoiceSetting(settings::NetworkType);
    // A network type that was never stored leaves the engine's own value in place.
    if (networkType.isValid())
        SetNetworkStatusNetworkType(networkType.toInt());
    LoadPreferredSoundDevices();
}

bool SoundController::SetNetworkStatusNetworkType(int type)
{
    CVoiceEngine::SetNetworkStatusNetworkType(type);
    // Each change is written back to settings so the next InitSoundSettings restores it; the
    // method returns true whatever the engine did.
    settings::SettingsManager::setVoiceSetting(settings::NetworkType, type);
    return true;
}

int SoundController::OpenRtpChannel(int localPort)
{
    const int channel = CVoiceEngineV3::OpenRtpChannel(localPort);
    // RTCP is switched off on every channel of this form, channel 0 included.
    if (channel >= 0 && iEngine) {
        SoundFacet<voice::VoiceRtpRtcp> rtcp(iEngine);
        if (rtcp)
            rtcp->SetRTCPStatus(channel, false);
    }
    // A negative channel number is returned unchanged, and RTCP is left untouched in that case.
    return channel;
}

void SoundController::LoadPreferredSoundDevices()
{
    const QVariant microphone = settings::SettingsManager::getVoiceSetting(settings::MicDevice);
    const QVariant speaker = settings::SettingsManager::getVoiceSetting(settings::SpeakerDevice);
    // Both stored devices must be present; if either is missing, both fall back to the default
    // device, so a microphone stored on its own is ignored.
    if (microphone.isValid() && speaker.isValid()) {
        m_preferredMicrophone = SoundDevice::buildFromString(microphone.toString());
        m_preferredSpeaker = SoundDevice::buildFromString(speaker.toString());
    } else {
        m_preferredMicrophone = SoundDevice::DefaultDevice;
        m_preferredSpeaker = SoundDevice::DefaultDevice;
    }
}

void SoundController::SavePreferedSoundDevices(const SoundDevice& microphone, const SoundDevice& speaker)
{
    m_preferredMicrophone = microphone;
    m_preferredSpeaker = speaker;
    // The pair is saved to memory and settings together, so LoadPreferredSoundDevices later reads
    // back the same pair.
    settings::SettingsManager::setVoiceSetting(settings::SpeakerDevice, speaker.toString());
    settings::SettingsManager::setVoiceSetting(settings::MicDevice, microphone.toString());
}

SoundDevice SoundController::GetPreferedSoundDevice(SoundDeviceType type)
{
    if (type == MICROPHONE)
        return m_preferredMicrophone;
    if (type == SPEAKER)
        return m_preferredSpeaker;
    // Any other type yields the default device.
    return SoundDevice::DefaultDevice;
}

std::vector<SoundDevice> SoundController::ListDevices(bool recording, const char* operation)
{
    std::vector<SoundDevice> devices;
    if (!iEngine)
        return devices;
    SoundFacet<voice::VoiceHardware> hardware(iEngine);
    if (!hardware)
        return devices;
    int playoutCount = 0;
    int recordingCount = 0;
    // A failed count leaves the list empty rather than partly filled.
    if (hardware->GetNumOfSoundDevices(playoutCount, recordingCount) != 0)
        return devices;
    // recording selects the microphone count and name query; otherwise the speaker ones are used.
    const int count = recording ? recordingCount : playoutCount;
    char name[DeviceNameBufferLength];
    char id[DeviceGuidBufferLength];
    std::memset(name, 0, sizeof name);
    std::memset(id, 0, sizeof id);
    for (int index = 0; index < count; ++index) {
        const int result = recording ? hardware->GetRecordingDeviceName(index, name, sizeof name, id, sizeof id)
                                     : hardware->GetPlayoutDeviceName(index, name, sizeof name, id, sizeof id);
        // Devices whose name query fails are left out of the list.
        if (result < 0)
            continue;
        const SoundDevice device = soundDeviceFromBuffers(name, id);
        devices.push_back(device);
        SOUND_LOG(DEBUG) << operation << "Appending to list: " << device.toString();
    }
    return devices;
}

std::vector<SoundDevice> SoundController::ListMicrophones()
{
    return ListDevices(true, "ListMicrophones");
}

std::vector<SoundDevice> SoundController::ListSpeakers()
{
    return ListDevices(false, "ListSpeakers");
}

SoundDevice SoundController::GetCurrentDefaultSoundDevice(const SoundDeviceType& type)
{
    if (!iEngine)
        return SoundDevice::DefaultDevice;
    char name[DeviceNameBufferLength];
    char id[DeviceGuidBufferLength];
    std::memset(name, 0, sizeof name);
    std::memset(id, 0, sizeof id);
    SoundFacet<voice::VoiceHardware> hardware(iEngine);
    // An unknown type or a missing hardware facet yields a device with an empty id and name,
    // whereas a missing engine above yields the default device.
    if (!hardware || (type != MICROPHONE && type != SPEAKER))
        return SoundDevice(QString(), QString());
    // Both queries pass index -1 to the engine, and whatever comes back is what this method
    // reports as the current default; the facet is released before the buffers are turned into a
    // device.
    if (type == MICROPHONE)
        hardware->GetRecordingDeviceName(-1, name, sizeof name, id, sizeof id);
    else
        hardware->GetPlayoutDeviceName(-1, name, sizeof name, id, sizeof id);
    hardware.release();
    return soundDeviceFromBuffers(name, id);
}

bool SoundController::IsDefaultSoundDevice(const SoundDevice& device)
{
    // A device counts as default when it carries the default id or equals the engine's current
    // default microphone or speaker, so a microphone that matches the default speaker also counts.
    return device.hasDefaultDeviceId() || device == GetCurrentDefaultSoundDevice(MICROPHONE) ||
           device == GetCurrentDefaultSoundDevice(SPEAKER);
}

int SoundController::indexOfDevice(const std::vector<SoundDevice>& devices, const SoundDevice& device)
{
    // Returns the first position where the device compares equal, or -1 when it is absent.
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i] == device)
            return int(i);
    return -1;
}

int SoundController::GetCurrentIndexOfSoundDevice(const SoundDevice& device)
{
    if (device.hasDefaultDeviceId())
        return DEFAULT_DEVICE_ID;
    // The microphone list is searched before the speaker list, and both are enumerated afresh on
    // every call. A device found in neither gives INVALID_DEVICE_ID. For example, the third
    // microphone in the list returns 2 even when it is passed as the speaker.
    int index = indexOfDevice(ListMicrophones(), device);
    if (index >= 0)
        return index;
    index = indexOfDevice(ListSpeakers(), device);
    return index >= 0 ? index : INVALID_DEVICE_ID;
}

bool SoundController::SetSoundDevices(const SoundDevice& microphone, const SoundDevice& speaker)
{
    if (!iEngine) {
        SOUND_LOG(ERROR) << "SetSoundDevices" << " null iVoiceEngine";
        return false;
    }
    SoundFacet<voice::VoiceHardware> hardware(iEngine);
    if (!hardware) {
        SOUND_LOG(ERROR) << "SetSoundDevices" << " null hard interface";
        return false;
    }
    // Each device becomes an index only now, so a device missing from both current lists is passed
    // as INVALID_DEVICE_ID.
    const int microphoneIndex = GetCurrentIndexOfSoundDevice(microphone);
    const int speakerIndex = GetCurrentIndexOfSoundDevice(speaker);
    // The facet is released before the result is examined; a failed switch is then reported with
    // the error read through a separate base facet.
    const int result = hardware->SetSoundDevices(microphoneIndex, speakerIndex, false, 2);
    if (hardware.release() == -1)
        SOUND_LOG(WARNING) << "SetSoundDevices" << ": Gips release error " << LastEngineError();
    if (result != 0) {
        SoundFacet<voice::VoiceBase> base(iEngine);
        if (base)
            SOUND_LOG(ERROR) << "SetSoundDevices" << " attempting to set the following devices: mic = "
                             << microphone.toString() << " speaker = " << speaker.toString()
                             << " GIPS error = " << base->LastError() << " FAIL.";
        return false;
    }
    SOUND_LOG(INFO) << "SetSoundDevices" << ": attempting to set the following devices: mic = "
                    << microphone.toString() << ", speaker = " << speaker.toString() << " SUCCESS.";
    return true;
}

bool SoundController::UseDefaultSoundDevices()
{
    // The current defaults are read anew on each call, not taken from the stored preferences.
    return SetSoundDevices(GetCurrentDefaultSoundDevice(MICROPHONE), GetCurrentDefaultSoundDevice(SPEAKER));
}

bool SoundController::UsePreferedSoundDevices()
{
    return SetSoundDevices(m_preferredMicrophone, m_preferredSpeaker);
}

// Applies the pair for now, without touching the stored preferences or settings.
bool SoundController::UseTemporalSoundDevices(const SoundDevice& microphone, const SoundDevice& speaker)
{
    return SetSoundDevices(microphone, speaker);
}

bool SoundController::AreCurrentSoundDevicesAvailable()
{
    if (!iEngine) {
        SOUND_LOG(ERROR) << "AreCurrentSoundDevicesAvailable" << " null iVoiceEngine";
        return false;
    }
    SoundFacet<voice::VoiceHardware> hardware(iEngine);
    if (!hardware) {
        SOUND_LOG(ERROR) << "AreCurrentSoundDevicesAvailable" << " null hard interface";
        return false;
    }
    bool playoutOk = false;
    bool recordingOk = false;
    // Either status query failing ends the check with false; the two flags are compared only when
    // both queries succeed.
    if (hardware->GetPlayoutDeviceStatus(playoutOk) != 0) {
        hardware.release();
        SOUND_LOG(ERROR) << "AreCurrentSoundDevicesAvailable"
                         << " GIPSVE_GetPlayoutDeviceStatus error GIPS error = " << LastEngineError();
        return false;
    }
    if (hardware->GetRecordingDeviceStatus(recordingOk) != 0) {
        hardware.release();
        SOUND_LOG(ERROR) << "AreCurrentSoundDevicesAvailable"
                         << " GIPSVE_GetRecordingDeviceStatus error GIPS error = " << LastEngineError();
        return false;
    }
    if (hardware.release() == -1)
        SOUND_LOG(ERROR) << "AreCurrentSoundDevicesAvailable" << " ihard release error GIPS error = "
                         << LastEngineError();
    // Both directions must work; the log shows 1 or 0 for each, so it tells which one failed.
    if (playoutOk && recordingOk)
        return true;
    SOUND_LOG(ERROR) << "AreCurrentSoundDevicesAvailable" << " Speaker or Microphone is not available mic:"
                     << (recordingOk ? 1 : 0) << " speak:" << (playoutOk ? 1 : 0);
    return false;
}

bool SoundController::AreSoundDevicesPresent()
{
    if (!iEngine) {
        SOUND_LOG(ERROR) << "AreSoundDevicesPresent" << " null iVoiceEngine";
        return false;
    }
    SoundFacet<voice::VoiceHardware> hardware(iEngine);
    if (!hardware) {
        SOUND_LOG(ERROR) << "AreSoundDevicesPresent" << " null hard interface";
        return false;
    }
    int playoutCount = 0;
    int recordingCount = 0;
    const int result = hardware->GetNumOfSoundDevices(playoutCount, recordingCount);
    if (hardware.release() == -1)
        SOUND_LOG(ERROR) << "AreSoundDevicesPresent" << " Cannot release ihard";
    if (result != 0) {
        if (iBase)
            SOUND_LOG(ERROR) << "AreSoundDevicesPresent" << " GIPSVE_GetNumOfSoundDevices error GIPS error = "
                             << LastEngineError();
        return false;
    }
    // True needs at least one playout and one recording device; for example, two speakers and no
    // microphone give false.
    return playoutCount > 0 && recordingCount > 0;
}

int SoundController::GetVolume(const SoundDeviceType& type)
{
    if (!iEngine) {
        SOUND_LOG(ERROR) << "GetVolume" << " null iVoiceEngine";
        return -1;
    }
    SoundFacet<voice::VoiceVolume> volumes(iEngine);
    if (!volumes) {
        SOUND_LOG(ERROR) << "GetVolume" << " null vol interface";
        return -1;
    }
    // -1 is returned when the engine or facet is missing, when the query fails, or when the type
    // is neither microphone nor speaker.
    int volume = -1;
    if (type == MICROPHONE) {
        if (volumes->GetMicVolume(volume) == -1) {
            SOUND_LOG(ERROR) << "GetVolume" << ": get mic volume returned error - error: " << LastEngineError();
            volume = -1;
        }
    } else if (type == SPEAKER) {
        if (volumes->GetSpeakerVolume(volume) == -1) {
            SOUND_LOG(ERROR) << "GetVolume" << ": get speaker volume returned error - error " << LastEngineError();
            volume = -1;
        }
    }
    if (volumes.release() == -1)
        SOUND_LOG(ERROR) << "GetVolume" << ": gips error in release - error: " << LastEngineError();
    return volume;
}

bool SoundController::SetVolume(const SoundDeviceType& type, int volume)
{
    if (!iEngine) {
        SOUND_LOG(ERROR) << "SetVolume" << " null iVoiceEngine";
        return false;
    }
    // Volumes outside 0 to 255 are refused before the engine is touched.
    if (volume < 0 || volume > 255) {
        SOUND_LOG(WARNING) << "SetVolume" << " wrong volumen value";
        return false;
    }
    SoundFacet<voice::VoiceVolume> volumes(iEngine);
    if (!volumes) {
        SOUND_LOG(ERROR) << "SetVolume" << " null vol interface";
        return false;
    }
    bool accepted = false;
    if (type == MICROPHONE) {
        accepted = volumes->SetMicVolume(volume) != -1;
        if (!accepted)
            SOUND_LOG(WARNING) << "SetVolume" << ": SetMicVolume Gips error " << LastEngineError();
    } else if (type == SPEAKER) {
        accepted = volumes->SetSpeakerVolume(volume) != -1;
        if (!accepted)
            SOUND_LOG(WARNING) << "SetVolume" << ": SetSpeakerVolume Gips error " << LastEngineError();
    }
    const bool released = volumes.release() != -1;
    if (!released)
        SOUND_LOG(WARNING) << "SetVolume" << ": Gips release error " << LastEngineError();
    // True needs both the set and the release to succeed; an unknown type sets nothing and returns
    // false.
    return accepted && released;
}

bool SoundController::PlayDTMFTone(calling::CallBase::DTMFEvent event)
{
    if (!iEngine) {
        SOUND_LOG(ERROR) << "PlayDTMFTone" << " null iVoiceEngine";
        return false;
    }
    SoundFacet<voice::VoiceDtmf> dtmf(iEngine);
    if (!dtmf) {
        SOUND_LOG(ERROR) << "PlayDTMFTone" << " null dtmf interface";
        return false;
    }
    // The event's enum value is passed as the tone number; success needs both the play and the
    // release to succeed.
    const bool accepted = dtmf->PlayDTMFTone(int(event), 500, 0) == 0;
    const bool released = dtmf.release() != -1;
    if (!released)
        SOUND_LOG(ERROR) << "PlayDTMFTone" << " error " << LastEngineError();
    return accepted && released;
}

bool SoundController::InitCodecs(std::shared_ptr<CJingleP2PPhone> phone)
{
    if (!iEngine) {
        SOUND_LOG(ERROR) << "InitCodecs" << " null iVoiceEngine";
        return false;
    }
    const QStringList order = QString::fromLatin1(kCodecOrder).split(QLatin1Char(';'));
    SoundFacet<voice::VoiceCodec> codecs(iEngine);
    if (!codecs) {
        SOUND_LOG(ERROR) << "InitCodecs" << " null codec interface";
        return false;
    }
    // There is one slot per name in kCodecOrder, and an engine codec lands in the slot of its
    // upper-cased name, so the add loop below runs in list order, not engine order. Codecs the
    // list does not name are dropped, and a later engine codec with the same name replaces an
    // earlier one.
    std::vector<std::optional<voice::CodecInst>> byOrder(size_t(order.size()));
    const int count = codecs->NumOfCodecs();
    for (int index = 0; index < count; ++index) {
        voice::CodecInst codec;
        if (codecs->GetCodec(index, codec) == -1)
            continue;
        // plname need not end in a zero within its array; strnlen caps the read at the array size.
        const QString name = QString::fromUtf8(codec.plname, int(strnlen(codec.plname, sizeof codec.plname)));
        SOUND_LOG(DEBUG) << "InitCodecs" << " GIPS Codec: " << name << " Frequency: " << codec.plfreq
                         << " Rate: " << codec.rate;
        const qsizetype slot = order.indexOf(name.toUpper());
        if (slot >= 0)
            byOrder[size_t(slot)] = codec;
    }
    const QString sip = QString::fromLatin1(kSipCodecs);
    const QString velmoraOut = QString::fromLatin1(kVelmoraOutCodecs);
    const QString velmora = QString::fromLatin1(kVelmoraCodecs);
    const QString p2p = QString::fromLatin1(kP2PCodecs);
    // Adds one codec to one route and logs the result; with no phone, every add counts as a
    // failure and is logged as an error.
    auto add = [&](TJingleGateway route, const voice::CodecInst& codec, const QString& name, const char* added,
                   const char* failed) {
        const int result = phone ? phone->AddCodec(route, codec.pltype, name, codec.plfreq) : -1;
        if (result == 0)
            SOUND_LOG(DEBUG) << "InitCodecs" << added << name;
        else
            SOUND_LOG(ERROR) << "InitCodecs" << ": error adding codec " << name << failed;
    };
    for (const auto& slot : byOrder) {
        if (!slot)
            continue;
        const QString name = QString::fromUtf8(slot->plname, int(strnlen(slot->plname, sizeof slot->plname))).toUpper();
        SOUND_LOG(DEBUG) << "InitCodecs" << " codec to add: " << name << " payload: " << slot->pltype;
        // Substring tests on the whole lists decide the routes. For example, ISAC appears in the
        // sip and p2p lists but not in the other two, so it goes to two routes, while ILBC goes to
        // all five.
        if (sip.contains(name))
            add(EJingleGatewaySip, *slot, name, " codec added to sip: ", " to sip");
        if (velmoraOut.contains(name))
            add(EJingleGatewayVelmoraOut, *slot, name, " codec added to vout: ", " to vout");
        // The velmora list feeds two routes, the Jingle gateway and voicemail, with the same
        // codecs.
        if (velmora.contains(name)) {
            add(EJingleGatewayJingle, *slot, name, " codec added to velmora: ", " to velmora");
            add(EJingleGatewayVoicemail, *slot, name, " codec added to voicemail: ", " to voicemail");
        }
        if (p2p.contains(name))
            add(EJingleGatewayP2P, *slot, name, " codec added to p2p: ", " to p2p");
    }
    // A failed release is only logged; once the facet was obtained, the method returns true
    // whether or not any codec was added.
    if (codecs.release() == -1) {
        SoundFacet<voice::VoiceBase> base(iEngine);
        if (base)
            SOUND_LOG(ERROR) << "InitCodecs" << ": release codec returned error " << base->LastError();
    }
    return true;
}

} // namespace calling

#undef SOUND_LOG
