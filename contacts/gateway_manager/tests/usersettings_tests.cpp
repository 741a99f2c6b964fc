// A gateway's user settings on the command bus: loaded when the registered
// gateway comes online, staged values sent together, forgotten when the
// gateway is unregistered.
#include "gatewaybus.h"

#include "gateway_manager/gateway.h"
#include "gateway_manager/usersettings.h"
#include "object_library/jabberid.h"

#include <QSignalSpy>

namespace {

using gateway_manager::UserSettings;

// Wraps the given property elements in the settings element that answers a load.
QString settingsXml(const QString& properties)
{
    return QStringLiteral("<settings xmlns='velmora:settings'>%1</settings>").arg(properties);
}

// Each test owns one gateway and the settings object it hands out. Every later state is read
// through the pointer taken in SetUp, so the gateway keeps using that same object throughout.
class GatewayUserSettings : public GatewayBus
{
protected:
    void SetUp() override
    {
        GatewayBus::SetUp();
        // Taken before any registration, while the settings are NOT_LOADED.
        settings = twitter.getUserSettings();
    }
    // Registers, comes online and answers the load with `properties`.
    void loadWith(const QString& properties)
    {
        // A registration answered without error leaves the gateway registered but DISCONNECTED.
        // Only the available presence after it makes it CONNECTED and sends the get request that
        // moves the settings to LOADING.
        twitter.registerGateway(QStringLiteral("alice_tw"), QStringLiteral("secret"));
        answer(QString());
        ASSERT_EQ(twitter.getState(), gateway_manager::GATEWAY_DISCONNECTED);
        twitter.presenceAvailableArrived();
        ASSERT_EQ(twitter.getState(), gateway_manager::GATEWAY_CONNECTED);
        ASSERT_EQ(settings->getState(), UserSettings::LOADING);
        const QDomElement get = lastSent();
        EXPECT_EQ(get.attribute(QStringLiteral("type")), QStringLiteral("get"));
        EXPECT_EQ(get.attribute(QStringLiteral("to")), QStringLiteral("twitter.velmora.test"));
        // The answer to the load moves the settings to LOADED; any property missing from it reads
        // false afterwards.
        answer(settingsXml(properties));
        ASSERT_EQ(settings->getState(), UserSettings::LOADED);
    }
    // Collects the name and value of each property element in the newest request; a name sent
    // twice keeps its last value, since QMap::insert replaces.
    QMap<QString, QString> sentProperties() const
    {
        QMap<QString, QString> values;
        const QDomNodeList properties = lastSent().elementsByTagName(QStringLiteral("property"));
        for (int i = 0; i < properties.size(); ++i) {
            const QDomElement p = properties.at(i).toElement();
            values.insert(p.attribute(QStringLiteral("name")), p.attribute(QStringLiteral("value")));
        }
        return values;
    }

