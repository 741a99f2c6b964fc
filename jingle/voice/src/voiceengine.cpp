/*
 * Implements a voice engine behind facet objects. Each facet method checks its arguments, then
 * makes its change through onMedia, which runs it on the media thread and blocks the caller until
 * it is done. A 10 ms timer on that thread drives tick(): it cuts microphone samples into frames
 * and sends them as RTP on each sending channel, mixes every playing channel's decoded, tone and
 * file audio into one speaker frame, sends RTCP and dead-or-alive reports, and closes devices
 * nothing needs. Incoming datagrams go into each channel's jitter buffer on the same thread.
 * GetInterface counts holders so that Delete can refuse while facets are out.
 */
#include "voice/voiceengine.h"

#include "voice/rtppacket.h"
#include "voice/voiceenginecore.h"
#include "voice/wavfile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstring>

namespace voice {

namespace {

// Options for engines made without explicit ones, read once from environment variables on first
// use. A named WAV output selects the WAV-file devices, and a jitter delay is taken only if it
// parses as 1 to 50 frames.
DeviceOptions& processDeviceOptions()
{
    static DeviceOptions options = [] {
        DeviceOptions o;
        o.wavInput = qEnvironmentVariable("VELMORA_VOICE_WAV_IN");
        o.wavOutput = qEnvironmentVariable("VELMORA_VOICE_WAV_OUT");
        o.wavFiles = !o.wavOutput.isEmpty();
        bool ok = false;
        const int delay = qEnvironmentVariableIntValue("VELMORA_VOICE_JITTER_FRAMES", &ok);
        if (ok && delay > 0 && delay <= 50)
            o.jitterDelayFrames = delay;
        return o;
    }();
    return options;
}

// Every engine codec is described as 8 kHz with 160-sample packets; at most size minus one bytes
// of the name are copied.
CodecInst engineCodec(int pltype, const char* name, int rate)
{
    CodecInst c;
    c.pltype = pltype;
    std::strncpy(c.plname, name, sizeof c.plname - 1);
    c.plfreq = 8000;
    c.pacsize = 160;
    c.rate = rate;
    return c;
}

QString codecName(const CodecInst& c)
{
    // strnlen is bounded by the array, so a name that fills plname without a NUL is still read
    // within it.
    return QString::fromUtf8(c.plname, int(strnlen(c.plname, sizeof c.plname)));
}

bool isTelephoneEvent(const QString& name)
{
    return name.compare(QLatin1String("telephone-event"), Qt::CaseInsensitive) == 0;
}

void copyText(const QString& text, char* buffer, int length)
{
    // Nothing is written for a null buffer or a length of zero or less; otherwise the copy is
    // always NUL-terminated.
    if (!buffer || length <= 0)
        return;
    QByteArray bytes = text.toUtf8();
    // Cut at a character boundary that fits with the NUL.
    while (bytes.size() > length - 1) {
        // Each pass drops a byte, then any trailing UTF-8 continuation bytes and the lead byte
        // before them, so the text never ends inside a multi-byte character. Example: with length
        // 2, "aé" (3 bytes) becomes "a\xC3" and then "a".
        bytes.chop(1);
        while (!bytes.isEmpty() && (uchar(bytes.back()) & 0xC0) == 0x80)
            bytes.chop(1);
        if (!bytes.isEmpty() && (uchar(bytes.back()) & 0x80))
            bytes.chop(1);
    }
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}

qint64 engineNowMs()
{
    // A monotonic clock started on first use; engine times are milliseconds since then, so only
    // differences between them mean anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

void DeviceOptions::setProcessDefault(const DeviceOptions& options)
{
    // Replaces the shared options; engines created afterwards through Create() without arguments
    // use them.
    processDeviceOptions() = options;
}

DeviceOptions DeviceOptions::processDefault()
{
    return processDeviceOptions();
}

// ---------------------------------------------------------------- engine object

VoiceEngine::VoiceEngine(const DeviceOptions& options) : m_core(std::make_unique<VoiceEngineCore>(options)) {}
VoiceEngine::~VoiceEngine() = default;

VoiceEngine* VoiceEngine::Create()
{
    return Create(DeviceOptions::processDefault());
}

VoiceEngine* VoiceEngine::Create(const DeviceOptions& options)
{
    return new VoiceEngine(options);
}

bool VoiceEngine::Delete(VoiceEngine*& engine, bool ignoreRefCounters)
{
    if (!engine)
        return false;
    // Refuses, returning false and leaving the pointer alone, while a facet from GetInterface is
    // unreleased, unless ignoreRefCounters is set. On success the caller's pointer becomes null.
    if (engine->m_core->m_held.load() > 0 && !ignoreRefCounters)
        return false;
    delete engine;
    engine = nullptr;
    return true;
}

bool VoiceEngine::SetTraceFile(const char* path, bool)
{
    m_core->m_traceFile = path ? QString::fromLocal8Bit(path) : QString();
    return true;
}

bool VoiceEngine::SetTraceFilter(unsigned int filter)
{
    m_core->m_traceFilter = filter;
    return true;
}

int VoiceFacet::Release()
{
    // Each GetInterface adds a holder and each Release removes one, answering how many remain;
    // with no holders it answers -1 and changes nothing.
    if (m_core.m_held.load() <= 0)
        return -1;
    return --m_core.m_held;
}

// Defines each facet's GetInterface: it counts a holder and returns the address of the facet
// member inside the engine's core, valid until the engine is deleted.
#define VOICE_FACET_GET(Facet, member)                                                                          \
    Facet* Facet::GetInterface(VoiceEngine* engine)                                                             \
    {                                                                                                           \
        if (!engine)                                                                                            \
            return nullptr;                                                                                     \
        ++engine->core().m_held;                                                                                \
        return &engine->core().member;                                                                          \
    }
VOICE_FACET_GET(VoiceBase, m_base)
VOICE_FACET_GET(VoiceCodec, m_codec)
VOICE_FACET_GET(VoiceDtmf, m_dtmf)
VOICE_FACET_GET(VoiceFile, m_file)
VOICE_FACET_GET(VoiceHardware, m_hardware)
VOICE_FACET_GET(VoiceVolume, m_volume)
VOICE_FACET_GET(VoiceQuality, m_quality)
VOICE_FACET_GET(VoiceRtpRtcp, m_rtpRtcp)
VOICE_FACET_GET(VoiceNetwork, m_network)
VOICE_FACET_GET(VoiceCallReport, m_callReport)
#undef VOICE_FACET_GET

// ---------------------------------------------------------------- core

VoiceEngineCore::VoiceEngineCore(const DeviceOptions& options) : m_options(options)
{
    // WAV files stand in for the machine's devices when the options ask for them.
    if (options.wavFiles)
        m_backend = std::make_unique<WavFileDevices>(options.wavInput, options.wavOutput);
    else
        m_backend = std::make_unique<QtAudioDevices>();
    // The engine's codecs; peers may number the dynamic ones differently.
    m_codecs = {engineCodec(0, "PCMU", 64000), engineCodec(8, "PCMA", 64000), engineCodec(18, "G729", 8000),
                engineCodec(97, "AMR", 12200), engineCodec(101, "telephone-event", 0)};
}

VoiceEngineCore::~VoiceEngineCore()
{
    // Stops the media thread and frees channels and devices when Init ran and Terminate was not
    // called.
    if (initialized())
        m_base.Terminate();
}

void VoiceEngineCore::onMedia(const std::function<void()>& fn)
{
    // Runs fn at once before Init (no thread) or when already on the media thread; a blocking
    // queued call from the media thread to itself would never return.
    if (!m_thread || QThread::currentThread() == m_thread) {
        fn();
        return;
    }
    // Otherwise the caller waits until fn has run on the media thread, which is why callers'
    // lambdas can capture locals by reference.
    QMetaObject::invokeMethod(m_context, fn, Qt::BlockingQueuedConnection);
}

Channel* VoiceEngineCore::channel(int id)
{
    auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : &it->second;
}

void VoiceEngineCore::error(int channel, int code)
{
    // A timestamped line goes to the trace file only when both a file and a non-zero filter are
    // set. The observer is then called under the observer lock, so SetObserver cannot change it
    // mid-call.
    if (!m_traceFile.isEmpty() && m_traceFilter != 0) {
        QFile trace(m_traceFile);
        if (trace.open(QIODevice::Append))
            trace.write(QStringLiteral("%1 channel %2 error %3\n")
                            .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                            .arg(channel)
                            .arg(code)
                            .toUtf8());
    }
    QMutexLocker lock(&m_observerLock);
    if (m_observer)
        m_observer->CallbackOnError(channel, code);
}

void VoiceEngineCore::closeChannelSockets(Channel& c)
{
    // Deleting a socket also drops its readyRead connection; the channel has no sockets until the
    // next SetLocalReceiver.
    delete c.rtp;
    delete c.rtcp;
    c.rtp = c.rtcp = nullptr;
}

bool VoiceEngineCore::ensurePlayout()
{
    if (m_playout)
        return true;
    m_playout = m_backend->openPlayout(m_playoutIndex);
    // A newly opened device starts with its failure unreported, so tick reports each device's
    // failure once.
    m_playoutFailureReported = false;
    return m_playout != nullptr;
}

bool VoiceEngineCore::ensureCapture()
{
    if (m_capture)
        return true;
    m_capture = m_backend->openCapture(m_recordingIndex);
    // Samples left from an earlier device are dropped so they are not sent ahead of the new
    // device's.
    m_captureFifo.clear();
    return m_capture != nullptr;
}

void VoiceEngineCore::releaseIdleDevices()
{
    // The local tone keeps the speaker open like a playing channel. A device closes once no
    // channel or tone needs it and is reopened by the next Start call that needs it.
    bool playing = m_localTone.active();
    bool sending = false;
    for (auto& [id, c] : m_channels) {
        playing = playing || c.playing;
        sending = sending || c.sending;
    }
    if (!playing)
        m_playout.reset();
    if (!sending)
        m_capture.reset();
}

void VoiceEngineCore::readRtp(Channel& c, QUdpSocket* socket, bool rtcpSocket)
{
    while (socket->hasPendingDatagrams()) {
        // Every pending datagram is drained, even when not listening, so ignored traffic does not
        // pile up in the socket; each read takes at most 2048 bytes.
        const QNetworkDatagram datagram = socket->receiveDatagram(2048);
        if (!c.listening)
            continue;
        const QByteArray data = datagram.data();
        // Only the stream's remote end is heard.
        const int expectedPort = rtcpSocket ? c.remoteRtcpPort : c.remotePort;
        // A datagram counts as foreign unless it comes from the destination's address and the port
        // for this socket's kind: remoteRtcpPort on the RTCP socket, remotePort on the RTP socket.
        if (!c.hasDestination || datagram.senderPort() != expectedPort ||
            !datagram.senderAddress().isEqual(c.remote, QHostAddress::TolerantConversion)) {
            ++c.stats.foreignDropped;
            continue;
        }
        // Any datagram from the remote, RTP or RTCP, marks the current dead-or-alive period as
        // alive.
        c.heardInSample = true;
        // When RTP and RTCP share one socket, isRtcp separates them. Reports are only counted;
        // their contents are not used.
        if (rtcpSocket || (!c.rtcp && isRtcp(data))) {
            if (parseRtcp(data))
                ++c.stats.rtcpReceived;
            continue;
        }
        const auto packet = parseRtp(data);
        // Payload types without a receive name are dropped before the jitter buffer, so playFrame
        // finds a name for what it takes.
        if (!packet || !c.receiveNames.count(packet->header.payloadType)) {
            ++c.stats.unknownDropped;
            continue;
        }
        ++c.stats.packetsReceived;
        c.stats.octetsReceived += quint64(packet->payload.size());
        c.jitter.put(*packet);
    }
}

void VoiceEngineCore::sendFrame(Channel& c, const int16_t* frame)
{
    // Until the channel has a socket, a destination and a send codec, nothing is sent and the
    // timestamp does not advance.
    if (!c.rtp || !c.hasDestination || !c.hasSendCodec)
        return;
    auto send = [&](uint8_t pt, bool marker, uint32_t timestamp, const QByteArray& payload) {
        RtpHeader header;
        header.payloadType = pt;
        header.marker = marker;
        header.sequence = c.sequence++;
        header.timestamp = timestamp;
        header.ssrc = c.ssrc;
        const QByteArray datagram = buildRtp(header, payload);
        c.rtp->writeDatagram(datagram, c.remote, quint16(c.remotePort));
        ++c.stats.packetsSent;
        c.stats.octetsSent += quint64(payload.size());
    };
    // Queued events start one at a time, each after the previous one has sent its end, and take
    // the voice timestamp of the frame where they start.
    if (!c.dtmfActive && !c.dtmfQueue.empty()) {
        c.dtmfCurrent = c.dtmfQueue.front();
        c.dtmfQueue.pop_front();
        c.dtmfActive = true;
        c.dtmfTimestamp = c.timestamp;
        c.dtmfSentSamples = 0;
    }
    if (c.dtmfActive) {
        // The event takes the frame's place instead of voice, and its duration grows by one frame
        // per call. Example: lengthMs 100 gives total 800, and the packet whose duration reaches
        // 800 carries the E bit. An event shorter than a frame still lasts one frame.
        const int total = std::max(kFrameSamples, c.dtmfCurrent.lengthMs * 8);
        const bool first = c.dtmfSentSamples == 0;
        c.dtmfSentSamples = std::min(total, c.dtmfSentSamples + kFrameSamples);
        TelephoneEvent event;
        event.event = uint8_t(c.dtmfCurrent.event);
        // The volume field holds 0-63 and the duration field 16 bits, hence the clamp and the cap.
        event.volume = uint8_t(std::clamp(c.dtmfCurrent.attenuation, 0, 63));
        event.duration = uint16_t(std::min(c.dtmfSentSamples, 0xFFFF));
        event.end = c.dtmfSentSamples >= total;
        // The end of an event goes out three times (RFC 4733 section 2.5.1.4).
        for (int copies = event.end ? 3 : 1; copies > 0; --copies)
            send(uint8_t(c.dtmfPayloadType), first, c.dtmfTimestamp, buildTelephoneEvent(event));
        if (event.end)
            c.dtmfActive = false;
        // The voice timestamp keeps advancing during the event, so voice after it is stamped with
        // the time that passed.
        c.timestamp += kFrameSamples;
        return;
    }
    static const int16_t silence[kFrameSamples] = {};
    // A muted channel encodes silence instead of the microphone frame, so packets keep flowing. An
    // empty payload sends no packet, but the timestamp still advances.
    const QByteArray payload = c.encoder ? c.encoder->encode(c.muted ? silence : frame) : QByteArray();
    if (!payload.isEmpty()) {
        // The marker goes on the first voice packet after StartSend.
        send(uint8_t(c.sendCodec.pltype), c.firstPacket, c.timestamp, payload);
        c.firstPacket = false;
    }
    c.timestamp += kFrameSamples;
}

void VoiceEngineCore::playFrame(Channel& c, int16_t* mix)
{
    // Room for two frames from the decoder, cleared so that a missing packet or decoder gives
    // silence; only the first kFrameSamples samples are mixed.
    int16_t frame[kFrameSamples * 2] = {};
    if (c.rtp) {
        bool filling = false;
        // When take reports filling, an empty result is neither counted nor concealed.
        const auto packet = c.jitter.take(filling);
        if (packet) {
            const QString name = c.receiveNames[packet->header.payloadType];
            if (isTelephoneEvent(name)) {
                const auto event = parseTelephoneEvent(packet->payload);
                // A new RTP timestamp means a new event. If event playout is on, its tone starts
                // with no end (duration 0) at most 30 dB below full scale. An event whose first
                // packet already carries the E bit is recorded at once.
                if (event && int64_t(packet->header.timestamp) != c.receivedEventTimestamp) {
                    c.receivedEventTimestamp = packet->header.timestamp;
                    if (c.dtmfPlayout)
                        c.receivedTone.start(event->event, 0, std::min<int>(event->volume, 30));
                    if (event->end)
                        c.receivedEvents.push_back(event->event);
                } else if (event && event->end && c.receivedTone.active()) {
                    c.receivedTone.stop();
                    c.receivedEvents.push_back(event->event);
                }
            } else {
                // Any voice packet silences a received tone. Decoders are made per payload type on
                // first use and kept; a failed creation leaves the frame silent and is tried again
                // with the next packet.
                c.receivedTone.stop();
                auto& decoder = c.decoders[packet->header.payloadType];
                if (!decoder)
                    decoder = createDecoder(name);
                if (decoder) {
                    decoder->decode(packet->payload, frame, kFrameSamples * 2);
                    // The decoder last used conceals later missing frames.
                    c.lastDecoder = decoder.get();
                }
            }
        } else if (!filling) {
            // A missing frame is counted, and it is concealed by the last decoder unless a
            // received tone is sounding.
            ++c.stats.framesConcealed;
            if (c.lastDecoder && !c.receivedTone.active())
                c.lastDecoder->conceal(frame);
        }
        c.receivedTone.mixInto(frame, kFrameSamples);
    }
    if (c.fileActive) {
        for (int i = 0; i < kFrameSamples && c.fileActive; ++i) {
            // At the end of the part, a looping file restarts at its first sample. An empty or
            // non-looping file stops there, and the rest of the frame keeps only the network
            // audio.
            if (c.filePos >= c.file.size()) {
                if (c.fileLoop && !c.file.empty()) {
                    c.filePos = 0;
                } else {
                    c.fileActive = false;
                    break;
                }
            }
            // File samples are scaled by fileScale and added with saturation at the int16 limits.
            frame[i] = int16_t(std::clamp(int(frame[i] + c.file[c.filePos++] * c.fileScale), -32768, 32767));
        }
    }
    // Each channel's frame is scaled by its output scaling and added into the shared mix,
    // saturating rather than wrapping.
    for (int i = 0; i < kFrameSamples; ++i)
        mix[i] = int16_t(std::clamp(int(mix[i] + frame[i] * c.outputScale), -32768, 32767));
}

void VoiceEngineCore::sendRtcp(Channel& c)
{
    // A sender report once anything was sent, otherwise a receiver report. The CNAME is a fixed
    // prefix followed by the remote address.
    const QByteArray report =
        buildRtcpReport(c.ssrc, c.stats.packetsSent > 0, c.timestamp, uint32_t(c.stats.packetsSent),
                        uint32_t(c.stats.octetsSent), QByteArrayLiteral("velmora@") + c.remote.toString().toUtf8());
    // Without an RTCP socket the report leaves from the RTP socket, still addressed to
    // remoteRtcpPort.
    QUdpSocket* socket = c.rtcp ? c.rtcp : c.rtp;
    socket->writeDatagram(report, c.remote, quint16(c.remoteRtcpPort));
    ++c.stats.rtcpSent;
}

void VoiceEngineCore::tick()
{
    // Microphone: every whole frame goes to each sending channel.
    if (m_capture) {
        // Up to 1600 samples are read per tick; a partial frame waits in the FIFO for the next
        // tick.
        int16_t buffer[1600];
        const int count = m_capture->read(buffer, 1600);
        m_captureFifo.insert(m_captureFifo.end(), buffer, buffer + count);
        if (m_captureFifo.size() > 8000) // never more than a second behind
            m_captureFifo.erase(m_captureFifo.begin(), m_captureFifo.end() - 8000);
        while (m_captureFifo.size() >= size_t(kFrameSamples)) {
            int16_t frame[kFrameSamples];
            std::copy(m_captureFifo.begin(), m_captureFifo.begin() + kFrameSamples, frame);
            m_captureFifo.erase(m_captureFifo.begin(), m_captureFifo.begin() + kFrameSamples);
            // Echo control is given the speaker's delay plus 20 ms, or 20 ms with no speaker open.
            // It runs before the mic volume, and the same processed frame goes to every sending
            // channel.
            m_vqe.processCapture(frame, m_playout ? m_playout->delayMs() + 20 : 20);
            // 255 is unity gain; at 128 a sample of 1000 becomes 128000 / 255 = 501 after integer
            // division.
            if (m_micVolume != 255)
                for (int16_t& s : frame)
                    s = int16_t(s * m_micVolume / 255);
            for (auto& [id, c] : m_channels)
                if (c.sending)
                    sendFrame(c, frame);
        }
    }
    // Speaker: as many frames as the device takes.
    if (m_playout) {
        // A failed playout device is reported once per opening, through error() with channel -1.
        if (m_playout->failed() && !m_playoutFailureReported) {
            m_playoutFailureReported = true;
            error(-1, 10005);
        }
        // Whole frames are made while the device wants at least one; a remainder smaller than a
        // frame waits for the next tick.
        int wanted = m_playout->wanted();
        while (wanted >= kFrameSamples) {
            int16_t mix[kFrameSamples] = {};
            for (auto& [id, c] : m_channels)
                if (c.playing)
                    playFrame(c, mix);
            // The local tone is mixed after the channels, and both pass through the speaker
            // volume. Echo control then analyses this final mix, the same samples the device
            // plays.
            m_localTone.mixInto(mix, kFrameSamples);
            if (m_speakerVolume != 255)
                for (int16_t& s : mix)
                    s = int16_t(s * m_speakerVolume / 255);
            m_vqe.analyzePlayout(mix);
            m_playout->write(mix, kFrameSamples);
            wanted -= kFrameSamples;
        }
    }
    const qint64 now = engineNowMs();
    for (auto& [id, c] : m_channels) {
        // A channel sends RTCP at most every 5 seconds, and only while it listens, has a
        // destination and has RTCP on.
        if (c.rtp && c.rtcpOn && c.hasDestination && c.listening && now - c.lastRtcpMs >= 5000) {
            c.lastRtcpMs = now;
            sendRtcp(c);
        }
    }
    reportDeadOrAlive(now);
    // Devices are released within the tick, so the speaker closes as soon as the local tone ends
    // and no channel plays.
    releaseIdleDevices();
}

void VoiceEngineCore::reportDeadOrAlive(qint64 now)
{
    // Reports are gathered first and delivered afterwards under the observer lock, on the media
    // thread.
    std::vector<std::pair<int, bool>> reports;
    for (auto& [id, c] : m_channels) {
        // Any missing condition ends the period in progress (sampleStartMs -1).
        if (!c.deadOrAlive || !c.listening || !c.hasDestination || !c.rtp) {
            c.sampleStartMs = -1;
            continue;
        }
        // The first period starts once the stream has somewhere to go.
        if (c.sampleStartMs < 0) {
            c.sampleStartMs = now;
            c.heardInSample = false;
            continue;
        }
        // Example: with a 10 s period started at 1000 ms, the first tick at or after 11000 ms
        // reports whether anything came from the remote, and a new period starts at that tick.
        if (now - c.sampleStartMs < c.deadOrAliveSampleMs)
            continue;
        reports.emplace_back(id, c.heardInSample);
        c.sampleStartMs = now;
        c.heardInSample = false;
    }
    if (reports.empty())
        return;
    QMutexLocker lock(&m_observerLock);
    if (!m_observer)
        return;
    for (const auto& [channel, alive] : reports)
        m_observer->OnPeriodicDeadOrAlive(channel, alive);
}

// ---------------------------------------------------------------- base facet

int VoiceBase::Init()
{
    // A second Init changes nothing and answers 0.
    if (m_core.initialized())
        return 0;
    m_core.m_thread = new QThread;
    m_core.m_thread->setObjectName(QStringLiteral("voice media"));
    // The context object lives in the media thread and receives onMedia's queued calls.
    m_core.m_context = new QObject;
    m_core.m_context->moveToThread(m_core.m_thread);
    m_core.m_thread->start();
    m_core.onMedia([this] {
        // The timer is made and started inside onMedia, so it belongs to the media thread and
        // fires there every 10 ms; tick() runs only from it.
        m_core.m_timer = new QTimer;
        m_core.m_timer->setTimerType(Qt::PreciseTimer);
        m_core.m_timer->setInterval(10);
        QObject::connect(m_core.m_timer, &QTimer::timeout, m_core.m_timer, [this] { m_core.tick(); });
        m_core.m_timer->start();
    });
    return 0;
}

int VoiceBase::SetObserver(VoiceEngineObserver& observer, bool unregister)
{
    QMutexLocker lock(&m_core.m_observerLock);
    // unregister clears the observer whatever is passed. Taking the lock waits out any callback in
    // progress.
    m_core.m_observer = unregister ? nullptr : &observer;
    return 0;
}

int VoiceBase::Terminate()
{
    if (!m_core.initialized())
        return 0;
    // Sockets, devices and the timer belong to the media thread and are destroyed there before it
    // stops.
    m_core.onMedia([this] {
        for (auto& [id, c] : m_core.m_channels)
            m_core.closeChannelSockets(c);
        m_core.m_channels.clear();
        m_core.m_capture.reset();
        m_core.m_playout.reset();
        delete m_core.m_timer;
        m_core.m_timer = nullptr;
    });
    // The thread's event loop must have ended before the context and thread objects are deleted.
    m_core.m_thread->quit();
    m_core.m_thread->wait();
    // The context belongs to the finished thread: nothing else touches it now.
    delete m_core.m_context;
    m_core.m_context = nullptr;
    delete m_core.m_thread;
    m_core.m_thread = nullptr;
    return 0;
}

int VoiceBase::CreateChannel()
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    int id = -1;
    m_core.onMedia([&] {
        // Channel ids count up from m_nextChannel and are not reused after DeleteChannel.
        id = m_core.m_nextChannel++;
        Channel& c = m_core.m_channels[id];
        c.id = id;
        c.jitter = JitterBuffer(m_core.m_options.jitterDelayFrames);
        // SSRC, first sequence number and first timestamp are random, as RFC 3550 recommends; the
        // sequence number is 16 bits, hence bounded(0x10000).
        c.ssrc = QRandomGenerator::system()->generate();
        c.sequence = quint16(QRandomGenerator::system()->bounded(0x10000));
        c.timestamp = QRandomGenerator::system()->generate();
        c.lastRtcpMs = engineNowMs() - 5000; // the first report goes out as the stream starts
        // A new channel receives each engine codec under the engine's own payload number.
        for (const CodecInst& codec : m_core.m_codecs)
            c.receiveNames[codec.pltype] = codecName(codec);
    });
    return id;
}

int VoiceBase::DeleteChannel(int channel)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    bool found = false;
    m_core.onMedia([&] {
        auto it = m_core.m_channels.find(channel);
        if (it == m_core.m_channels.end())
            return;
        found = true;
        m_core.closeChannelSockets(it->second);
        m_core.m_channels.erase(it);
        // Devices that only the deleted channel kept open are closed.
        m_core.releaseIdleDevices();
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceBase::SetLocalReceiver(int channel, int port, int rtcpPort, const char* address)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    // Port 0 lets the system choose the port; rtcpPort -1 leaves the RTCP choice to the steps
    // below.
    if (port < 0 || port > 65535 || rtcpPort < -1 || rtcpPort > 65535)
        return m_core.fail(kErrBadArgument);
    QHostAddress bindAddress = QHostAddress::AnyIPv4;
    if (address && !bindAddress.setAddress(QString::fromUtf8(address)))
        return m_core.fail(kErrBadArgument);
    int result = kErrNone;
    m_core.onMedia([&] {
        Channel* c = m_core.channel(channel);
        if (!c) {
            result = kErrBadChannel;
            return;
        }
        // The old sockets are closed first, so a failed bind leaves the channel with no sockets at
        // all.
        m_core.closeChannelSockets(*c);
        auto* rtp = new QUdpSocket;
        if (!rtp->bind(bindAddress, quint16(port))) {
            delete rtp;
            result = kErrSocket;
            return;
        }
        // With rtcpPort -1, RTCP shares the RTP socket when an address was given and otherwise
        // takes the next port. An explicit rtcpPort equal to the bound RTP port also shares.
        // Example: port 0, rtcpPort -1, no address, and the system picks 40000, so RTCP binds
        // 40001.
        const bool shared = rtcpPort == -1 ? address != nullptr : rtcpPort == int(rtp->localPort());
        QUdpSocket* rtcp = nullptr;
        if (!shared) {
            rtcp = new QUdpSocket;
            const int wantedRtcp = rtcpPort == -1 ? rtp->localPort() + 1 : rtcpPort;
            if (wantedRtcp > 65535 || !rtcp->bind(bindAddress, quint16(wantedRtcp))) {
                delete rtcp;
                delete rtp;
                result = kErrSocket;
                return;
            }
        }
        c->rtp = rtp;
        c->rtcp = rtcp;
        c->localPort = rtp->localPort();
        // When the socket is shared, the RTP port is reported as the RTCP port.
        c->localRtcpPort = rtcp ? rtcp->localPort() : rtp->localPort();
        // The sockets are made here on the media thread, so their signals arrive there. Each
        // handler looks its channel up by id on every read instead of holding the Channel.
        QObject::connect(rtp, &QUdpSocket::readyRead, rtp, [this, channel, rtp] {
            if (Channel* ch = m_core.channel(channel))
                m_core.readRtp(*ch, rtp, false);
        });
        if (rtcp)
            QObject::connect(rtcp, &QUdpSocket::readyRead, rtcp, [this, channel, rtcp] {
                if (Channel* ch = m_core.channel(channel))
                    m_core.readRtp(*ch, rtcp, true);
            });
    });
    return result == kErrNone ? 0 : m_core.fail(result);
}

int VoiceBase::GetLocalReceiver(int channel, int& port, int& rtcpPort)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    bool ok = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel); c && c->rtp) {
            port = c->localPort;
            rtcpPort = c->localRtcpPort;
            ok = true;
        }
    });
    return ok ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceBase::SetSendDestination(int channel, int port, const char* address, int, int rtcpPort)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    QHostAddress remote;
    if (!address || port <= 0 || port > 65535 || !remote.setAddress(QString::fromUtf8(address)))
        return m_core.fail(kErrBadArgument);
    int result = kErrNone;
    m_core.onMedia([&] {
        Channel* c = m_core.channel(channel);
        if (!c) {
            result = kErrBadChannel;
            return;
        }
        c->remote = remote;
        c->remotePort = port;
        // An explicit rtcpPort wins. Otherwise the peer's RTCP port is the next port if this
        // channel has its own RTCP socket at this moment, else the same port, so SetLocalReceiver
        // should come first. Example: port 5004 with an RTCP socket gives 5005.
        c->remoteRtcpPort = rtcpPort > 0 ? rtcpPort : (c->rtcp ? port + 1 : port);
        c->hasDestination = true;
    });
    return result == kErrNone ? 0 : m_core.fail(result);
}

