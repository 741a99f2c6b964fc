// The profile windows against the fixture's Prosody, with slixmpp as alice's
// setup session: "View Profile" on bob opens his window, and "  Robert  "
// saved from the header with Return reaches alice's second session as a
// roster push named "Robert".
#include "liveclient.h"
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

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Peer
{
public:
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/profiles/live/profiles-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve")});
        return waitFor("READY", 40000);
    }
    // The roster name the server pushed to alice's setup session.
    QString name(const QString& user)
    {
        const QString line = QStringLiteral("name ") + user;
        const QByteArray done = ("DONE " + line).toUtf8();
        m_all += m_peer.output();
        const int answered = m_all.count(done);
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        if (!test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.count(done) > answered; }, 20000))
            return QStringLiteral("no answer");
        const QByteArray marker = ("NAME " + user + ' ').toUtf8();
        const int at = m_all.lastIndexOf(marker);
        const int end = m_all.indexOf('\n', at);
        return QString::fromUtf8(m_all.mid(at + marker.size(), end - at - marker.size()));
    }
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
    std::string output()
    {
        m_all += m_peer.output();
        return m_all.toStdString();
    }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

class ProfilesLive : public ::testing::Test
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
    EXPECT_EQ(profile_testing::shownProfiles(), QStringList{QStringLiteral("jid:") + bob->getJabberId()->getBareJabberId()});
    window->headerWidget->btnEdit->click();
    window->headerWidget->lnName->setCurrentText(QStringLiteral("  Robert  "));
    QTest::keyClick(window->headerWidget->lnName, Qt::Key_Return);
    EXPECT_EQ(peer.nameOnceIt(QStringLiteral("bob"), QStringLiteral("Robert")), QStringLiteral("Robert")) << peer.output();
    EXPECT_TRUE(test_support::waitUntil([&] { return window->headerWidget->lblName->text() == QLatin1String("Robert"); }, 10000));

    // The end of the session closes the window.
    QPointer<desktop_ui::ProfileMainWindow> open(window);
    session->signOut();
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return open.isNull();
        },
        20000));
}

} // namespace
