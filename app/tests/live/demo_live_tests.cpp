// The real program in the demo of `make run` (scripts/demo-services, started
// and stopped by ctest around this program), as the user the suite runs as,
// on the X screen of the xdesktop fixture: it signs in with every service
// component answering and writes no ERROR, and a double click on Ada opens
// her chat window with its transcript page, where a message reaches her.
#include "testsupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// How long the client's start may take, and a window's first page, a
// request or an answer (each scaled by the suite's time factor).
constexpr int START_WAIT_MS = 30000;
constexpr int ANSWER_WAIT_MS = 15000;

const QByteArray kListShown = "the contact list is shown";
const QByteArray kTranscriptReady = "the transcript page is ready";
// Ada's picture on the demo's web host is this one colour.
const QRgb kAdaPicture = qRgb(0x5b, 0x7f, 0xa6);

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString artifactsFolder()
{
    const QString folder = test_support::binaryDir() + QStringLiteral("/artifacts");
    QDir().mkpath(folder);
    return folder;
}

class DemoLive : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_demo = qEnvironmentVariable("VELMORA_DEMO_SETUP");
        s_display = QString::fromUtf8(readFile(test_support::serverPath("VELMORA_XDESKTOP_DISPLAY_FILE"))).trimmed();
        for (const QByteArray& line : readFile(s_demo + QStringLiteral("/demo.env")).split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                s_env.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        if (s_demo.isEmpty() || s_display.isEmpty() || s_env.isEmpty())
            return;
        // The client as make run starts it: in the demo's session (its home,
        // the password in the secret service, the notification daemon).
        s_client = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), s_display);
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // As users run it: the test main's switch that lets the web engine
        // run as root without its sandbox is not theirs.
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        s_client->setProcessEnvironment(environment);
        s_client->setProcessChannelMode(QProcess::MergedChannels);
        s_client->setStandardOutputFile(s_demo + QStringLiteral("/client.out"));
        s_client->start(QStringLiteral("bash"),
                        QStringList{test_support::sourceDir() + QStringLiteral("/scripts/demo-services"),
                                    QStringLiteral("session"), s_demo,
                                    test_support::buildPath(QStringLiteral(VELMORA_EXECUTABLE))}
                            + s_env.value(QStringLiteral("VELMORA_DEMO_ARGS")).split(QLatin1Char(' '), Qt::SkipEmptyParts));
        s_shown = s_client->waitForStarted(test_support::scaled(10000)) && test_support::waitUntil([] { return log().contains(kListShown); },
                                                                             START_WAIT_MS);
    }

    static void TearDownTestSuite()
    {
        // The fixture's stop ends the session and whatever it left.
        if (s_client) {
            s_client->terminate();
            s_client->waitForFinished(test_support::scaled(5000));
            delete s_client;
            s_client = nullptr;
        }
    }

    void SetUp() override
    {
        VELMORA_REQUIRE_PEER(!s_demo.isEmpty() && !s_env.isEmpty(), "the demo of scripts/demo-services is not running");
        VELMORA_REQUIRE_PEER(!s_display.isEmpty(), "the xdesktop fixture is not running");
        ASSERT_TRUE(s_shown) << "the client did not show its contact list:\n"
                             << log().toStdString() << readFile(s_demo + QStringLiteral("/client.out")).toStdString();
    }

    static QByteArray log() { return readFile(s_env.value(QStringLiteral("VELMORA_DEMO_LOG"))); }
    // Whether the client crashed: its handler leaves a dump.
    static bool crashed()
    {
        const QString crashes = QFileInfo(s_env.value(QStringLiteral("VELMORA_DEMO_LOG"))).absolutePath()
                                + QStringLiteral("/crashes");
        return !QDir(crashes).entryList(QDir::Files).isEmpty();
    }
    static QByteArray demoFile(const QString& name) { return readFile(s_demo + QLatin1Char('/') + name); }

    static QStringList errorLines()
    {
        QStringList lines;
        for (const QByteArray& line : log().split('\n'))
            if (line.contains("[ERROR]"))
                lines << QString::fromUtf8(line);
        return lines;
    }

    // An X tool on the fixture's screen; its exit code, output in out.
    static int x(const QString& program, const QStringList& arguments, QByteArray* out = nullptr)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), s_display);
        tool.setProcessEnvironment(environment);
        tool.start(program, arguments);
        if (!tool.waitForFinished(test_support::scaled(20000)))
            return -1;
        if (out)
            *out = tool.readAllStandardOutput();
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    static bool screenshot(const QString& file)
    {
        QFile::remove(file);
        return x(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}) == 0
               && QFileInfo(file).size() > 0;
    }

    // The middle of the first block of Ada's picture on the screen, found
    // as the user finds her: by her picture. Null while it does not show.
    static QPoint adaOnScreen()
    {
        const QString shot = s_demo + QStringLiteral("/screen.png");
        if (!screenshot(shot))
            return {};
        const QImage screen(shot);
        for (int y = 0; y + 8 < screen.height(); y += 2)
            for (int x = 0; x + 8 < screen.width(); x += 2) {
                if (screen.pixel(x, y) != kAdaPicture)
                    continue;
                // A block, not a stray pixel of the same shade.
                if (screen.pixel(x + 8, y) == kAdaPicture && screen.pixel(x, y + 8) == kAdaPicture
                    && screen.pixel(x + 8, y + 8) == kAdaPicture)
                    return {x + 4, y + 4};
            }
        return {};
    }

    static QString s_demo;
    static QString s_display;
    static QMap<QString, QString> s_env;
    static QProcess* s_client;
    static bool s_shown;
};