// Generates a per-channel method. body runs on the media thread with c set; a return inside it
// leaves only the lambda, and result tells the caller what failed.
#define VOICE_CHANNEL_STEP(Name, body)                                                                          \
    int VoiceBase::Name(int channel)                                                                            \
    {                                                                                                           \
        if (!m_core.initialized())                                                                              \
            return m_core.fail(kErrNotInitialized);                                                             \
        int result = kErrNone;                                                                                  \
        m_core.onMedia([&] {                                                                                    \
            Channel* c = m_core.channel(channel);                                                               \
            if (!c) {                                                                                           \
                result = kErrBadChannel;                                                                        \
                return;                                                                                         \
            }                                                                                                   \
            body                                                                                                \
        });                                                                                                     \
        return result == kErrNone ? 0 : m_core.fail(result);                                                    \
    }

// Listening needs the sockets from SetLocalReceiver. StopListen also empties the jitter buffer, so
// old packets do not play after the next start.
VOICE_CHANNEL_STEP(StartListen, {
    if (!c->rtp)
        result = kErrSocket;
    else
        c->listening = true;
})
VOICE_CHANNEL_STEP(StopListen, {
    c->listening = false;
    c->jitter.reset();
})
VOICE_CHANNEL_STEP(StartPlayout, {
    if (!m_core.ensurePlayout()) {
        result = kErrPlayoutDeviceOpen;
        return;
    }
    c->playing = true;
})
VOICE_CHANNEL_STEP(StopPlayout, {
    c->playing = false;
    m_core.releaseIdleDevices();
})
VOICE_CHANNEL_STEP(StartSend, {
    if (!c->rtp || !c->hasDestination) {
        // Checks run in order (sockets and destination, then send codec, then the microphone), and
        // the first missing one names the error.
        result = kErrNoDestination;
        return;
    }
    if (!c->hasSendCodec) {
        result = kErrCodec;
        return;
    }
    if (!m_core.ensureCapture()) {
        result = kErrRecordingDeviceOpen;
        return;
    }
    if (!c->sending) {
        // A repeated StartSend while sending changes nothing. After a real start the first packet
        // gets the marker, and the report's start time is kept from the first start after a reset.
        c->sending = true;
        c->firstPacket = true;
        if (c->stats.startMs == 0)
            c->stats.startMs = engineNowMs();
    }
})
VOICE_CHANNEL_STEP(StopSend, {
    c->sending = false;
    c->dtmfQueue.clear();
    c->dtmfActive = false;
    m_core.releaseIdleDevices();
})
#undef VOICE_CHANNEL_STEP

