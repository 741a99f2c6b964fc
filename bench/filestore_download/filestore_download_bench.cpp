// How fast a stored file downloads, and what it costs: the client's
// download of 10 MB and 100 MB (address request, HTTPS transfer into a
// temporary file beside the target, length checks and the rename) against a
// bare QNetworkAccessManager GET of the same file from the same loopback
// server, read into a sink that discards it, in the same run. The client
// should reach 0.8 of the bare speed or better, and its peak resident memory
// should rise by less than 8 MiB at both sizes: the body goes to the disk as
// it arrives.
//
// The file store's answer with the address comes from a channel of its own
// in place of the XMPP connection; the web server is the live tests'
// loopback server with a throw-away test authority.
#include "command_processor/commandprocessor.h"
#include "filestore_manager/filestorefile.h"
#include "media_translators/filestoretranslators.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "settings/settingsmanager.h"
#include "socket_manager/transportsettings.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr qint64 SMALL = 10 * 1000 * 1000;
constexpr qint64 LARGE = 100 * 1000 * 1000;

// Reads one field of /proc/self/status in KiB. For a line "VmHWM:   204800 kB", the key "VmHWM:"
// is cut off, the rest is trimmed and its first word, 204800, is returned. A missing file or field
// gives 0.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Lets the peak resident size start again from the current one.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs resets VmHWM to the current resident size. Returns false when the
    // file cannot be opened or the write does not take one byte; callers then leave the memory
    // figure out.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The file store as far as a download needs it: every address request is
// answered with the address of the named file on the web server.
class StoreChannel : public QObject, public command_processor::StanzaChannel
{
    Q_OBJECT
public:
    void send(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override
    {
        // Stanzas without a get child are dropped unanswered.
        const QDomElement root = stanza->getStanza()->documentElement();
        const QDomElement get = root.firstChildElement(QStringLiteral("get"));
        if (get.isNull())
            return;
        const QString name = get.attribute(QStringLiteral("name"));
        // The answer copies the request's id and name, and points the url at the same name under
        // baseUrl.
        const QString answer = QStringLiteral("<iq type='result' id='%1' from='saf.velmora.test'>"
                                              "<get xmlns='velmora:filestore' name='%2' url='%3'/></iq>")
                                   .arg(root.attribute(QStringLiteral("id")), name, baseUrl + name);
        // Emitted from the event loop on a later pass, so the answer arrives after send has
        // returned, as one from a connection would.
        QTimer::singleShot(0, this, [this, answer] {
            Q_EMIT incoming(std::make_shared<xmpp_connection::XMPPStanza>(answer));
        });
    }
    QMetaObject::Connection connectIncoming(command_processor::CommandProcessor* processor) override
    {
        return connect(this, &StoreChannel::incoming, processor, &command_processor::CommandProcessor::onIncomingXMPP);
    }
    // Set by Bench::prepare once the web server's port is known; it is empty until then.
    QString baseUrl;

Q_SIGNALS:
    void incoming(std::shared_ptr<xmpp_connection::XMPPStanza> stanza);
};

// Declared here because Bench::prepare uses it for the warm-up download.
bool clientDownload(const QString& name, qint64 size);

struct Totals {
    double seconds = 0;
    int runs = 0;
    // Mean seconds per run, or 0 when nothing was recorded, which summarize then reports as a
    // speed of 0.
    double mean() const { return runs ? seconds / runs : 0; }
};

class Bench
{
public:
    // One instance is shared by main, the benchmarks and summarize, so the server, the folder and
    // the totals outlive each benchmark run.
    static Bench& instance()
    {
        static Bench bench;
        return bench;
    }

