// How fast the avatars of a large contact list come up at start-up: 5,000
// contacts with a cached picture and MD5, each asked for by the avatar
// manager, against the scripted HTTPS web host answering 304; beside it a
// bare QNetworkAccessManager doing the same 5,000 GETs with 8 in flight
// against the same host in the same run. Also: repeated getAvatar of
// picture-less contacts (one GET each per interval), and how far resident
// memory rose for the 5,000 avatar objects.
//
// The program makes its own throw-away CA and certificate for
// *.velmora.test and runs the web host on loopback.
#include "avatar/avatarmanager.h"
#include "avatar/cachedavatar.h"
#include "avatar/httpavatar.h"
#include "httpqueue/httpqueuemanager.h"
#include "object_library/jabberid.h"
#include "testsupport.h"
#include "settings/settingsmanager.h"
#include "socket_manager/transportsettings.h"
#include "translator/sessionidentity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// AVATARS_BENCH_CONTACTS shortens the list for the smoke run under ctest.
int CONTACTS = 5000;
// Number of requests the bare network manager keeps outstanding at once; launch tops up to this
// count each time a reply finishes.
constexpr int IN_FLIGHT = 8;

// Reads the VmRSS line of /proc/self/status, whose figure is in kB; for example, "VmRSS:   51234
// kB" yields 51234. Returns 0 when the file can't be opened or lacks the line, so growth then
// reads 0.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

QString contact(const char* prefix, int i)
{
    return QStringLiteral("%1%2@velmora.test").arg(QLatin1String(prefix)).arg(i);
}

// Holds the certificate directory, the port-file directory and the host process; both temporary
// directories live as long as the object, so the key and CA files stay on disk for the whole run.
struct WebHost {
    QTemporaryDir certs;
    QTemporaryDir portDir;
    QProcess process;
    int port = 0;

    // Returns false at once when make-certs.sh exits non-zero, and otherwise true only once the
    // host has written a positive port.
    bool start()
    {
        const QString scripts = test_support::sourcePath(QStringLiteral(VELMORA_PEERS_SCRIPTS));
        if (QProcess::execute(QStringLiteral("bash"), {scripts + QStringLiteral("/make-certs.sh"), certs.path(),
                                                       QStringLiteral("velmora.test")}) != 0)
            return false;
        // The host writes the port it chose to this file, so no port has to be fixed in advance.
        const QString portFile = portDir.filePath(QStringLiteral("port"));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"),
                      {scripts + QStringLiteral("/avatar/avatar-web-stub.py"), QStringLiteral("--cert"),
                       certs.filePath(QStringLiteral("server.crt")), QStringLiteral("--key"),
                       certs.filePath(QStringLiteral("server.key")), QStringLiteral("--port-file"), portFile,
                       QStringLiteral("--default-mode"), QStringLiteral("304"), QStringLiteral("--quiet")});
        // Polls every 50 ms for at most scaled(200) tries, about 10 s unscaled. A file that exists
        // but is still empty reads as 0, so polling goes on.
        for (int i = 0; i < test_support::scaled(200) && port == 0; ++i) {
            QThread::msleep(50);
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly))
                port = file.readAll().trimmed().toInt();
        }
        return port > 0;
    }
    // Kills the host even if start failed, then waits a bounded time for it to exit.
    ~WebHost()
    {
        process.kill();
        process.waitForFinished(test_support::scaled(3000));
    }
};

// Set by main once the host is up; the benchmarks read the port through it, so none may run before
// it is assigned.
WebHost* host = nullptr;