int VoiceBase::GetVersion(char* buffer, unsigned int length)
{
    // The version text is cut to fit length, NUL included.
    if (!buffer || length == 0)
        return m_core.fail(kErrBadArgument);
    copyText(QStringLiteral("Velmora voice engine 1.0: RTP/RTCP (RFC 3550), PCMU, PCMA, G729, AMR, "
                            "telephone-event (RFC 4733), webrtc audio processing"),
             buffer, int(length));
    return 0;
}

int VoiceBase::LastError()
{
    return m_core.m_lastError;
}

// ---------------------------------------------------------------- codec facet

int VoiceCodec::NumOfCodecs()
{
    // The codec list is fixed in the constructor, so it is read here without going to the media
    // thread.
    return int(m_core.m_codecs.size());
}

int VoiceCodec::GetCodec(int index, CodecInst& codec)
{
    if (index < 0 || index >= int(m_core.m_codecs.size()))
        return m_core.fail(kErrBadArgument);
    codec = m_core.m_codecs[size_t(index)];
    return 0;
}

namespace {
bool engineKnows(const std::vector<CodecInst>& codecs, const QString& name)
{
    return std::any_of(codecs.begin(), codecs.end(),
                       [&](const CodecInst& c) { return codecName(c).compare(name, Qt::CaseInsensitive) == 0; });
}
} // namespace

