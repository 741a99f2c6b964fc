// The Audio page over devices a test controls in place of the voice
// engine's: the lists follow the devices by what they are, not only by how
// many; a stored device no longer listed falls to the first entry; the test
// call uses the shown devices and the stored ones come back at the end.
#include "uitestsupport.h"
#include "testsupport.h"

#include "ui/calls/callwindowmanager.h"
#include "ui/preferences/linux/settingvoicewidgetcontroller.h"
#include "ui/preferences/settingvoicewidget.h"
#include "ui/preferences/voicedevices.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using calling::SoundDevice;
using namespace desktop_ui;

// Plays the voice engine's device source. Each getter returns a field the test sets directly. The
// three actions record a line in calls instead of switching devices, and savePreferred also
// overwrites the preferred fields, so a later usePreferred reports what was last saved.
struct FakeDevices : VoiceDevices {
    SoundDevice preferredMic = SoundDevice::DefaultDevice;
    SoundDevice preferredSpk = SoundDevice::DefaultDevice;
    bool present = true;
    bool available = true;
    std::vector<SoundDevice> mics;
    std::vector<SoundDevice> spks;
    // In call order: "save <mic> <speaker>", "use <mic> <speaker>" and "use stored <mic>
    // <speaker>", each with device names.
    QStringList calls;

    SoundDevice preferredMicrophone() override { return preferredMic; }
    SoundDevice preferredSpeaker() override { return preferredSpk; }
    bool devicesPresent() override { return present; }
    bool currentDevicesAvailable() override { return available; }
    std::vector<SoundDevice> microphones() override { return mics; }
    std::vector<SoundDevice> speakers() override { return spks; }
    void savePreferred(const SoundDevice& mic, const SoundDevice& spk) override
    {
        preferredMic = mic;
        preferredSpk = spk;
        calls << QStringLiteral("save %1 %2").arg(mic.getName(), spk.getName());
    }
    void useTemporal(const SoundDevice& mic, const SoundDevice& spk) override
    {
        calls << QStringLiteral("use %1 %2").arg(mic.getName(), spk.getName());
    }
    void usePreferred() override
    {
        calls << QStringLiteral("use stored %1 %2").arg(preferredMic.getName(), preferredSpk.getName());
    }
};

// Builds a device from an id and a display name. Tests compare against such devices, for example
// device("3", "Headphones").
SoundDevice device(const char* id, const char* name)
{
    return SoundDevice(QString::fromLatin1(id), QString::fromLatin1(name));
}