// Runs the Qt event loop, waking at least every 50 ms, until done returns true. There is no
// timeout: a request that never ends keeps it looping.
void processUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// For each contact, writes the same picture where CachedAvatar places it at size 180 and records
// its MD5 as the server's. Every contact then starts with a cached picture whose hash matches,
// which is the case the 304 answers serve.
void seedCache()
{
    // 20 bytes repeated 50 times, a 1,000-byte picture.
    const QByteArray picture = QByteArray("velmora-test-picture").repeated(50);
    const QByteArray md5 = QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex();
    for (int i = 0; i < CONTACTS; ++i) {
        avatar::CachedAvatar seed(std::make_shared<object_library::JabberId>(contact("c", i)), 180, false);
        QDir().mkpath(seed.getFileDir());
        QFile file(seed.getFilePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(picture);
        file.close();
        seed.setServerMD5(QString::fromLatin1(md5));
    }
}

// Each iteration starts the manager and asks for every contact's avatar. It waits until none has a
// request pending and measures the RSS rise over that span. Then, untimed, it checks that all
// reached LOADED_STATE and shuts the manager down, so the next iteration starts from nothing.
void BM_AvatarManagerWarmStartup(benchmark::State& state)
{
    auto* manager = avatar::AvatarManager::getInstance();
    qint64 growth = 0;
    for (auto _ : state) {
        manager->startup();
        // Sampled after startup so the rise covers the avatar objects and their requests only.
        const qint64 before = residentKiB();
        QList<std::shared_ptr<shared::AvatarBase>> avatars;
        avatars.reserve(CONTACTS);
        for (int i = 0; i < CONTACTS; ++i)
            avatars.append(manager->getAvatar(std::make_shared<object_library::JabberId>(contact("c", i))));
        // The cast treats every returned avatar as an HttpAvatar.
        processUntil([&] {
            for (const auto& avatar : avatars)
                if (static_cast<avatar::HttpAvatar*>(avatar.get())->isRequestPending())
                    return false;
            return true;
        });
        // Each iteration overwrites this, so the counter reports the last one.
        growth = residentKiB() - before;
        // The check, clear and shutdown stay outside the timing, but shutdown must still run
        // before the next startup.
        state.PauseTiming();
        int loaded = 0;
        for (const auto& avatar : avatars)
            loaded += avatar->getState() == shared::LOADED_STATE ? 1 : 0;
        if (loaded != CONTACTS)
            state.SkipWithError("not every avatar was loaded from the 304 answers");
        avatars.clear();
        manager->shutdown();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * CONTACTS);
    state.counters["rss_growth_KiB"] = double(growth);
}

// Same GETs as warm start-up, through one QNetworkAccessManager holding IN_FLIGHT at a time and
// trusting the authorities the transport settings give.
void BM_BareNetworkAccessManager(benchmark::State& state)
{
    QNetworkAccessManager access;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(socket_manager::transport_settings::trustedAuthorities());
    for (auto _ : state) {
        int next = 0;
        int done = 0;
        int inFlight = 0;
        // launch calls itself from each finished handler, so it is a std::function captured by
        // reference. It stays alive because processUntil returns only once done reaches CONTACTS.
        std::function<void()> launch = [&] {
            while (inFlight < IN_FLIGHT && next < CONTACTS) {
                QUrl url(QStringLiteral("https://127.0.0.1:%1/getAvatar").arg(host->port));
                QUrlQuery query;
                query.addQueryItem(QStringLiteral("jid"), contact("c", next));
                query.addQueryItem(QStringLiteral("m"), QStringLiteral("0123456789abcdef0123456789abcdef"));
                query.addQueryItem(QStringLiteral("f"), QStringLiteral("png"));
                query.addQueryItem(QStringLiteral("w"), QStringLiteral("128"));
                query.addQueryItem(QStringLiteral("h"), QStringLiteral("128"));
                url.setQuery(query);
                QNetworkRequest request(url);
                request.setPeerVerifyName(QStringLiteral("avatar.velmora.test"));
                request.setSslConfiguration(tls);
                request.setRawHeader("Accept-Encoding", "identity");
                QNetworkReply* reply = access.get(request);
                ++next;
                ++inFlight;
                // Each completion frees a slot and calls launch again. With 5,000 contacts and 8
                // in flight, the first call starts 8 GETs and each finished one starts the next,
                // until next reaches 5,000.
                QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
                    reply->readAll();
                    reply->deleteLater();
                    --inFlight;
                    ++done;
                    launch();
                });
            }
        };
        launch();
        processUntil([&] { return done == CONTACTS; });
    }
    state.SetItemsProcessed(state.iterations() * CONTACTS);
}