int VoiceCodec::SetRecPayloadType(int channel, const CodecInst& codec)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    const QString name = codecName(codec);
    // Only codecs the engine has (names compared without case) and payload numbers 0-127 are
    // accepted.
    if (codec.pltype < 0 || codec.pltype > 127 || !engineKnows(m_core.m_codecs, name))
        return m_core.fail(kErrCodec);
    int result = kErrNone;
    m_core.onMedia([&] {
        Channel* c = m_core.channel(channel);
        if (!c) {
            result = kErrBadChannel;
            return;
        }
        if (c->listening) {
            result = kErrNotListening; // reception must be stopped first
            return;
        }
        // The peer's number replaces a dynamic number of the same codec.
        for (auto it = c->receiveNames.begin(); it != c->receiveNames.end();) {
            // Only dynamic numbers (96 and up) of the same name are removed. Example: a peer using
            // 96 for AMR removes 97 → AMR and adds 96 → AMR, while PCMU on 0 stays.
            if (it->first >= 96 && it->second.compare(name, Qt::CaseInsensitive) == 0)
                it = c->receiveNames.erase(it);
            else
                ++it;
        }
        c->receiveNames[codec.pltype] = name;
        // A cached decoder for this number is dropped, so the next packet makes one for the new
        // name.
        c->decoders.erase(codec.pltype);
    });
    return result == kErrNone ? 0 : m_core.fail(result);
}

