#pragma once
// What the room benchmarks share: the settings they read, their memory, the
// test Prosody, alice's sign-in, and reading their slixmpp scripts
// (room-flood.py) line by line as they print.
//
// VELMORA_BENCH_FIXTURE names the Prosody fixture script.

#include "account_manager/accountmanager.h"
#include "account_manager/requesttimeout.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatsessionmanager.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "persistence/persistencemanagerimplementation.h"
#include "privacylist/privacylisttranslators.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "socket_manager/socketmanager.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>

namespace room_bench {

inline int setting(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

inline qint64 rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

inline QString peersDir()
{
    return peers::prosodyDir();
}

// Prosody of the live tests: already running under ctest; started here
// (and then to be stopped by the caller) when the program runs alone.
inline bool ensureProsody(bool& started)
{
    return peers::ensureProsody(test_support::sourcePath(QStringLiteral(VELMORA_BENCH_FIXTURE)), started);
}

// Signs alice in (resource "benchroom") with the storage in dataFolder;
// true once the session is established.
inline bool signInAlice(const QString& dataFolder)
{
    const peers::ProsodyEnvironment& env = peers::prosody();
    settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/TrustAnchors"), env.caFile);
    socket_manager::SocketManager::getInstance()->setBosh(false);
    socket_manager::SocketManager::getInstance()->setActivateBosh(false);
    translator::registerSessionTranslators();
    translator::registerRosterPresenceTranslators();
    translator::registerPrivacyListTranslators();
    session_manager::LoginSequenceController::clearStepManagers();
    auto* storage = static_cast<persistence::PersistenceManagerImplementation*>(
        persistence::PersistenceManager::getInstance());
    const QString own = env.jid(QStringLiteral("alice"));
    storage->setDataFolderProvider([dataFolder] { return dataFolder; });
    storage->setAccountJidProvider([own] { return own; });
    session_manager::LoginSequenceController::registerStepManager(0, [storage] { return storage; });
    account_manager::AccountManager::registerLoginSteps();
    account_manager::RequestTimeout::set(3000);
    chatsessions::ChatSessionManager::registerLoginStep();
    chatsessions::ChatroomManager::registerLoginStep();
    stream_manager::StreamManager::getInstance()->setTlsEnabled(true);
    stream_manager::StreamManager::getInstance()->setCustomServer(env.hostAndPort());
    auto* sessionManager = session_manager::SessionManager::getInstance();
    bool established = false;
    bool refused = false;
    QObject::connect(sessionManager, &session_manager::SessionManager::notifySessionEstablished,
                     [&] { established = true; });
    QObject::connect(sessionManager, &session_manager::SessionManager::notifySignInError, [&] { refused = true; });
    if (!sessionManager->signIn(std::make_shared<object_library::JabberId>(own + QStringLiteral("/benchroom")),
                                env.passwords.value(QStringLiteral("alice"))))
        return false;
    test_support::waitUntil([&] { return established || refused; }, 30000);
    return established;
}


// Waits until the script has printed text (false when it ends first or the
// time runs out); what it printed collects in seen.
inline bool waitFor(QProcess& process, QByteArray& seen, const QByteArray& text, int timeoutMs)
{
    return test_support::waitUntil(
               [&] {
                   seen += process.readAllStandardOutput();
                   return seen.contains(text) || process.state() == QProcess::NotRunning;
               },
               timeoutMs)
           && seen.contains(text);
}

// The first JSON line printed so far whose "event" is name; empty if none.
inline QJsonObject event(QProcess& process, QByteArray& seen, const char* name)
{
    seen += process.readAllStandardOutput();
    for (const QByteArray& line : seen.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("event")) == QLatin1String(name))
            return object;
    }
    return QJsonObject();
}

} // namespace room_bench
