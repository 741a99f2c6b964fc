// Inside of the voice engine: the channel records and the media thread's
// work. Only voiceengine.cpp and the engine's tests include it.
#pragma once

#include "voice/audiocodecs.h"
#include "voice/audiodevices.h"
#include "voice/jitterbuffer.h"
#include "voice/tones.h"
#include "voice/voiceengine.h"
#include "voice/vqe.h"

#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class QTimer;
class QUdpSocket;

namespace voice {

struct ChannelStats {
    bool enabled = false;
    qint64 startMs = 0;
    quint64 packetsSent = 0, octetsSent = 0, packetsReceived = 0, octetsReceived = 0;
    quint64 framesConcealed = 0, foreignDropped = 0, unknownDropped = 0, rtcpReceived = 0, rtcpSent = 0;
};

struct Channel {
    int id = -1;
    QUdpSocket* rtp = nullptr;
    QUdpSocket* rtcp = nullptr; // null when RTCP shares the RTP socket
    int localPort = 0, localRtcpPort = 0;
    QHostAddress remote;
    int remotePort = 0, remoteRtcpPort = 0;
    bool hasDestination = false;
    bool listening = false, playing = false, sending = false;

    CodecInst sendCodec;
    bool hasSendCodec = false;
    std::unique_ptr<AudioEncoder> encoder;
    std::map<int, QString> receiveNames; // payload type -> codec name
    std::map<int, std::unique_ptr<AudioDecoder>> decoders;
    AudioDecoder* lastDecoder = nullptr;
    JitterBuffer jitter;

    uint32_t ssrc = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    bool firstPacket = true;

    int dtmfPayloadType = 101;
    bool dtmfPlayout = false;
    struct PendingEvent {
        int event, lengthMs, attenuation;
    };
    std::deque<PendingEvent> dtmfQueue;
    bool dtmfActive = false;
    PendingEvent dtmfCurrent{0, 0, 0};
    uint32_t dtmfTimestamp = 0;
    int dtmfSentSamples = 0;
    ToneGenerator receivedTone;
    int64_t receivedEventTimestamp = -1;
    std::vector<int> receivedEvents; // events whose end arrived, in order

    bool muted = false;
    float outputScale = 1.0f;
    std::vector<int16_t> file;
    size_t filePos = 0;
    bool fileActive = false, fileLoop = false;
    float fileScale = 1.0f;

    bool rtcpOn = true;
    qint64 lastRtcpMs = 0;
    bool deadOrAlive = false;
    int deadOrAliveSampleMs = 0;
    qint64 sampleStartMs = -1; // -1: no sample running
    bool heardInSample = false; // a packet from the remote end in this sample
    ChannelStats stats;
};

class VoiceEngineCore
{
public:
    explicit VoiceEngineCore(const DeviceOptions& options);
    ~VoiceEngineCore();

    // Runs fn on the media thread and waits for it.
    void onMedia(const std::function<void()>& fn);
    bool initialized() const { return m_thread != nullptr; }
    int fail(int code)
    {
        m_lastError = code;
        return -1;
    }

    // Media thread.
    Channel* channel(int id);
    void tick();
    void closeChannelSockets(Channel& c);
    void readRtp(Channel& c, QUdpSocket* socket, bool rtcpSocket);
    void sendFrame(Channel& c, const int16_t* frame);
    void playFrame(Channel& c, int16_t* mix);
    void sendRtcp(Channel& c);
    // Ends the sample periods that are over and tells the observer.
    void reportDeadOrAlive(qint64 now);
    bool ensurePlayout();
    bool ensureCapture();
    void releaseIdleDevices();
    void error(int channel, int code);

    // Facets and reference counting.
    std::atomic<int> m_held{0};
    VoiceBase m_base{*this};
    VoiceCodec m_codec{*this};
    VoiceDtmf m_dtmf{*this};
    VoiceFile m_file{*this};
    VoiceHardware m_hardware{*this};
    VoiceVolume m_volume{*this};
    VoiceQuality m_quality{*this};
    VoiceRtpRtcp m_rtpRtcp{*this};
    VoiceNetwork m_network{*this};
    VoiceCallReport m_callReport{*this};

    DeviceOptions m_options;
    std::unique_ptr<AudioBackend> m_backend;
    std::vector<CodecInst> m_codecs;
    int m_lastError = 0;
    QString m_traceFile;
    unsigned int m_traceFilter = 0;
    VoiceEngineObserver* m_observer = nullptr;
    QMutex m_observerLock;

    QThread* m_thread = nullptr;
    QObject* m_context = nullptr; // lives on the media thread
    QTimer* m_timer = nullptr;
    std::map<int, Channel> m_channels;
    int m_nextChannel = 0;
    std::unique_ptr<CaptureStream> m_capture;
    std::unique_ptr<PlayoutStream> m_playout;
    std::vector<int16_t> m_captureFifo;
    int m_recordingIndex = -1, m_playoutIndex = -1;
    int m_speakerVolume = 255, m_micVolume = 255;
    ToneGenerator m_localTone;
    Vqe m_vqe;
    bool m_metrics = false;
    bool m_playoutFailureReported = false;
};

} // namespace voice
