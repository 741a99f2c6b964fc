// The crash report: the multipart upload as the crash-collection server
// (crashreport_stub.py over HTTPS on loopback, parsing the body with
// email.parser) receives it, its failures, and the reporter window, which
// sends nothing unless the user asks for it with a dump of ours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "crash/dumpfile.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/linux/qbreakpad.h"
#include "ui/notices/crashreportwindow.h"

using desktop_ui::CrashReportWindow;

namespace {

// The part names in the order the server must receive them, compared against the order that
// parts() records.
const QStringList kPartNames = {QStringLiteral("Email"),   QStringLiteral("Comments"), QStringLiteral("ProductName"),
                                QStringLiteral("Version"), QStringLiteral("BuildID"),  QStringLiteral("Log"),
                                QStringLiteral("upload_file_minidump")};

// Appears among the dump's frames by name on the details page.
extern "C" __attribute__((noinline)) void crashReportTestFrame()
{
    // Writing to a volatile static gives the body an effect the optimizer must keep; together with
    // noinline and C linkage, the function keeps its own address and the unmangled name that the
    // details page is expected to show.
    static volatile int sink = 0;
    sink = sink + 1;
}

// Each record is a 4-byte tag, a 4-byte length and then the value, in host byte order. For
// example, record(tag, "1.7") is 8 + 3 = 11 bytes.
QByteArray record(std::uint32_t tag, const QByteArray& value)
{
    const std::uint32_t header[2] = {tag, static_cast<std::uint32_t>(value.size())};
    return QByteArray(reinterpret_cast<const char*>(header), sizeof header) + value;
}

// A dump as the handler writes it: a frame in this program and the maps.
QByteArray dumpBytes()
{
    // The magic and the format version come first, in host byte order, and the tagged records
    // follow.
    QByteArray bytes(crash::kMagic, sizeof crash::kMagic);
    const std::uint32_t version = crash::kFormatVersion;
    bytes.append(reinterpret_cast<const char*>(&version), sizeof version);
    bytes += record(crash::TagProduct, "VelmoraDesktop");
    bytes += record(crash::TagVersion, "1.7");
    bytes += record(crash::TagBuild, "0");
    // Signal 11 is SIGSEGV on Linux, the name the details test looks for.
    const std::int32_t signal = 11;
    bytes += record(crash::TagSignal, QByteArray(reinterpret_cast<const char*>(&signal), sizeof signal));
    // Four bytes past the entry address still lies inside crashReportTestFrame, so resolving it
    // through the maps record of this process names that function.
    const std::uint64_t frame = reinterpret_cast<std::uintptr_t>(&crashReportTestFrame) + 4;
    bytes += record(crash::TagFrames, QByteArray(reinterpret_cast<const char*>(&frame), sizeof frame));
    bytes += record(crash::TagMaps, test_support::readFile(QStringLiteral("/proc/self/maps")));
    // Bytes of every value, the boundary's own characters among them, in a
    // record of a later format version.
    QByteArray every;
    for (int i = 0; i < 256; ++i)
        every += char(i);
    // The tag 99 is not one of crash's known tags, and its value holds all 256 byte values, so the
    // upload must carry records it does not understand byte for byte.
    bytes += record(99, every);
    return bytes;
}

// Returns an empty string once the stub has printed READY, and an error text otherwise; *port is
// written only on success.
QString runStub(QProcess& stub, const QString& folder, const QString& certs, const QStringList& extra, int* port)
{
    const QString portFile = folder + QStringLiteral("/port");
    // Removing an old port file keeps a port from an earlier run from being read.
    QFile::remove(portFile);
    // Stderr goes straight to the test's stderr, while stdout is kept for the READY line and the
    // JSON lines read by requests().
    stub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stub.start(QStringLiteral("/usr/bin/python3"),
               QStringList{test_support::sourcePath(QStringLiteral(CRASHREPORT_STUB)), QStringLiteral("--cert"), certs + QStringLiteral("/server.crt"),
                           QStringLiteral("--key"), certs + QStringLiteral("/server.key"), QStringLiteral("--port-file"),
                           portFile}
                   + extra);
    if (!stub.waitForStarted(test_support::scaled(5000)))
        return QStringLiteral("stub did not start");
    // readLine consumes READY here, so requests() later sees only what the stub prints after it.
    if (!test_support::waitUntil([&] { return stub.canReadLine(); }, 10000) || stub.readLine().trimmed() != "READY")
        return QStringLiteral("stub not ready");
    *port = test_support::readFile(portFile).trimmed().toInt();
    return QString();
}

class CrashReport : public ::testing::Test
{
public:
    // The certificates are made once for the whole suite and shared through the statics; SetUp
    // fails every test if either set is empty.
    static void SetUpTestSuite()
    {
        // One authority for every suite of the program, and another one
        // that the client does not trust.
        s_certs = test_support::testCertificates(QStringLiteral("example.org"));
        s_otherCerts = test_support::testCertificates(QStringLiteral("example.org"), QStringLiteral("other"));
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_certs.isEmpty()) << "the test certificates could not be made (openssl)";
        ASSERT_FALSE(s_otherCerts.isEmpty()) << "the test certificates could not be made (openssl)";
        // The crash folder is emptied and recreated for each test, so no dump from an earlier test
        // is left behind.
        dataFolder = settings::SettingsManager::getVelmoraDirectory();
        QDir(dataFolder + QStringLiteral("/crashes")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dataFolder + QStringLiteral("/crashes")));
        QSettings& settings = settings::SettingsManager::userSettings();
        // Only the first authority is trusted; the wrongAuthority case replaces this after the
        // stub has started.
        settings.setValue(QStringLiteral("Behavior/TrustAnchors"), s_certs + QStringLiteral("/ca.crt"));
        settings.setValue(QStringLiteral("Behavior/UseProxy"), false);
        // The first test expects this name as the request's host, while serve() points the
        // connection at the loopback port through WebHostOverride.
        settings.setValue(QStringLiteral("Behavior/CrashReportHost"), QStringLiteral("crashreports.example.org"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.7.0"));
        // A long default; the failure cases lower it to 700 ms.
        QBreakpad::getInstance()->setTimeout(60000);
        logPath = work.filePath(QStringLiteral("velmora.log"));
        // "the log\n" is what the first test expects to get back after decoding the Log part.
        writeFile(logPath, "the log\n");
    }
    void TearDown() override
    {
        // Any upload still under way is cancelled and allowed to finish before the stub is killed,
        // so none runs into the next test.
        QBreakpad::getInstance()->cancel();
        test_support::waitUntil([] { return !QBreakpad::getInstance()->busy(); });
        QSettings& settings = settings::SettingsManager::userSettings();
        settings.remove(QStringLiteral("Behavior/WebHostOverride"));
        settings.remove(QStringLiteral("Behavior/CrashReportHost"));
        stub.kill();
        stub.waitForFinished(test_support::scaled(3000));
    }

    // A fatal assertion inside this helper returns only from the helper; the test goes on, and its
    // own later expectations then fail.
    void serve(const QStringList& extra = {})
    {
        int port = 0;
        const QString error = runStub(stub, work.path(), s_certs, extra, &port);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_GT(port, 0);
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/WebHostOverride"),
                                                           QStringLiteral("127.0.0.1:%1").arg(port));
    }

