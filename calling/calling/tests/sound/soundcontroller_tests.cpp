// The sound controller over our voice engine: the text forms of its
// devices, the codec routes it gives the phone, volumes, the stored devices,
// RTCP on its channels, and the device lists with WAV file devices and with
// the Qt devices of a private PulseAudio whose sinks are null sinks.
#include <gtest/gtest.h>

#include "calling/callmanager.h"
#include "calling/soundcontroller.h"
#include "jingle/JingleP2PPhone.h"
#include "pulsefixture.h"
#include "recordingpartners.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "voice/voiceengine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

using calling::SoundController;
using calling::SoundDevice;

namespace {

// One PulseAudio for the program, started before Qt Multimedia first looks
// for devices.
class PulseEnvironment : public ::testing::Environment
{
public:
    // The server is created with two sinks named in the list. A global environment's SetUp runs
    // before any test, so both sinks exist by the time a QtDevices test first lists devices.
    void SetUp() override
    {
        server = std::make_unique<voice_testing::PulseServer>(
            QStringList{QStringLiteral("velmora_sink_a"), QStringLiteral("velmora_sink_b")});
    }
    void TearDown() override { server.reset(); }
    // Static so that the QtDevices fixture can check the server is up. TearDown's reset destroys
    // it after the last test.
    static inline std::unique_ptr<voice_testing::PulseServer> server;
};

::testing::Environment* const g_pulse = ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

struct TextCase {
    const char* text;
    const char* id;
    const char* name;
};

class SoundDeviceText : public ::testing::TestWithParam<TextCase>
{
};

// Each row parses one text form and compares both the id and the name it yields.
TEST_P(SoundDeviceText, ParsesIntoIdAndName)
{
    const TextCase c = GetParam();
    const SoundDevice device = SoundDevice::buildFromString(QString::fromUtf8(c.text));
    EXPECT_EQ(device.getId(), QString::fromUtf8(c.id));
    EXPECT_EQ(device.getName(), QString::fromUtf8(c.name));
}

// The rows show the parsing rules. The text splits at the first '|', so "A|B|C" gives id "A" and
// name "B|C". Id -1 always reads as the default, whatever name follows. The older "Default|-1"
// order also reads as the default. An empty id takes the name as id. Text with no '|' keeps the
// whole text as id with name "Invalid". Empty text gives id "-3" with name "Invalid".
INSTANTIATE_TEST_SUITE_P(
    Forms, SoundDeviceText,
    ::testing::Values(TextCase{"-1|Default", "-1", "Default"}, TextCase{"-1|Anything", "-1", "Default"},
                      TextCase{"Default|-1", "-1", "Default"}, // what older settings hold
                      TextCase{"7|Built-in Microphone", "7", "Built-in Microphone"},
                      TextCase{"A|B|C", "A", "B|C"}, TextCase{"|Speakers", "Speakers", "Speakers"},
                      TextCase{"abc", "abc", "Invalid"}, TextCase{"", "-3", "Invalid"},
                      TextCase{"alsa_output.pci-0000_00_1f.3.analog-stereo|Built-in Audio Analog Stereo",
                               "alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo"}));

// The default device's text, the settings default and the parser agree, so a stored default comes
// back as the default. Equality compares the id and the name, and the name comparison is case
// sensitive ("Mic" differs from "mic").
TEST(SoundDeviceText, DefaultDeviceAndItsSettingAgree)
{
    EXPECT_EQ(SoundDevice::DefaultDevice.toString(), QStringLiteral("-1|Default"));
    EXPECT_EQ(QString::fromLatin1(settings::SettingsManager::defaultSoundDevice), SoundDevice::DefaultDevice.toString());
    EXPECT_TRUE(SoundDevice::buildFromString(SoundDevice::DefaultDevice.toString()).hasDefaultDeviceId());
    EXPECT_EQ(SoundDevice::buildFromString(QStringLiteral("7|Mic")), SoundDevice(QStringLiteral("7"), QStringLiteral("Mic")));
    EXPECT_NE(SoundDevice(QStringLiteral("7"), QStringLiteral("Mic")), SoundDevice(QStringLiteral("7"), QStringLiteral("mic")));
}

// The controller with its engine in reach, on WAV file devices.
class TestController : public SoundController
{
public:
    using SoundController::iEngine;
};

// The process-wide device options are switched to WAV files before Initialize: no input file, and
// the speaker goes to a file in the temporary folder. That is why the WAV test later sees a "wav:"
// speaker id. TearDown puts plain options back so later fixtures such as QtDevices get real
// devices.
class Controller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        voice::DeviceOptions options;
        options.wavFiles = true;
        options.wavInput = QString();
        options.wavOutput = folder.filePath(QStringLiteral("speaker.wav"));
        voice::DeviceOptions::setProcessDefault(options);
        // The const_cast is there because Initialize takes a non-const char pointer for the log
        // name.
        ASSERT_TRUE(controller.Initialize(false, const_cast<char*>("gips.log")));
    }
    void TearDown() override { voice::DeviceOptions::setProcessDefault(voice::DeviceOptions()); }

    // folder is declared before controller, so it is destroyed after it. The path the controller
    // was given stays valid for the controller's whole life.
    QTemporaryDir folder;
    TestController controller;
};