    bool prepare()
    {
        // Runs before any folder is made or any setting is written below.
        test_support::useThrowAwayHome();
        if (!dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        QDir().mkpath(dir.filePath(QStringLiteral("web")));
        QDir().mkpath(dir.filePath(QStringLiteral("certs")));
        QDir().mkpath(dir.filePath(QStringLiteral("received")));
        // web holds the served files, certs the test authority, and received the client's
        // downloads.
        for (qint64 size : {SMALL, LARGE})
            if (!writeRandom(dir.filePath(QStringLiteral("web/") + name(size)), size))
                return fail(QStringLiteral("could not write the files"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("certs/ca.key")),
                       QStringLiteral("-out"), dir.filePath(QStringLiteral("certs/ca.crt")), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Bench CA")});
        // openssl must exit with code 0 within the scaled wait, or preparation fails before the
        // server starts.
        if (!openssl.waitForFinished(test_support::scaled(30000)) || openssl.exitCode() != 0)
            return fail(QStringLiteral("openssl could not make the test authority"));
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourcePath(QStringLiteral(VELMORA_FILE_SERVER)), QStringLiteral("--dir"), dir.filePath(QStringLiteral("web")),
                      QStringLiteral("--certs"), dir.filePath(QStringLiteral("certs")), QStringLiteral("--work"),
                      dir.filePath(QStringLiteral("certs"))});
        QByteArray ready;
        test_support::waitUntil(
            [&] {
                ready += server.readAllStandardOutput();
                return ready.contains('\n') || server.state() == QProcess::NotRunning;
            },
            20000);
        const QList<QByteArray> words = ready.trimmed().split(' ');
        if (words.size() != 3)
            return fail(QStringLiteral("the web server did not start: ") + QString::fromUtf8(server.readAllStandardError()));
        baseUrl = QStringLiteral("https://127.0.0.1:%1/files/").arg(words.at(1).toInt());

        // The client trusts the new authority and saves into received. Both are set before the
        // command processor starts.
        settings::SettingsManager::setBehaviorSetting(settings::TrustAnchors, dir.filePath(QStringLiteral("certs/ca.crt")));
        settings::SettingsManager::setBehaviorSetting(settings::PathToReceivedFiles,
                                                      dir.filePath(QStringLiteral("received")));
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        // Both providers answer from the one JabberId built above.
        translator::SessionIdentity::setProviders([user] { return user->getDomain(); }, [user] { return user; });
        translator::registerFilestoreTranslators();
        channel = std::make_shared<StoreChannel>();
        channel->baseUrl = baseUrl;
        // The processor sends through StoreChannel instead of an XMPP connection, so its address
        // requests are answered in process.
        command_processor::CommandProcessor::getInstance()->setChannel(channel);
        command_processor::CommandProcessor::getInstance()->startup();
        // The first TLS connection of the process loads the libraries and
        // the authorities; neither side pays for it in the figures.
        if (!writeRandom(dir.filePath(QStringLiteral("web/warm.bin")), 4096)
            || !clientDownload(QStringLiteral("warm.bin"), 4096))
            return fail(QStringLiteral("the warm-up download failed"));
        return true;
    }

    void finish()
    {
        // Closes the server's standard input, gives it a scaled wait to exit, and kills it
        // otherwise. main calls this after a failed prepare too, when the server may never have
        // started.
        server.closeWriteChannel();
        if (!server.waitForFinished(test_support::scaled(3000)))
            server.kill();
        command_processor::CommandProcessor::getInstance()->shutdown();
        command_processor::CommandProcessor::getInstance()->setChannel(nullptr);
    }

    static QString name(qint64 size) { return QStringLiteral("payload-%1.bin").arg(size); }

    QTemporaryDir dir;
    QProcess server;
    QString baseUrl;
    QString failure;
    std::shared_ptr<StoreChannel> channel;
    std::map<qint64, Totals> client;
    std::map<qint64, Totals> bare;
    std::map<qint64, double> peakGrowthMiB;

private:
    bool fail(const QString& why)
    {
        failure = why;
        return false;
    }

    static bool writeRandom(const QString& path, qint64 size)
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        // One 1 MiB buffer is refilled with random 32-bit words each round, and the last write is
        // trimmed. So 10,000,000 bytes are nine full chunks followed by 562,816 bytes.
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < size; written += chunk.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            out.write(chunk.constData(), qMin<qint64>(chunk.size(), size - written));
        }
        return true;
    }
};

// One client download; false when it did not finish.
bool clientDownload(const QString& name, qint64 size)
{
    // The size is narrowed to int for the record; 4096 and both payload sizes fit.
    auto record = std::make_shared<object_library::FilestoreFileData>(name, static_cast<int>(size));
    record->setTimestamp(QDateTime::currentDateTime());
    filestore_manager::FilestoreFile file(record, QStringLiteral("saf.velmora.test"), QString());
    QEventLoop loop;
    bool finished = false;
    // The loop ends on success, on an error or after 300 seconds. Only notifyFinished sets
    // finished, so an error or a timeout returns false.
    QObject::connect(&file, &filestore_manager::FilestoreFile::notifyFinished, [&] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&file, &filestore_manager::FilestoreFile::notifyError, &loop, &QEventLoop::quit);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    file.download();
    loop.exec();
    return finished;
}