    gateway_manager::GatewayImplementation twitter{
        QStringLiteral("Twitter"), std::make_shared<object_library::JabberId>(QStringLiteral("twitter.velmora.test")),
        shared::TWITTER_GATEWAY};
    std::shared_ptr<UserSettings> settings;
};

// Before a load, every read is false and setValue neither stages a value nor sends anything.
TEST_F(GatewayUserSettings, NothingIsReadBeforeTheLoad)
{
    EXPECT_EQ(settings->getState(), UserSettings::NOT_LOADED);
    EXPECT_FALSE(settings->getValue(gateway_manager::POST_PERSONAL_MESSAGE));
    settings->setValue(gateway_manager::POST_PERSONAL_MESSAGE, true);
    EXPECT_FALSE(settings->getValue(gateway_manager::POST_PERSONAL_MESSAGE));
    EXPECT_TRUE(channel->sent.isEmpty());
}

TEST_F(GatewayUserSettings, LoadedStagedSavedAndForgotten)
{
    // An unknown property name in the answer is skipped without failing the load.
    loadWith(QStringLiteral("<property name='post.personal.message' value='true'/>"
                            "<property name='post.nickname' value='false'/>"
                            "<property name='post.unknown' value='true'/>"));
    EXPECT_TRUE(settings->getValue(gateway_manager::POST_PERSONAL_MESSAGE));
    EXPECT_FALSE(settings->getValue(gateway_manager::POST_NICKNAME));
    EXPECT_FALSE(settings->getValue(gateway_manager::POST_AVATAR));  // absent from the answer

    // Staged values are read back at once, before any save.
    settings->setValue(gateway_manager::POST_AVATAR, true);
    settings->setValue(gateway_manager::POST_PERSONAL_MESSAGE, false);
    EXPECT_TRUE(settings->getValue(gateway_manager::POST_AVATAR));
    EXPECT_FALSE(settings->getValue(gateway_manager::POST_PERSONAL_MESSAGE));

    QSignalSpy states(settings.get(), &UserSettings::notifyStateChanged);
    // A save sends only the staged keys. The nickname, loaded as false and never set, is absent
    // from the set request, so the expected map has just two entries.
    settings->saveSettings();
    EXPECT_EQ(settings->getState(), UserSettings::SAVING);
    const QDomElement set = lastSent();
    EXPECT_EQ(set.attribute(QStringLiteral("type")), QStringLiteral("set"));
    const QMap<QString, QString> expected{{QStringLiteral("post.avatar"), QStringLiteral("true")},
                                          {QStringLiteral("post.personal.message"), QStringLiteral("false")}};
    EXPECT_EQ(sentProperties(), expected);
    // While the state is SAVING, setValue is dropped rather than kept for a later save.
    settings->setValue(gateway_manager::APPEAR_OFFLINE, true);  // ignored while saving
    EXPECT_TRUE(settings->getValue(gateway_manager::POST_AVATAR));
    EXPECT_FALSE(settings->getValue(gateway_manager::APPEAR_OFFLINE));
    // A successful answer returns the state to LOADED with the saved values current; the spy sees
    // two changes, to SAVING and back.
    answer(QString());
    EXPECT_EQ(settings->getState(), UserSettings::LOADED);
    EXPECT_TRUE(settings->getValue(gateway_manager::POST_AVATAR));
    EXPECT_FALSE(settings->getValue(gateway_manager::POST_PERSONAL_MESSAGE));
    ASSERT_EQ(states.count(), 2);

    // Online again without unregistering: the values are kept, nothing is sent.
    const int sent = channel->sent.size();
    // Going offline and online again while registered sends no second load.
    twitter.presenceUnavailableArrived();
    twitter.presenceAvailableArrived();
    EXPECT_EQ(channel->sent.size(), sent);
    EXPECT_TRUE(settings->getValue(gateway_manager::POST_AVATAR));

    // Only an answered unregistration resets the settings to NOT_LOADED. loadSettings can then be
    // called directly, and it moves to LOADING although the gateway is only AVAILABLE.
    twitter.unregisterGateway();
    answer(QString());
    EXPECT_EQ(twitter.getState(), gateway_manager::GATEWAY_AVAILABLE);
    EXPECT_EQ(settings->getState(), UserSettings::NOT_LOADED);
    settings->loadSettings();
    EXPECT_EQ(settings->getState(), UserSettings::LOADING);
}

// An error answer to the unregistration keeps both the gateway's CONNECTED state and the loaded
// values.
TEST_F(GatewayUserSettings, ARefusedUnregistrationKeepsTheValues)
{
    loadWith(QStringLiteral("<property name='post.personal.message' value='true'/>"));
    twitter.unregisterGateway();
    answer(QString(), true);
    EXPECT_EQ(twitter.getState(), gateway_manager::GATEWAY_CONNECTED);
    EXPECT_EQ(settings->getState(), UserSettings::LOADED);
    EXPECT_TRUE(settings->getValue(gateway_manager::POST_PERSONAL_MESSAGE));
}

TEST_F(GatewayUserSettings, ASaveAnsweredAfterUnregistrationChangesNothing)
{
    loadWith(QString());
    settings->setValue(gateway_manager::POST_AVATAR, true);
    settings->saveSettings();
    // The save's position in the sent list, used below to answer it after the unregistration.
    const int save = channel->sent.size() - 1;
    twitter.unregisterGateway();
    // This answer goes to the newest request, the unregistration; the save is still unanswered.
    answer(QString());
    ASSERT_EQ(settings->getState(), UserSettings::NOT_LOADED);
    // The save's late success leaves the state at NOT_LOADED. A fresh load answered with no
    // properties then reads POST_AVATAR as false, so the staged value did not survive.
    answer(QString(), false, save);
    EXPECT_EQ(settings->getState(), UserSettings::NOT_LOADED);
    settings->loadSettings();
    answer(settingsXml(QString()));
    EXPECT_FALSE(settings->getValue(gateway_manager::POST_AVATAR));
}

// Two saves with nothing staged each announce a change, the second one from SAVING to SAVING, and
// the newest request carries no property.
TEST_F(GatewayUserSettings, ARepeatedSaveIsAnnouncedAgain)
{
    loadWith(QString());
    QSignalSpy states(settings.get(), &UserSettings::notifyStateChanged);
    settings->saveSettings();
    settings->saveSettings();
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.at(1).at(0).value<UserSettings::UserSettingsState>(), UserSettings::SAVING);
    EXPECT_EQ(states.at(1).at(1).value<UserSettings::UserSettingsState>(), UserSettings::SAVING);
    EXPECT_TRUE(sentProperties().isEmpty());
}