QString DemoLive::s_demo;
QString DemoLive::s_display;
QMap<QString, QString> DemoLive::s_env;
QProcess* DemoLive::s_client = nullptr;
bool DemoLive::s_shown = false;

// Everything the client asks at sign-in has an answer, so the log of the
// sign-in holds no ERROR: the components were asked, the connection check
// before a call passed, and the avatars came from the web host.
TEST_F(DemoLive, TheSignInMeetsEveryServiceAndLogsNoError)
{
    struct Asked {
        const char* file;
        const char* request;
    };
    const Asked asked[] = {
        {"components/saf.out", "\"event\": \"list\""},             // the file store
        {"components/phonebook.out", "\"event\": \"get\""},        // the phone book
        {"components/voutservice.out", "accountbalance"},          // the paid-call balance
        {"components/validate.out", "\"number\""},                 // the phone number
        {"components/fb.out", "\"event\": \"connect\""},           // the Facebook connect address
        {"components/proxy.out", "velmora:notifications"},         // the notification proxy
        {"web.out", "ada@"},                                      // Ada's picture
    };
    for (const Asked& a : asked)
        EXPECT_TRUE(test_support::waitUntil([&] { return demoFile(QString::fromLatin1(a.file)).contains(a.request); },
                                            ANSWER_WAIT_MS))
            << a.file << " was not asked for " << a.request << ":\n"
            << demoFile(QString::fromLatin1(a.file)).toStdString();
    EXPECT_TRUE(test_support::waitUntil([] { return log().contains("onStunTestSucceded"); }, ANSWER_WAIT_MS))
        << "the connection check before a call did not pass:\n" << log().toStdString();
    EXPECT_EQ(errorLines(), QStringList()) << log().toStdString();
}

// A double click on Ada in the contact list opens her chat window, whose
// transcript is a web page: as root too (the engine's sandbox cannot run
// for root). A message typed there reaches her.
TEST_F(DemoLive, ADoubleClickOnAdaOpensHerChatWithItsTranscriptPage)
{
    QPoint ada;
    ASSERT_TRUE(test_support::waitUntil([&] { return !(ada = adaOnScreen()).isNull(); }, ANSWER_WAIT_MS))
        << "Ada's picture does not show in the contact list";
    ASSERT_EQ(x(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(ada.x()), QString::number(ada.y()), QStringLiteral("click"),
                 QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("100"),
                 QStringLiteral("1")}),
              0);
    ASSERT_TRUE(test_support::waitUntil([] { return log().contains(kTranscriptReady) || crashed(); }, START_WAIT_MS)
                && !crashed())
        << (crashed() ? "the client crashed" : "no transcript page") << "; the client's log:\n"
        << log().toStdString() << readFile(s_env.value(QStringLiteral("VELMORA_DEMO_LOG")) + QStringLiteral(".crashed"))
                                      .toStdString()
        << demoFile(QStringLiteral("client.out")).toStdString();
    QByteArray window;
    ASSERT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                            QStringLiteral("^Ada Lovelace$")},
                &window),
              0);
    const QString chatWindow = QString::fromUtf8(window.split('\n').first()).trimmed();

    // The window has the keyboard; what is typed goes to Ada.
    const QString text = QStringLiteral("Hello Ada, this is the live test");
    EXPECT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), chatWindow}), 0);
    EXPECT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}), 0);
    EXPECT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    EXPECT_TRUE(test_support::waitUntil(
        [&] { return demoFile(QStringLiteral("contacts.out")).contains(text.toUtf8()); }, ANSWER_WAIT_MS))
        << demoFile(QStringLiteral("contacts.out")).toStdString();
    EXPECT_TRUE(test_support::waitUntil(
        [] { return demoFile(QStringLiteral("contacts.out")).contains("\"answered\""); }, ANSWER_WAIT_MS));
    // Ada's answer on the page before the picture is taken (it is not
    // looked at: the picture is for a person to see).
    test_support::processEventsFor(1500);
    EXPECT_TRUE(screenshot(artifactsFolder() + QStringLiteral("/demo-chat-with-ada.png")));
    EXPECT_EQ(errorLines(), QStringList());
}

} // namespace
