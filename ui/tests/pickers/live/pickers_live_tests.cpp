// The group windows and the send-contacts and group wizards against the
// fixture's Prosody: alice creates and edits a group, which her second
// session (slixmpp, pickers-peer.py) sees pushed by the server; she sends
// contacts to bob (components/message_peer.py), who gets one contact-exchange
// message; and the group chat and group call hand on exactly the contacts
// present with the capability (bob and carol, also slixmpp).
#include "calltesting.h"
#include "account_manager/accountmanager.h"
#include "contact_manager/contactmanager.h"
#include "contact_translators/contacttranslators.h"
#include "liveclient.h"
#include "liveroster.h"
#include "peers.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "testsupport.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/pickers/contactselectionwidget.h"
#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/groupnameeditorwidget.h"
#include "ui/pickers/groupselectioncontrollers.h"
#include "ui/pickers/groupwindow.h"
#include "ui/pickers/groupwindowcontroller.h"
#include "ui/pickers/sendcontactsselectioncontroller.h"
#include "ui/pickers/sendcontactwidget.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/shell/openwindowscontroller.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Full address of a user on the fixture's server.
QString jid(const QString& user)
{
    return peers::prosody().jid(user);
}

desktop_ui::OpenWindowsController* opener()
{
    return desktop_ui::OpenWindowsController::getInstance();
}

// Alice's second session: the roster pushes it gets, per contact.
class SecondSession
{
public:
    // Runs pickers-peer.py in serve mode with the name Carol should have, then waits up to 120000
    // ms for READY in the collected output.
    bool start(const QString& carolsName = QStringLiteral("Carol"))
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/pickers/live/pickers-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve"), carolsName});
        return test_support::waitUntil([&] { read(); return m_all.contains("READY"); }, 120000);
    }
    // Asks the peer for a user's pushes over its stdin. The number of DONE lines is counted before
    // writing, so an answer to an earlier request cannot end the wait. After 20000 ms it returns
    // "no answer"; otherwise it returns the text after the last "PUSHES <user> " marker, up to the
    // newline.
    QString pushes(const QString& user)
    {
        const QString line = QStringLiteral("pushes ") + user;
        const QByteArray done = ("DONE " + line).toUtf8();
        read();
        const int answered = m_all.count(done);
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        if (!test_support::waitUntil([&] { read(); return m_all.count(done) > answered; }, 20000))
            return QStringLiteral("no answer");
        const QByteArray marker = ("PUSHES " + user + ' ').toUtf8();
        // lastIndexOf picks the newest answer, since m_all keeps every earlier one.
        const int at = m_all.lastIndexOf(marker);
        const int end = m_all.indexOf('\n', at);
        return QString::fromUtf8(m_all.mid(at + marker.size(), end - at - marker.size()));
    }
    // Asks again until the answer equals the expected text or 10000 ms pass, and returns the last
    // answer so a failing EXPECT_EQ shows what was seen.
    QString pushesOnceThey(const QString& user, const QString& expected)
    {
        QString last;
        test_support::waitUntil([&] { return (last = pushes(user)) == expected; }, 10000);
        return last;
    }
    std::string output()
    {
        read();
        return m_all.toStdString();
    }

private:
    // Appends each read to m_all, which the marker searches rely on.
    void read() { m_all += m_peer.output(); }
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