void BM_ClientDownload(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const qint64 size = state.range(0);
    const QString target = bench.dir.filePath(QStringLiteral("received/") + Bench::name(size));
    double growthMiB = 0;
    int runs = 0;
    for (auto _ : state) {
        // Removed first, so each run writes the file anew and the size check below sees only this
        // run's result.
        QFile::remove(target);
        auto record = std::make_shared<object_library::FilestoreFileData>(Bench::name(size), static_cast<int>(size));
        record->setTimestamp(QDateTime::currentDateTime());
        filestore_manager::FilestoreFile file(record, QStringLiteral("saf.velmora.test"), QString());
        // The peak is reset and read before the download starts, so the rise covers this download
        // alone.
        const bool peakReset = resetPeak();
        const qint64 before = statusKiB("VmHWM");
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&file, &filestore_manager::FilestoreFile::notifyFinished, [&] {
            finished = true;
            loop.quit();
        });
        QObject::connect(&file, &filestore_manager::FilestoreFile::notifyError, &loop, &QEventLoop::quit);
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        file.download();
        loop.exec();
        // With manual time, only the span from download() to the end of the loop is reported.
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!finished || QFileInfo(target).size() != size) {
            // Skipping stops this benchmark for the current size; totals already added for earlier
            // iterations stay.
            state.SkipWithError("the download did not finish");
            return;
        }
        bench.client[size].seconds += clock.nsecsElapsed() / 1e9;
        ++bench.client[size].runs;
        // Only runs whose peak was reset add growth, while runs counts every finished run. For
        // example, VmHWM rising from 200,000 to 204,096 KiB adds 4 MiB.
        if (peakReset)
            growthMiB += (statusKiB("VmHWM") - before) / 1024.0;
        ++runs;
    }
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * size);
    // Mean peak rise per finished run, or 0 when none finished. summarize reads the copy kept in
    // peakGrowthMiB.
    state.counters["peak_growth_MiB"] = runs ? growthMiB / runs : 0;
    if (runs)
        bench.peakGrowthMiB[size] = growthMiB / runs;
}

void BM_BareGet(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    const qint64 size = state.range(0);
    for (auto _ : state) {
        // A new manager each iteration, so its connections last for one GET only.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(bench.baseUrl + Bench::name(size)));
        QSslConfiguration tls = request.sslConfiguration();
        // The CA list is replaced with trustedAuthorities(), so the GET checks the server against
        // the same list the transport settings return.
        tls.setCaCertificates(socket_manager::transport_settings::trustedAuthorities());
        request.setSslConfiguration(tls);
        QEventLoop loop;
        qint64 received = 0;
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = network.get(request);
        char sink[64 * 1024];
        // Each readyRead drains the reply in 64 KiB pieces into the sink and only counts the
        // bytes, so the body is never kept.
        QObject::connect(reply, &QIODevice::readyRead, [&] {
            qint64 read;
            while ((read = reply->read(sink, sizeof sink)) > 0)
                received += read;
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        loop.exec();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        // Success needs no network error and exactly size bytes counted.
        const bool ok = reply->error() == QNetworkReply::NoError && received == size;
        reply->deleteLater();
        if (!ok) {
            state.SkipWithError("the bare GET did not finish");
            return;
        }
        bench.bare[size].seconds += clock.nsecsElapsed() / 1e9;
        ++bench.bare[size].runs;
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Both functions run at both sizes, timed manually and reported in milliseconds.
BENCHMARK(BM_ClientDownload)->Arg(SMALL)->Arg(LARGE)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGet)->Arg(SMALL)->Arg(LARGE)->UseManualTime()->Unit(benchmark::kMillisecond);

void summarize(const Bench& bench)
{
    for (qint64 size : {SMALL, LARGE}) {
        const auto client = bench.client.find(size);
        const auto bare = bench.bare.find(size);
        if (client == bench.client.end() || bare == bench.bare.end())
            continue;
        // Speed is the bare mean divided by the client mean, so bare 1.0 s against client 1.25 s
        // gives 0.80. A size missing from either side is skipped, and a missing peak figure prints
        // 0.
        const double speed = client->second.mean() > 0 ? bare->second.mean() / client->second.mean() : 0;
        const auto growth = bench.peakGrowthMiB.find(size);
        std::printf("%lld MB download: client %.3f s, bare GET %.3f s, speed %.2f of the bare GET (target: 0.8 or "
                    "better); peak memory rise %.2f MiB (target: under 8)\n",
                    static_cast<long long>(size / 1000000), client->second.mean(), bare->second.mean(), speed,
                    growth == bench.peakGrowthMiB.end() ? 0.0 : growth->second);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Bench& bench = Bench::instance();
    // prepare must succeed before the benchmarks, which rely on its server, channel and settings.
    // On failure, finish still runs to stop whatever was started.
    if (!bench.prepare()) {
        std::fprintf(stderr, "filestore download bench: %s\n", qPrintable(bench.failure));
        bench.finish();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // The summary comes after every benchmark, so the totals of both kinds are complete.
    summarize(bench);
    bench.finish();
    benchmark::Shutdown();
    return 0;
}

#include "filestore_download_bench.moc"