int VoiceCodec::SetSendCodec(int channel, const CodecInst& codec)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    const QString name = codecName(codec);
    // The encoder is made on the caller's thread before the channel is touched, and a name it
    // cannot make fails with kErrCodec. A replaced encoder is destroyed on the media thread.
    auto encoder = createEncoder(name);
    if (!encoder || codec.pltype < 0 || codec.pltype > 127)
        return m_core.fail(kErrCodec);
    int result = kErrNone;
    m_core.onMedia([&] {
        Channel* c = m_core.channel(channel);
        if (!c) {
            result = kErrBadChannel;
            return;
        }
        c->sendCodec = codec;
        c->hasSendCodec = true;
        c->encoder = std::move(encoder);
    });
    return result == kErrNone ? 0 : m_core.fail(result);
}

int VoiceCodec::SetVADStatus(int channel, bool, int mode, bool)
{
    // Detection and discontinuous transmission are not offered: every frame
    // is sent. The call is accepted for a channel that exists.
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    // Only the mode range and the channel's existence are checked.
    if (mode < 0 || mode > 3)
        return m_core.fail(kErrBadArgument);
    bool found = false;
    m_core.onMedia([&] { found = m_core.channel(channel) != nullptr; });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

// ---------------------------------------------------------------- DTMF facet

int VoiceDtmf::SendDTMF(int channel, int event, bool, int lengthMs, int attenuationDb)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    // Events 0-15, lengths of 20 to 8000 ms and 0 to 36 dB of attenuation are accepted.
    if (event < 0 || event > 15 || lengthMs < 20 || lengthMs > 8000 || attenuationDb < 0 || attenuationDb > 36)
        return m_core.fail(kErrBadArgument);
    int result = kErrNone;
    m_core.onMedia([&] {
        Channel* c = m_core.channel(channel);
        if (!c) {
            result = kErrBadChannel;
            return;
        }
        // Events leave only through sendFrame, in place of voice frames, so a channel that is not
        // sending refuses them.
        if (!c->sending) {
            result = kErrNoDestination;
            return;
        }
        // Beyond 32 waiting events a new one is dropped while the call still succeeds.
        if (c->dtmfQueue.size() < 32)
            c->dtmfQueue.push_back({event, lengthMs, attenuationDb});
    });
    return result == kErrNone ? 0 : m_core.fail(result);
}

