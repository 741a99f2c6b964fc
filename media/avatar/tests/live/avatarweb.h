// The avatar web host of the live tests: the scripted HTTPS stub with the
// fixture's certificate, reached through the web-host override while the
// name check stays on "avatar.velmora.test"; and a fixture that signs the
// avatars in as alice, with an injectable clock, short retries and a
// transfer time-out of a few seconds.
#pragma once

#include "avatar/cachedavatar.h"
#include "avatar/httpavatar.h"
#include "httpqueue/httpqueuemanager.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "settings/settingsmanager.h"
#include "shared_holders/datacontainer.h"
#include "socket_manager/transportsettings.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace avatar_testing {

// Wraps one run of the scripted HTTPS avatar stub. start() launches it, and the other methods
// either drive it over HTTPS (setMode, count) or read what it has printed (lines, lastGet, posts).
// The object owns the process, the temporary directory holding its port file, and a network access
// manager used only for these control requests.
class AvatarWeb
{
public:
    // certificate: "server" (the test CA's, for *.velmora.test) or
    // "selfsigned"; extra: further arguments of the stub.
    bool start(const QString& certificate = QStringLiteral("server"), const QStringList& extra = {})
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        const QString script = peers::scriptsDir() + QStringLiteral("/avatar/avatar-web-stub.py");
        // The stub is handed the certificate and key of the same name from the fixture's
        // certificates directory, plus a port-file path inside m_dir. The same path is passed to
        // the peer as its last argument, and the int the peer returns is kept as the port.
        // Arguments in extra are appended after the built-in ones.
        m_port = m_peer.start(QStringLiteral("/usr/bin/python3"),
                              QStringList{script, QStringLiteral("--cert"), env.certsDir + QLatin1Char('/') + certificate + QStringLiteral(".crt"),
                               QStringLiteral("--key"), env.certsDir + QLatin1Char('/') + certificate + QStringLiteral(".key"),
                               QStringLiteral("--port-file"), m_dir.filePath(QStringLiteral("port"))} + extra,
                              m_dir.filePath(QStringLiteral("port")));
        // A port of zero or below counts as a failed start, so port() and address() are only
        // usable after start() returned true.
        return m_port > 0;
    }
    int port() const { return m_port; }
    // The address is a bare loopback IP, so it cannot match the certificate's name. Every HTTPS
    // request aimed at it has to set the verify name itself, as call() does.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Sends {key: mode} as compact JSON in a POST to /mode. call() returns an empty but non-null
    // array for a successful empty answer and a null array on any network error, so isNull()
    // separates "answered" from "failed" even when the stub replies with no body.
    bool setMode(const QString& key, const QString& mode)
    {
        QJsonObject object;
        object.insert(key, mode);
        return !call("/mode", QJsonDocument(object).toJson(QJsonDocument::Compact)).isNull();
    }
    // Reads the counters with a GET to /count. On a failed request, or a key the answer lacks, the
    // empty or invalid JSON turns into an empty object, and toInt() yields 0.
    int count(const QString& key)
    {
        const QByteArray answer = call("/count", QByteArray(), false);
        return QJsonDocument::fromJson(answer).object().value(key).toInt();
    }
    // Every line the stub printed so far.
    QList<QJsonObject> lines()
    {
        // Each call appends whatever the peer hands back now to m_output and reparses everything
        // collected so far. Earlier lines are therefore returned again, and callers can scan the
        // full history. Blank lines are skipped, and a line that is not a JSON object becomes an
        // empty object.
        m_output += m_peer.output();
        QList<QJsonObject> result;
        for (const QByteArray& line : m_output.split('\n'))
            if (!line.trimmed().isEmpty())
                result.append(QJsonDocument::fromJson(line).object());
        return result;
    }
    // Scans every printed line and overwrites found on each GET whose query names jid, so the
    // query of the latest matching GET wins. If there is none, an empty object is returned.
    QJsonObject lastGet(const QString& jid)
    {
        QJsonObject found;
        for (const QJsonObject& line : lines())
            if (line.value(QStringLiteral("method")).toString() == QLatin1String("GET") &&
                line.value(QStringLiteral("query")).toObject().value(QStringLiteral("jid")).toString() == jid)
                found = line.value(QStringLiteral("query")).toObject();
        return found;
    }
    // Keeps whole lines, not just the query, so tests can read path, length, received and
    // multipart fields of each POST in print order.
    QList<QJsonObject> posts()
    {
        QList<QJsonObject> result;
        for (const QJsonObject& line : lines())
            if (line.value(QStringLiteral("method")).toString() == QLatin1String("POST"))
                result.append(line);
        return result;
    }

