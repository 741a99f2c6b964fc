// The desktop notification back end and the notification manager against a
// private session bus whose notification service is played by
// tests/peers/desktop-dbus-stub.py: what reaches the service, which clicks
// count, a service that never answers, a desktop without one; the texts
// the manager cuts and names.
#include "calltesting.h"
#include "desktopbus.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/notices/freedesktopnotifier.h"
#include "ui/notices/notificationmanager.h"
#include "ui/notices/notificationservicehint.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using desktop_ui::FreedesktopNotifier;
using desktop_ui::NotificationManager;
using desktop_ui::Notifier;
using platform_test::DesktopBus;

namespace {

// Starts the private session bus and its desktop stub once, before any test in the program runs,
// and stops it after the last one. Every case shares this single bus, so the fixtures below reset
// the stub's state instead of restarting it.
class DesktopBusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { DesktopBus::start(0); }
    void TearDown() override { DesktopBus::stop(); }
};

// Registering in a namespace-scope initializer runs before main, so the environment is in place
// before any test runs. gtest takes ownership of the environment; the pointer is kept only so that
// the call is made.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DesktopBusEnvironment);

// All Notify calls the stub has recorded since the last clearRecords. The helpers below treat the
// list as being in call order.
QList<QJsonObject> notifies()
{
    return DesktopBus::records(QStringLiteral("Notify"));
}

// Waits for the n-th Notify (1-based) and returns it.
QJsonObject waitForNotify(int n)
{
    // If the wait times out, an empty object is returned rather than failing here. Callers either
    // assert that it is not empty or fail later on its fields.
    if (!test_support::waitUntil([n] { return notifies().size() >= n; }))
        return QJsonObject();
    return notifies().at(n - 1);
}

// Turns a JSON array into a string list. A value that is not an array gives an empty list, and an
// item that is not a string gives an empty string.
QStringList strings(const QJsonValue& value)
{
    QStringList result;
    for (const QJsonValue& item : value.toArray())
        result << item.toString();
    return result;
}

class NotifierBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each case starts with a stub that reads no markup and has an empty record list. That way
        // the first Notify of a case is number 1, and a markup case must change the capability
        // before make().
        ASSERT_TRUE(DesktopBus::running()) << "the private session bus and its desktop stub";
        ASSERT_TRUE(DesktopBus::setNotificationMarkup(false));
        DesktopBus::clearRecords();
    }
    void TearDown() override
    {
        // The notifier is destroyed before the stub is restored, so it sees no further bus
        // changes. The stub is then put back to answering and owning the name, so a case that held
        // answers or dropped the name does not leak into the next case.
        notifier.reset();
        DesktopBus::holdNotifyAnswers(false);
        DesktopBus::ownNotificationsName(true);
    }

    // A back end made now, after the service's capabilities were set.
    FreedesktopNotifier* make()
    {
        // Replaces and destroys any back end made earlier in the same case.
        notifier = std::make_unique<FreedesktopNotifier>();
        return notifier.get();
    }

    // Posts one pop-up and waits until the service's id for it is known.
    uint post(const QString& jid, Notifier::Type type = Notifier::NEW_NORMAL_MESSAGE)
    {
        // Counts before posting, so the wait targets exactly the next record and the next pending
        // entry. For example, with one pending pop-up and two records it waits for the third
        // Notify and a pending count of 2.
        const int before = notifier->pendingCount();
        const int seen = static_cast<int>(notifies().size());
        EXPECT_TRUE(notifier->notify(type, jid, QStringLiteral("New Message"), QStringLiteral("Hi"),
                                     QStringLiteral("Bob")));
        const QJsonObject record = waitForNotify(seen + 1);
        // A higher pending count means the reply with the service's id has been taken in. A click
        // sent for that id afterwards therefore cannot race the reply. If the wait fails, the id
        // read below is 0.
        EXPECT_TRUE(test_support::waitUntil([&] { return notifier->pendingCount() == before + 1; }));
        return static_cast<uint>(record.value(QStringLiteral("id")).toInt());
    }

    std::unique_ptr<FreedesktopNotifier> notifier;
};

} // namespace

// ---------------------------------------------------------------- the texts

struct TrimCase {
    const char* name;
    QString body;
    QString expected;
};