int VoiceDtmf::PlayDTMFTone(int event, int lengthMs, int attenuationDb)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    if (event < 0 || event > 15 || lengthMs < 20 || lengthMs > 8000 || attenuationDb < 0 || attenuationDb > 36)
        return m_core.fail(kErrBadArgument);
    int result = kErrNone;
    m_core.onMedia([&] {
        if (!m_core.ensurePlayout()) {
            result = kErrPlayoutDeviceOpen;
            return;
        }
        // The tone plays only on the speaker and replaces any local tone still sounding; it keeps
        // the speaker open until it ends.
        m_core.m_localTone.start(event, lengthMs, attenuationDb);
    });
    return result == kErrNone ? 0 : m_core.fail(result);
}

int VoiceDtmf::SetSendDTMFPayloadType(int channel, int payloadType)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    // Only dynamic numbers 96-127 are accepted. The same number is also mapped for reception, so
    // the peer's events on it are recognised.
    if (payloadType < 96 || payloadType > 127)
        return m_core.fail(kErrBadArgument);
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            c->dtmfPayloadType = payloadType;
            c->receiveNames[payloadType] = QStringLiteral("telephone-event");
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceDtmf::SetDTMFPlayoutStatus(int channel, bool enable)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            c->dtmfPlayout = enable;
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