// Renders a route's codecs as "NAME/payload" strings, with an empty name for codecs that have
// none. Whole routes can then be compared as ordered lists.
QStringList routeNames(const CJinglePhone& phone, TJingleGateway route)
{
    QStringList names;
    const auto& codecs = phone.RouteCodecs(route);
    for (int i = 0; i < codecs.Count(); ++i)
        names << QStringLiteral("%1/%2").arg(codecs[i]->Name() ? *codecs[i]->Name() : QString()).arg(codecs[i]->PayloadType());
    return names;
}

TEST_F(Controller, CodecRoutesHoldWhatTheEngineOffers)
{
    jingle_testing::RecordingPhoneListener listener;
    jingle_testing::RecordingXmppInterface xmpp;
    jingle_testing::FakeIcePartner ice;
    auto phone = std::make_shared<CJingleP2PPhone>(listener, xmpp, ice);
    phone->Initialize(&controller, QStringLiteral("velmora.test"), QStringLiteral("alice@velmora.test/desk"),
                      QStringLiteral("127.0.0.1"), -1);
    // InitCodecs fills every route of the phone from the controller's engine. The expected lists
    // below compare in order, so codec order on each route is part of the check.
    EXPECT_TRUE(controller.InitCodecs(phone));
    // G729 only where the gateways take it; no ILBC, ISAC or enhanced G.711
    // in the engine; telephone-event under its upper-case name.
    const QStringList gateway{"G729/18", "AMR/97", "PCMU/0", "PCMA/8", "TELEPHONE-EVENT/101"};
    const QStringList own{"AMR/97", "PCMU/0", "PCMA/8", "TELEPHONE-EVENT/101"};
    // The SIP and outward gateway routes hold the same list, headed by G729. The Jingle, voicemail
    // and P2P routes hold that list without G729. The unknown gateway gets nothing.
    EXPECT_EQ(routeNames(*phone, EJingleGatewaySip), gateway);
    EXPECT_EQ(routeNames(*phone, EJingleGatewayVelmoraOut), gateway);
    EXPECT_EQ(routeNames(*phone, EJingleGatewayJingle), own);
    EXPECT_EQ(routeNames(*phone, EJingleGatewayVoicemail), own);
    EXPECT_EQ(routeNames(*phone, EJingleGatewayP2P), own);
    EXPECT_TRUE(routeNames(*phone, EJingleGatewayUnknown).isEmpty());
    // The peer-to-peer pick among them is AMR.
    EXPECT_EQ(*phone->PickCodecFromRTT(const_cast<CNcPointerArray<CCodec>&>(phone->RouteCodecs(EJingleGatewayP2P)),
                                       EJingleIceHost, 50)
                   ->Name(),
              QStringLiteral("AMR"));
}

struct VolumeCase {
    int type;
    int volume;
    bool accepted;
};