// gtest uses this to name a parameter in failure output instead of dumping its bytes.
void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrimmedBody : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimmedBody, AtMostFiftyUnitsAndNoHalfPair)
{
    const TrimCase& c = GetParam();
    // Besides the exact text, every result must fit in 50 UTF-16 units, and every high surrogate
    // must be followed by its low partner.
    const QString cut = NotificationManager::trimmedBody(c.body);
    EXPECT_EQ(cut, c.expected);
    EXPECT_LE(cut.size(), 50);
    for (qsizetype i = 0; i < cut.size(); ++i) {
        if (cut.at(i).isHighSurrogate())
            EXPECT_TRUE(i + 1 < cut.size() && cut.at(i + 1).isLowSurrogate()) << "lone high surrogate at " << i;
    }
}

// Up to 47 units are kept as they are. Anything longer is cut to 47 units plus "...", which gives
// 50; for example, 48 or 60 letters become 47 plus the dots. In PairAtFortySeven the pair would be
// split at the cut, so it is dropped, leaving 46 + 3 = 49 units. In PairBeforeTheCut 45 letters
// plus the pair are exactly 47 units, so the result is 47 + 3 = 50. The last argument builds each
// test name from the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Table, TrimmedBody,
    ::testing::Values(
        TrimCase{"Empty", QString(), QString()},
        TrimCase{"FortySeven", QString(47, QLatin1Char('a')), QString(47, QLatin1Char('a'))},
        TrimCase{"FortyEight", QString(48, QLatin1Char('a')), QString(47, QLatin1Char('a')) + QStringLiteral("...")},
        TrimCase{"Sixty", QString(60, QLatin1Char('h')), QString(47, QLatin1Char('h')) + QStringLiteral("...")},
        // The pair's two units are the 47th and 48th: both go.
        TrimCase{"PairAtFortySeven", QString(46, QLatin1Char('a')) + QStringLiteral("\U0001F600bc"),
                 QString(46, QLatin1Char('a')) + QStringLiteral("...")},
        // The pair ends at the 47th unit: it stays whole.
        TrimCase{"PairBeforeTheCut", QString(45, QLatin1Char('a')) + QStringLiteral("\U0001F600bc"),
                 QString(45, QLatin1Char('a')) + QStringLiteral("\U0001F600...")}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    QString jid;
    QString expected;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisplayName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(DisplayName, NodeOrTheTextWithoutARosterContact)
{
    // The expected values come from the table below, since no roster contact is set up here.
    EXPECT_EQ(NotificationManager::getDisplayNameFromJid(GetParam().jid), GetParam().expected);
}

// The node before '@' is returned and the domain and resource are dropped. A text with no '@'
// comes back whole, and an empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayName,
    ::testing::Values(NameCase{"FullJid", QStringLiteral("alice@velmora.test/home"), QStringLiteral("alice")},
                      NameCase{"BareJid", QStringLiteral("carol@velmora.test"), QStringLiteral("carol")},
                      NameCase{"Domain", QStringLiteral("velmora.test"), QStringLiteral("velmora.test")},
                      NameCase{"Component", QStringLiteral("news@announcements.velmora.test/x"),
                               QStringLiteral("news")},
                      NameCase{"Empty", QString(), QString()}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- the manager

// The manager is one per process: this case runs first and finds it before
// any session.
TEST(NotificationManagerFlag, NothingBeforeTheFirstSessionThenAlsoAfterItsEnd)
{
    ASSERT_TRUE(DesktopBus::running());
    // The same instance is used by every later manager case, so the flags and hooks set here carry
    // over to them.
    auto* manager = NotificationManager::getInstance();
    // Pop-ups are not allowed until a session is established.
    ASSERT_FALSE(manager->getAllowedToasters());
    QSignalSpy posted(manager, &NotificationManager::notificationPosted);
    QSignalSpy requested(manager, &NotificationManager::notificationRequested);
    // Before the session, a request is still signalled but nothing is posted. The final loop
    // checks that this text never reaches the service.
    manager->notifyIncomingChatMessage(QStringLiteral("bob@velmora.test"), QStringLiteral("early"));
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(posted.count(), 0);

    // Once a session is established, the end of that session does not switch posting off again:
    // both "during" and "after" are posted.
    manager->onEstablished();
    manager->notifyIncomingChatMessage(QStringLiteral("bob@velmora.test"), QStringLiteral("during"));
    manager->onSessionEnded(error_codes::SessionEndedCause(0));
    manager->notifyIncomingChatMessage(QStringLiteral("bob@velmora.test"), QStringLiteral("after"));
    ASSERT_EQ(posted.count(), 2);
    // Argument 0 is the type, 2 the title and 4 the display name, which here is the node taken
    // from the jid.
    EXPECT_EQ(posted.at(0).at(0).value<Notifier::Type>(), Notifier::NEW_CHAT_MESSAGE);
    EXPECT_EQ(posted.at(0).at(2).toString(), QStringLiteral("New Chat"));
    EXPECT_EQ(posted.at(0).at(4).toString(), QStringLiteral("bob"));
    // Each posted body starts with the display name, a colon, a space and a newline, as in the
    // back-end case below. Both messages must arrive.
    ASSERT_TRUE(test_support::waitUntil([] {
        int found = 0;
        for (const QJsonObject& n : notifies())
            found += n.value(QStringLiteral("body")).toString().startsWith(QStringLiteral("bob: \n")) ? 1 : 0;
        return found == 2;
    }));
    for (const QJsonObject& n : notifies())
        EXPECT_FALSE(n.value(QStringLiteral("body")).toString().contains(QStringLiteral("early")));
}

TEST(NotificationManagerTexts, BlankGatewayErrorRaisesNothing)
{
    auto* manager = NotificationManager::getInstance();
    manager->onEstablished();
    QSignalSpy posted(manager, &NotificationManager::notificationPosted);
    // A text made only of whitespace posts nothing. A real text posts under the title Error, with
    // the gateway's name as the display name.
    manager->notifyGatewayRegistrationError(QStringLiteral("ICQ"), QStringLiteral(" \t\n"));
    EXPECT_EQ(posted.count(), 0);
    manager->notifyGatewayRegistrationError(QStringLiteral("ICQ"), QStringLiteral("Wrong password"));
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(2).toString(), QStringLiteral("Error"));
    EXPECT_EQ(posted.at(0).at(4).toString(), QStringLiteral("ICQ"));
    // The pop-up reaches the service before the next case counts what it sees.
    EXPECT_TRUE(test_support::waitUntil([] {
        for (const QJsonObject& n : notifies())
            if (n.value(QStringLiteral("summary")).toString() == QStringLiteral("Error"))
                return true;
        return false;
    }));
}

// setting is written to the chat-sound setting, callActive sets the call state, and plays is the
// number of times the sound hook is expected to run.
struct SoundCase {
    const char* name;
    QVariant setting;
    bool callActive;
    int plays;
};

void PrintTo(const SoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChatSound : public ::testing::TestWithParam<SoundCase>
{
protected:
    void TearDown() override
    {
        // The manager and the settings are shared by every case, so the call state, the sound hook
        // and the setting are restored after each one.
        calls_testing::setCurrentCallActive(false);
        NotificationManager::getInstance()->setChatSoundOutput({});
        settings::SettingsManager::setNotificationSetting(settings::IncomingChatMessageSound, true);
    }
};

TEST_P(ChatSound, PlaysOnlyWithTheSettingOnAndNoCall)
{
    const SoundCase& c = GetParam();
    int plays = 0;
    auto* manager = NotificationManager::getInstance();
    // The hook replaces real playback and only counts its calls.
    manager->setChatSoundOutput([&plays] { ++plays; });
    settings::SettingsManager::setNotificationSetting(settings::IncomingChatMessageSound, c.setting);
    calls_testing::setCurrentCallActive(c.callActive);
    manager->playNotificationsSound();
    EXPECT_EQ(plays, c.plays);
}

// The hook runs only when the setting is on and no call is active.
INSTANTIATE_TEST_SUITE_P(Table, ChatSound,
                         ::testing::Values(SoundCase{"On", true, false, 1}, SoundCase{"Off", false, false, 0},
                                           SoundCase{"InACall", true, true, 0}),
                         [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

TEST(ChatSoundFile, FoundBesideTheProgramAsAWave)
{
    // The expected path is the program's own directory plus the file name. The first 12 bytes are
    // checked against the RIFF layout: "RIFF" at the start and "WAVE" at bytes 8 to 11.
    const QString path = NotificationManager::findChatSound();
    ASSERT_EQ(path, QCoreApplication::applicationDirPath() + QStringLiteral("/chatNotification.wav"));
    const QByteArray head = test_support::readFile(path).left(12);
    EXPECT_TRUE(head.startsWith("RIFF") && head.endsWith("WAVE"));
    // The manager's stored path must agree with the lookup.
    EXPECT_EQ(NotificationManager::getInstance()->chatSoundPath(), path);
}

// ------------------------------------------------------------ the back end

TEST_F(NotifierBus, PostsOneNotifyWithTheDescriptionAndTheHints)
{
    make();
    // The first pop-up carries a display name. The second, under the fixed context "messagelist",
    // has none.
    notifier->notify(Notifier::NEW_NORMAL_MESSAGE, QStringLiteral("bob@velmora.test/peer"),
                     QStringLiteral("New Message"), QStringLiteral("Hi"), QStringLiteral("Bob"));
    notifier->notify(Notifier::INCOMING_FILE, QStringLiteral("messagelist"), QStringLiteral("New Message"),
                     QStringLiteral("You received 3 new message(s)"), QString());
    const QJsonObject first = waitForNotify(1);
    const QJsonObject second = waitForNotify(2);
    // The second record exists only if both calls arrived.
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(first.value("app").toString(), QStringLiteral("Velmora Desktop"));
    EXPECT_EQ(first.value("summary").toString(), QStringLiteral("New Message"));
    EXPECT_EQ(first.value("body").toString(), QStringLiteral("Bob: \nHi"));
    // Freedesktop actions come as key and label pairs, so one "default" action gives two strings.
    EXPECT_EQ(strings(first.value("actions")).value(0), QStringLiteral("default"));
    EXPECT_EQ(strings(first.value("actions")).size(), 2);
    EXPECT_EQ(first.value("entry").toString(), QStringLiteral("velmora"));
    // A timeout of -1 leaves expiry to the server, and replaces 0 asks for a new pop-up rather
    // than an update.
    EXPECT_EQ(first.value("timeout").toInt(), -1);
    EXPECT_EQ(first.value("replaces").toInt(), 0);
    // The application picture as pixels: 16 by 16, RGBA.
    const QJsonArray image = first.value("image").toArray();
    ASSERT_EQ(image.size(), 7);
    EXPECT_EQ(image.at(0).toInt(), 16);
    EXPECT_EQ(image.at(1).toInt(), 16);
    EXPECT_EQ(image.at(2).toInt(), 64);
    EXPECT_TRUE(image.at(3).toBool());
    EXPECT_EQ(image.at(5).toInt(), 4);
    EXPECT_EQ(image.at(6).toInt(), 16 * 64);
    // Without a display name the content alone.
    EXPECT_EQ(second.value("body").toString(), QStringLiteral("You received 3 new message(s)"));
}

struct MarkupCase {
    const char* name;
    bool markup;
    QString title;
    QString content;
    QString sentTitle;
    QString sentBody;
};

void PrintTo(const MarkupCase& c, std::ostream* os)
{
    *os << c.name;
}

class NotifierMarkup : public NotifierBus, public ::testing::WithParamInterface<MarkupCase>
{
};

TEST_P(NotifierMarkup, EscapedOnlyWhereTheServiceReadsMarkup)
{
    const MarkupCase& c = GetParam();
    // The capability is set before make(), as the fixture requires. bodyMarkup then shows what the
    // back end learned from the service.
    ASSERT_TRUE(DesktopBus::setNotificationMarkup(c.markup));
    make();
    notifier->notify(Notifier::HEADLINE, QStringLiteral("news@velmora.test"), c.title, c.content, QString());
    const QJsonObject sent = waitForNotify(1);
    EXPECT_EQ(notifier->bodyMarkup(), c.markup);
    EXPECT_EQ(sent.value("summary").toString(), c.sentTitle);
    EXPECT_EQ(sent.value("body").toString(), c.sentBody);
}

// With plain text, tags and '&' pass through untouched. With markup, '<', '>' and '&' are escaped
// in both the summary and the body. In either mode, control characters are removed: BEL, ESC
// (which leaves "[31m" behind), NUL, backspace, U+0085, and the CR of a CRLF. A bare newline is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Table, NotifierMarkup,
    ::testing::Values(
        MarkupCase{"HostilePlain", false, QStringLiteral("<i>T</i>"), QStringLiteral("<b>x</b> & <img src=x>"),
                   QStringLiteral("<i>T</i>"), QStringLiteral("<b>x</b> & <img src=x>")},
        MarkupCase{"HostileMarkup", true, QStringLiteral("<i>T</i>"), QStringLiteral("<b>x</b> & <img src=x>"),
                   QStringLiteral("&lt;i&gt;T&lt;/i&gt;"), QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=x&gt;")},
        MarkupCase{"ControlsPlain", false, QStringLiteral("a\u0007b"), QStringLiteral("x\u001b[31my\r\nz\u0085"),
                   QStringLiteral("ab"), QStringLiteral("x[31my\nz")},
        MarkupCase{"ControlsMarkup", true, QStringLiteral("a\u0000b"), QStringLiteral("1 < 2\u0008\n3"),
                   QStringLiteral("ab"), QStringLiteral("1 &lt; 2\n3")}),
    [](const ::testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

TEST_F(NotifierBus, AClickOnTheDefaultActionReportsTheContextOnce)
{
    make();
    QSignalSpy clicked(notifier.get(), &Notifier::notifyNotificationClickedOut);
    // The click reports the context and type given at posting. The pop-up then leaves the pending
    // set.
    const uint id = post(QStringLiteral("bob@velmora.test/peer"), Notifier::NEW_CHAT_MESSAGE);
    DesktopBus::invokeNotificationAction(id, QStringLiteral("default"));
    ASSERT_TRUE(clicked.wait(test_support::scaled(5000)));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("bob@velmora.test/peer"));
    EXPECT_EQ(clicked.at(0).at(1).value<Notifier::Type>(), Notifier::NEW_CHAT_MESSAGE);
    EXPECT_EQ(notifier->pendingCount(), 0);

    // The same id again: forgotten. A second pop-up's click shows that the
    // first one's came through and did nothing.
    const uint other = post(QStringLiteral("carol@velmora.test"));
    // The click on the forgotten id is sent first, so it has its chance before the real one.
    DesktopBus::invokeNotificationAction(id, QStringLiteral("default"));
    DesktopBus::invokeNotificationAction(other, QStringLiteral("default"));
    ASSERT_TRUE(test_support::waitUntil([&] { return clicked.count() >= 2; }));
    // After the expected click, a short pause gives any stray extra emission time to show up
    // before the count is checked.
    test_support::waitPeriod(50);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toString(), QStringLiteral("carol@velmora.test"));
}

// What must not count as a click on the pop-up "target"; each case is
// followed by a real click on a second pop-up, so the case had its chance.
struct IgnoredCase {
    // act receives the id of the pop-up that must not report a click.
    const char* name;
    std::function<void(uint target)> act;
};

void PrintTo(const IgnoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class NotifierIgnores : public NotifierBus, public ::testing::WithParamInterface<IgnoredCase>
{
};

TEST_P(NotifierIgnores, NoClickAndTheOtherPopUpStillCounts)
{
    make();
    QSignalSpy clicked(notifier.get(), &Notifier::notifyNotificationClickedOut);
    // Two pop-ups are posted. The sentinel's click, which comes after act, proves that the bus
    // delivered act's effect first, at least for the stub's own messages.
    const uint target = post(QStringLiteral("eve@velmora.test"));
    const uint sentinel = post(QStringLiteral("bob@velmora.test"));
    GetParam().act(target);
    DesktopBus::invokeNotificationAction(sentinel, QStringLiteral("default"));
    ASSERT_TRUE(test_support::waitUntil([&] { return clicked.count() >= 1; }));
    test_support::waitPeriod(50);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("bob@velmora.test"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotifierIgnores,
    ::testing::Values(
        IgnoredCase{"UnknownId", [](uint target) { DesktopBus::invokeNotificationAction(target + 1000, "default"); }},
        IgnoredCase{"OtherAction", [](uint target) { DesktopBus::invokeNotificationAction(target, "reply"); }},
        IgnoredCase{"ClosedFirst",
                    [](uint target) {
                        DesktopBus::closeNotification(target, 1);
                        DesktopBus::invokeNotificationAction(target, "default");
                    }},
        // The same signal, sent by another connection to the bus.
        IgnoredCase{"Forged",
                    [](uint target) {
                        // A second, separately named connection to the same bus, so it is not the
                        // owner of the notifications name. Its name is what lets it be closed by
                        // name afterwards.
                        QDBusConnection forger = QDBusConnection::connectToBus(
                            QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("forger"));
                        ASSERT_TRUE(forger.isConnected());
                        QDBusMessage signal = QDBusMessage::createSignal(
                            QStringLiteral("/org/freedesktop/Notifications"),
                            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
                        signal << target << QStringLiteral("default");
                        // An ASSERT here ends only the lambda; the failure is still recorded for
                        // the test.
                        ASSERT_TRUE(forger.send(signal));
                        // A round trip to the bus on the same connection: the
                        // signal went out before it.
                        forger.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
                        QDBusConnection::disconnectFromBus(QStringLiteral("forger"));
                    }}),
    [](const ::testing::TestParamInfo<IgnoredCase>& info) { return std::string(info.param.name); });

TEST_F(NotifierBus, AClosedPopUpIsForgotten)
{
    make();
    // A close sent by the service alone must empty the pending set.
    const uint id = post(QStringLiteral("bob@velmora.test"));
    DesktopBus::closeNotification(id, 1);
    ASSERT_TRUE(test_support::waitUntil([&] { return notifier->pendingCount() == 0; }));
}

TEST_F(NotifierBus, AServiceThatNeverAnswersLeavesTheInterfaceResponsive)
{
    make();
    // This pop-up's answer arrives, so one entry stays pending throughout the case.
    post(QStringLiteral("bob@velmora.test"));
    DesktopBus::clearRecords();
    DesktopBus::holdNotifyAnswers(true);
    // The hold record shows the stub has taken the hold before any new Notify reaches it.
    ASSERT_TRUE(test_support::waitUntil([] { return !DesktopBus::records(QStringLiteral("HoldNotify")).isEmpty(); }));
    QElapsedTimer clock;
    clock.start();
    // All three calls must return at once. A notify that waited for the answer would blow the time
    // limit.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(notifier->notify(Notifier::NEW_NORMAL_MESSAGE, QStringLiteral("bob@velmora.test"),
                                     QStringLiteral("New Message"), QString::number(i), QStringLiteral("bob")));
    EXPECT_LT(clock.elapsed(), test_support::scaled(1000)) << "notify waited for the service";
    // The stub records the calls even though it does not answer them.
    ASSERT_TRUE(test_support::waitUntil([] { return notifies().size() == 3; }));
    // The event loop turns while the answers are held.
    bool fired = false;
    QTimer::singleShot(20, [&fired] { fired = true; });
    ASSERT_TRUE(test_support::waitUntil([&] { return fired; }, 1000));
    // The three calls are counted as unanswered and are not pending; the earlier pop-up stays
    // pending.
    EXPECT_EQ(notifier->unansweredCount(), 3);
    EXPECT_EQ(notifier->pendingCount(), 1);
    // Once the answers are released, each one moves from unanswered to pending, giving 1 + 3 = 4.
    DesktopBus::holdNotifyAnswers(false);
    ASSERT_TRUE(test_support::waitUntil([&] { return notifier->pendingCount() == 4; }));
    EXPECT_EQ(notifier->unansweredCount(), 0);
}

TEST_F(NotifierBus, AFailedNotifyKeepsNothing)
{
    make();
    post(QStringLiteral("bob@velmora.test"));
    // Dropping the name makes the back end unavailable as soon as the call returns.
    ASSERT_TRUE(DesktopBus::ownNotificationsName(false));
    ASSERT_FALSE(notifier->isAvailable());
    // The owner went away: its ids are forgotten.
    ASSERT_TRUE(test_support::waitUntil([&] { return notifier->pendingCount() == 0; }));
    // A notify with no owner fails. The failure must clear its unanswered entry and add nothing to
    // the pending set.
    notifier->notify(Notifier::NEW_NORMAL_MESSAGE, QStringLiteral("bob@velmora.test"), QStringLiteral("New Message"),
                     QStringLiteral("lost"), QStringLiteral("bob"));
    ASSERT_TRUE(test_support::waitUntil([&] { return notifier->unansweredCount() == 0; }));
    EXPECT_EQ(notifier->pendingCount(), 0);
    // Taking the name back makes the same back end available again without being rebuilt.
    ASSERT_TRUE(DesktopBus::ownNotificationsName(true));
    EXPECT_TRUE(notifier->isAvailable());
}

TEST_F(NotifierBus, WithoutAServiceTheHintComesOnceAndItsBoxIsStored)
{
    // The setting is switched on and the process-wide "shown" flag is cleared, so this case
    // controls both gates of the hint.
    settings::SettingsManager::setApplicationSetting(settings::GrowlInstallationWarning, true);
    FreedesktopNotifier::resetInstallationHintShown();
    make();
    // With the service there is nothing to say.
    notifier->onEstablished();
    EXPECT_FALSE(FreedesktopNotifier::installationHint());

    ASSERT_TRUE(DesktopBus::ownNotificationsName(false));
    // Without the service, the hint appears as a visible dialog that is not modal.
    notifier->onEstablished();
    QPointer<QWidget> hint = FreedesktopNotifier::installationHint();
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(qobject_cast<QDialog*>(hint.data())->isModal());
    ui_test::saveScreenshot(hint, QStringLiteral("notification-service-hint.png"));
    // A second session in the same process says nothing again.
    notifier->onEstablished();
    int hints = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        hints += qobject_cast<desktop_ui::NotificationServiceHint*>(w) && w->isVisible() ? 1 : 0;
    EXPECT_EQ(hints, 1);

    auto* dialog = qobject_cast<desktop_ui::NotificationServiceHint*>(hint.data());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->chkShow->text(), QStringLiteral("Do not show this again"));
    // Ticking the box writes false to the setting at once, before the dialog is closed.
    dialog->chkShow->setChecked(true);
    EXPECT_EQ(settings::SettingsManager::getApplicationSetting(settings::GrowlInstallationWarning), QVariant(false));
    dialog->btnClose->click();
    // Closing destroys the dialog, which the guarded pointer sees as null.
    ASSERT_TRUE(test_support::waitUntil([&] { return hint.isNull(); }));

    // The next run (the flag starts anew) keeps quiet: the box said so.
    FreedesktopNotifier::resetInstallationHintShown();
    notifier->onEstablished();
    EXPECT_FALSE(FreedesktopNotifier::installationHint());
}

// Log tails go out with crash reports: a pop-up is logged by its kind and
// the lengths of its texts only.
TEST_F(NotifierBus, TheLogHoldsKindAndLengthsNotTexts)
{
    ui_test::LogCapture capture;
    make();
    notifier->notify(Notifier::NEW_CHAT_MESSAGE, QStringLiteral("bob@velmora.test/peer"), QStringLiteral("New Chat"),
                     QStringLiteral("meet me at the old mill"), QStringLiteral("Bobby"));
    const QJsonObject sent = waitForNotify(1);
    // Waiting for the pending entry ensures the click below finds a known id.
    ASSERT_TRUE(test_support::waitUntil([&] { return notifier->pendingCount() == 1; }));
    QSignalSpy clicked(notifier.get(), &Notifier::notifyNotificationClickedOut);
    DesktopBus::invokeNotificationAction(static_cast<uint>(sent.value("id").toInt()), QStringLiteral("default"));
    ASSERT_TRUE(clicked.wait(test_support::scaled(5000)));
    const QString log = capture.text();
    // The kind is logged as a number. The text, the display name and the jid must not appear;
    // checking the bare jid also catches the full jid that contains it.
    EXPECT_TRUE(log.contains(QStringLiteral("kind 2"))) << log.toStdString();
    for (const char* text : {"meet me at the old mill", "Bobby", "bob@velmora.test"})
        EXPECT_FALSE(log.contains(QString::fromUtf8(text))) << text;
}
