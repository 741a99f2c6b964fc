// The profile windows against the fixture's Prosody, with slixmpp as alice's
// setup session: "View Profile" on bob opens his window, and "  Robert  "
// saved from the header with Return reaches alice's second session as a
// roster push named "Robert". With the phone-book component: a new contact
// from the dial pad's number is stored with its names and one starred
// number, and an update the component refuses puts the entry back although
// its window closed on saving. The body shows the profile bob answers
// himself (the test server hands him the request to his bare JID): gender
// codes, the birthday in the short date format or empty for an impossible
// date, values as text; a Facebook contact, whose profile the gateway
// answers, has no "Username:" row.
#include "internationalization/internationalization.h"
#include "liveclient.h"
#include "media_translators/transfertranslators.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "phonebook/phonebookmanager.h"
#include "ui/calls/phonenumberdetailwidget.h"
#include "ui/profiles/editphonecontactwidget.h"
#include "liveroster.h"
#include "peers.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "testsupport.h"
#include "ui/profiles/profileheaderwidget.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/extendedlineedit.h"

#include "../profiletesting.h"
#include "uitestsupport.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the profile windows against a live chat server and a scripted peer process. Peer starts a
// Python script, writes one command per line to its input and reads the answers from everything it
// has printed so far; a "DONE <command>" line counted after the write marks completion.
// ProfilesLive registers alice's sign-in in a temporary folder and signs out after each test;
// ProfileBodyLive and PhonebookLive add an external component, which is stopped only after the
// sign-out. The tests open windows through the shared window controllers and wait on server
// traffic, window contents or object deletion, each with a timeout.
class Peer
{
public:
    // The script gets the server's environment file and "serve"; starting the server session can
    // be slow, so READY is awaited for up to 120 s.
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/profiles/live/profiles-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve")});
        return waitFor("READY", 120000);
    }
    // The roster name the server pushed to alice's setup session.
    QString name(const QString& user)
    {
        // Asks the script for the roster name it holds for the user, for example "name bob"
        // answered by a line "NAME bob Robert" and then "DONE name bob".
        const QString line = QStringLiteral("name ") + user;
        const QByteArray done = ("DONE " + line).toUtf8();
        m_all += m_peer.output();
        // The DONE lines already printed are counted first, so an answer to an earlier identical
        // command does not end the wait.
        const int answered = m_all.count(done);
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        if (!test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.count(done) > answered; }, 20000))
            return QStringLiteral("no answer");
        const QByteArray marker = ("NAME " + user + ' ').toUtf8();
        // The newest NAME line is taken; the value runs from after "NAME bob " to the end of that
        // line, giving "Robert" in the example.
        const int at = m_all.lastIndexOf(marker);
        const int end = m_all.indexOf('\n', at);
        return QString::fromUtf8(m_all.mid(at + marker.size(), end - at - marker.size()));
    }
    // Sends one command and waits until it is done.
    bool command(const QString& line)
    {
        // The trailing newline makes the match cover the whole line, so "DONE profile a" is not
        // found inside "DONE profile ab".
        const QByteArray done = ("DONE " + line + QLatin1Char('\n')).toUtf8();
        m_all += m_peer.output();
        const int answered = m_all.count(done);
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.count(done) > answered; }, 20000);
    }
    int profilesAnswered()
    {
        m_all += m_peer.output();
        // The script prints one such line each time it answers bob's profile request.
        return m_all.count("PROFILE bob\n");
    }
    // Polls name() until it returns the expected text or 10 s pass, and returns the last answer so
    // a failure shows what the server really holds.
    QString nameOnceIt(const QString& user, const QString& expected)
    {
        QString last;
        test_support::waitUntil([&] { return (last = name(user)) == expected; }, 10000);
        return last;
    }
    bool waitFor(const QByteArray& text, int timeoutMs)
    {
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.contains(text); }, timeoutMs);
    }
    // Used in failure messages, to show the script's whole output.
    std::string output()
    {
        m_all += m_peer.output();
        return m_all.toStdString();
    }

private:
    peers::ScriptedPeer m_peer;
    // Every byte read from the script so far; counts and searches run over all of it, not only
    // over the latest read.
    QByteArray m_all;
};

class ProfilesLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here stops the test before any sign-in is attempted.
        ASSERT_TRUE(peers::prepareClientForProsody());
        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        session = session_manager::SessionManager::getInstance();
    }
    void TearDown() override
    {
        // Signs out first and then clears the registered login steps, so the next test's SetUp
        // starts without them.
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
    }
    QTemporaryDir folder;
    session_manager::SessionManager* session = nullptr;
};

TEST_F(ProfilesLive, ARenameFromTheHeaderReachesTheServer)
{
    Peer peer;
    ASSERT_TRUE(peer.start()) << peer.output();
    ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("profiles")));
    const auto bob = roster::RosterManager::getInstance()->getContact(peers::prosody().jid(QStringLiteral("bob")));
    ASSERT_TRUE(bob);
    ASSERT_EQ(bob->getName(), QStringLiteral("Bob"));

    desktop_ui::OpenWindowsController::getInstance()->OpenProfileWindow(bob);
    auto* window = desktop_ui::ProfileWindowController::getInstance()->window(bob->getJabberId()->toString());
    ASSERT_TRUE(window);
    // Opening the window requests exactly one profile, for bob's bare address.
    EXPECT_EQ(profile_testing::shownProfiles(), QStringList{QStringLiteral("jid:") + bob->getJabberId()->getBareJabberId()});
    window->headerWidget->btnEdit->click();
    window->headerWidget->lnName->setCurrentText(QStringLiteral("  Robert  "));
    // Return saves the name just as the Save button does.
    QTest::keyClick(window->headerWidget->lnName, Qt::Key_Return);
    // The server must have trimmed nothing itself: "Robert" arriving shows the client sent the
    // trimmed name.
    EXPECT_EQ(peer.nameOnceIt(QStringLiteral("bob"), QStringLiteral("Robert")), QStringLiteral("Robert")) << peer.output();
    // The header updates from the roster push, not from what was typed.
    EXPECT_TRUE(test_support::waitUntil([&] { return window->headerWidget->lblName->text() == QLatin1String("Robert"); }, 10000));

    // The end of the session closes the window.
    QPointer<desktop_ui::ProfileMainWindow> open(window);
    session->signOut();
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            // The window is removed with deleteLater, so deferred deletions are delivered here;
            // only then does the QPointer become null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return open.isNull();
        },
        20000));
}

// Formats a date the way the profile body does, with the application's date format; 29 February
// 2000 is a valid leap day.
QString shortDate(int year, int month, int day)
{
    return QDate(year, month, day).toString(internationalization::International::getInstance()->getDateFormat());
}

struct BodyCase {
    const char* name;
    // The contact: bob, who answers his profile himself, or an address on a
    // gateway whose component answers.
    const char* contact;
    // JSON given either to the peer's "profile" command or as the gateway component's --fields.
    const char* fields;
    // Expected rows as "label|value" strings in the form rowsOf() returns them.
    QStringList rows;
};

void PrintTo(const BodyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileBodyLive : public ProfilesLive, public ::testing::WithParamInterface<BodyCase>
{
protected:
    // Signs out before the gateway stops, so the session does not lose the component while still
    // signed in.
    void TearDown() override
    {
        ProfilesLive::TearDown();
        gateway.stop();
    }
    peers::Component gateway;
};

TEST_P(ProfileBodyLive, ShowsTheAnsweredProfile)
{
    Peer peer;
    ASSERT_TRUE(peer.start()) << peer.output();
    const QString fields = QString::fromUtf8(GetParam().fields);
    QString address = QString::fromUtf8(GetParam().contact);
    // Only a gateway contact is written with '@'; the bare name "bob" becomes a full address on
    // the test server below.
    const bool onGateway = address.contains(QLatin1Char('@'));
    if (onGateway) {
        // The first label of the domain names the component; a domain "abc.def.test" gives "abc".
        const QString label = address.section(QLatin1Char('@'), 1).section(QLatin1Char('.'), 0, 0);
        ASSERT_TRUE(gateway.start(QStringLiteral("profile_service.py"), label, {QStringLiteral("--fields"), fields}));
        // The contact is added to alice's roster named "Friend", which the body shows as its
        // display name.
        ASSERT_TRUE(peer.command(QStringLiteral("contact ") + address + QStringLiteral(" Friend")));
    } else {
        // Sets the fields bob answers with before alice signs in and asks.
        ASSERT_TRUE(peer.command(QStringLiteral("profile ") + fields));
        address = peers::prosody().jid(address);
    }
    ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("profiles")));
    const auto contact = roster::RosterManager::getInstance()->getContact(address);
    ASSERT_TRUE(contact) << address.toStdString();

    desktop_ui::OpenWindowsController::getInstance()->OpenProfileWindow(contact);
    auto* window = desktop_ui::ProfileWindowController::getInstance()->window(contact->getJabberId()->toString());
    ASSERT_TRUE(window);
    // Rows fill in once the answer arrives; on timeout the rows seen and the script's output are
    // printed.
    EXPECT_TRUE(test_support::waitUntil([&] { return profile_testing::rowsOf(window->bodyWidget) == GetParam().rows; },
                                        20000))
        << profile_testing::rowsOf(window->bodyWidget).join(QLatin1Char(',')).toStdString() << "\n"
        << peer.output();
    // Checks that the answer came from the expected side: the component logged a profile request,
    // or bob answered at least once.
    if (onGateway)
        EXPECT_FALSE(gateway.waitForLine("\"profile\"").isEmpty());
    else
        EXPECT_GE(peer.profilesAnswered(), 1);
    // Values must be plain text, so "<b>x</b>" shows as its characters.
    for (QLabel* label : window->bodyWidget->findChildren<QLabel*>(QStringLiteral("lblValue")))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    ui_test::saveScreenshot(window, QStringLiteral("profiles-live-body-%1.png").arg(QString::fromUtf8(GetParam().name)));
}

