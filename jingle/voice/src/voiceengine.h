// The voice engine: channels that carry one RTP stream each (RFC 3550, with
// RTCP), the speech codecs, telephone events (RFC 4733), echo and noise
// control, local tones and sound files, and the sound devices.
//
// The engine object is made with VoiceEngine::Create() and destroyed with
// VoiceEngine::Delete(). Its work is split into facets, each obtained with
// the facet's static GetInterface(engine) and given back with Release();
// Delete() refuses while a facet is held. A call that fails returns -1 and
// leaves its reason in VoiceBase::LastError().
//
// All audio and network work runs on one media thread that the engine
// starts in VoiceBase::Init(). The facets are called from one other thread
// (the GUI thread) and wait for the media thread where they touch a channel.
// The engine calls back only VoiceEngineObserver::CallbackOnError, on its
// media thread.
#pragma once

#include <QString>

#include <memory>

namespace voice {

class AudioBackend;
class VoiceEngineCore;

// Error codes of LastError(). The device failures keep fixed numbers:
// starting playout fails with one of 10001, 10004-10009, 10013, starting to
// send with 10002, 10010, 10012.
enum ErrorCode {
    kErrNone = 0,
    kErrPlayoutDeviceOpen = 10004,
    kErrRecordingDeviceOpen = 10010,
    kErrNotInitialized = 8001,
    kErrBadChannel = 8002,
    kErrBadArgument = 8003,
    kErrSocket = 8004,
    kErrCodec = 8005,
    kErrFile = 8006,
    kErrNotListening = 8007,
    kErrNoDestination = 8008,
    kErrBadDevice = 8009,
};

struct CodecInst {
    int pltype = 0;
    char plname[32] = {};
    int plfreq = 0;
    int pacsize = 160;
    int channels = 1;
    int rate = 0;
};

// How a test or a benchmark picks the sound devices of engines created
// later: empty paths mean the machine's devices through Qt Multimedia; a
// WAV input or output path means WAV file devices (an empty input is a
// silent microphone). VELMORA_VOICE_WAV_IN and VELMORA_VOICE_WAV_OUT in the
// environment set the same at program start.
struct DeviceOptions {
    bool wavFiles = false;
    QString wavInput;
    QString wavOutput;
    int jitterDelayFrames = 3;
    static void setProcessDefault(const DeviceOptions& options);
    static DeviceOptions processDefault();
};

class VoiceEngineObserver
{
public:
    virtual ~VoiceEngineObserver() = default;
    virtual void CallbackOnError(int channel, int errorCode) = 0;
    // Once per sample period of a channel whose dead-or-alive report is on
    // (VoiceNetwork::SetPeriodicDeadOrAliveStatus) and whose stream has a
    // destination: alive when any packet from the stream's remote end, RTP
    // or RTCP, arrived during the period. A peer that only mutes its
    // microphone keeps sending RTCP and stays alive.
    virtual void OnPeriodicDeadOrAlive(int channel, bool alive)
    {
        (void)channel;
        (void)alive;
    }
};

class VoiceEngine
{
public:
    static VoiceEngine* Create();
    static VoiceEngine* Create(const DeviceOptions& options);
    // True when the engine was destroyed (and the pointer cleared); false
    // while facets are still held.
    static bool Delete(VoiceEngine*& engine, bool ignoreRefCounters = false);
    bool SetTraceFile(const char* path, bool addFileCounter = false);
    bool SetTraceFilter(unsigned int filter);

