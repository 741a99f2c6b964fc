// The file store through the fixture's Prosody: the store is a scripted
// component at "saf.<domain>" with its stored files, the download addresses
// point at a loopback web server (HTTPS with a certificate of the fixture's
// CA, and plain HTTP), and bob is a second client that records the receipts
// he gets. The list fills the cache; listed files download intact into the
// received-files folder and nowhere else; every failing transfer leaves
// neither a target nor a temporary file; a notice asking for a receipt gets
// exactly one; deletes, forwards and text messages reach the store.
#include "chat_translators/chatmessagetranslator.h"
#include "command_processor/commandprocessor.h"
#include "filestore_manager/filestorefile.h"
#include "filestore_manager/filestoremanager.h"
#include "filestore_manager/upload.h"
#include "logging/logmanager.h"
#include "media_translators/filestoretranslators.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "liveclient.h"
#include "peers.h"
#include "persistence/filescontainer.h"
#include "persistence/persistencemanagerimplementation.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"
#include "xmpp_connection/xmppconnection.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using filestore_manager::FilestoreFile;
using filestore_manager::FilestoreManager;
using session_manager::SessionManager;

namespace {

const QByteArray URL_SECRET = "tok3n-must-not-log";
const QByteArray URL_PASSWORD = "pa55-must-not-log";

QString sha256Of(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    return QString::fromLatin1(hash.result().toHex());
}

// Every file below a folder with its size and digest, by relative path.
QMap<QString, QString> listing(const QString& folder)
{
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        files.insert(QDir(folder).relativeFilePath(path),
                     info.isDir() ? QStringLiteral("dir") : sha256Of(path));
    }
    return files;
}