// ---------------------------------------------------------------- file facet

int VoiceFile::StartPlayingFileLocally(int channel, const char* path, bool loop, int format, float volumeScaling,
                                       int startMs, int stopMs)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    if (!path || format != kFormatWav || volumeScaling < 0 || volumeScaling > 10 || startMs < 0 || stopMs < 0)
        return m_core.fail(kErrBadArgument);
    // The file is read and cut on the caller's thread; only the finished samples move to the
    // channel.
    auto samples = readWavMono8k(QString::fromLocal8Bit(path));
    if (!samples || samples->empty())
        return m_core.fail(kErrFile);
    // Times become sample indexes at 8 per ms, clamped to the file, and stopMs 0 means the end.
    // Example: 500 to 1500 ms plays samples 4000 to 12000.
    const size_t begin = std::min(samples->size(), size_t(startMs) * 8);
    const size_t end = stopMs > 0 ? std::min(samples->size(), size_t(stopMs) * 8) : samples->size();
    if (begin >= end)
        return m_core.fail(kErrBadArgument);
    std::vector<int16_t> part(samples->begin() + long(begin), samples->begin() + long(end));
    bool found = false;
    // The file mixes into the channel's own output, so it is heard only while the channel plays; a
    // new file replaces one still playing.
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            c->file = std::move(part);
            c->filePos = 0;
            c->fileLoop = loop;
            c->fileScale = volumeScaling;
            c->fileActive = true;
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceFile::StopPlayingFileLocally(int channel)
{
    if (!m_core.initialized())
        return m_core.fail(kErrNotInitialized);
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            c->fileActive = false;
            c->file.clear();
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceFile::IsPlayingFileLocally(int channel)
{
    int playing = -1;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel))
            playing = c->fileActive ? 1 : 0;
    });
    // Answers 1 or 0, or the failure code for an unknown channel.
    return playing < 0 ? m_core.fail(kErrBadChannel) : playing;
}

// ---------------------------------------------------------------- hardware facet

int VoiceHardware::GetNumOfSoundDevices(int& playoutCount, int& recordingCount)
{
    // Device lists come from the backend on the caller's thread.
    playoutCount = int(m_core.m_backend->playoutDevices().size());
    recordingCount = int(m_core.m_backend->recordingDevices().size());
    return 0;
}

namespace {
int deviceName(VoiceEngineCore& core, const QList<DeviceInfo>& list, const DeviceInfo& fallback, int index,
               char* name, int nameLength, char* id, int idLength)
{
    DeviceInfo info;
    // Index -1 names the default device, which counts as missing when it has no name.
    if (index == -1)
        info = fallback;
    else if (index >= 0 && index < list.size())
        info = list.at(index);
    else
        return core.fail(kErrBadDevice);
    if (index == -1 && info.name.isEmpty())
        return core.fail(kErrBadDevice);
    copyText(info.name, name, nameLength);
    copyText(info.id, id, idLength);
    return 0;
}
} // namespace

int VoiceHardware::GetRecordingDeviceName(int index, char* name, int nameLength, char* id, int idLength)
{
    return deviceName(m_core, m_core.m_backend->recordingDevices(), m_core.m_backend->defaultRecordingDevice(),
                      index, name, nameLength, id, idLength);
}

int VoiceHardware::GetPlayoutDeviceName(int index, char* name, int nameLength, char* id, int idLength)
{
    return deviceName(m_core, m_core.m_backend->playoutDevices(), m_core.m_backend->defaultPlayoutDevice(), index,
                      name, nameLength, id, idLength);
}

int VoiceHardware::SetSoundDevices(int recordingIndex, int playoutIndex, bool, int)
{
    const int recordings = int(m_core.m_backend->recordingDevices().size());
    const int playouts = int(m_core.m_backend->playoutDevices().size());
    // -1 selects the default device; any other index must be inside the current list.
    if (recordingIndex < -1 || recordingIndex >= recordings || playoutIndex < -1 || playoutIndex >= playouts)
        return m_core.fail(kErrBadDevice);
    int result = kErrNone;
    m_core.onMedia([&] {
        m_core.m_recordingIndex = recordingIndex;
        m_core.m_playoutIndex = playoutIndex;
        // Open devices move to the new ones at once.
        if (m_core.m_capture) {
            // Only devices already open are reopened; closed ones use the new index when next
            // opened. If both reopenings fail, the playout error is the one returned.
            m_core.m_capture.reset();
            if (!m_core.ensureCapture())
                result = kErrRecordingDeviceOpen;
        }
        if (m_core.m_playout) {
            m_core.m_playout.reset();
            if (!m_core.ensurePlayout())
                result = kErrPlayoutDeviceOpen;
        }
    });
    return result == kErrNone ? 0 : m_core.fail(result);
}