private:
    // A synchronous request. A local event loop spins until the reply finishes, so other queued
    // events are also processed during the call.
    QByteArray call(const char* path, const QByteArray& body, bool post = true)
    {
        QNetworkRequest request(QUrl(QStringLiteral("https://%1%2").arg(address(), QLatin1String(path))));
        // Checks the certificate against the test host name while the connection itself goes to
        // 127.0.0.1.
        request.setPeerVerifyName(QStringLiteral("avatar.velmora.test"));
        QSslConfiguration tls = request.sslConfiguration();
        // Replaces the default CA set with the transport's trusted authorities, so the stub's
        // certificate must chain to those.
        tls.setCaCertificates(socket_manager::transport_settings::trustedAuthorities());
        request.setSslConfiguration(tls);
        // Without this bound, a stub that never answers would leave loop.exec() waiting forever.
        // After 10 s of silence the reply finishes with an error.
        request.setTransferTimeout(10000);
        QNetworkReply* reply = post ? m_access.post(request, body) : m_access.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        // An empty body on success is turned into QByteArray(""), which is non-null. This keeps it
        // apart from the null array that stands for failure.
        return ok ? (answer.isEmpty() ? QByteArray("") : answer) : QByteArray();
    }

    // Removed with its contents when the object is destroyed, together with the port file inside
    // it.
    QTemporaryDir m_dir;
    peers::ScriptedPeer m_peer;
    QNetworkAccessManager m_access;
    // All output read from the peer so far; lines() only ever appends to it.
    QByteArray m_output;
    int m_port = 0;
};

// Shorthand for building the shared JabberId that the avatar classes and session providers take.
inline std::shared_ptr<object_library::JabberId> jid(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

// Fixture for cases that need the stub but no real sign-in. The session identity is faked through
// providers, and time comes from clockMs, which tests move with advanceClock().
class AvatarWebTest : public ::testing::Test
{
protected:
    // The web-host override is set after web.start() because address() needs the port the stub
    // reported. The trust anchors point at the fixture's CA so the client accepts the "server"
    // certificate.
    void SetUp() override
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        ASSERT_TRUE(env.valid) << "the prosody fixture did not run";
        settings::SettingsManager::setBehaviorSetting(settings::UseProxy, false);
        settings::SettingsManager::setBehaviorSetting(settings::TrustAnchors, env.caFile);
        ASSERT_TRUE(web.start()) << "the avatar web stub did not start";
        settings::SettingsManager::setBehaviorSetting(settings::WebHostOverride, web.address());
        const auto self = jid(QStringLiteral("alice@velmora.test/desk"));
        translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); },
                                                  [self] { return self; });
        // Starts well above zero, and the lambda reads the member on every call, so advanceClock()
        // takes effect immediately. The lambda captures this, so TearDown must clear it before the
        // fixture is destroyed.
        clockMs = 1000000;
        shared::DataContainer::setClock([this] { return clockMs; });
        // Retries come every 50 ms instead of the 3000 restored in TearDown, so retry paths finish
        // within a case.
        avatar::HttpAvatar::setRetryInterval(50);
        // A GET the host never answers fails after three seconds of silence,
        // scaled: every answer of the stub, and the request of the case
        // whose host never answers, must reach the other end before it on
        // a loaded machine.
        savedTransferMs = socket_manager::timeouts().httpTransferMs;
        socket_manager::timeouts().httpTransferMs = test_support::scaled(3000);
        httpqueue::HttpQueueManager::getInstance()->startup();
        // Clears alice's cache directory at the start as well as at the end, so no picture or MD5
        // from an earlier case is read as cached.
        QDir(avatar::CachedAvatar::accountDirFor(QStringLiteral("alice@velmora.test"))).removeRecursively();
    }
    // Undoes SetUp in reverse: queue down first, then the timeout, the retry interval, the clock,
    // the override and the identity providers are restored.
    void TearDown() override
    {
        httpqueue::HttpQueueManager::getInstance()->shutdown();
        socket_manager::timeouts().httpTransferMs = savedTransferMs;
        avatar::HttpAvatar::setRetryInterval(3000);
        shared::DataContainer::setClock(nullptr);
        settings::SettingsManager::userSettings().remove(
            settings::BehaviorSettingsEnum(settings::WebHostOverride).getDescription());
        translator::SessionIdentity::setProviders(nullptr, nullptr);
        QDir(avatar::CachedAvatar::accountDirFor(QStringLiteral("alice@velmora.test"))).removeRecursively();
    }
    void advanceClock(qint64 ms) { clockMs += ms; }
    // Puts picture where the avatar's cache expects it, creating the directory when missing, and
    // records md5 as the server MD5. This lets a case start with a known cached state. The ASSERT
    // only ends this helper, not the calling test.
    static void seed(avatar::CachedAvatar& avatar, const QByteArray& picture, const QByteArray& md5)
    {
        QDir().mkpath(avatar.getFileDir());
        QFile file(avatar.getFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(picture);
        file.close();
        avatar.setServerMD5(QString::fromLatin1(md5));
    }

    AvatarWeb web;
    // Milliseconds returned by the injected clock.
    qint64 clockMs = 0;
    int savedTransferMs = 0;
};

} // namespace avatar_testing