    // Static, so the NoDumpCase lambdas can call it without a fixture.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Tests compare this default name with the filename the server records and with the details
    // label.
    QString writeDump(const QString& name = QStringLiteral("1700000000-4242.vlmdump"))
    {
        const QString path = dataFolder + QStringLiteral("/crashes/") + name;
        writeFile(path, dumpBytes());
        return path;
    }

    // Output is collected in m_output across calls, so each call returns every request since the
    // stub started, not only new ones. Empty or non-JSON lines give empty objects and are skipped.
    QList<QJsonObject> requests()
    {
        m_output += stub.readAllStandardOutput();
        QList<QJsonObject> list;
        for (const QByteArray& line : m_output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty())
                list.append(object);
        }
        return list;
    }
    // The one request's parts, by name, as bytes.
    QMap<QString, QByteArray> parts(QStringList* order = nullptr, QString* fileName = nullptr)
    {
        QMap<QString, QByteArray> values;
        const QList<QJsonObject> seen = requests();
        if (seen.size() != 1) {
            ADD_FAILURE() << seen.size() << " requests";
            return values;
        }
        for (const QJsonValue& part : seen.first().value(QStringLiteral("parts")).toArray()) {
            const QJsonObject object = part.toObject();
            const QString name = object.value(QStringLiteral("name")).toString();
            if (order)
                order->append(name);
            if (fileName && !object.value(QStringLiteral("filename")).isNull())
                *fileName = object.value(QStringLiteral("filename")).toString();
            values.insert(name, QByteArray::fromBase64(object.value(QStringLiteral("value_b64")).toString().toLatin1()));
        }
        return values;
    }

    // Posts and waits for the outcome.
    bool upload(const QString& dump, const QString& email, const QString& comments, int timeout = 20000)
    {
        // The spy exists before report() is called, so a completed() emitted during report()
        // itself is already caught.
        QSignalSpy done(QBreakpad::getInstance(), &QBreakpad::completed);
        QBreakpad::getInstance()->report(dump, logPath, email, comments);
        // A completed() that came during report() means wait() may still expire, so the wait
        // counts as failed only when the spy is still empty.
        if (!done.wait(test_support::scaled(timeout)) && done.isEmpty()) {
            ADD_FAILURE() << "no completed()";
            return false;
        }
        return done.first().first().toBool();
    }

    static QString s_certs;
    static QString s_otherCerts;
    QTemporaryDir work;
    QString dataFolder;
    QString logPath;
    QProcess stub;
    // Stub stdout read so far, kept across calls to requests().
    QByteArray m_output;
};

