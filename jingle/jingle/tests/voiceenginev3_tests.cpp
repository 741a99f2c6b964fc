// The adapter over our voice engine with WAV file devices: channels on
// 127.0.0.1, codec matching and payload numbers as they reach the wire,
// telephone events as tshark reads them, device failures as -5 with no
// socket left behind, local sounds and the call report.
#include <gtest/gtest.h>

#include "jingle/VoiceEngineV3.h"
#include "phonesupport.h"
#include "testsupport.h"
#include "voice/rtppacket.h"
#include "voice/wavfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>

namespace {

// Engines made from here on use WAV files in `folder`.
void useWavDevices(const QString& input, const QString& output)
{
    // The options become the process default, which only engines created afterwards pick up. Each
    // test resets it to the default once it is done.
    voice::DeviceOptions options;
    options.wavFiles = true;
    options.wavInput = input;
    options.wavOutput = output;
    voice::DeviceOptions::setProcessDefault(options);
}

// Writes a mono 8 kHz sine at amplitude 12000 and returns the path. For example, 0.5 seconds gives
// 4000 samples.
QString writeSine(const QString& path, int frequency, double seconds)
{
    voice::WavWriter writer;
    writer.open(path);
    // The sample count is seconds times the 8000 Hz rate, truncated.
    std::vector<int16_t> s(static_cast<size_t>(seconds * 8000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(12000 * std::sin(2 * M_PI * frequency * double(i) / 8000.0));
    writer.write(s.data(), int(s.size()));
    return path;
}

// UDP sockets of this process, as `ss -uanp` lists them.
QStringList ownUdpSockets()
{
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-uanp")});
    ss.waitForFinished(test_support::scaled(5000));
    // The trailing comma keeps pid=12 from matching a line for pid=123.
    const QString pid = QStringLiteral("pid=%1,").arg(QCoreApplication::applicationPid());
    QStringList own;
    for (const QString& line : QString::fromUtf8(ss.readAllStandardOutput()).split('\n'))
        if (line.contains(pid))
            own << line.simplified();
    return own;
}

class Adapter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty input path and a speaker file in the temporary folder, so what the engine plays
        // can be read back.
        useWavDevices(QString(), folder.filePath(QStringLiteral("speaker.wav")));
        // The engine must be initialised before any channel can be opened.
        ASSERT_TRUE(engine.Initialize(false, nullptr));
        // remote plays the peer: it is bound to a port on loopback chosen by the system.
        ASSERT_TRUE(remote.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    }
    // Restores the default devices so later tests do not write into this test's temporary folder,
    // which is deleted.
    void TearDown() override { voice::DeviceOptions::setProcessDefault(voice::DeviceOptions()); }

    // Datagrams that reached `remote`, waiting until `count` have come.
    QList<QByteArray> received(int count)
    {
        QList<QByteArray> out;
        // Each poll drains every pending datagram. On the 10 s timeout it returns whatever
        // arrived, possibly fewer than count, so callers check the size themselves.
        test_support::waitUntil([&] {
            while (remote.hasPendingDatagrams())
                out << remote.receiveDatagram().data();
            return out.size() >= count;
        }, 10000);
        return out;
    }

    QTemporaryDir folder;
    CVoiceEngineV3 engine;
    QUdpSocket remote;
};

TEST_F(Adapter, ChannelListensOnTheGivenAddressAndPort)
{
    // Port 0 lets the system choose the port, and GetLocalRtpPort reports it.
    const int channel = engine.OpenRtpChannel(QStringLiteral("127.0.0.1"), 0);
    ASSERT_GE(channel, 0);
    const int port = engine.GetLocalRtpPort(channel);
    EXPECT_GT(port, 0);
    // A channel number that was never opened gives -1.
    EXPECT_EQ(engine.GetLocalRtpPort(channel + 7), -1);
    // The port is taken: a second channel on it is refused with -4 and leaves nothing.
    const int before = ownUdpSockets().size();
    EXPECT_EQ(engine.OpenRtpChannel(QStringLiteral("127.0.0.1"), port), -4);
    EXPECT_EQ(ownUdpSockets().size(), before);
    // An address that cannot be parsed is refused with the same -4.
    EXPECT_EQ(engine.OpenRtpChannel(QStringLiteral("not an address"), 0), -4);
    EXPECT_TRUE(engine.DeleteChannel(channel));
    // Deleting an already deleted channel must report failure.
    EXPECT_FALSE(engine.DeleteChannel(channel));
}

// One row: the codec offered, the peer's number, the expected StartRtpStream result and the
// payload type expected on the wire.
struct EngineStreamCase {
    const char* name;
    int payloadType;
    const char* codecName; // null: a codec known by number only
    int clockRate;
    int remotePayloadType;
    int result;
    int wirePayloadType; // -1: nothing sent
};

void PrintTo(const EngineStreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamStart : public Adapter, public ::testing::WithParamInterface<EngineStreamCase>
{
};

// The negotiated codec picks the engine codec (by number when static, by
// name and rate when dynamic) and packets carry the peer's number.
TEST_P(StreamStart, MatchesTheEngineCodecAndSendsTheNegotiatedNumber)
{
    const EngineStreamCase c = GetParam();
    const int channel = engine.OpenRtpChannel(QStringLiteral("127.0.0.1"), 0);
    ASSERT_GE(channel, 0);
    // A null name builds the codec from its number and rate alone.
    CCodec codec = c.codecName ? CCodec(c.payloadType, QString::fromLatin1(c.codecName), c.clockRate)
                               : CCodec(c.payloadType, c.clockRate);
    // With -1 the wire number is left to the engine. The amr row shows that it can then differ
    // from the local number: 98 goes out as 97.
    codec.SetRemotePayloadType(c.remotePayloadType);
    EXPECT_EQ(engine.StartRtpStream(codec, channel, QStringLiteral("127.0.0.1"), remote.localPort()), c.result);
    // Rows that expect StartRtpStream to fail stop here, after checking the result code.
    if (c.wirePayloadType < 0)
        return;
    const QList<QByteArray> datagrams = received(5);
    ASSERT_GE(datagrams.size(), 5);
    int rtp = 0;
    for (const QByteArray& d : datagrams) {
        // Datagrams that do not parse as RTP are skipped, but at least four of the first five must
        // be RTP.
        const auto packet = voice::parseRtp(d);
        if (!packet)
            continue;
        ++rtp;
        EXPECT_EQ(packet->header.payloadType, c.wirePayloadType);
    }
    EXPECT_GE(rtp, 4);
}

// Every call channel reports whether its peer is still heard, without call
// statistics: its peer's RTCP alone keeps it alive, and silence is reported
// dead. The reports reach the handler, on the engine's own thread.
TEST_F(Adapter, CallChannelsReportWhetherThePeerIsHeard)
{
    // The handler runs on the engine's thread, so every access to reports goes through this mutex.
    QMutex lock;
    QList<QPair<int, bool>> reports;
    engine.SetMediaReportHandler([&](int channel, bool alive) {
        QMutexLocker locked(&lock);
        reports.append({channel, alive});
    });
    // Tells whether any report from index from onwards carries the given state, so the second wait
    // ignores reports from the first phase.
    const auto after = [&](int from, bool alive) {
        QMutexLocker locked(&lock);
        for (int i = from; i < reports.size(); ++i)
            if (reports[i].second == alive)
                return true;
        return false;
    };
    const auto count = [&] {
        QMutexLocker locked(&lock);
        return int(reports.size());
    };
    // Statistics must be off, so the liveness reports are shown to work without them.
    ASSERT_FALSE(engine.CallStatisticsEnabled());
    const int channel = engine.OpenRtpChannel(QStringLiteral("127.0.0.1"), 0);
    ASSERT_GE(channel, 0);
    CCodec codec(0, QStringLiteral("PCMU"), 8000);
    ASSERT_EQ(engine.StartRtpStream(codec, channel, QStringLiteral("127.0.0.1"), remote.localPort()), 0);
    const quint16 port = quint16(engine.GetLocalRtpPort(channel));
    QElapsedTimer sinceLast;
    // Sends an RTCP report to the channel's own port every 200 ms until an alive report arrives,
    // for at most 30 s.
    EXPECT_TRUE(test_support::waitUntil([&] {
        if (!sinceLast.isValid() || sinceLast.elapsed() >= 200) {
            sinceLast.start();
            remote.writeDatagram(voice::buildRtcpReport(9, false, 0, 0, 0, "peer"), QHostAddress(QStringLiteral("127.0.0.1")),
                                 port);
        }
        return after(0, true);
    }, 30000));
    // Sending stops here. Only a dead report that arrives after this index counts as the channel
    // noticing the silence.
    const int before = count();
    EXPECT_TRUE(test_support::waitUntil([&] { return after(before, false); }, 30000));
    {
        QMutexLocker locked(&lock);
        // Every report, alive or dead, must name this one channel.
        for (const auto& report : reports)
            EXPECT_EQ(report.first, channel);
    }
    // The handler is cleared before the channel goes, so no later callback can touch the locals it
    // captured.
    engine.SetMediaReportHandler(nullptr);
    EXPECT_TRUE(engine.DeleteChannel(channel));
}

// Static numbers are matched by number even when the name is wrong (8). Dynamic names match
// regardless of case, and rate 0 accepts any rate. A peer number (112) goes on the wire, while a
// wrong rate, an absent codec or an unknown static number fails with -1.
INSTANTIATE_TEST_SUITE_P(
    Codecs, StreamStart,
    ::testing::Values(EngineStreamCase{"PCMU_by_number", 0, nullptr, 8000, -1, 0, 0},
                      EngineStreamCase{"PCMA_named_otherwise", 8, "whatever", 8000, -1, 0, 8},
                      EngineStreamCase{"G729", 18, "G729", 8000, -1, 0, 18},
                      EngineStreamCase{"amr_any_rate", 98, "amr", 0, -1, 0, 97},
                      EngineStreamCase{"AMR_peer_numbers_112", 97, "AMR", 8000, 112, 0, 112},
                      EngineStreamCase{"AMR_wrong_rate", 97, "AMR", 16000, -1, -1, -1},
                      EngineStreamCase{"ILBC_missing", 102, "ILBC", 8000, -1, -1, -1},
                      EngineStreamCase{"static_unknown", 3, nullptr, 8000, -1, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Pcap file of raw IPv4 datagrams from 127.0.0.1:src to 127.0.0.1:dst.
QByteArray pcapOf(const QList<QByteArray>& payloads, int sourcePort, int destinationPort)
{
    // The 24-byte little-endian pcap global header: magic number, version 2.4, snap length 65535
    // at offset 16 and link type 101 at 20. The timezone and accuracy fields stay zero.
    QByteArray out(24, '\0');
    qToLittleEndian<quint32>(0xa1b2c3d4, out.data());
    qToLittleEndian<quint16>(2, out.data() + 4);
    qToLittleEndian<quint16>(4, out.data() + 6);
    qToLittleEndian<quint32>(65535, out.data() + 16);
    qToLittleEndian<quint32>(101, out.data() + 20); // raw IP
    int n = 0;
    for (const QByteArray& payload : payloads) {
        // A 20-byte IPv4 header followed by an 8-byte UDP header. Both checksums are left zero.
        QByteArray ip(28, '\0');
        // 0x45 means IPv4 with a five-word header.
        ip[0] = char(0x45);
        // The IP total length counts both headers: for a 20-byte payload it is 48.
        qToBigEndian<quint16>(quint16(28 + payload.size()), ip.data() + 2);
        // TTL 64. Protocol 17 below is UDP.
        ip[8] = char(64);
        ip[9] = char(17);
        qToBigEndian<quint32>(0x7f000001, ip.data() + 12);
        qToBigEndian<quint32>(0x7f000001, ip.data() + 16);
        qToBigEndian<quint16>(quint16(sourcePort), ip.data() + 20);
        qToBigEndian<quint16>(quint16(destinationPort), ip.data() + 22);
        // The UDP length counts its own 8-byte header plus the payload.
        qToBigEndian<quint16>(quint16(8 + payload.size()), ip.data() + 24);
        ip.append(payload);
        QByteArray record(16, '\0');
        // Packets are stamped 20 ms apart, 50 per second. For example, n=51 gives 1 s and 20000
        // µs.
        qToLittleEndian<quint32>(quint32(n / 50), record.data());
        qToLittleEndian<quint32>(quint32((n % 50) * 20000), record.data() + 4);
        // Captured and original lengths are equal, so tshark sees every datagram whole.
        qToLittleEndian<quint32>(quint32(ip.size()), record.data() + 8);
        qToLittleEndian<quint32>(quint32(ip.size()), record.data() + 12);
        out.append(record).append(ip);
        ++n;
    }
    return out;
}

// Digit 7 sent after InitOutbandDTMF: tshark reads RFC 4733 events of 7 with
// a growing duration, a marker on the first, and three end packets.
TEST_F(Adapter, TelephoneEventsAsTsharkDecodesThem)
{
    const int channel = engine.OpenRtpChannel(QStringLiteral("127.0.0.1"), 0);
    // The channel's local port becomes the source port of every packet in the capture.
    const int localPort = engine.GetLocalRtpPort(channel);
    CCodec pcmu(0, QStringLiteral("PCMU"), 8000);
    ASSERT_EQ(engine.StartRtpStream(pcmu, channel, QStringLiteral("127.0.0.1"), remote.localPort()), 0);
    // Telephone events go out with payload type 101, which both the filter below and tshark's -o
    // option rely on.
    ASSERT_EQ(engine.InitOutbandDTMF(channel, 101), 0);
    // Waiting for three audio packets makes sure the stream is flowing before the digit is sent.
    received(3);
    ASSERT_TRUE(engine.SendDTMFTone(channel, 7, false));
    QList<QByteArray> events;
    // Only payload type 101 is kept, and ten events are needed: seven in progress and three end
    // packets.
    test_support::waitUntil([&] {
        while (remote.hasPendingDatagrams()) {
            const QByteArray d = remote.receiveDatagram().data();
            const auto packet = voice::parseRtp(d);
            if (packet && packet->header.payloadType == 101)
                events << d;
        }
        return events.size() >= 10;
    }, 10000);
    const QString capture = folder.filePath(QStringLiteral("events.pcap"));
    QFile file(capture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pcapOf(events, localPort, remote.localPort()));
    file.close();
    QProcess tshark;
    // -d decodes the remote port as RTP and -o treats payload type 101 as telephone events. Each
    // line then holds the marker, event id, end flag and duration, separated by tabs.
    tshark.start(QStringLiteral("tshark"),
                 {QStringLiteral("-r"), capture, QStringLiteral("-d"),
                  QStringLiteral("udp.port==%1,rtp").arg(remote.localPort()), QStringLiteral("-o"),
                  QStringLiteral("rtpevent.event_payload_type_value:101"), QStringLiteral("-T"),
                  QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("rtp.marker"), QStringLiteral("-e"),
                  QStringLiteral("rtpevent.event_id"), QStringLiteral("-e"), QStringLiteral("rtpevent.end_of_event"),
                  QStringLiteral("-e"), QStringLiteral("rtpevent.duration")});
    ASSERT_TRUE(tshark.waitForFinished(test_support::scaled(60000)));
    const QStringList lines = QString::fromUtf8(tshark.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One output line is expected per captured event, and tshark's error output is shown if the
    // counts differ.
    ASSERT_EQ(lines.size(), events.size()) << tshark.readAllStandardError().toStdString();
    // Durations are in 8 kHz timestamp units, 160 per 20 ms step, so step 7 gives 1120 and the end
    // packets carry 1280 (160 ms).
    QStringList expected;
    // 160 ms in 20 ms steps: 7 packets before the end, then the end three times.
    for (int step = 1; step <= 7; ++step)
        expected << QStringLiteral("%1\t7\t0\t%2").arg(step == 1 ? QStringLiteral("1") : QStringLiteral("0")).arg(step * 160);
    for (int copy = 0; copy < 3; ++copy)
        expected << QStringLiteral("0\t7\t1\t1280");
    QStringList normalised;
    // True and False are rewritten to 1 and 0, so either way tshark prints a flag compares equal
    // to the expected lines.
    for (QString line : lines)
        normalised << line.replace(QStringLiteral("True"), QStringLiteral("1")).replace(QStringLiteral("False"), QStringLiteral("0"));
    EXPECT_EQ(normalised, expected);
}

TEST_F(Adapter, LocalAudioChannelIsOneAndPlaysTheRingTone)
{
    const int local = engine.OpenLocalAudioChannel();
    ASSERT_GE(local, 0);
    // There is only one local channel: a second open returns the same number instead of a new one.
    EXPECT_EQ(engine.OpenLocalAudioChannel(), local);
    EXPECT_FALSE(engine.PlayRingtone(local, folder.filePath(QStringLiteral("missing.wav")), true));
    QFile broken(folder.filePath(QStringLiteral("broken.wav")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A short file that is not a playable WAV must be refused.
    broken.write("RIFF\xff\xff\xff\x7fWAVEfmt \xff\xff\xff\x7f");
    broken.close();
    EXPECT_FALSE(engine.PlayRingtone(local, broken.fileName(), false));
    // The file holds half a second, but the wait below needs more than one second of output, so
    // with this call the tone has to keep playing past the end of the file.
    EXPECT_TRUE(engine.PlayRingtone(local, writeSine(folder.filePath(QStringLiteral("ring.wav")), 440, 0.5), true));
    const QString speaker = folder.filePath(QStringLiteral("speaker.wav"));
    // The 44-byte header plus 2×8000 bytes is one second of 16-bit mono audio at 8 kHz.
    EXPECT_TRUE(test_support::waitUntil([&] { return QFileInfo(speaker).size() > 44 + 2 * 8000; }, 10000));
    EXPECT_TRUE(engine.StopPlayingRingtone(local));
    EXPECT_TRUE(engine.CloseLocalAudioChannel());
    // Closing a local channel that is already closed still reports success.
    EXPECT_TRUE(engine.CloseLocalAudioChannel());
    const auto samples = voice::readWavMono8k(speaker);
    ASSERT_TRUE(samples.has_value());
    double peak = 0;
    for (int16_t s : *samples)
        peak = std::max(peak, std::abs(double(s)));
    // The sine's amplitude is 12000, so a peak above 8000 means the tone reached the speaker close
    // to its own level.
    EXPECT_GT(peak, 8000);
}

TEST_F(Adapter, CallReportIsAppendedWhenAChannelGoes)
{
    const QString report = folder.filePath(QStringLiteral("calls.jsonl"));
    // Enables the per-call report, written to the given file.
    EXPECT_TRUE(engine.SetCallingStatistics(true, report));
    for (int call = 0; call < 2; ++call) {
        const int channel = engine.OpenRtpChannel(QStringLiteral("127.0.0.1"), 0);
        CCodec pcmu(0, QStringLiteral("PCMU"), 8000);
        ASSERT_EQ(engine.StartRtpStream(pcmu, channel, QStringLiteral("127.0.0.1"), remote.localPort()), 0);
        // Waiting for packets ensures the call has sent something before the channel is deleted
        // and the report line written.
        received(3);
        EXPECT_TRUE(engine.DeleteChannel(channel));
    }
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting on '\n' yields the two records plus the empty piece after the final newline.
    ASSERT_EQ(lines.size(), 3); // two lines and the end
    EXPECT_TRUE(lines[0].contains("\"codec\":\"PCMU\""));
    EXPECT_TRUE(lines[1].contains("\"packetsSent\""));
}

TEST(AdapterLifecycle, UninitializeAndDestroy)
{
    voice::DeviceOptions options;
    options.wavFiles = true;
    options.wavOutput = QStringLiteral("/dev/null");
    voice::DeviceOptions::setProcessDefault(options);
    auto engine = std::make_unique<CVoiceEngineV3>();
    // Before Initialize, every call is refused: Uninitialize is false, OpenRtpChannel -1, the
    // local channel -4 and the volume -1.
    EXPECT_FALSE(engine->Uninitialize());
    EXPECT_EQ(engine->OpenRtpChannel(0), -1);
    EXPECT_EQ(engine->OpenLocalAudioChannel(), -4);
    EXPECT_EQ(engine->SpeakerVolume(), -1);
    EXPECT_FALSE(engine->SetSpeakerVolume(100));
    EXPECT_TRUE(engine->Initialize(false, nullptr));
    // A second Initialize also succeeds.
    EXPECT_TRUE(engine->Initialize(false, nullptr));
    EXPECT_TRUE(engine->SetSpeakerVolume(100));
    EXPECT_EQ(engine->SpeakerVolume(), 100);
    // 100 is accepted and 256 refused. The shown code proves no other bound.
    EXPECT_FALSE(engine->SetSpeakerVolume(256));
    EXPECT_TRUE(engine->Uninitialize());
    // Only the first Uninitialize after an Initialize reports success.
    EXPECT_FALSE(engine->Uninitialize());
    voice::DeviceOptions::setProcessDefault(voice::DeviceOptions());
}

struct DeviceFailure {
    const char* name;
    bool brokenSpeaker;
    int openResult;
    int streamResult;
};

void PrintTo(const DeviceFailure& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenDevice : public ::testing::TestWithParam<DeviceFailure>
{
protected:
    QTemporaryDir folder;
};

// A speaker that does not start fails the open with -5 and deletes the
// channel with its sockets; a microphone that does not start fails the
// stream with -5.
TEST_P(BrokenDevice, GivesMinusFiveAndLeavesNoSocket)
{
    const DeviceFailure c = GetParam();
    // Speaker row: no input, and the output path lies in a folder that does not exist. Microphone
    // row: the input is a missing file, and the output goes to /dev/null.
    useWavDevices(c.brokenSpeaker ? QString() : folder.filePath(QStringLiteral("missing.wav")),
                  c.brokenSpeaker ? folder.filePath(QStringLiteral("none/speaker.wav")) : QStringLiteral("/dev/null"));
    CVoiceEngineV3 engine;
    ASSERT_TRUE(engine.Initialize(false, nullptr));
    const QStringList before = ownUdpSockets();
    // Both OpenRtpChannel overloads, with and without an address, must fail or succeed the same
    // way.
    for (const bool withAddress : {true, false}) {
        const int channel = withAddress ? engine.OpenRtpChannel(QStringLiteral("127.0.0.1"), 0) : engine.OpenRtpChannel(0);
        // Any valid channel number is mapped to 0, so a row can expect either success or a
        // specific error code.
        EXPECT_EQ(channel < 0 ? channel : 0, c.openResult);
        if (channel >= 0) {
            CCodec pcmu(0, QStringLiteral("PCMU"), 8000);
            // Only the result code matters here. Nothing has to listen on the destination port.
            EXPECT_EQ(engine.StartRtpStream(pcmu, channel, QStringLiteral("127.0.0.1"), 9), c.streamResult);
            EXPECT_TRUE(engine.DeleteChannel(channel));
        }
    }
    // The local audio channel of a broken speaker is not kept either.
    const int local = engine.OpenLocalAudioChannel();
    EXPECT_EQ(local < 0 ? local : 0, c.brokenSpeaker ? -4 : 0);
    if (c.brokenSpeaker)
        EXPECT_EQ(engine.OpenLocalAudioChannel(), -4);
    // CloseLocalAudioChannel must succeed whether or not a local channel was kept.
    EXPECT_TRUE(engine.CloseLocalAudioChannel());
    // The exact socket lines must match the earlier listing, so no socket may stay bound.
    EXPECT_EQ(ownUdpSockets(), before);
    voice::DeviceOptions::setProcessDefault(voice::DeviceOptions());
}

INSTANTIATE_TEST_SUITE_P(Devices, BrokenDevice,
                         ::testing::Values(DeviceFailure{"Speaker", true, -5, 0},
                                           DeviceFailure{"Microphone", false, 0, -5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A phone whose sound device does not start tries one port, not the whole
// range: the first -5 ends the walk, and no socket stays bound.
class CountingEngine : public CVoiceEngineV3
{
public:
    // Counts calls of the port-only overload. The using line below keeps the address overload
    // visible, because an override of the same name would otherwise hide it.
    int OpenRtpChannel(int localPort) override
    {
        ++opened;
        return CVoiceEngineV3::OpenRtpChannel(localPort);
    }
    using CVoiceEngineV3::OpenRtpChannel;
    int opened = 0;
};

TEST(AdapterPortWalk, StopsAtTheFirstSoundDeviceFailure)
{
    QTemporaryDir folder;
    // Only the speaker is broken: its file would go into a folder that does not exist.
    useWavDevices(QString(), folder.filePath(QStringLiteral("none/speaker.wav")));
    CountingEngine engine;
    ASSERT_TRUE(engine.Initialize(false, nullptr));
    jingle_testing::RecordingPhoneListener listener;
    jingle_testing::RecordingXmppInterface xmpp;
    jingle_testing::FakeIcePartner ice;
    phone_test::TestPhone phone{listener, xmpp, ice};
    phone.Initialize(&engine, phone_test::DOMAIN, phone_test::ALICE, QStringLiteral("127.0.0.1"), -1);
    // PCMU is the only codec offered for this gateway.
    phone.AddCodec(EJingleGatewayVelmoraOut, 0, QStringLiteral("PCMU"), 8000);
    // The socket listing is taken before the call so it can show that the failed call left nothing
    // bound.
    const QStringList before = ownUdpSockets();
    int callId = -1;
    // The call must fail, because the only channel open attempt fails with -5.
    EXPECT_NE(phone.Call(phone_test::NUMBER, callId, EJingleGatewayVelmoraOut, EJingleCallRawUdp), 0);
    // Exactly one open attempt means the -5 ended the port walk at once.
    EXPECT_EQ(engine.opened, 1);
    EXPECT_EQ(ownUdpSockets(), before);
    voice::DeviceOptions::setProcessDefault(voice::DeviceOptions());
}

} // namespace