// Asks three times in one startup for min(500, CONTACTS) picture-less contacts and reports the
// host's GET count per contact. For example, 500 GETs over the three rounds reads 1.0, one per
// contact per interval.
void BM_RepeatedGetAvatarOfPictureLessContacts(benchmark::State& state)
{
    const int MISSING = qMin(500, CONTACTS);
    auto* manager = avatar::AvatarManager::getInstance();
    QNetworkAccessManager access;
    // Fetches the host's /count JSON and sums the values of keys starting with "get:missing", the
    // GETs made for these contacts.
    auto countGets = [&]() {
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/count").arg(host->port)));
        request.setPeerVerifyName(QStringLiteral("avatar.velmora.test"));
        QSslConfiguration tls = request.sslConfiguration();
        tls.setCaCertificates(socket_manager::transport_settings::trustedAuthorities());
        request.setSslConfiguration(tls);
        QNetworkReply* reply = access.get(request);
        processUntil([&] { return reply->isFinished(); });
        const QJsonObject counts = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        int total = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.key().startsWith(QLatin1String("get:missing")))
                total += it.value().toInt();
        return total;
    };
    double perContact = 0;
    for (auto _ : state) {
        manager->startup();
        const int before = countGets();
        QList<std::shared_ptr<shared::AvatarBase>> avatars;
        // Each round appends fresh handles while earlier ones stay alive, and waits until none in
        // the whole list is pending.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < MISSING; ++i)
                avatars.append(manager->getAvatar(std::make_shared<object_library::JabberId>(contact("missing", i))));
            processUntil([&] {
                for (const auto& avatar : avatars)
                    if (static_cast<avatar::HttpAvatar*>(avatar.get())->isRequestPending())
                        return false;
                return true;
            });
        }
        // Subtracting the count taken at start keeps earlier benchmarks' GETs out of the figure.
        perContact = double(countGets() - before) / MISSING;
        avatars.clear();
        manager->shutdown();
    }
    state.counters["gets_per_contact_3_rounds"] = perContact;
}

} // namespace

BENCHMARK(BM_AvatarManagerWarmStartup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareNetworkAccessManager)->Unit(benchmark::kMillisecond)->UseRealTime();
// Run once, so the counter describes a single startup and its three rounds.
BENCHMARK(BM_RepeatedGetAvatarOfPictureLessContacts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Unset, zero or negative values keep 5,000.
    if (qEnvironmentVariableIntValue("AVATARS_BENCH_CONTACTS") > 0)
        CONTACTS = qEnvironmentVariableIntValue("AVATARS_BENCH_CONTACTS");
    benchmark::Initialize(&argc, argv);
    WebHost web;
    // Without the host nothing can be measured, so the program exits 1 before any benchmark.
    if (!web.start()) {
        std::fprintf(stderr, "the avatar web host did not start\n");
        return 1;
    }
    host = &web;
    // Points the client at the local host: no proxy, the throw-away CA as trust anchor, and the
    // loopback address and port as the web host override.
    settings::SettingsManager::setBehaviorSetting(settings::UseProxy, false);
    settings::SettingsManager::setBehaviorSetting(settings::TrustAnchors,
                                                  web.certs.filePath(QStringLiteral("ca.crt")));
    settings::SettingsManager::setBehaviorSetting(settings::WebHostOverride,
                                                  QStringLiteral("127.0.0.1:%1").arg(web.port));
    const auto self = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/bench"));
    // Supplies the domain and alice's JID, the session identity these calls read.
    translator::SessionIdentity::setProviders([] { return QStringLiteral("velmora.test"); }, [self] { return self; });
    // Removes any earlier run's files before seeding, and again after the run.
    QDir(avatar::CachedAvatar::accountDirFor(QStringLiteral("alice@velmora.test"))).removeRecursively();
    seedCache();
    // The queue manager stays up across all benchmarks, while the avatar manager is started and
    // shut down within each iteration.
    httpqueue::HttpQueueManager::getInstance()->startup();
    benchmark::RunSpecifiedBenchmarks();
    httpqueue::HttpQueueManager::getInstance()->shutdown();
    QDir(avatar::CachedAvatar::accountDirFor(QStringLiteral("alice@velmora.test"))).removeRecursively();
    // Removes the override from the user settings so it does not outlive the run.
    settings::SettingsManager::userSettings().remove(
        settings::BehaviorSettingsEnum(settings::WebHostOverride).getDescription());
    benchmark::Shutdown();
    return 0;
}
