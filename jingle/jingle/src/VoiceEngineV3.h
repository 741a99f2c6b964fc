// The voice engine of the phones over our media engine (voice::VoiceEngine):
// one engine object, an engine channel per RTP stream and the local audio
// channel for local sounds. Every engine facet other than the base is
// obtained for one operation and released before it returns. The adapter is
// also the engine's error observer: the engine's media thread calls
// CallbackOnError, which only writes a log line.
#pragma once

#include "jingle/VoiceEngine.h"

#include "voice/voiceengine.h"

class CVoiceEngineV3 : public CVoiceEngine, public voice::VoiceEngineObserver
{
public:
    CVoiceEngineV3() = default;
    ~CVoiceEngineV3() override;

    bool Initialize(bool tracing, char* traceFile) override;
    bool PlayRingtone(int channel, const QString& file, bool loop) override;
    bool StopPlayingRingtone(int channel) override;
    int OpenLocalAudioChannel() override;
    bool CloseLocalAudioChannel() override;
    int OpenRtpChannel(int localPort) override;
    int OpenRtpChannel(const QString& localAddress, int localPort) override;
    int GetLocalRtpPort(int channel) override;
    int StartRtpStream(CCodec& codec, int channel, const QString& remoteAddress, int remotePort) override;
    void StopRtpStream(int channel) override;
    bool DeleteChannel(int channel) override;
    int SpeakerVolume() override;
    bool SetSpeakerVolume(int volume) override;
    bool SetOutputVolumeScale(int channel, float scale) override;
    bool MuteMicrophone(int channel, bool mute) override;
    int InitOutbandDTMF(int channel, int payloadType) override;
    bool SendDTMFTone(int channel, int event, bool playLocally) override;
    bool PlayDTMFTone(int event) override;
    bool SetCallingStatistics(bool enable, const QString& file) override;
    void SetTracing(bool enable, char* traceFile) override;
    int OpenRtpChannel() override;

    virtual bool Uninitialize();
    void CallbackOnError(int channel, int errorCode) override;

    void EnableCallStats(int channel);
    void SaveCallStats();

protected:
    voice::VoiceEngine* iEngine = nullptr;
    voice::VoiceBase* iBase = nullptr;

private:
    int OpenRtpChannelOn(const char* logText, const QString* localAddress, int localPort);
    int LastError() const;
};