class FilestoreLive : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        QTcpSocket probe;
        probe.connectToHost(peers::prosody().host, static_cast<quint16>(peers::prosody().c2sPort));
        running = peers::prosody().valid && probe.waitForConnected(test_support::scaled(2000));
        // In the throw-away home's temporary folder: it goes with the home.
        logFile = new QTemporaryDir;
        logging::LogManager::getInstance()->setCurrentLevel(logging::ENABLE_ALL);
        logging::LogManager::getInstance()->addDestination(logging::FILE_DESTINATION,
                                                           logFile->filePath(QStringLiteral("client.log")));
    }

    void SetUp() override
    {
        ASSERT_TRUE(running) << "the prosody fixture is not running";
        ASSERT_TRUE(sandbox.isValid());
        const peers::ProsodyEnvironment& env = peers::prosody();
        peers::pointClientAtProsody();
        received = sandbox.filePath(QStringLiteral("home/Downloads"));
        QDir().mkpath(received);
        settings::SettingsManager::setBehaviorSetting(settings::PathToReceivedFiles, received);
        FilestoreFile::setTransferTimeout(test_support::scaled(1500));

        // The web server and its files.
        QDir().mkpath(sandbox.filePath(QStringLiteral("web")));
        QDir().mkpath(sandbox.filePath(QStringLiteral("webwork")));
        payload = randomBytes(300 * 1024 + 17);
        writeFile(sandbox.filePath(QStringLiteral("web/payload.bin")), payload);
        web.process().setProcessChannelMode(QProcess::SeparateChannels);
        web.process().start(QStringLiteral("/usr/bin/python3"),
                            {peers::scriptsDir() + QStringLiteral("/filestore/file_server.py"), QStringLiteral("--dir"),
                             sandbox.filePath(QStringLiteral("web")), QStringLiteral("--certs"), env.certsDir,
                             QStringLiteral("--work"), sandbox.filePath(QStringLiteral("webwork"))});
        QByteArray ready;
        ASSERT_TRUE(test_support::waitUntil(
            [&] {
                ready += web.process().readAllStandardOutput();
                return ready.contains('\n') || web.process().state() == QProcess::NotRunning;
            },
            15000));
        const QList<QByteArray> words = ready.trimmed().split(' ');
        ASSERT_EQ(words.size(), 3) << ready.constData() << web.process().readAllStandardError().constData();
        httpsPort = words.at(1).toInt();
        httpPort = words.at(2).toInt();

        // The account's database.
        auto* persistence = dynamic_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        ASSERT_TRUE(persistence);
        const QString data = sandbox.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        persistence->setDataFolderProvider([data] { return data; });
        persistence->setAccountJidProvider([] { return peers::prosody().jid(QStringLiteral("alice")); });
        persistence->startup();

        translator::registerSessionTranslators();
        translator::registerFilestoreTranslators();
        translator::registerChatTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        session = SessionManager::getInstance();
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("desk"), 20000));
        manager()->setServiceAvailableCheck([] { return true; });
    }

    void TearDown() override
    {
        manager()->shutdown();
        store.stop();
        web.stop();
        bob.stop();
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
        persistence::PersistenceManager::getInstance()->shutdown();
        manager()->setServiceAvailableCheck(nullptr);
    }

    static FilestoreManager* manager() { return FilestoreManager::getInstance(); }

    static QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
        return bytes;
    }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    QString https(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(httpsPort).arg(path);
    }

    // Starts the store with these stored files and lists them; the keys.
    QList<QString> startStore(const QJsonArray& files, const QStringList& options = {})
    {
        const QString filesJson = sandbox.filePath(QStringLiteral("stored.json"));
        QFile out(filesJson);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(files).toJson());
        out.close();
        EXPECT_TRUE(store.start(QStringLiteral("filestore_store.py"), QStringLiteral("saf"),
                                QStringList{QStringLiteral("--files"), filesJson} + options));
        QSignalSpy changed(manager(), &FilestoreManager::notifyListChanged);
        manager()->startup();
        EXPECT_TRUE(test_support::waitUntil([&] { return changed.count() > 0; }, 10000));
        return manager()->list();
    }

    static QJsonObject stored(const QString& name, int size, const QString& url)
    {
        return QJsonObject{{QStringLiteral("name"), name},
                           {QStringLiteral("size"), size},
                           {QStringLiteral("date"), QStringLiteral("2026-12-01T10:15:00.000Z")},
                           {QStringLiteral("sender"), QStringLiteral("bob@velmora.test")},
                           {QStringLiteral("url"), url}};
    }

    struct Outcome {
        int finished = 0;
        QList<int> errors;
    };
    static Outcome download(const std::shared_ptr<FilestoreFile>& file)
    {
        QSignalSpy finished(file.get(), &FilestoreFile::notifyFinished);
        QSignalSpy failed(file.get(), &FilestoreFile::notifyError);
        QSignalSpy started(file.get(), &FilestoreFile::notifyStarted);
        file->download();
        test_support::waitUntil([&] { return finished.count() + failed.count() > 0; }, 20000);
        test_support::waitPeriod(100);
        Outcome outcome;
        outcome.finished = finished.count();
        for (const auto& arguments : failed)
            outcome.errors.append(arguments.at(0).value<filestore_manager::FilestoreFileError>());
        EXPECT_GE(started.count(), 1);
        return outcome;
    }

    QList<QJsonObject> events(int settleMs = 300)
    {
        test_support::waitPeriod(settleMs);
        QList<QJsonObject> list;
        for (const QByteArray& line : store.lines())
            list.append(QJsonDocument::fromJson(line).object());
        return list;
    }

    static bool running;
    static QTemporaryDir* logFile;
    SessionManager* session = nullptr;
    peers::Component store;
    peers::ScriptedPeer web;
    peers::ScriptedPeer bob;
    QTemporaryDir sandbox;
    QString received;
    QByteArray payload;
    int httpsPort = 0;
    int httpPort = 0;
};

bool FilestoreLive::running = false;
QTemporaryDir* FilestoreLive::logFile = nullptr;