class Volumes : public Controller, public ::testing::WithParamInterface<VolumeCase>
{
};

// Both volumes are first set to 100 so that a refused set is visible. For types 0 and 1 the volume
// must stay 100, and any other type reads -1.
TEST_P(Volumes, InRangeReachTheEngineOthersAreRefused)
{
    const VolumeCase c = GetParam();
    const auto type = SoundController::SoundDeviceType(c.type);
    ASSERT_TRUE(controller.SetVolume(SoundController::MICROPHONE, 100));
    ASSERT_TRUE(controller.SetVolume(SoundController::SPEAKER, 100));
    EXPECT_EQ(controller.SetVolume(type, c.volume), c.accepted);
    const int expected = c.accepted ? c.volume : (c.type == 0 || c.type == 1 ? 100 : -1);
    EXPECT_EQ(controller.GetVolume(type), expected);
}

// Values from 0 to 255 inclusive are accepted for both types, while 256 and -1 are refused. Type 2
// is refused even with the in-range value 50.
INSTANTIATE_TEST_SUITE_P(Range, Volumes,
                         ::testing::Values(VolumeCase{0, 0, true}, VolumeCase{0, 255, true}, VolumeCase{1, 0, true},
                                           VolumeCase{1, 255, true}, VolumeCase{1, 256, false},
                                           VolumeCase{0, 256, false}, VolumeCase{1, -1, false},
                                           VolumeCase{0, -1, false}, VolumeCase{2, 50, false}));

// Three channels are opened with the port-only form, and the first gets channel number 0.
TEST_F(Controller, RtcpIsOffOnEveryChannelOfThePortForm)
{
    std::vector<int> channels;
    for (int i = 0; i < 3; ++i)
        channels.push_back(controller.OpenRtpChannel(0));
    ASSERT_EQ(channels.front(), 0);
    auto* rtcp = voice::VoiceRtpRtcp::GetInterface(controller.iEngine);
    for (int channel : channels) {
        // The flag starts true, so a call that leaves it untouched fails the check. GetRTCPStatus
        // returns 0 when it has filled the flag.
        bool on = true;
        ASSERT_EQ(rtcp->GetRTCPStatus(channel, on), 0);
        EXPECT_FALSE(on) << channel;
    }
    // The address form keeps RTCP.
    const int addressed = controller.OpenRtpChannel(QStringLiteral("127.0.0.1"), 0);
    // The flag starts false here for the same reason, the other way round.
    bool on = false;
    ASSERT_EQ(rtcp->GetRTCPStatus(addressed, on), 0);
    EXPECT_TRUE(on);
    // Balances the GetInterface call made on the engine that TestController exposes.
    rtcp->Release();
}

TEST_F(Controller, PreferredDevicesAreStoredAndLoaded)
{
    const SoundDevice microphone(QStringLiteral("mic-7"), QStringLiteral("Desk microphone"));
    const SoundDevice speaker(QStringLiteral("spk|x"), QStringLiteral("Speakers"));
    // Devices are stored as "id|name" with no escaping. The id "spk|x" with name "Speakers" is
    // stored as "spk|x|Speakers". Read back, it splits at the first '|' and gives the id "spk", as
    // the checks after it show.
    controller.SavePreferedSoundDevices(microphone, speaker);
    EXPECT_EQ(settings::SettingsManager::getVoiceSetting(settings::MicDevice).toString(),
              QStringLiteral("mic-7|Desk microphone"));
    EXPECT_EQ(settings::SettingsManager::getVoiceSetting(settings::SpeakerDevice).toString(),
              QStringLiteral("spk|x|Speakers"));
    // A second, uninitialized controller loads from settings, so the stored values outlive the
    // controller that saved them.
    TestController other;
    other.LoadPreferredSoundDevices();
    EXPECT_EQ(other.GetPreferedSoundDevice(SoundController::MICROPHONE), microphone);
    EXPECT_EQ(other.GetPreferedSoundDevice(SoundController::SPEAKER).getId(), QStringLiteral("spk"));
    // A type other than microphone or speaker gives the default device.
    EXPECT_EQ(other.GetPreferedSoundDevice(SoundController::SoundDeviceType(7)), SoundDevice::DefaultDevice);
    // A stored older default text reads as the default device.
    settings::SettingsManager::setVoiceSetting(settings::MicDevice, QStringLiteral("Default|-1"));
    other.LoadPreferredSoundDevices();
    EXPECT_EQ(other.GetPreferedSoundDevice(SoundController::MICROPHONE), SoundDevice::DefaultDevice);
    // The network type goes to the settings.
    EXPECT_TRUE(controller.SetNetworkStatusNetworkType(3));
    EXPECT_EQ(settings::SettingsManager::getVoiceSetting(settings::NetworkType).toInt(), 3);
}