struct FailureRow {
    const char* name;
    bool failLoad;
};

class GatewayUserSettingsFailures : public GatewayUserSettings, public ::testing::WithParamInterface<FailureRow>
{
};

// A load error, or a save error after a successful load, leaves the settings FAILED. From FAILED,
// loadSettings sends nothing; only an answered unregistration returns them to NOT_LOADED.
TEST_P(GatewayUserSettingsFailures, AnErrorAnswerLeavesFailedUntilUnregistered)
{
    twitter.registerGateway(QStringLiteral("alice_tw"), QStringLiteral("secret"));
    answer(QString());
    twitter.presenceAvailableArrived();
    if (GetParam().failLoad) {
        answer(QString(), true);
    } else {
        answer(settingsXml(QStringLiteral("<property name='post.nickname' value='true'/>")));
        settings->setValue(gateway_manager::POST_NICKNAME, false);
        settings->saveSettings();
        answer(QString(), true);
    }
    EXPECT_EQ(settings->getState(), UserSettings::FAILED);
    EXPECT_FALSE(settings->getValue(gateway_manager::POST_NICKNAME));
    const int sent = channel->sent.size();
    settings->loadSettings();  // only from NOT_LOADED
    EXPECT_EQ(channel->sent.size(), sent);
    twitter.unregisterGateway();
    answer(QString());
    EXPECT_EQ(settings->getState(), UserSettings::NOT_LOADED);
}

INSTANTIATE_TEST_SUITE_P(Table, GatewayUserSettingsFailures,
                         ::testing::Values(FailureRow{"Load", true}, FailureRow{"Save", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each key travels as its dotted text. An unknown text yields POST_AVATAR, the same value the real
// "post.avatar" text gives.
TEST(GatewayUserSettingsTexts, KeysTravelUnderTheirTexts)
{
    using gateway_manager::GatewayUserSettingsEnum;
    EXPECT_EQ(GatewayUserSettingsEnum(gateway_manager::POST_AVATAR).getDescription(), QStringLiteral("post.avatar"));
    EXPECT_EQ(GatewayUserSettingsEnum(gateway_manager::POST_PERSONAL_MESSAGE).getDescription(),
              QStringLiteral("post.personal.message"));
    EXPECT_EQ(GatewayUserSettingsEnum(gateway_manager::APPEAR_OFFLINE).getDescription(), QStringLiteral("appear.offline"));
    EXPECT_EQ(GatewayUserSettingsEnum(gateway_manager::POST_NICKNAME).getDescription(), QStringLiteral("post.nickname"));
    EXPECT_EQ(GatewayUserSettingsEnum(gateway_manager::RECEIVE_MAIL_NOTIFICATIONS).getDescription(),
              QStringLiteral("receive.mail.notifications"));
    EXPECT_EQ(GatewayUserSettingsEnum::GetEnumFromDescription(QStringLiteral("nope")).getValue(),
              gateway_manager::POST_AVATAR);
}

} // namespace