TEST_F(FilestoreLive, ListedFileDownloadsIntactWithoutLoggingItsCredentials)
{
    const QString url = QStringLiteral("https://alice:%1@127.0.0.1:%2/files/payload.bin?token=%3")
                            .arg(QString::fromLatin1(URL_PASSWORD))
                            .arg(httpsPort)
                            .arg(QString::fromLatin1(URL_SECRET));
    const auto keys = startStore({stored(QStringLiteral("payload.bin"), payload.size(), url)});
    ASSERT_EQ(keys.size(), 1);
    const auto file = manager()->getFile(keys.first());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getState(), filestore_manager::NOT_DOWNLOADED);
    const Outcome outcome = download(file);
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_TRUE(outcome.errors.isEmpty());
    EXPECT_EQ(file->getState(), filestore_manager::DOWNLOADED);
    const QString target = received + QStringLiteral("/payload.bin");
    EXPECT_EQ(sha256Of(target), sha256Of(sandbox.filePath(QStringLiteral("web/payload.bin"))));
    EXPECT_EQ(listing(received).keys(), QStringList{QStringLiteral("payload.bin")});
    // The query reached the server, but neither it nor the password reached the log.
    // The traffic log (XMPP entries) shows stanzas as they are; every other
    // entry is checked.
    const QString all = QString::fromUtf8(test_support::readFile(logFile->filePath(QStringLiteral("client.log"))));
    QByteArray log;
    for (const QString& entry : all.split(QRegularExpression(QStringLiteral("(?m)^(?=\\d+ \\d{4}-)"))))
        if (!entry.contains(QLatin1String("[XMPP]")))
            log += entry.toUtf8();
    EXPECT_TRUE(log.contains("payload.bin"));
    EXPECT_FALSE(log.contains(URL_SECRET));
    EXPECT_FALSE(log.contains(URL_PASSWORD));
    // A new object for the key finds the copy.
    EXPECT_EQ(manager()->getFile(keys.first())->getState(), filestore_manager::DOWNLOADED);
}

TEST_F(FilestoreLive, UsersOwnFileStaysAndTheDownloadLandsBesideIt)
{
    const QByteArray own = "the user's own file of that name";
    writeFile(received + QStringLiteral("/payload.bin"), own);
    writeFile(received + QStringLiteral("/payload (2).bin"), own + "2");
    const auto keys = startStore({stored(QStringLiteral("payload.bin"), payload.size(),
                                         https(QStringLiteral("redirect/payload.bin")))});
    ASSERT_EQ(keys.size(), 1);
    const auto file = manager()->getFile(keys.first());
    const Outcome outcome = download(file);
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_EQ(test_support::readFile(received + QStringLiteral("/payload.bin")), own);
    EXPECT_EQ(test_support::readFile(received + QStringLiteral("/payload (2).bin")), own + "2");
    const QString landed = received + QStringLiteral("/payload (3).bin");
    EXPECT_EQ(test_support::readFile(landed), payload);
    EXPECT_EQ(file->getPath(), landed);
    EXPECT_EQ(listing(received).size(), 3);
}

// The account's database closed and opened again, and the manager started
// anew on it, as at the next sign-in.
void restartOnTheSameDatabase()
{
    FilestoreManager::getInstance()->shutdown();
    persistence::PersistenceManager::getInstance()->shutdown();
    persistence::PersistenceManager::getInstance()->startup();
    QSignalSpy changed(FilestoreManager::getInstance(), &FilestoreManager::notifyListChanged);
    FilestoreManager::getInstance()->startup();
    EXPECT_TRUE(test_support::waitUntil([&] { return changed.count() > 0; }, 10000));
}

TEST_F(FilestoreLive, ADownloadUnderTheNextFreeNameIsFoundThereAfterARestart)
{
    writeFile(received + QStringLiteral("/payload.bin"), "the user's own file");
    const auto keys = startStore({stored(QStringLiteral("payload.bin"), payload.size(),
                                         https(QStringLiteral("files/payload.bin")))});
    ASSERT_EQ(keys.size(), 1);
    ASSERT_EQ(download(manager()->getFile(keys.first())).finished, 1);
    const QString landed = received + QStringLiteral("/payload (2).bin");
    ASSERT_EQ(test_support::readFile(landed), payload);

    // Now the user's own file has the stored file's size, but not its bytes.
    QByteArray own = payload;
    own[0] = static_cast<char>(own.at(0) ^ 0x5a);
    writeFile(received + QStringLiteral("/payload.bin"), own);
    restartOnTheSameDatabase();
    ASSERT_EQ(manager()->list(), keys);
    auto file = manager()->getFile(keys.first());
    EXPECT_EQ(file->getPath(), landed);
    EXPECT_EQ(file->getState(), filestore_manager::DOWNLOADED);

    // The download gone, the user's file is still not taken for it. A new
    // download goes to the received-files folder as it is set now, and is
    // found there at the next start.
    ASSERT_TRUE(QFile::remove(landed));
    file = manager()->getFile(keys.first());
    EXPECT_EQ(file->getState(), filestore_manager::NOT_DOWNLOADED);
    EXPECT_FALSE(file->checkLocalCopy(false));
    const QString elsewhere = sandbox.filePath(QStringLiteral("home/Elsewhere"));
    settings::SettingsManager::setBehaviorSetting(settings::PathToReceivedFiles, elsewhere);
    ASSERT_EQ(download(file).finished, 1);
    const QString relanded = elsewhere + QStringLiteral("/payload.bin");
    EXPECT_EQ(test_support::readFile(relanded), payload);
    EXPECT_EQ(listing(received).keys(), QStringList{QStringLiteral("payload.bin")});
    EXPECT_EQ(test_support::readFile(received + QStringLiteral("/payload.bin")), own);
    restartOnTheSameDatabase();
    file = manager()->getFile(keys.first());
    EXPECT_EQ(file->getPath(), relanded);
    EXPECT_EQ(file->getState(), filestore_manager::DOWNLOADED);
}