    VoiceEngineCore& core() { return *m_core; }

private:
    explicit VoiceEngine(const DeviceOptions& options);
    ~VoiceEngine();
    std::unique_ptr<VoiceEngineCore> m_core;
};

// Common form of the facets: obtained for one piece of work, released after.
class VoiceFacet
{
public:
    int Release();

protected:
    explicit VoiceFacet(VoiceEngineCore& core) : m_core(core) {}
    ~VoiceFacet() = default;
    VoiceEngineCore& m_core;
};

class VoiceBase : public VoiceFacet
{
public:
    static VoiceBase* GetInterface(VoiceEngine* engine);
    int Init();
    int SetObserver(VoiceEngineObserver& observer, bool unregister = false);
    int Terminate();
    int CreateChannel();
    int DeleteChannel(int channel);
    // rtcpPort -1: port + 1, or the RTP port itself when an address is given.
    int SetLocalReceiver(int channel, int port, int rtcpPort = -1, const char* address = nullptr);
    int GetLocalReceiver(int channel, int& port, int& rtcpPort);
    int SetSendDestination(int channel, int port, const char* address, int sourcePort = -1, int rtcpPort = -1);
    int StartListen(int channel);
    int StopListen(int channel);
    int StartPlayout(int channel);
    int StopPlayout(int channel);
    int StartSend(int channel);
    int StopSend(int channel);
    int GetVersion(char* buffer, unsigned int length);
    int LastError();

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceCodec : public VoiceFacet
{
public:
    static VoiceCodec* GetInterface(VoiceEngine* engine);
    int NumOfCodecs();
    int GetCodec(int index, CodecInst& codec);
    // Receives the named codec under codec.pltype from now on.
    int SetRecPayloadType(int channel, const CodecInst& codec);
    int SetSendCodec(int channel, const CodecInst& codec);
    int SetVADStatus(int channel, bool enable, int mode = 0, bool disableDtx = false);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceDtmf : public VoiceFacet
{
public:
    static VoiceDtmf* GetInterface(VoiceEngine* engine);
    // Sends a telephone event on the channel; outOfBand false still sends
    // RFC 4733 packets (the engine has no in-band DTMF).
    int SendDTMF(int channel, int event, bool inBand, int lengthMs = 160, int attenuationDb = 10);
    int PlayDTMFTone(int event, int lengthMs = 200, int attenuationDb = 10);
    int SetSendDTMFPayloadType(int channel, int payloadType);
    int SetDTMFPlayoutStatus(int channel, bool enable);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceFile : public VoiceFacet
{
public:
    static VoiceFile* GetInterface(VoiceEngine* engine);
    enum Format { kFormatPcm16 = 0, kFormatWav = 1 };
    int StartPlayingFileLocally(int channel, const char* path, bool loop, int format = kFormatWav,
                                float volumeScaling = 1.0f, int startMs = 0, int stopMs = 0);
    int StopPlayingFileLocally(int channel);
    int IsPlayingFileLocally(int channel);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceHardware : public VoiceFacet
{
public:
    static VoiceHardware* GetInterface(VoiceEngine* engine);
    int GetNumOfSoundDevices(int& playoutCount, int& recordingCount);
    // Index -1: the system default. name and id are NUL-terminated UTF-8.
    int GetRecordingDeviceName(int index, char* name, int nameLength, char* id, int idLength);
    int GetPlayoutDeviceName(int index, char* name, int nameLength, char* id, int idLength);
    int SetSoundDevices(int recordingIndex, int playoutIndex, bool disableMicBoost = false, int stereo = 2);
    int GetPlayoutDeviceStatus(bool& available);
    int GetRecordingDeviceStatus(bool& available);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceVolume : public VoiceFacet
{
public:
    static VoiceVolume* GetInterface(VoiceEngine* engine);
    // Volumes run from 0 to 255.
    int SetSpeakerVolume(int volume);
    int GetSpeakerVolume(int& volume);
    int SetMicVolume(int volume);
    int GetMicVolume(int& volume);
    int SetInputMute(int channel, bool mute);
    int SetChannelOutputVolumeScaling(int channel, float scaling);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceQuality : public VoiceFacet
{
public:
    static VoiceQuality* GetInterface(VoiceEngine* engine);
    int SetECStatus(bool enable, int mode = 0, int aesMode = 0, int attenuation = 28);
    int SetNSStatus(bool enable, int mode = 0);
    int SetAGCStatus(bool enable, int mode = 0);
    int SetMetricsStatus(bool enable);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceRtpRtcp : public VoiceFacet
{
public:
    static VoiceRtpRtcp* GetInterface(VoiceEngine* engine);
    int SetRTCPStatus(int channel, bool enable);
    int GetRTCPStatus(int channel, bool& enabled);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceNetwork : public VoiceFacet
{
public:
    static VoiceNetwork* GetInterface(VoiceEngine* engine);
    // Reports the channel dead or alive to the observer every sample period
    // (1 to 150 s).
    int SetPeriodicDeadOrAliveStatus(int channel, bool enable, int sampleTimeSeconds);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

class VoiceCallReport : public VoiceFacet
{
public:
    static VoiceCallReport* GetInterface(VoiceEngine* engine);
    int ResetCallReportStatistics(int channel);
    // Appends one JSON line per channel that keeps statistics.
    int WriteReportToFile(const char* path);

private:
    using VoiceFacet::VoiceFacet;
    friend class VoiceEngineCore;
};

} // namespace voice