// A user's client (components/message_peer.py).
class UserPeer
{
public:
    bool start(const QString& user, const QStringList& options)
    {
        // Starts from the system environment so only PYTHONPATH changes, pointing at the
        // components folder the script is loaded from.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"), peers::scriptsDir() + QStringLiteral("/components"));
        m_peer.process().setProcessEnvironment(environment);
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{peers::scriptsDir() + QStringLiteral("/components/message_peer.py"),
                                 QStringLiteral("--env"), peers::prosody().envFile, QStringLiteral("--user"), user}
                         + options);
        return test_support::waitUntil([&] { read(); return m_all.contains("READY"); }, 120000);
    }
    // Parses each collected line as JSON; lines that are not JSON give an empty object and are
    // skipped because their event is not "message". All messages since start are returned, so
    // callers compare counts.
    QList<QJsonObject> messages()
    {
        read();
        QList<QJsonObject> found;
        for (const QByteArray& line : m_all.split('\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.value(QStringLiteral("event")).toString() == QLatin1String("message"))
                found.append(event);
        }
        return found;
    }
    std::string output()
    {
        read();
        return m_all.toStdString();
    }

private:
    void read() { m_all += m_peer.output(); }
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

// First row whose text matches exactly, or nullptr when there is none.
QListWidgetItem* rowNamed(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text)
            return list->item(i);
    }
    return nullptr;
}

// Moves the named rows into the selection with the Add button.
void choose(desktop_ui::ContactSelectionWidget* picker, const QStringList& names)
{
    // Clears the selection first so only the named rows move.
    picker->listAvailableContacts->clearSelection();
    for (const QString& name : names) {
        QListWidgetItem* row = rowNamed(picker->listAvailableContacts, name);
        // A failed ASSERT here returns only from choose, not from the calling test.
        ASSERT_TRUE(row) << name.toStdString();
        row->setSelected(true);
    }
    picker->buttonAddContact->click();
}

QStringList rows(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// First visible top-level widget of the given type. This relies on a single such window being
// open, which TearDown's close of every window keeps true between tests.
template <class Window>
Window* openWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Same wait as for a deleted window elsewhere, capped at 5000 ms; the QPointer is taken by value
// so it can outlive the caller's raw pointer.
bool closed(QPointer<QWidget> window)
{
    return test_support::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }, 5000);
}

class PickersLive : public ::testing::Test
{
protected:
    // Prepares the client for the fixture's server and registers alice's roster sign-in,
    // translators and login steps before each test; the session is fetched last.
    void SetUp() override
    {
        ASSERT_TRUE(peers::prepareClientForProsody());
        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        translator::registerContactTranslators();
        account_manager::AccountManager::registerLoginSteps();
        contact_manager::ContactManager::registerLoginStep();
        session = session_manager::SessionManager::getInstance();
    }
    void TearDown() override
    {
        // Closes every top-level widget, hidden ones too, then forces their scheduled deletion
        // before signing out.
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        peers::signOutAndWait(session);
        // Clears the login step managers so the next SetUp registers them afresh.
        session_manager::LoginSequenceController::clearStepManagers();
    }
    bool signIn() { return peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("pickers")); }
    static std::shared_ptr<roster::Contact> contact(const QString& user)
    {
        return roster::RosterManager::getInstance()->getContact(jid(user));
    }
    static void typeName(desktop_ui::GroupWindow* window, const QString& name)
    {
        window->groupNameEdit->textGroupName->clear();
        QTest::keyClicks(window->groupNameEdit->textGroupName, name);
    }
    // Waits up to 10000 ms for the group to appear in the local roster, since a change made in the
    // window reaches it through the server. Returns nullptr if it never appears or no GroupWindow
    // opens.
    static desktop_ui::GroupWindow* editWindowOf(const QString& group)
    {
        std::shared_ptr<roster::ContactGroup> found;
        test_support::waitUntil([&] { return (found = roster::Roster::getInstance()->getGroup(group)) != nullptr; },
                                10000);
        if (!found)
            return nullptr;
        opener()->OpenEditGroupWindow(found);
        return openWindow<desktop_ui::GroupWindow>();
    }

    QTemporaryDir folder;
    session_manager::SessionManager* session = nullptr;
};