struct FailureCase {
    const char* name;
    const char* path;  // on the web server; "http:" in front for the plain server
    int error;
    int recordSizeDelta = 0;  // the record's size against the served file's
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedDownload : public FilestoreLive, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailedDownload, LeavesNoTargetNorTemporaryFile)
{
    const QString path = QString::fromLatin1(GetParam().path);
    QString url;
    if (path.startsWith(QLatin1String("http:")))
        url = QStringLiteral("http://127.0.0.1:%1/%2").arg(httpPort).arg(path.mid(5));
    else if (path.contains(QLatin1String("://")))
        url = path;
    else
        url = https(path);
    const auto keys =
        startStore({stored(QStringLiteral("payload.bin"), payload.size() + GetParam().recordSizeDelta, url)});
    ASSERT_EQ(keys.size(), 1);
    const auto before = listing(sandbox.path());
    const auto file = manager()->getFile(keys.first());
    const Outcome outcome = download(file);
    EXPECT_EQ(outcome.finished, 0);
    EXPECT_EQ(outcome.errors, QList<int>{GetParam().error});
    EXPECT_EQ(file->getState(), filestore_manager::NOT_DOWNLOADED);
    auto after = listing(sandbox.path());
    after.remove(QStringLiteral("stored.json"));
    auto expected = before;
    expected.remove(QStringLiteral("stored.json"));
    // The database may have written its log; nothing in the download folder changed.
    for (auto it = after.begin(); it != after.end();)
        it = it.key().startsWith(QLatin1String("data")) ? after.erase(it) : std::next(it);
    for (auto it = expected.begin(); it != expected.end();)
        it = it.key().startsWith(QLatin1String("data")) ? expected.erase(it) : std::next(it);
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(listing(received).isEmpty());
}

const FailureCase failureCases[] = {
    {"Truncated", "truncated/payload.bin", filestore_manager::HTTP_ERROR},
    {"NotFound", "missing/payload.bin", filestore_manager::HTTP_ERROR},
    {"Stalled", "stall/payload.bin", filestore_manager::HTTP_ERROR},
    {"HttpsToHttp", "tohttp/payload.bin", filestore_manager::HTTP_ERROR},
    {"EndlessRedirects", "loop/0", filestore_manager::HTTP_ERROR},
    {"OtherScheme", "ftp://127.0.0.1/payload.bin", filestore_manager::URL_ERROR},
    {"NoHost", "https:///payload.bin", filestore_manager::URL_ERROR},
    {"ClosedPort", "https://127.0.0.1:1/payload.bin", filestore_manager::HTTP_ERROR},
    // Whole answers, as long as they announce, of another size than the
    // store's record: no copy of the stored file.
    {"LongerThanTheRecord", "files/payload.bin", filestore_manager::HTTP_ERROR, -1},
    {"ShorterThanTheRecord", "files/payload.bin", filestore_manager::HTTP_ERROR, 1},
    {"ShorterThanTheRecordWithoutLength", "nolength/payload.bin", filestore_manager::HTTP_ERROR, 1},
};

INSTANTIATE_TEST_SUITE_P(Transfers, FailedDownload, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilestoreLive, PlainHttpAndRedirectOnTheSameServerDownload)
{
    const auto keys = startStore({stored(QStringLiteral("payload.bin"), payload.size(),
                                         QStringLiteral("http://127.0.0.1:%1/redirect/payload.bin").arg(httpPort))});
    ASSERT_EQ(keys.size(), 1);
    const auto file = manager()->getFile(keys.first());
    EXPECT_EQ(download(file).finished, 1);
    EXPECT_EQ(test_support::readFile(received + QStringLiteral("/payload.bin")), payload);
}