// A valid leap day gives a formatted birthday; month 13 makes no valid date, so Birthday and the
// missing places stay empty; the gateway contact has no Username row and its list ends with an
// empty "|" row.
INSTANTIATE_TEST_SUITE_P(
    Live, ProfileBodyLive,
    ::testing::Values(
        BodyCase{"FemaleLeapDayLiteralValues", "bob",
                 R"({"gender": "1", "birth_dayofmonth": "29", "birth_month": "2", "birth_year": "2000",)"
                 R"( "locality": "<b>x</b>", "region": "<i>y</i>", "country": "Germany"})",
                 {"Username:|bob", "Display name:|Bob", "Gender:|Female", "Birthday:|" + shortDate(2000, 2, 29),
                  "City:|<b>x</b>", "State:|<i>y</i>", "Country:|Germany"}},
        BodyCase{"MonthThirteenIsEmpty", "bob",
                 R"({"gender": "0", "birth_dayofmonth": "1", "birth_month": "13", "birth_year": "2000"})",
                 {"Username:|bob", "Display name:|Bob", "Gender:|Male", "Birthday:|", "City:|", "State:|",
                  "Country:|"}},
        BodyCase{"FacebookHasNoUserName", "12345@facebook.velmora.test",
                 R"({"gender": "1", "locality": "<b>x</b>"})",
                 {"Display name:|Friend", "Gender:|Female", "Birthday:|", "City:|<b>x</b>", "State:|", "Country:|",
                  "|"}}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

class PhonebookLive : public ProfilesLive
{
protected:
    void SetUp() override
    {
        ProfilesLive::SetUp();
        // The phone book's requests travel with the transfer translators.
        translator::registerTransferTranslators();
        // Registers the phone book's login step before startBook signs in, so the stored entries
        // load with the session.
        phonebook::PhonebookManager::registerLoginStep();
    }
    void TearDown() override
    {
        ProfilesLive::TearDown();
        // The component stops after the sign-out, as in ProfileBodyLive.
        book.stop();
    }
    // Writes one stored entry, "g100" Ann Doe with a single number, starts the component with it
    // and any extra flags, then signs alice in with a 30 s timeout.
    void startBook(const QStringList& extra = {})
    {
        const QString stored = folder.filePath(QStringLiteral("stored.json"));
        QFile file(stored);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"([{"guid": "g100", "firstname": "Ann", "lastname": "Doe", "numbers": [["16", "0201234567"]]}])");
        file.close();
        ASSERT_TRUE(book.start(QStringLiteral("phonebook_service.py"), QStringLiteral("phonebook"),
                               QStringList{QStringLiteral("--stored"), stored} + extra));
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("phonebook"), 30000));
    }
    // Waits up to 20 s for the phone book's first entry; returns null if none came.
    std::shared_ptr<object_library::PhonebookEntry> storedEntry()
    {
        std::shared_ptr<object_library::PhonebookEntry> found;
        test_support::waitUntil(
            [&] {
                const auto phonebook = phonebook::PhonebookManager::getInstance()->getPhonebook();
                if (phonebook && !phonebook->getEntries().isEmpty())
                    found = phonebook->getEntries().first();
                return found != nullptr;
            },
            20000);
        return found;
    }
    // The lines the component printed that hold the text.
    QList<QByteArray> printedWith(const QByteArray& text)
    {
        // m_lines keeps every line read so far, so later searches still find earlier lines.
        m_lines += book.lines();
        QList<QByteArray> found;
        for (const QByteArray& line : m_lines)
            if (line.contains(text))
                found << line;
        return found;
    }
    peers::Component book;
    QList<QByteArray> m_lines;
};