TEST_F(PickersLive, AGroupIsCreatedAndEditedThroughTheServer)
{
    SecondSession second;
    // The second session starts before alice signs in, so it is ready for the pushes her changes
    // cause.
    ASSERT_TRUE(second.start()) << second.output();
    ASSERT_TRUE(signIn());

    opener()->OpenCreateGroupWindow();
    auto* create = openWindow<desktop_ui::GroupWindow>();
    ASSERT_TRUE(create);
    typeName(create, QStringLiteral("Friends"));
    choose(create->contactSelection, {"Bob", "Carol"});
    QPointer<QWidget> createAlive = create;
    create->buttonOK->click();
    EXPECT_TRUE(closed(createAlive));
    // pushesOnceThey is used because the server's push can reach the second session after the
    // window has closed.
    EXPECT_EQ(second.pushesOnceThey("bob", "Family|Friends"), QStringLiteral("Family|Friends")) << second.output();
    EXPECT_EQ(second.pushesOnceThey("carol", "Friends|Work"), QStringLiteral("Friends|Work")) << second.output();

    // Renamed "R&D Team" without carol.
    auto* edit = editWindowOf(QStringLiteral("Friends"));
    ASSERT_TRUE(edit);
    ASSERT_EQ(rows(edit->contactSelection->listSelectedContacts), (QStringList{"Bob", "Carol"}));
    // Carol is taken out of the group with the Remove button before the rename.
    rowNamed(edit->contactSelection->listSelectedContacts, "Carol")->setSelected(true);
    edit->contactSelection->buttonRemoveContact->click();
    typeName(edit, QStringLiteral("R&D Team"));
    QPointer<QWidget> editAlive = edit;
    edit->buttonOK->click();
    EXPECT_TRUE(closed(editAlive));
    EXPECT_EQ(second.pushesOnceThey("bob", "Family|Friends;Family|R&D Team"),
              QStringLiteral("Family|Friends;Family|R&D Team"));
    EXPECT_EQ(second.pushesOnceThey("carol", "Friends|Work;Work"), QStringLiteral("Friends|Work;Work"));

    // A refused name sends nothing; the next push is the next valid change.
    auto* again = editWindowOf(QStringLiteral("R&D Team"));
    ASSERT_TRUE(again);
    // "All" is refused: the window stays open with the error text and nothing reaches the server,
    // which the later push lists confirm.
    typeName(again, QStringLiteral("All"));
    again->buttonOK->click();
    EXPECT_EQ(again->groupNameEdit->labelErrorMessage->text(), QStringLiteral("Please enter a valid groupname"));
    typeName(again, QStringLiteral("Kin"));
    QPointer<QWidget> againAlive = again;
    again->buttonOK->click();
    EXPECT_TRUE(closed(againAlive));
    EXPECT_EQ(second.pushesOnceThey("bob", "Family|Friends;Family|R&D Team;Family|Kin"),
              QStringLiteral("Family|Friends;Family|R&D Team;Family|Kin"));
    // Carol is no longer in the group, so her answer must not change; pushes is called once
    // instead of waited on.
    EXPECT_EQ(second.pushes("carol"), QStringLiteral("Friends|Work;Work"));
    session->signOut();
}

// Bob and carol present with the group-chat and voice bits, carol under a
// name with markup characters; dave offline.
const QString CAROL = QStringLiteral("C <\"&>");

class PickersWithPeers : public PickersLive
{
protected:
    // The second session gives Carol the markup name, and bob and carol start befriended with
    // alice and announce both capabilities before alice signs in.
    void SetUp() override
    {
        PickersLive::SetUp();
        ASSERT_TRUE(second.start(CAROL)) << second.output();
        const QStringList able{QStringLiteral("--befriend"), QStringLiteral("alice"), QStringLiteral("--ext"),
                               QStringLiteral("groupchat-v1 voice-rp-v1")};
        ASSERT_TRUE(bob.start(QStringLiteral("bob"), able)) << bob.output();
        ASSERT_TRUE(carol.start(QStringLiteral("carol"), able)) << carol.output();
        ASSERT_TRUE(signIn());
        // Everyone present with its capabilities.
        ASSERT_TRUE(test_support::waitUntil([] {
            for (const char* user : {"bob", "carol"}) {
                const auto found = contact(QString::fromLatin1(user));
                if (!found || !found->hasCapability(0x80))
                    return false;
            }
            return contact(QStringLiteral("bob"))->hasCapability(0x14)
                   && contact(QStringLiteral("carol"))->hasCapability(0x14);
        }, 20000));
    }