TEST_F(Controller, WavDevicesAreListedAndSelected)
{
    const auto microphones = controller.ListMicrophones();
    const auto speakers = controller.ListSpeakers();
    // With WAV options there is exactly one microphone and one speaker. The speaker's id is "wav:"
    // followed by the speaker file path.
    ASSERT_EQ(microphones.size(), 1u);
    ASSERT_EQ(speakers.size(), 1u);
    EXPECT_EQ(speakers[0].getId(), QStringLiteral("wav:") + folder.filePath(QStringLiteral("speaker.wav")));
    EXPECT_TRUE(controller.AreSoundDevicesPresent());
    EXPECT_TRUE(controller.AreCurrentSoundDevicesAvailable());
    EXPECT_EQ(controller.GetCurrentDefaultSoundDevice(SoundController::SPEAKER), speakers[0]);
    EXPECT_TRUE(controller.IsDefaultSoundDevice(speakers[0]));
    // The index is -1 for the default device, the list position for a listed device, and -3 for a
    // device that is not listed.
    EXPECT_EQ(controller.GetCurrentIndexOfSoundDevice(SoundDevice::DefaultDevice), -1);
    EXPECT_EQ(controller.GetCurrentIndexOfSoundDevice(speakers[0]), 0);
    const SoundDevice gone(QStringLiteral("usb-headset"), QStringLiteral("Headset"));
    EXPECT_EQ(controller.GetCurrentIndexOfSoundDevice(gone), -3);
    // A temporary or preferred pair is refused when either device is not listed. This holds for
    // the missing microphone here and for the missing stored speaker below.
    EXPECT_TRUE(controller.UseTemporalSoundDevices(microphones[0], speakers[0]));
    EXPECT_FALSE(controller.UseTemporalSoundDevices(gone, speakers[0]));
    EXPECT_TRUE(controller.UseDefaultSoundDevices());
    controller.SavePreferedSoundDevices(SoundDevice::DefaultDevice, speakers[0]);
    EXPECT_TRUE(controller.UsePreferedSoundDevices());
    controller.SavePreferedSoundDevices(SoundDevice::DefaultDevice, gone);
    EXPECT_FALSE(controller.UsePreferedSoundDevices());
}

// The statistics file name is set before withReport is built and initialized, then cleared, and
// withReport still reports statistics on. The fixture's controller, initialized while the name was
// empty, reports them off. Clearing the static right away keeps it from reaching other tests.
TEST_F(Controller, CallStatisticsFollowTheReportFileName)
{
    calling::CallManager::CallStatisticsFilename = folder.filePath(QStringLiteral("stats.jsonl"));
    TestController withReport;
    ASSERT_TRUE(withReport.Initialize(false, nullptr));
    calling::CallManager::CallStatisticsFilename.clear();
    EXPECT_TRUE(withReport.CallStatisticsEnabled());
    EXPECT_FALSE(controller.CallStatisticsEnabled());
    // With the report enabled, echo cancellation, noise reduction and gain control each report 1,
    // and voice activity detection reports false.
    EXPECT_EQ(withReport.EchoCancellationEnable(), 1);
    EXPECT_EQ(withReport.NoiseReductionEnable(), 1);
    EXPECT_EQ(withReport.GainControlEnable(), 1);
    EXPECT_FALSE(withReport.VoiceActivityDetectionEnable());
}