TEST_F(FilestoreLive, RefusedAddressGivesUrlError)
{
    const auto keys = startStore({stored(QStringLiteral("payload.bin"), payload.size(), https(QStringLiteral("x")))},
                                 {QStringLiteral("--refuse"), QStringLiteral("payload.bin")});
    ASSERT_EQ(keys.size(), 1);
    const Outcome outcome = download(manager()->getFile(keys.first()));
    EXPECT_EQ(outcome.errors, QList<int>{filestore_manager::URL_ERROR});
    EXPECT_TRUE(listing(received).isEmpty());
}

TEST_F(FilestoreLive, CancelDuringTheTransferEndsWithHttpErrorAndLeavesNothing)
{
    const auto keys = startStore({stored(QStringLiteral("payload.bin"), payload.size(),
                                         https(QStringLiteral("stall/payload.bin")))});
    ASSERT_EQ(keys.size(), 1);
    FilestoreFile::setTransferTimeout(20000);
    const auto file = manager()->getFile(keys.first());
    QSignalSpy failed(file.get(), &FilestoreFile::notifyError);
    QSignalSpy finished(file.get(), &FilestoreFile::notifyFinished);
    file->download();
    ASSERT_TRUE(test_support::waitUntil([&] { return file->getState() == filestore_manager::DOWNLOADING; }, 10000));
    // A redraw's local-copy check leaves the running download alone.
    EXPECT_FALSE(file->checkLocalCopy(false));
    EXPECT_EQ(file->getState(), filestore_manager::DOWNLOADING);
    file->cancel();
    ASSERT_TRUE(test_support::waitUntil([&] { return failed.count() > 0; }, 10000));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).value<filestore_manager::FilestoreFileError>(), filestore_manager::HTTP_ERROR);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(file->getState(), filestore_manager::NOT_DOWNLOADED);
    EXPECT_TRUE(listing(received).isEmpty());
}

struct HostileCase {
    const char* name;
    const char* stored;
    const char* lands;  // null: nothing lands, WRITE_ERROR
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileName : public FilestoreLive, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileName, ChangesOnlyTheReceivedFilesFolder)
{
    const HostileCase& c = GetParam();
    const auto keys = startStore({stored(QString::fromUtf8(c.stored), payload.size(),
                                         https(QStringLiteral("files/payload.bin")))});
    ASSERT_EQ(keys.size(), 1);
    auto before = listing(sandbox.path());
    const Outcome outcome = download(manager()->getFile(keys.first()));
    auto after = listing(sandbox.path());
    for (auto* map : {&before, &after})
        for (auto it = map->begin(); it != map->end();)
            it = !it.key().startsWith(QLatin1String("home/Downloads")) || it.key() == QLatin1String("home/Downloads")
                     ? std::next(it)
                     : map->erase(it);
    // Outside the received-files folder nothing changed (the database's
    // folder aside).
    for (auto* map : {&before, &after})
        for (auto it = map->begin(); it != map->end();)
            it = it.key().startsWith(QLatin1String("data")) || it.key() == QLatin1String("stored.json")
                     ? map->erase(it)
                     : std::next(it);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs/x")));
    if (c.lands) {
        EXPECT_EQ(outcome.finished, 1);
        EXPECT_EQ(listing(received).keys(), QStringList{QString::fromUtf8(c.lands)});
        EXPECT_EQ(test_support::readFile(received + QLatin1Char('/') + QString::fromUtf8(c.lands)), payload);
    } else {
        EXPECT_EQ(outcome.errors, QList<int>{filestore_manager::WRITE_ERROR});
        EXPECT_TRUE(listing(received).isEmpty());
    }
}