int VoiceHardware::GetPlayoutDeviceStatus(bool& available)
{
    const int count = int(m_core.m_backend->playoutDevices().size());
    const int index = m_core.m_playoutIndex;
    // Available means the chosen index is inside the list, or, for -1, that the default device has
    // a name.
    available = index == -1 ? !m_core.m_backend->defaultPlayoutDevice().name.isEmpty() : index < count;
    return 0;
}

int VoiceHardware::GetRecordingDeviceStatus(bool& available)
{
    const int count = int(m_core.m_backend->recordingDevices().size());
    const int index = m_core.m_recordingIndex;
    available = index == -1 ? !m_core.m_backend->defaultRecordingDevice().name.isEmpty() : index < count;
    return 0;
}

// ---------------------------------------------------------------- volume facet

int VoiceVolume::SetSpeakerVolume(int volume)
{
    // The range is 0 to 255, and 255 leaves samples unchanged; tick applies the volume to each
    // frame.
    if (volume < 0 || volume > 255)
        return m_core.fail(kErrBadArgument);
    m_core.onMedia([&] { m_core.m_speakerVolume = volume; });
    return 0;
}

int VoiceVolume::GetSpeakerVolume(int& volume)
{
    m_core.onMedia([&] { volume = m_core.m_speakerVolume; });
    return 0;
}

int VoiceVolume::SetMicVolume(int volume)
{
    if (volume < 0 || volume > 255)
        return m_core.fail(kErrBadArgument);
    m_core.onMedia([&] { m_core.m_micVolume = volume; });
    return 0;
}

int VoiceVolume::GetMicVolume(int& volume)
{
    m_core.onMedia([&] { volume = m_core.m_micVolume; });
    return 0;
}

int VoiceVolume::SetInputMute(int channel, bool mute)
{
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            // A muted channel keeps sending, with silence encoded.
            c->muted = mute;
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceVolume::SetChannelOutputVolumeScaling(int channel, float scaling)
{
    // The range test is negated so that a NaN is refused too.
    if (!(scaling >= 0.0f && scaling <= 10.0f))
        return m_core.fail(kErrBadArgument);
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            c->outputScale = scaling;
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

// ---------------------------------------------------------------- quality facet

int VoiceQuality::SetECStatus(bool enable, int, int, int)
{
    bool ok = false;
    // The processor's own answer decides success; a refused setting becomes kErrBadArgument.
    m_core.onMedia([&] { ok = m_core.m_vqe.setEchoCancellation(enable); });
    return ok ? 0 : m_core.fail(kErrBadArgument);
}

int VoiceQuality::SetNSStatus(bool enable, int mode)
{
    bool ok = false;
    m_core.onMedia([&] { ok = m_core.m_vqe.setNoiseSuppression(enable, mode); });
    return ok ? 0 : m_core.fail(kErrBadArgument);
}

int VoiceQuality::SetAGCStatus(bool enable, int mode)
{
    bool ok = false;
    m_core.onMedia([&] { ok = m_core.m_vqe.setGainControl(enable, mode); });
    return ok ? 0 : m_core.fail(kErrBadArgument);
}

int VoiceQuality::SetMetricsStatus(bool enable)
{
    // The flag only appears in the call report, as metrics.
    m_core.m_metrics = enable;
    return 0;
}

// ---------------------------------------------------------------- RTP/RTCP, network, report

int VoiceRtpRtcp::SetRTCPStatus(int channel, bool enable)
{
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            c->rtcpOn = enable;
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceRtpRtcp::GetRTCPStatus(int channel, bool& enabled)
{
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            enabled = c->rtcpOn;
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceNetwork::SetPeriodicDeadOrAliveStatus(int channel, bool enable, int sampleTimeSeconds)
{
    // Periods run 1 to 150 s, and any change restarts the period.
    if (sampleTimeSeconds < 1 || sampleTimeSeconds > 150)
        return m_core.fail(kErrBadArgument);
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            c->deadOrAlive = enable;
            c->deadOrAliveSampleMs = sampleTimeSeconds * 1000;
            c->sampleStartMs = -1;
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceCallReport::ResetCallReportStatistics(int channel)
{
    bool found = false;
    m_core.onMedia([&] {
        if (Channel* c = m_core.channel(channel)) {
            found = true;
            c->stats = ChannelStats();
            // Only channels reset at least once appear in WriteReportToFile.
            c->stats.enabled = true;
        }
    });
    return found ? 0 : m_core.fail(kErrBadChannel);
}

int VoiceCallReport::WriteReportToFile(const char* path)
{
    if (!path || !*path)
        return m_core.fail(kErrBadArgument);
    // One compact JSON object per line for each reporting channel, gathered on the media thread
    // and appended to the file on the caller's thread.
    QByteArray lines;
    m_core.onMedia([&] {
        const qint64 now = engineNowMs();
        for (const auto& [id, c] : m_core.m_channels) {
            if (!c.stats.enabled)
                continue;
            QJsonObject o;
            o.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            o.insert(QStringLiteral("channel"), id);
            o.insert(QStringLiteral("codec"), c.hasSendCodec ? codecName(c.sendCodec) : QString());
            o.insert(QStringLiteral("payloadType"), c.hasSendCodec ? c.sendCodec.pltype : -1);
            // Seconds count from the first StartSend after the last reset, and are 0 if there was
            // none.
            o.insert(QStringLiteral("seconds"), c.stats.startMs ? double(now - c.stats.startMs) / 1000.0 : 0.0);
            // Counters are stored as doubles, the number type of Qt's JSON values.
            o.insert(QStringLiteral("packetsSent"), double(c.stats.packetsSent));
            o.insert(QStringLiteral("octetsSent"), double(c.stats.octetsSent));
            o.insert(QStringLiteral("packetsReceived"), double(c.stats.packetsReceived));
            o.insert(QStringLiteral("octetsReceived"), double(c.stats.octetsReceived));
            o.insert(QStringLiteral("framesConcealed"), double(c.stats.framesConcealed));
            o.insert(QStringLiteral("foreignDropped"), double(c.stats.foreignDropped));
            o.insert(QStringLiteral("rtcpSent"), double(c.stats.rtcpSent));
            o.insert(QStringLiteral("rtcpReceived"), double(c.stats.rtcpReceived));
            o.insert(QStringLiteral("metrics"), m_core.m_metrics);
            lines += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        }
    });
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::Append))
        return m_core.fail(kErrFile);
    file.write(lines);
    return 0;
}

} // namespace voice