QString CrashReport::s_certs;
QString CrashReport::s_otherCerts;

TEST_F(CrashReport, SevenPartsInOrderTheDumpByteExactAndRemovedAfterA200)
{
    serve();
    const QString dump = writeDump();
    const QByteArray sent = test_support::readFile(dump);
    // Quotes, an ampersand, CRLF, a non-ASCII dash and a percent sign each test that the text is
    // encoded exactly once.
    const QString comments = QStringLiteral("I clicked \"Send\" & then\r\n– it stopped; 100% sure");
    ASSERT_TRUE(upload(dump, QStringLiteral("someone@example.org"), comments));

    const QList<QJsonObject> seen = requests();
    ASSERT_EQ(seen.size(), 1);
    const QJsonObject request = seen.first();
    EXPECT_EQ(request.value(QStringLiteral("path")).toString(), QStringLiteral("/submit/"));
    EXPECT_EQ(request.value(QStringLiteral("host")).toString(), QStringLiteral("crashreports.example.org"));
    EXPECT_TRUE(request.value(QStringLiteral("user_agent")).toString().contains(QStringLiteral("Linux")));
    const QString boundary = request.value(QStringLiteral("boundary")).toString();
    EXPECT_GE(boundary.size(), 32);
    // Seven part openings and the closing line: nowhere else.
    EXPECT_EQ(request.value(QStringLiteral("boundary_count")).toInt(), 8);
    // The closing line is 2 + 2 + boundary + 2 + 2 = boundary + 8 bytes, so right() keeps all of
    // it. With a 32-character boundary, that is 40 bytes.
    EXPECT_EQ(QByteArray::fromBase64(request.value(QStringLiteral("ends_with")).toString().toLatin1()),
              QByteArray("\r\n--" + boundary.toLatin1() + "--\r\n").right(boundary.size() + 8));

    QStringList order;
    QString fileName;
    const QMap<QString, QByteArray> values = parts(&order, &fileName);
    EXPECT_EQ(order, kPartNames);
    // '@' is percent-encoded as %40.
    EXPECT_EQ(values.value(QStringLiteral("Email")), QByteArray("someone%40example.org"));
    EXPECT_EQ(values.value(QStringLiteral("Comments")), comments.toUtf8().toPercentEncoding());
    // Decoding once must give back the original UTF-8, which rules out double encoding.
    EXPECT_EQ(QByteArray::fromPercentEncoding(values.value(QStringLiteral("Comments"))), comments.toUtf8());
    EXPECT_EQ(values.value(QStringLiteral("ProductName")), QByteArray("VelmoraDesktop"));
    EXPECT_EQ(values.value(QStringLiteral("Version")), QByteArray("1.7"));
    EXPECT_EQ(values.value(QStringLiteral("BuildID")), QByteArray("0"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(values.value(QStringLiteral("Log"))), QByteArray("the log\n"));
    EXPECT_EQ(values.value(QStringLiteral("upload_file_minidump")), sent);
    EXPECT_EQ(fileName, QStringLiteral("1700000000-4242.vlmdump"));
    // The dump is deleted only after the server's success answer.
    EXPECT_FALSE(QFileInfo::exists(dump));
}

TEST_F(CrashReport, EmptyEmailAndCommentsAreStillSent)
{
    serve();
    ASSERT_TRUE(upload(writeDump(), QString(), QString()));
    QStringList order;
    const QMap<QString, QByteArray> values = parts(&order);
    EXPECT_EQ(order, kPartNames);
    // Empty values are still sent as parts, so the names and their order stay the same.
    EXPECT_TRUE(values.value(QStringLiteral("Email")).isEmpty());
    EXPECT_TRUE(values.value(QStringLiteral("Comments")).isEmpty());
}

// The upload itself takes nothing but a dump of ours in the crash folder,
// whatever its caller passes.
TEST_F(CrashReport, OnlyOurDumpsInTheCrashFolderAreUploaded)
{
    serve();
    // Four refused paths: a valid dump outside the crash folder, a symlink in the folder that
    // points to it, a file in the folder without the magic, and a ".." path that leads back to the
    // link.
    const QString inHome = test_support::testHome() + QStringLiteral("/private.vlmdump");
    writeFile(inHome, dumpBytes());
    const QString link = dataFolder + QStringLiteral("/crashes/link.vlmdump");
    ASSERT_TRUE(QFile::link(inHome, link));
    const QString plain = dataFolder + QStringLiteral("/crashes/plain.vlmdump");
    writeFile(plain, "no magic here");
    for (const QString& path : {inHome, link, plain, dataFolder + QStringLiteral("/crashes/../crashes/link.vlmdump")}) {
        EXPECT_FALSE(upload(path, QString(), QString())) << path.toStdString();
        EXPECT_FALSE(QBreakpad::getInstance()->busy());
    }
    // None of the four reached the server.
    EXPECT_TRUE(requests().isEmpty());
    // Refused files are left where they were.
    EXPECT_TRUE(QFileInfo::exists(inHome));
    EXPECT_TRUE(QFileInfo::exists(plain));
}

struct LogCase {
    const char* name;
    QByteArray log;
    QByteArray sent;  // what the server decodes
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.name;
}

class CrashReportLog : public CrashReport, public ::testing::WithParamInterface<LogCase>
{
};

// The Log part, percent-decoded once, and logTail() must both equal the expected tail.
TEST_P(CrashReportLog, TheTailStartsAtAWholeCharacterAndIsEncodedOnce)
{
    serve();
    writeFile(logPath, GetParam().log);
    ASSERT_TRUE(upload(writeDump(), QString(), QString()));
    const QByteArray encoded = parts().value(QStringLiteral("Log"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(encoded), GetParam().sent);
    EXPECT_EQ(QBreakpad::logTail(logPath).toUtf8(), GetParam().sent);
}

const QByteArray kEuro("\xE2\x82\xAC");  // three bytes

// The tail keeps the last 5000 bytes. of5001 drops the leading 'b'. In cutInsideACharacter, 1667 ×
// 3 = 5001 bytes, so the cut falls one byte into the first character; its two remaining bytes are
// dropped, leaving 4998 bytes, or 1666 characters. upToAZeroByte stops at the zero byte, and
// utf8Whole keeps all four bytes.
INSTANTIATE_TEST_SUITE_P(
    Tails, CrashReportLog,
    ::testing::Values(LogCase{"exactly5000", QByteArray(5000, 'a'), QByteArray(5000, 'a')},
                      LogCase{"of5001", "b" + QByteArray(5000, 'a'), QByteArray(5000, 'a')},
                      LogCase{"cutInsideACharacter", kEuro.repeated(1667), kEuro.repeated(1666)},
                      LogCase{"upToAZeroByte", QByteArray("before") + '\0' + "after", QByteArray("before")},
                      LogCase{"utf8Whole", kEuro + "x", kEuro + "x"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    const char* stubOption;  // "" for none
    bool otherAuthority;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class CrashReportFailure : public CrashReport, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CrashReportFailure, IsReportedAndKeepsTheDump)
{
    const FailureCase& c = GetParam();
    QStringList extra;
    // "--status" makes the stub answer 500, "--silent" makes it never answer, and "" adds nothing.
    if (QByteArray(c.stubOption) == "--status")
        extra << QStringLiteral("--status") << QStringLiteral("500");
    else if (QByteArray(c.stubOption) == "--silent")
        extra << QStringLiteral("--silent");
    serve(extra);
    // Swapped after the stub has started, so the client distrusts the certificate the stub is
    // serving.
    if (c.otherAuthority)
        settings::SettingsManager::userSettings().setValue(QStringLiteral("Behavior/TrustAnchors"),
                                                           s_otherCerts + QStringLiteral("/ca.crt"));
    // An unscaled 700 ms, so neverAnswers fails well before upload()'s own wait runs out.
    QBreakpad::getInstance()->setTimeout(700);
    const QString dump = writeDump();
    EXPECT_FALSE(upload(dump, QString(), QString()));
    EXPECT_FALSE(QBreakpad::getInstance()->busy());
    EXPECT_TRUE(QFileInfo::exists(dump));
    // A server that was not trusted never saw the form.
    if (c.otherAuthority) {
        EXPECT_TRUE(requests().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, CrashReportFailure,
                         ::testing::Values(FailureCase{"wrongAuthority", "", true},
                                           FailureCase{"serverError", "--status", false},
                                           FailureCase{"neverAnswers", "--silent", false}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// --- The reporter window ------------------------------------------------

class ReporterWindow : public CrashReport
{
public:
    // Tests read send and restart after acting on the window, so the window writes into these
    // fixture members; the returned window must be destroyed before the fixture.
    std::unique_ptr<CrashReportWindow> open(const QString& dump)
    {
        auto window = std::make_unique<CrashReportWindow>(dump, logPath, send, restart, nullptr);
        window->show();
        window->raise();
        // Made active so that key clicks such as Escape reach it.
        QApplication::setActiveWindow(window.get());
        return window;
    }
    // Nothing was posted, and nothing is under way.
    void expectNothingSent()
    {
        EXPECT_FALSE(QBreakpad::getInstance()->busy());
        EXPECT_TRUE(requests().isEmpty());
    }
    // Starts true, so the tests can see the window clear it.
    bool send = true;
    bool restart = false;
};

struct NoDumpCase {
    const char* name;
    // Builds the refused path and may use the fixture's crash folder.
    std::function<QString(ReporterWindow*)> make;
};

void PrintTo(const NoDumpCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReporterWindowNoDump : public ReporterWindow, public ::testing::WithParamInterface<NoDumpCase>
{
};

TEST_P(ReporterWindowNoDump, SaysThereIsNothingToSendAndSendsNothing)
{
    serve();
    const QString path = GetParam().make(this);
    auto window = open(path);
    EXPECT_FALSE(window->hasReport());
    EXPECT_FALSE(window->checkBox_tellVelmora->isChecked());
    EXPECT_FALSE(window->checkBox_tellVelmora->isEnabled());
    EXPECT_FALSE(send);
    EXPECT_EQ(window->label_reportWillBeSent->text(), QStringLiteral("There is no crash report to send."));
    window->pushButton_close->click();
    EXPECT_FALSE(window->isVisible());
    expectNothingSent();
    // isFile follows symlinks, so the link case is checked too; the missing case has no file to
    // check.
    if (QFileInfo(path).isFile()) {
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refused, ReporterWindowNoDump,
    ::testing::Values(
        NoDumpCase{"fileInHome",
                   [](ReporterWindow* t) {
                       const QString path = test_support::testHome() + QStringLiteral("/secret.vlmdump");
                       CrashReport::writeFile(path, dumpBytes());
                       return path;
                   }},
        NoDumpCase{"symlinkInCrashFolder",
                   [](ReporterWindow* t) {
                       const QString target = test_support::testHome() + QStringLiteral("/target.vlmdump");
                       CrashReport::writeFile(target, dumpBytes());
                       const QString link = t->dataFolder + QStringLiteral("/crashes/link.vlmdump");
                       QFile::link(target, link);
                       return link;
                   }},
        NoDumpCase{"withoutMagic",
                   [](ReporterWindow* t) {
                       const QString path = t->dataFolder + QStringLiteral("/crashes/plain.vlmdump");
                       CrashReport::writeFile(path, "just some text");
                       return path;
                   }},
        NoDumpCase{"oversized",
                   [](ReporterWindow* t) {
                       const QString path = t->dataFolder + QStringLiteral("/crashes/huge.vlmdump");
                       QByteArray bytes = dumpBytes();
                       // Appending kMaxDumpSize bytes to a valid dump pushes the total past the
                       // limit by the dump's own size.
                       bytes.append(QByteArray(int(crash::kMaxDumpSize), 'x'));
                       CrashReport::writeFile(path, bytes);
                       return path;
                   }},
        NoDumpCase{"missing",
                   [](ReporterWindow* t) { return t->dataFolder + QStringLiteral("/crashes/gone.vlmdump"); }}),
    [](const ::testing::TestParamInfo<NoDumpCase>& info) { return std::string(info.param.name); });

struct LeaveCase {
    const char* name;
    std::function<void(CrashReportWindow*)> leave;
    bool restartAfter;
};

void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReporterWindowLeave : public ReporterWindow, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(ReporterWindowLeave, SendsNothing)
{
    serve();
    const QString dump = writeDump();
    auto window = open(dump);
    ASSERT_TRUE(window->hasReport());
    window->plainTextEdit_comments->setPlainText(QStringLiteral("a comment"));
    GetParam().leave(window.get());
    // Polled, since hiding may happen through queued events.
    EXPECT_TRUE(test_support::waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(restart, GetParam().restartAfter);
    expectNothingSent();
    EXPECT_TRUE(QFileInfo::exists(dump));
}

// Escape and close() send nothing even with reporting still ticked; only the close button with the
// box ticked sends, as a later test shows.
INSTANTIATE_TEST_SUITE_P(
    Ways, ReporterWindowLeave,
    ::testing::Values(LeaveCase{"escape", [](CrashReportWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
                      LeaveCase{"closeButton", [](CrashReportWindow* w) { w->close(); }, false},
                      LeaveCase{"uncheckedThenClose",
                                [](CrashReportWindow* w) {
                                    w->checkBox_tellVelmora->setChecked(false);
                                    w->pushButton_close->click();
                                },
                                false},
                      LeaveCase{"uncheckedThenRestart",
                                [](CrashReportWindow* w) {
                                    w->checkBox_tellVelmora->setChecked(false);
                                    w->pushButton_restart->click();
                                },
                                true}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// Unticking clears send, disables every part of the form and empties the label; ticking again
// restores both the flag and the text.
TEST_F(ReporterWindow, UncheckingDisablesTheFormAndClearsTheSendFlag)
{
    auto window = open(writeDump());
    window->checkBox_tellVelmora->setChecked(false);
    EXPECT_FALSE(send);
    EXPECT_FALSE(window->pushButton_seeDetails->isEnabled());
    EXPECT_FALSE(window->plainTextEdit_comments->isEnabled());
    EXPECT_FALSE(window->labelCommentsHeader->isEnabled());
    EXPECT_FALSE(window->checkBox_mailMe->isEnabled());
    EXPECT_FALSE(window->lineEdit_mail->isEnabled());
    EXPECT_TRUE(window->label_reportWillBeSent->text().isEmpty());
    window->checkBox_tellVelmora->setChecked(true);
    EXPECT_TRUE(send);
    EXPECT_EQ(window->label_reportWillBeSent->text(), QStringLiteral("The crash report will be sent to Velmora"));
}

// Close with sending on: the window-modal progress sheet until the server
// has answered; both pages and the sheet are kept as pictures.
TEST_F(ReporterWindow, CloseSendsWithTheProgressSheetAndTheAddressTyped)
{
    ui_test::ShippedLook look;
    serve();
    const QString dump = writeDump();
    writeFile(logPath, "[INFO]: Velmora 1.7.0 started\n[INFO]: signing in\n");
    auto window = open(dump);
    ui_test::saveScreenshot(window.get(), QStringLiteral("crash-reporter-feedback.png"));

    window->pushButton_seeDetails->click();
    EXPECT_EQ(window->stackedWidget->currentWidget(), window->pageDetails);
    const QString details = window->plainTextEdit_details->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("crashReportTestFrame"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("SIGSEGV"))) << details.toStdString();
    // The dump's frame comes before the log text in the details.
    EXPECT_LT(details.indexOf(QStringLiteral("crashReportTestFrame")), details.indexOf(QStringLiteral("signing in")));
    EXPECT_TRUE(window->label_details->text().contains(QStringLiteral("1700000000-4242.vlmdump")));
    ui_test::saveScreenshot(window.get(), QStringLiteral("crash-reporter-details.png"));
    // A second visit shows the log as it was.
    writeFile(logPath, "changed");
    window->pushButton_GiveFeedback->click();
    window->pushButton_seeDetails->click();
    EXPECT_EQ(window->plainTextEdit_details->toPlainText(), details);
    window->pushButton_GiveFeedback->click();

    window->plainTextEdit_comments->setPlainText(QStringLiteral("clicked the tray"));
    window->checkBox_mailMe->setChecked(true);
    EXPECT_TRUE(window->lineEdit_mail->isEnabled());
    QTest::keyClicks(window->lineEdit_mail, QStringLiteral("me@example.org"));

    // The timer runs every 10 ms, keeps the first sight of a visible sheet, and records its
    // modality at that moment.
    bool sheetSeen = false;
    Qt::WindowModality modality = Qt::NonModal;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* sheet = window->progressSheet(); sheet && sheet->isVisible() && !sheetSeen) {
            sheetSeen = true;
            modality = sheet->windowModality();
            ui_test::saveScreenshot(sheet, QStringLiteral("crash-reporter-sending.png"));
        }
    });
    poll.start();
    // The click is queued, so it runs inside waitUntil's event processing, with the poll timer
    // already running.
    QTimer::singleShot(0, window.get(), [&] { window->pushButton_close->click(); });
    ASSERT_TRUE(test_support::waitUntil([&] { return !window->isVisible(); }, 20000));
    EXPECT_FALSE(restart);
    EXPECT_EQ(modality, Qt::WindowModal);
    const QMap<QString, QByteArray> values = parts();
    EXPECT_EQ(values.value(QStringLiteral("Email")), QByteArray("me%40example.org"));
    // Spaces are encoded as %20.
    EXPECT_EQ(values.value(QStringLiteral("Comments")), QByteArray("clicked%20the%20tray"));
    EXPECT_FALSE(QFileInfo::exists(dump));
    EXPECT_TRUE(sheetSeen);
}

// The hint is never sent, nor an address that is none.
TEST_F(ReporterWindow, TheHintAndABadAddressAreRefused)
{
    serve();
    const QString dump = writeDump();
    auto window = open(dump);
    EXPECT_TRUE(window->lineEdit_mail->text().isEmpty());
    EXPECT_EQ(window->lineEdit_mail->placeholderText(), QStringLiteral("Please enter your e-mail address here..."));
    window->checkBox_mailMe->setChecked(true);
    // Both an empty text and a malformed one leave the window open, give the label the error
    // style, and send nothing.
    for (const QString& typed : {QString(), QStringLiteral("not an address")}) {
        window->lineEdit_mail->setText(typed);
        window->pushButton_close->click();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->label_reportWillBeSent->property("style").toString(), QStringLiteral("errorMessage"));
        expectNothingSent();
    }
    // Unticked, the field is not sent whatever it holds.
    window->checkBox_mailMe->setChecked(false);
    // With mailMe unticked, getEmail() is empty even though the field still holds "not an
    // address".
    EXPECT_TRUE(window->getEmail().isEmpty());
}

TEST_F(ReporterWindow, AFailedUploadIsShownAndTheDumpKept)
{
    serve({QStringLiteral("--status"), QStringLiteral("500")});
    const QString dump = writeDump();
    auto window = open(dump);
    // The click is queued, so that the label and the sheet can be watched while the answer
    // arrives.
    QTimer::singleShot(0, window.get(), [&] { window->pushButton_close->click(); });
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return window->label_reportWillBeSent->text().contains(QStringLiteral("could not be sent")); }, 20000));
    EXPECT_TRUE(test_support::waitUntil([&] { return window->progressSheet() == nullptr; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QFileInfo::exists(dump));
    // The text names where the report stays: nothing sends it later.
    EXPECT_TRUE(window->label_reportWillBeSent->text().contains(QDir::toNativeSeparators(dump)))
        << window->label_reportWillBeSent->text().toStdString();
    ui_test::saveScreenshot(window.get(), QStringLiteral("crash-reporter-failed.png"));
    // Unticking first makes the close button leave without trying to send again.
    window->checkBox_tellVelmora->setChecked(false);
    window->pushButton_close->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ReporterWindow, RestartPostsAndClosesAtOnceWithoutTheSheet)
{
    serve();
    const QString dump = writeDump();
    auto window = open(dump);
    QSignalSpy done(QBreakpad::getInstance(), &QBreakpad::completed);
    window->pushButton_restart->click();
    // Restart hides the window at once, while the upload goes on afterwards and is awaited through
    // the spy.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->progressSheet(), nullptr);
    EXPECT_TRUE(restart);
    ASSERT_TRUE(done.wait(test_support::scaled(20000)));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(parts().size(), 7);
    EXPECT_FALSE(QFileInfo::exists(dump));
}

} // namespace