const HostileCase hostileCases[] = {
    {"UpTwoFolders", "../../evil", "evil"},
    {"Absolute", "/abs/x", "x"},
    {"Subfolder", "a/b", "b"},
    {"DotDot", "..", nullptr},
    {"Dot", ".", nullptr},
    {"Empty", "", nullptr},
    {"Backslash", "a\\b", "b"},
    // What XML can carry of the control characters: DEL and the C1 set.
    {"ControlCharacters", "c\x7f" "d\u0085" "e", "cde"},
    {"TrailingSlash", "dir/", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Names, HostileName, ::testing::ValuesIn(hostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Receipts : public FilestoreLive
{
protected:
    void startBob()
    {
        const peers::ProsodyEnvironment& env = peers::prosody();
        bob.process().setProcessChannelMode(QProcess::SeparateChannels);
        ASSERT_TRUE(bob.start(QStringLiteral("/usr/bin/python3"),
                              {peers::scriptsDir() + QStringLiteral("/filestore/receipt_client.py"),
                               QStringLiteral("--jid"), env.jid(QStringLiteral("bob")) + QStringLiteral("/phone"),
                               QStringLiteral("--password"), env.passwords.value(QStringLiteral("bob")),
                               QStringLiteral("--host"), env.host, QStringLiteral("--port"),
                               QString::number(env.c2sPort), QStringLiteral("--ca"), env.caFile})
                    > 0);
        ASSERT_TRUE(test_support::waitUntil(
            [&] {
                bobOutput += bob.process().readAllStandardOutput();
                return bobOutput.contains("READY") || bob.process().state() == QProcess::NotRunning;
            },
            15000))
            << bob.process().readAllStandardError().constData();
    }

    QList<QJsonObject> bobReceipts()
    {
        bobOutput += bob.process().readAllStandardOutput();
        QList<QJsonObject> receipts;
        for (const QByteArray& line : bobOutput.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains(QStringLiteral("receipt")))
                receipts.append(object);
        }
        return receipts;
    }

    QByteArray notice(const QString& name, const QString& id) const
    {
        // To the signed-in resource: the client has sent no presence.
        const QJsonObject order{{QStringLiteral("to"), peers::prosody().jid(QStringLiteral("alice")) + QStringLiteral("/desk")},
                                {QStringLiteral("id"), id},
                                {QStringLiteral("receipt"), true},
                                {QStringLiteral("file"), QJsonObject{{QStringLiteral("name"), name},
                                                                     {QStringLiteral("size"), 5},
                                                                     {QStringLiteral("sender"),
                                                                      peers::prosody().jid(QStringLiteral("bob"))}}}};
        return QJsonDocument(order).toJson(QJsonDocument::Compact) + '\n';
    }

    QByteArray bobOutput;
};

TEST_F(Receipts, NoticeGetsExactlyOneReceiptAndAPretenderNone)
{
    startBob();
    startStore({});
    QSignalSpy arrived(manager(), &FilestoreManager::notifyNewFilesArrived);
    store.peer().process().write(notice(QStringLiteral("note.txt"), QStringLiteral("n-1")));
    ASSERT_TRUE(test_support::waitUntil([&] { return arrived.count() > 0; }, 10000))
        << store.lines().join('\n').constData() << store.peer().process().readAllStandardError().constData();
    ASSERT_TRUE(test_support::waitUntil([&] { return !bobReceipts().isEmpty(); }, 10000)) << bobOutput.constData();
    // The same notice again stores and sends nothing.
    store.peer().process().write(notice(QStringLiteral("note.txt"), QStringLiteral("n-1")));
    // Bob pretending to be the store: nothing stored, nothing sent.
    bob.process().write(notice(QStringLiteral("fake.txt"), QStringLiteral("n-2")));
    test_support::waitPeriod(1500);
    const auto receipts = bobReceipts();
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts.first().value(QStringLiteral("receipt")).toString(), QStringLiteral("n-1"));
    EXPECT_TRUE(receipts.first().value(QStringLiteral("from")).toString().startsWith(
        peers::prosody().jid(QStringLiteral("alice"))));
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(manager()->list().size(), 1);
    EXPECT_EQ(manager()->getUnreadCount(), 1);
    // The cache holds it, so the next sign-in lists it read mark and all.
    EXPECT_EQ(persistence::PersistenceManager::getInstance()->getFilesContainer()->getReceivedFiles().size(), 1);
}

TEST_F(FilestoreLive, DeleteAndForwardReachTheStore)
{
    const auto keys = startStore({stored(QStringLiteral("one.bin"), 10, https(QStringLiteral("x"))),
                                  stored(QStringLiteral("two.bin"), 20, https(QStringLiteral("y")))});
    ASSERT_EQ(keys.size(), 2);
    QSignalSpy forwarded(manager(), &FilestoreManager::notifyFilesForwarded);
    manager()->forward(keys.at(0), {std::make_shared<object_library::JabberId>(peers::prosody().jid(QStringLiteral("bob"))),
                                    std::make_shared<object_library::JabberId>(peers::prosody().jid(QStringLiteral("carol")))});
    ASSERT_TRUE(test_support::waitUntil([&] { return forwarded.count() > 0; }, 10000));
    QSignalSpy deleted(manager(), &FilestoreManager::notifyFilesDeleted);
    manager()->delFile(manager()->getFile(keys.at(1)));
    ASSERT_TRUE(test_support::waitUntil([&] { return deleted.count() > 0; }, 10000));
    EXPECT_EQ(manager()->list(), QList<QString>{keys.at(0)});
    bool sawForward = false, sawDelete = false;
    for (const QJsonObject& event : events()) {
        if (event.value(QStringLiteral("event")) == QLatin1String("forward")) {
            sawForward = true;
            EXPECT_EQ(event.value(QStringLiteral("name")).toString(), QStringLiteral("one.bin"));
            EXPECT_EQ(event.value(QStringLiteral("to")).toArray().size(), 2);
        }
        if (event.value(QStringLiteral("event")) == QLatin1String("delete")) {
            sawDelete = true;
            EXPECT_EQ(event.value(QStringLiteral("name")).toString(), QStringLiteral("two.bin"));
        }
    }
    EXPECT_TRUE(sawForward);
    EXPECT_TRUE(sawDelete);
    EXPECT_EQ(persistence::PersistenceManager::getInstance()->getFilesContainer()->getReceivedFiles().size(), 1);
}

TEST_F(FilestoreLive, TextMessageGoesAsMessageTxtAndIsRecordedAsSent)
{
    startStore({});
    const QString text = QStringLiteral("Grüße, bob ✓");
    auto upload = manager()->uploadFileTo(QString(), std::make_shared<object_library::JabberId>(
                                                         peers::prosody().jid(QStringLiteral("bob"))),
                                          QString(), text);
    ASSERT_TRUE(upload);
    const QString temporary = upload->getUploadFile()->getFileName();
    EXPECT_TRUE(QFileInfo::exists(temporary));
    QSignalSpy sent(manager(), &FilestoreManager::notifyFileSent);
    upload->startUpload();
    ASSERT_TRUE(test_support::waitUntil([&] { return sent.count() > 0; }, 20000));
    const auto file = sent.first().at(0).value<std::shared_ptr<FilestoreFile>>();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getTags(), QStringLiteral("message"));
    EXPECT_EQ(file->getSize(), text.toUtf8().size());
    EXPECT_TRUE(file->getFileData()->getName().startsWith(QStringLiteral("sent{")));
    EXPECT_FALSE(file->getFileData()->getReceived());
    QString offeredName;
    QString closeDigest;
    for (const QJsonObject& event : events()) {
        if (event.value(QStringLiteral("event")) == QLatin1String("start")) {
            offeredName = event.value(QStringLiteral("name")).toString();
            EXPECT_TRUE(event.value(QStringLiteral("message")).toBool());
        }
        if (event.value(QStringLiteral("event")) == QLatin1String("close"))
            closeDigest = event.value(QStringLiteral("sha256")).toString();
    }
    EXPECT_EQ(offeredName, QStringLiteral("message.txt"));
    EXPECT_EQ(closeDigest,
              QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex()));
    // A sent file cannot be forwarded: nothing goes out.
    QSignalSpy forwardError(manager(), &FilestoreManager::notifyErrorForwarding);
    manager()->forward(file->getKey(), std::make_shared<object_library::JabberId>(QStringLiteral("carol@velmora.test")));
    EXPECT_EQ(forwardError.count(), 1);
    upload.reset();
    test_support::waitUntil([&] { return !QFileInfo::exists(temporary); });
    EXPECT_FALSE(QFileInfo::exists(temporary));
    for (const QJsonObject& event : events(200))
        EXPECT_NE(event.value(QStringLiteral("event")).toString(), QStringLiteral("forward"));
}

} // namespace