// Returns the combo texts in order, so a test can tell when the devices change even if their count
// stays the same.
QStringList names(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

class AudioPage : public ::testing::Test
{
protected:
    // Each test starts with one microphone and two speakers. The 20 ms poll lets waitUntil see a
    // device change quickly, and each echo-test start adds one to echoTests.
    void SetUp() override
    {
        fake = std::make_shared<FakeDevices>();
        fake->mics = {device("1", "Built-in Microphone")};
        fake->spks = {device("2", "Speakers"), device("3", "Headphones")};
        VoiceDevices::setForTesting(fake);
        VoiceDevices::setEchoTestStarter([this] { ++echoTests; });
        SettingVoiceWidgetControllerBase::setPollInterval(20);
    }
    // The page is deleted first, while the fake is still installed, because closing the page calls
    // usePreferred. The 500 ms poll interval is set back afterwards. If open() never ran, page is
    // null and the delete does nothing.
    void TearDown() override
    {
        delete page.data();
        VoiceDevices::setForTesting(nullptr);
        VoiceDevices::setEchoTestStarter(nullptr);
        SettingVoiceWidgetControllerBase::setPollInterval(500);
    }
    void open()
    {
        page = new SettingVoiceWidget(nullptr);
        controller = new SettingVoiceWidgetController(page);
        page->show();
    }

    std::shared_ptr<FakeDevices> fake;
    QPointer<SettingVoiceWidget> page;
    QPointer<SettingVoiceWidgetController> controller;
    int echoTests = 0;
};

TEST_F(AudioPage, ASecondMicrophoneShowsWithinAPollAndKeepsTheSelection)
{
    fake->preferredMic = device("1", "Built-in Microphone");
    open();
    ASSERT_EQ(names(page->cmbMicrophone), QStringList{QStringLiteral("Built-in Microphone")});
    fake->mics.push_back(device("4", "USB Headset"));
    // The list only grows on a poll tick, so this waits instead of checking straight away.
    ASSERT_TRUE(test_support::waitUntil([&] { return page->cmbMicrophone->count() == 2; }));
    EXPECT_EQ(page->cmbMicrophone->currentText(), QStringLiteral("Built-in Microphone"));
}

TEST_F(AudioPage, ADeviceSwappedForAnotherOfTheSameCountShows)
{
    open();
    // The count stays at two and only the second device changes, so the list must be compared by
    // its contents.
    fake->spks = {device("2", "Speakers"), device("5", "Other Headphones")};
    ASSERT_TRUE(test_support::waitUntil([&] { return names(page->cmbSpeaker) == (QStringList{QStringLiteral("Speakers"), QStringLiteral("Other Headphones")}); }));
}

TEST_F(AudioPage, AStoredSpeakerNoLongerListedFallsToTheFirstItem)
{
    // The stored speaker has id 9, which is not among 2 and 3, and available is false. The page is
    // expected to pick index 0 and show the notice.
    fake->preferredSpk = device("9", "Gone Speaker");
    fake->available = false;
    open();
    EXPECT_EQ(page->cmbSpeaker->currentIndex(), 0);
    EXPECT_TRUE(page->lblAudioNotFound->isVisible());
    EXPECT_EQ(page->lblAudioNotFound->text(),
              QStringLiteral("Your previously selected Audio Devices were not found. Default devices will be set."));
    // Picking stores both shown devices.
    page->cmbSpeaker->setCurrentIndex(1);
    // setCurrentIndex does not emit textActivated, so the signal a user's pick would send is
    // emitted by hand.
    emit page->cmbSpeaker->textActivated(page->cmbSpeaker->currentText());
    // Both boxes are saved together: speaker index 1 is Headphones, and the only microphone is
    // Built-in Microphone.
    EXPECT_EQ(fake->preferredSpk, device("3", "Headphones"));
    EXPECT_EQ(fake->preferredMic, device("1", "Built-in Microphone"));
}

TEST_F(AudioPage, TheTestCallUsesTheShownDevicesAndClosingRestoresTheStoredOnes)
{
    fake->preferredSpk = device("2", "Speakers");
    open();
    // The shown speaker (Headphones) now differs from the stored one (Speakers), so the test call
    // must use what is shown.
    page->cmbSpeaker->setCurrentIndex(1);
    ASSERT_TRUE(page->btnTest->isEnabled());
    page->btnTest->click();
    EXPECT_EQ(echoTests, 1);
    EXPECT_EQ(fake->calls, QStringList{QStringLiteral("use Built-in Microphone Headphones")});
    // Closing the page restores the stored pair. The microphone was never stored and stays
    // DefaultDevice, whose name is taken from SoundDevice instead of being written out.
    delete page.data();
    EXPECT_EQ(fake->calls.last(), QStringLiteral("use stored Default Speakers").replace(
                                      QStringLiteral("Default"), SoundDevice::DefaultDevice.getName()));
}

TEST_F(AudioPage, WithoutDevicesTheListsAndTheTestAreDisabled)
{
    fake->present = false;
    fake->mics.clear();
    fake->spks.clear();
    open();
    EXPECT_FALSE(page->cmbMicrophone->isEnabled());
    EXPECT_FALSE(page->cmbSpeaker->isEnabled());
    EXPECT_FALSE(page->btnTest->isEnabled());
    EXPECT_EQ(page->lblAudioNotFound->text(),
              QStringLiteral("Audio Devices not found. Are you speakers and microphone plugged in?"));
    EXPECT_TRUE(page->lblAudioNotFound->isVisible());
}

TEST_F(AudioPage, WithoutAnEngineNothingIsListedOrStored)
{
    // Without a device source; TearDown clears it again, which changes nothing.
    VoiceDevices::setForTesting(nullptr);
    open();
    EXPECT_EQ(page->cmbSpeaker->count(), 0);
    EXPECT_FALSE(page->cmbSpeaker->isEnabled());
    EXPECT_FALSE(page->btnTest->isEnabled());
}

// name is used only as the test-name suffix; text is the input and plain is the expected output.
struct PrefixCase {
    const char* name;
    const char* text;
    const char* plain;
};

class Prefix : public ::testing::TestWithParam<PrefixCase>
{
};

TEST_P(Prefix, RemovesOnlyUpToTheFirstDash)
{
    EXPECT_EQ(SettingVoiceWidget::removePrefix(QString::fromLatin1(GetParam().text)),
              QString::fromLatin1(GetParam().plain));
}

// The name generator gives test names such as Table/Prefix.RemovesOnlyUpToTheFirstDash/Numbered.
INSTANTIATE_TEST_SUITE_P(Table, Prefix,
                         ::testing::Values(PrefixCase{"Numbered", "3-Built-in Input", "Built-in Input"},
                                           PrefixCase{"NoDash", "Speakers", "Speakers"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefixAdd, NumbersFromOne)
{
    // The prefix is the index plus one: index 2 becomes "3-".
    EXPECT_EQ(SettingVoiceWidget::addPrefix(QStringLiteral("Built-in Input"), 2), QStringLiteral("3-Built-in Input"));
}

} // namespace
