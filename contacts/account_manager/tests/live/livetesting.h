// What the own-user stories against the fixture's Prosody share: alice
// signed in through the whole login sequence (privacy lists, account
// manager), bob watching her presences with slixmpp, and the preparation of
// their subscription and of alice's privacy list.
#pragma once

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "account_manager/requesttimeout.h"
#include "object_library/jabberid.h"
#include "liveclient.h"
#include "peers.h"
#include "privacylist/privacylistmanager.h"
#include "privacylist/privacylisttranslators.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace own_user_live {

// The slixmpp script that plays bob, found under the source directory.
inline QString peerScript()
{
    return test_support::sourceDir() + QStringLiteral("/contacts/account_manager/tests/live/ownuser-peer.py");
}

// Runs the slixmpp side to its end and gives what it printed.
inline QByteArray runPeer(const QStringList& arguments)
{
    QProcess peer;
    // The script always gets Prosody's env file first, followed by the caller's arguments.
    peer.start(QStringLiteral("/usr/bin/python3"), QStringList{peerScript(), peers::prosody().envFile} + arguments);
    // Waits up to 30 seconds for the script to exit. The result is stdout followed by stderr, with
    // whatever was printed by then.
    test_support::waitUntil([&] { return peer.state() == QProcess::NotRunning; }, 30000);
    return peer.readAllStandardOutput() + peer.readAllStandardError();
}

// Bob online, reading every presence alice sends him.
class Watcher
{
public:
    // Starts bob in "watch" mode. Returns true only once a READY line has been read; it returns
    // false if the script exits first or 20 seconds pass.
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {peerScript(), peers::prosody().envFile, QStringLiteral("watch")});
        return test_support::waitUntil([&] { read(); return m_ready || m_peer.process().state() == QProcess::NotRunning; },
                                       20000)
               && m_ready;
    }
    // Reads pending output first so the list includes every presence printed so far.
    QList<QJsonObject> presences()
    {
        read();
        return m_presences;
    }
    // Waits for a presence that matches; true when one came.
    bool waitFor(const std::function<bool(const QJsonObject&)>& matches, int timeoutMs = 10000)
    {
        // Each poll checks the whole list, including presences received before the call, so
        // matchers must tell the wanted presence apart from earlier ones.
        return test_support::waitUntil(
            [&] {
                for (const auto& presence : presences()) {
                    if (matches(presence))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }
    bool sawAvailable()
    {
        const QList<QJsonObject> seen = presences();
        return std::any_of(seen.begin(), seen.end(), isAvailable);
    }
    // The "type" field is as printed by the script's JSON.
    static bool isAvailable(const QJsonObject& presence) { return presence.value("type").toString() == "available"; }
    QByteArray output() const { return m_all; }

private:
    // Only complete lines are handled; a partial tail stays in m_pending until its newline
    // arrives. Every line is kept in m_all for failure messages, READY sets the ready flag, and
    // lines starting with '{' are parsed as one presence each.
    void read()
    {
        m_pending += m_peer.output();
        int newline;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(newline).trimmed();
            m_pending.remove(0, newline + 1);
            m_all += line + '\n';
            if (line == "READY")
                m_ready = true;
            else if (line.startsWith('{'))
                m_presences.append(QJsonDocument::fromJson(line).object());
        }
    }

    peers::ScriptedPeer m_peer;
    // Output received but not yet ending in a newline.
    QByteArray m_pending;
    QByteArray m_all;
    bool m_ready = false;
    QList<QJsonObject> m_presences;
};

// alice signs in through the full login sequence against Prosody. Each case signs her out in
// TearDown.
class OwnUserLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peers::prepareClientForProsody());
        // Cleared so that only the cases that set InitialAvailability sign in invisible.
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application/InitialAvailability"));

        translator::registerSessionTranslators();
        translator::registerRosterPresenceTranslators();
        translator::registerPrivacyListTranslators();
        // Clearing before registering the account manager's login steps keeps steps from an
        // earlier case from piling up; TearDown clears them again.
        session_manager::LoginSequenceController::clearStepManagers();
        account_manager::AccountManager::registerLoginSteps();
        account_manager::RequestTimeout::set(test_support::scaled(3000));
        session = session_manager::SessionManager::getInstance();
    }

    void TearDown() override
    {
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
        account_manager::RequestTimeout::set(0);
    }

    // Runs the script's "prepare" step, with or without alice's invisible list, and requires its
    // "PREPARED both" confirmation.
    static void prepare(bool invisibleList)
    {
        const QByteArray printed = runPeer({QStringLiteral("prepare"),
                                            invisibleList ? QStringLiteral("list") : QStringLiteral("nolist")});
        ASSERT_TRUE(printed.contains("PREPARED both")) << printed.toStdString();
    }

    // Signs alice in under a resource of the case's own; true once the
    // session is established.
    bool signIn(const QString& resourcePrefix = QStringLiteral("velmoramac"),
                const QString& password = QString())
    {
        // Adding a hash of the current test name gives each case, and each parameterised row, its
        // own resource under the prefix, which fromThisSession looks for.
        const QString resource = resourcePrefix + QString::number(qHash(QString::fromUtf8(
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        // Waits up to 20 seconds; the empty password is the default.
        return peers::signInAndWait(session, QStringLiteral("alice"), resource, 20000, password);
    }

    static std::shared_ptr<account_manager::CurrentUser> user()
    {
        return account_manager::AccountManager::getInstance()->getCurrentUser();
    }

    session_manager::SessionManager* session = nullptr;
};

} // namespace own_user_live
