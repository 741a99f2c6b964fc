// The contact menu against the fixture's Prosody, with slixmpp as alice's
// setup session: copying bob to Work, to "R&D" and to "&Family" makes the
// server push him in those groups, moving carol takes her out of her group
// into another, bob's deletion after "Yes" takes him off alice's roster,
// and a contact named "<b>x</b>" is asked about by that very name.
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "liveclient.h"
#include "liveroster.h"
#include "peers.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testsupport.h"
#include "ui/contactlist/contactactionmenu.h"
#include "xmpp_connection/xmppconnection.h"

#include "menutesting.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString jid(const QString& user)
{
    return peers::prosody().jid(user);
}

class Peer
{
public:
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/contactlist/menus/live/menus-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve")});
        return waitFor("READY", 120000);
    }
    // The groups the server pushed to alice's setup session for the user.
    QString groups(const QString& user)
    {
        const QString line = QStringLiteral("groups ") + user;
        const QByteArray done = ("DONE " + line).toUtf8();
        m_all += m_peer.output();
        const int answered = m_all.count(done);
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        if (!test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.count(done) > answered; }, 20000))
            return QStringLiteral("no answer");
        const QByteArray marker = ("GROUPS " + user + ' ').toUtf8();
        const int at = m_all.lastIndexOf(marker);
        const int end = m_all.indexOf('\n', at);
        return QString::fromUtf8(m_all.mid(at + marker.size(), end - at - marker.size()));
    }
    // The groups once they are the expected ones (the push reaches alice's
    // two sessions at about the same time), else the last answer.
    QString groupsOnceThey(const QString& user, const QString& expected)
    {
        QString last;
        test_support::waitUntil([&] { return (last = groups(user)) == expected; }, 10000);
        return last;
    }
    bool waitFor(const QByteArray& text, int timeoutMs)
    {
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.contains(text); }, timeoutMs);
    }
    std::string output()
    {
        m_all += m_peer.output();
        return m_all.toStdString();
    }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

class MenusLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peers::prepareClientForProsody());

        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        session = session_manager::SessionManager::getInstance();
    }

    void TearDown() override
    {
        menu_testing::closeWindows();
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
    }

    bool signIn()
    {
        return peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("menus"));
    }

    static std::shared_ptr<roster::Contact> contact(const QString& user)
    {
        return roster::RosterManager::getInstance()->getContact(jid(user));
    }

    static QString groupsOf(const QString& user)
    {
        const auto found = contact(user);
        if (!found)
            return QStringLiteral("-");
        QStringList groups = found->getGroupList();
        groups.sort();
        return groups.isEmpty() ? QStringLiteral("(none)") : groups.join(QLatin1Char('|'));
    }

    // Bob's row menu in Family: the entry of "Copy to" standing for group.
    static void copyBobTo(const QString& group)
    {
        desktop_ui::ContactActionMenu menu(nullptr, contact(QStringLiteral("bob")), QStringLiteral("Family"), 0xffffu);
        for (QAction* entry : menu.copyMenu()->actions()) {
            if (entry->data().toString() == group) {
                entry->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry for " << group.toStdString() << " in "
                      << menu_testing::shown(menu.copyMenu()).join(',').toStdString();
    }

    QTemporaryDir folder;
    session_manager::SessionManager* session = nullptr;
};

TEST_F(MenusLive, CopyAndDeleteGoThroughTheServer)
{
    Peer peer;
    ASSERT_TRUE(peer.start()) << peer.output();
    ASSERT_TRUE(signIn());
    ASSERT_EQ(groupsOf(QStringLiteral("bob")), QStringLiteral("Family"));
    ASSERT_EQ(groupsOf(QStringLiteral("carol")), QStringLiteral("&Family|R&D|Work"));

    // Copy to Work, then to the groups whose names hold "&": each time the
    // server pushes bob with one group more, to both of alice's sessions.
    QString expected = QStringLiteral("Family");
    for (const QString& group : {QStringLiteral("Work"), QStringLiteral("R&D"), QStringLiteral("&Family")}) {
        copyBobTo(group);
        QStringList groups = expected.split(QLatin1Char('|'));
        groups << group;
        groups.sort();
        expected = groups.join(QLatin1Char('|'));
        EXPECT_TRUE(test_support::waitUntil([&] { return groupsOf(QStringLiteral("bob")) == expected; }, 10000))
            << groupsOf(QStringLiteral("bob")).toStdString() << " instead of " << expected.toStdString();
        EXPECT_EQ(peer.groupsOnceThey(QStringLiteral("bob"), expected), expected) << peer.output();
    }
    EXPECT_EQ(groupsOf(QStringLiteral("carol")), QStringLiteral("&Family|R&D|Work")) << "carol is left alone";

    // "<b>x</b>" is asked about by that very name; "No" keeps dave.
    {
        desktop_ui::ContactActionMenu menu(nullptr, contact(QStringLiteral("dave")), QStringLiteral("All"), 0xffffu);
        QAction* remove = menu_testing::entryNamed(&menu, QStringLiteral("Delete"));
        ASSERT_TRUE(remove && remove->isEnabled()) << menu_testing::shown(&menu).join(',').toStdString();
        menu_testing::BoxAnswerer answerer({QStringLiteral("No")});
        remove->trigger();
        ASSERT_EQ(answerer.texts.size(), 1);
        EXPECT_EQ(answerer.texts.first(), QStringLiteral("Are you sure you want to remove \u2068<b>x</b>\u2069 from your contact list ?"));
        EXPECT_EQ(answerer.formats.first(), Qt::PlainText);
    }

    // "Delete", then "Yes": the server takes bob off alice's roster.
    {
        desktop_ui::ContactActionMenu menu(nullptr, contact(QStringLiteral("bob")), QStringLiteral("Family"), 0xffffu);
        menu_testing::BoxAnswerer answerer({QStringLiteral("Yes")});
        menu_testing::entryNamed(&menu, QStringLiteral("Delete"))->trigger();
        EXPECT_EQ(answerer.texts.size(), 1);
    }
    EXPECT_TRUE(test_support::waitUntil([] { return !contact(QStringLiteral("bob")); }, 10000));
    EXPECT_EQ(peer.groupsOnceThey(QStringLiteral("bob"), QStringLiteral("-")), QStringLiteral("-")) << peer.output();
    EXPECT_EQ(groupsOf(QStringLiteral("dave")), QStringLiteral("(none)"));

    session->signOut();
}

// "Move to" takes carol out of Work into Family: the server keeps her in
// Family and her other groups, in Work no longer, for both of alice's
// sessions.
TEST_F(MenusLive, MoveGoesThroughTheServerAndLeavesTheOldGroup)
{
    Peer peer;
    ASSERT_TRUE(peer.start()) << peer.output();
    ASSERT_TRUE(signIn());
    ASSERT_EQ(groupsOf(QStringLiteral("carol")), QStringLiteral("&Family|R&D|Work"));
    {
        desktop_ui::ContactActionMenu menu(nullptr, contact(QStringLiteral("carol")), QStringLiteral("Work"), 0xffffu);
        ASSERT_TRUE(menu_testing::shown(&menu).contains(QStringLiteral("Move to >")));
        QAction* family = nullptr;
        for (QAction* entry : menu.moveMenu()->actions()) {
            if (entry->data().toString() == QStringLiteral("Family"))
                family = entry;
        }
        ASSERT_TRUE(family) << menu_testing::shown(menu.moveMenu()).join(',').toStdString();
        family->trigger();
    }
    const QString expected = QStringLiteral("&Family|Family|R&D");
    EXPECT_TRUE(test_support::waitUntil([&] { return groupsOf(QStringLiteral("carol")) == expected; }, 10000))
        << groupsOf(QStringLiteral("carol")).toStdString();
    EXPECT_EQ(peer.groupsOnceThey(QStringLiteral("carol"), expected), expected) << peer.output();
    EXPECT_EQ(groupsOf(QStringLiteral("bob")), QStringLiteral("Family")) << "bob is left alone";
    session->signOut();
}

} // namespace