TEST_F(PhonebookLive, ANewContactFromTheDialPadNumberIsStored)
{
    startBook();
    ASSERT_TRUE(storedEntry());
    // The dial pad's save button asks the opener for a new entry with its number.
    desktop_ui::OpenWindowsController::getInstance()->OpenAddPhonebookEntry(QStringLiteral("+4930111111"));
    // The new-entry window has no guid yet, so it is found through the new-contact controller
    // rather than by key.
    auto* controller = desktop_ui::ProfileWindowController::getInstance()->newContactController();
    ASSERT_TRUE(controller);
    QPointer<desktop_ui::ProfileMainWindow> window = controller->window();
    window->wdgPhoneEdit->txtFirstName->setCurrentText(QStringLiteral("Erin"));
    window->wdgPhoneEdit->txtLastName->setCurrentText(QStringLiteral("Stone"));
    window->btnSave->click();
    EXPECT_TRUE(test_support::waitUntil([&] { return !printedWith("\"firstname\": \"Erin\"").isEmpty(); }, 20000));
    const auto merges = printedWith("\"event\": \"merge\"");
    // Saving a new entry must send exactly one merge event, carrying the dial pad's number.
    ASSERT_EQ(merges.size(), 1);
    EXPECT_TRUE(merges.first().contains("+4930111111")) << merges.first().toStdString();
    EXPECT_TRUE(merges.first().contains("136")) << merges.first().toStdString();
    // After a successful save the window is deleted later, so deferred deletions are flushed until
    // the QPointer is null.
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        },
        10000));
}

TEST_F(PhonebookLive, ARefusedUpdateIsToldPutBackAndTheEditorKeepsWhatWasTyped)
{
    // "--error merge" makes the component refuse every merge, here the update of the stored entry.
    startBook({QStringLiteral("--error"), QStringLiteral("merge")});
    const auto entry = storedEntry();
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->getFirstName(), QStringLiteral("Ann"));
    desktop_ui::OpenWindowsController::getInstance()->OpenEditPhonebookEntry(entry);
    QPointer<desktop_ui::ProfileMainWindow> window =
        desktop_ui::ProfileWindowController::getInstance()->window(QStringLiteral("g100"));
    ASSERT_TRUE(window);
    window->wdgPhoneEdit->txtFirstName->setCurrentText(QStringLiteral("Anna"));
    // The message boxes that come, answered with their first button.
    QStringList told;
    // Polling every 20 ms answers each visible message box with its first button and records its
    // text, since the test cannot know when a box will appear.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                told << box->text();
                ui_test::saveScreenshot(box, QStringLiteral("phone-contact-refused-live.png"));
                box->buttons().first()->click();
            }
        }
    });
    poll.start();
    window->btnSave->click();
    // Waits first for the merge to reach the component, then for the box that reports the refusal.
    ASSERT_TRUE(test_support::waitUntil([&] { return !printedWith("\"event\": \"merge\"").isEmpty(); }, 20000));
    ASSERT_TRUE(test_support::waitUntil([&] { return !told.isEmpty(); }, 20000));
    EXPECT_EQ(told.first(), QStringLiteral("The phone contact could not be saved. Please try again later."));
    // The phone book keeps the stored entry; the window keeps what was typed.
    EXPECT_EQ(entry->getFirstName(), QStringLiteral("Ann"));
    ASSERT_EQ(entry->getPhonebookNumbers().size(), 1);
    EXPECT_EQ(entry->getPhonebookNumbers().first()->getPhoneNumber(), QStringLiteral("0201234567"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->wdgPhoneEdit->txtFirstName->getText(), QStringLiteral("Anna"));
    // Save stays enabled, so the typed "Anna" can be saved again.
    EXPECT_TRUE(window->btnSave->isEnabled());
    window->close();
}

} // namespace