// Qt Multimedia's devices: the null sinks and their monitors, and a DTMF
// tone played into the first sink as its monitor records it.
class QtDevices : public ::testing::Test
{
protected:
    // Needs the shared PulseAudio server to be up and ready. Resetting to plain options makes the
    // controller list Qt Multimedia devices instead of WAV files.
    void SetUp() override
    {
        VELMORA_REQUIRE_PEER(PulseEnvironment::server && PulseEnvironment::server->ready(),
                             "pulseaudio with null sinks");
        voice::DeviceOptions::setProcessDefault(voice::DeviceOptions());
        ASSERT_TRUE(controller.Initialize(false, nullptr));
    }
    SoundController controller;
};

TEST_F(QtDevices, NullSinksAndMonitorsAreListed)
{
    QStringList speakers, microphones;
    for (const SoundDevice& d : controller.ListSpeakers())
        speakers << d.getId();
    for (const SoundDevice& d : controller.ListMicrophones())
        microphones << d.getId();
    EXPECT_TRUE(speakers.contains(QStringLiteral("velmora_sink_a"))) << speakers.join(',').toStdString();
    EXPECT_TRUE(speakers.contains(QStringLiteral("velmora_sink_b"))) << speakers.join(',').toStdString();
    // A sink's monitor is listed as a microphone whose id is the sink id followed by "_mic".
    EXPECT_TRUE(microphones.contains(QStringLiteral("velmora_sink_a_mic"))) << microphones.join(',').toStdString();
    EXPECT_TRUE(controller.AreSoundDevicesPresent());
    EXPECT_TRUE(controller.AreCurrentSoundDevicesAvailable());
    // Listing is cheap enough for the audio page's 500 ms poll.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        controller.ListSpeakers();
        controller.ListMicrophones();
    }
    EXPECT_LT(clock.elapsed(), test_support::scaled(500));
}

TEST_F(QtDevices, DialPadToneReachesTheChosenSink)
{
    // Starts with an empty id, so the assert below shows whether the first sink was found at all.
    SoundDevice sinkA = SoundDevice(QString(), QString());
    for (const SoundDevice& d : controller.ListSpeakers())
        if (d.getId() == QLatin1String("velmora_sink_a"))
            sinkA = d;
    ASSERT_FALSE(sinkA.getId().isEmpty());
    ASSERT_TRUE(controller.UseTemporalSoundDevices(SoundDevice::DefaultDevice, sinkA));
    // parec records the first sink's monitor as mono 16-bit little-endian samples at 8000 Hz, so
    // each sample is 2 bytes.
    QProcess parec;
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=velmora_sink_a.monitor"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"),
                                          QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(parec.waitForStarted(test_support::scaled(5000)));
    QByteArray recorded;
    // Waits for 1600 bytes before playing the tone. That is 800 samples, or 100 ms at 8000 Hz, so
    // the recorder is already capturing when the tone starts.
    test_support::waitUntil([&] {
        parec.waitForReadyRead(50);
        recorded += parec.readAllStandardOutput();
        return recorded.size() >= 1600;
    }, 5000);
    EXPECT_TRUE(controller.PlayDTMFTone(calling::CallBase::DTMF5));
    double peak = 0;
    // Each round rescans the whole buffer for the largest absolute sample. 8000 is about a quarter
    // of the 16-bit full scale of 32767, which silence on a null sink does not reach.
    test_support::waitUntil([&] {
        parec.waitForReadyRead(50);
        recorded += parec.readAllStandardOutput();
        const auto* s = reinterpret_cast<const qint16*>(recorded.constData());
        for (qsizetype i = 0; i < recorded.size() / 2; ++i)
            peak = std::max(peak, std::abs(double(s[i])));
        return peak > 8000;
    }, 5000);
    // Kill, then wait, so the recorder has exited before the QProcess is destroyed.
    parec.kill();
    parec.waitForFinished(test_support::scaled(2000));
    EXPECT_GT(peak, 8000);
}

} // namespace