    SecondSession second;
    UserPeer bob;
    UserPeer carol;
};

TEST_F(PickersWithPeers, ContactsSentToBobArriveAsOneExchangeMessage)
{
    // Runs once with a message full of markup characters and once with an empty message; both must
    // arrive unchanged.
    for (const QString& text : {QStringLiteral("for you & <me> \"now\""), QString()}) {
        // Bob's messages are counted first because messages returns everything since he started.
        const int before = int(bob.messages().size());
        opener()->OpenSendContactsWindow(contact(QStringLiteral("bob")));
        auto* window = openWindow<desktop_ui::ContactSelectionWindow>();
        ASSERT_TRUE(window);
        auto* wizard = window->findChild<desktop_ui::SendContactsSelectionController*>();
        ASSERT_TRUE(wizard);
        choose(window->contactSelection, {CAROL, "Bob"});
        // The first OK leads on to the wizard's message page; the second sends.
        window->buttonOK->click();
        QTest::keyClicks(wizard->messagePage()->txtMessageData, text);
        QPointer<QWidget> alive = window;
        window->buttonOK->click();
        EXPECT_TRUE(closed(alive));
        ASSERT_TRUE(test_support::waitUntil([&] { return bob.messages().size() > before; }, 10000)) << bob.output();
        // The short pause gives a second message time to arrive, so the count check proves exactly
        // one was sent.
        test_support::waitPeriod(200);
        const QList<QJsonObject> messages = bob.messages();
        ASSERT_EQ(messages.size(), before + 1) << bob.output();
        const QJsonObject message = messages.last();
        EXPECT_EQ(message.value("body").toString(), text);
        QStringList items;
        for (const QJsonValue& entry : message.value("items").toArray())
            items << entry.toObject().value("jid").toString() + QLatin1Char(' ')
                         + entry.toObject().value("name").toString();
        // Items must list bob before carol, although carol was picked first.
        EXPECT_EQ(items, (QStringList{jid("bob") + " Bob", jid("carol") + QLatin1Char(' ') + CAROL}));
    }
}

TEST_F(PickersWithPeers, GroupChatAndGroupCallHandOnExactlyTheAbleContacts)
{
    QSignalSpy chats(desktop_ui::ChatWindowController::getInstance(),
                     &desktop_ui::ChatWindowController::notifyGroupChatRequested);
    QSignalSpy calls(&calls_testing::callWorld().manager,
                     &calls_testing::RecordingCallManager::notifyConferenceCallStarted);
    // Runs the group chat window first, then the conference call window; each must list only Bob
    // and Carol, leaving out dave, who is offline.
    for (bool call : {false, true}) {
        if (call)
            opener()->OpenStartConferenceCallWindow({});
        else
            opener()->OpenStartGroupChatWindow({});
        auto* window = openWindow<desktop_ui::ContactSelectionWindow>();
        ASSERT_TRUE(window);
        EXPECT_EQ(rows(window->contactSelection->listAvailableContacts), (QStringList{"Bob", CAROL}));
        choose(window->contactSelection, {CAROL, "Bob"});
        ASSERT_TRUE(window->buttonOK->isEnabled());
        QPointer<QWidget> alive = window;
        window->buttonOK->click();
        EXPECT_TRUE(closed(alive));
    }
    ASSERT_EQ(chats.count(), 1);
    // Each spy must have seen one request, with the addresses in bob, carol order.
    EXPECT_EQ(chats.first().first().toStringList(), (QStringList{jid("bob"), jid("carol")}));
    ASSERT_EQ(calls.count(), 1);
    EXPECT_EQ(calls.first().first().toStringList(), (QStringList{jid("bob"), jid("carol")}));
}

} // namespace
