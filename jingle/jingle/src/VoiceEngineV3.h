// The voice engine of the phones over our media engine (voice::VoiceEngine):
// one engine object, an engine channel per RTP stream and the local audio
// channel for local sounds. Every engine facet other than the base is
// obtained for one operation and released before it returns. The adapter is
// also the engine's observer: the engine's media thread calls
// CallbackOnError, which only writes a log line, and OnPeriodicDeadOrAlive,
// which goes to the media report handler. Every RTP channel reports whether
// its peer is still heard.
#pragma once

#include "jingle/VoiceEngine.h"

#include "voice/voiceengine.h"

#include <QMutex>

#include <functional>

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
    void OnPeriodicDeadOrAlive(int channel, bool alive) override;

    // Seconds between two dead-or-alive reports of an RTP channel.
    static constexpr int KDeadOrAliveSampleSeconds = 2;
    // Takes each report of an RTP channel: alive when RTP or RTCP from the
    // peer arrived since the last one. It runs on the engine's media thread
    // and must hand the report over to its own thread.
    using MediaReportHandler = std::function<void(int channel, bool alive)>;
    void SetMediaReportHandler(MediaReportHandler handler);

    void EnableCallStats(int channel);
    void SaveCallStats();

protected:
    voice::VoiceEngine* iEngine = nullptr;
    voice::VoiceBase* iBase = nullptr;

private:
    int OpenRtpChannelOn(const char* logText, const QString* localAddress, int localPort);
    int LastError() const;
    void EnableDeadOrAliveReport(int channel);

    QMutex iReportLock;
    MediaReportHandler iMediaReportHandler;
};
