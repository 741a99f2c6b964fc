// The real program in the demo of `make run` (scripts/demo-services, started
// and stopped by ctest around this program), as the user the suite runs as,
// on the X screen of the xdesktop fixture: it signs in with every service
// component answering and writes no ERROR, and a double click on Ada opens
// her chat window with its transcript page, where a message reaches her;
// the Start Group Chat picker offers the contacts who are online; a number
// on the dial pad is called and answered.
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
        // As users run it: no web engine switch of the caller's own
        // environment reaches the client (it decides for itself as root).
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

    // One window as the screen shows it now; a null image when it cannot be
    // taken.
    static QImage windowImage(const QString& window)
    {
        const QString shot = s_demo + QStringLiteral("/window.png");
        QFile::remove(shot);
        if (x(QStringLiteral("import"), {QStringLiteral("-window"), window, shot}) != 0)
            return QImage();
        return QImage(shot);
    }

    // The share of the pixels two pictures of one window differ in (1 when
    // either is missing or their sizes differ).
    static double changedShare(const QImage& before, const QImage& now)
    {
        if (before.isNull() || now.isNull() || before.size() != now.size())
            return now.isNull() ? 0 : 1;
        qint64 changed = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                changed += before.pixel(x, y) != now.pixel(x, y);
        return double(changed) / (qint64(now.width()) * now.height());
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
        {"components/uprofile.out", "\"answered\": \"demo@"},     // the own profile, from the store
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

// Start Group Chat from the main window's Contacts menu offers the demo's
// contacts who are online and take group chats: Ada (online, a green dot)
// and Ben (busy, a red dot); the offline ones are held back. Started with
// both, the room has both in it.
TEST_F(DemoLive, StartGroupChatOffersTheOnlineContactsWhoJoinTheRoom)
{
    QByteArray found;
    ASSERT_EQ(x(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Velmora$")},
                &found),
              0);
    const QString mainWindow = QString::fromUtf8(found.split('\n').first()).trimmed();
    // As a keyboard user gets there: Alt to the menu bar, across to
    // Contacts, down to Start Group Chat (the fourth entry).
    ASSERT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow}), 0);
    ASSERT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt")}), 0);
    ASSERT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
                                            QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"),
                                            QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                            QStringLiteral("Down"), QStringLiteral("Return")}),
              0);
    QString picker;
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            QByteArray out;
            if (x(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), QStringLiteral("^Start Group Chat")},
                  &out)
                != 0)
                return false;
            picker = QString::fromUtf8(out.split('\n').first()).trimmed();
            return !picker.isEmpty();
        },
        ANSWER_WAIT_MS))
        << "the Start Group Chat window did not open";

    // The presence dots of the offered contacts, in the window's own picture.
    const QString shot = artifactsFolder() + QStringLiteral("/demo-start-group-chat.png");
    int green = 0;
    int red = 0;
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            if (x(QStringLiteral("import"), {QStringLiteral("-window"), picker, shot}) != 0)
                return false;
            const QImage image(shot);
            green = red = 0;
            for (int py = 0; py < image.height(); ++py)
                for (int px = 0; px < image.width(); ++px) {
                    const QColor c(image.pixel(px, py));
                    if (c.green() > 140 && c.red() < 120 && c.blue() < 120)
                        ++green;
                    else if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                        ++red;
                }
            return green > 0 && red > 0;
        },
        ANSWER_WAIT_MS))
        << "the picker does not offer Ada and Ben (green " << green << ", red " << red << "): " << shot.toStdString();

    // Both chosen (the first row, Add, twice: Ben moves up when Ada goes),
    // the group chat starts, and both join the room they are invited to.
    const auto click = [&](int px, int py) {
        return x(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), picker,
                                             QString::number(px), QString::number(py), QStringLiteral("click"),
                                             QStringLiteral("1")});
    };
    // Each click is taken once the picker has shown what the last one did.
    const auto clickAndWaitForTheWindow = [&](int px, int py) {
        const QImage before = windowImage(picker);
        EXPECT_EQ(click(px, py), 0);
        EXPECT_TRUE(test_support::waitUntil(
            [&] {
                const QImage now = windowImage(picker);
                return !now.isNull() && now != before;
            },
            ANSWER_WAIT_MS))
            << "the picker did not change after the click at " << px << "," << py;
    };
    for (int i = 0; i < 2; ++i) {
        clickAndWaitForTheWindow(60, 44);
        clickAndWaitForTheWindow(157, 363);
    }
    EXPECT_EQ(click(390, 403), 0);
    for (const char* contact : {"ada@", "ben@"})
        EXPECT_TRUE(test_support::waitUntil(
            [&] {
                for (const QByteArray& line : demoFile(QStringLiteral("contacts.out")).split('\n'))
                    if (line.contains("\"joined\"") && line.contains(contact))
                        return true;
                return false;
            },
            ANSWER_WAIT_MS))
            << contact << " did not join the group chat:\n" << demoFile(QStringLiteral("contacts.out")).toStdString();
    EXPECT_TRUE(screenshot(artifactsFolder() + QStringLiteral("/demo-group-chat.png")));
}

// A phone number typed on the dial pad is called through the paid-call
// route, which the demo's service takes: the call is answered and sound
// flows both ways (the service plays the caller's words back).
TEST_F(DemoLive, ANumberOnTheDialPadIsCalledAndAnswered)
{
    QByteArray found;
    ASSERT_EQ(x(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Velmora$")},
                &found),
              0);
    const QString mainWindow = QString::fromUtf8(found.split('\n').first()).trimmed();
    QByteArray geometry;
    ASSERT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), mainWindow}, &geometry),
              0);
    const QRegularExpressionMatch height = QRegularExpression(QStringLiteral("HEIGHT=(\\d+)")).match(QString::fromUtf8(geometry));
    ASSERT_TRUE(height.hasMatch()) << geometry.toStdString();
    // The dial pad's tab, second from the left at the window's foot; the
    // number field takes what is typed, Return dials.
    ASSERT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow}), 0);
    const QImage before = windowImage(mainWindow);
    ASSERT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), mainWindow,
                                            QStringLiteral("79"), QString::number(height.captured(1).toInt() - 21),
                                            QStringLiteral("click"), QStringLiteral("1")}),
              0);
    // The keys go to the dial pad once it shows: the pane below the header
    // changes, not only the tab under the pointer.
    EXPECT_TRUE(test_support::waitUntil([&] { return changedShare(before, windowImage(mainWindow)) > 0.2; },
                                        ANSWER_WAIT_MS))
        << "the dial pad's tab did not change the window";
    // The keys go to the main window: a window of an earlier case (the room,
    // brought forward as its members join) may have taken the focus since.
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            QByteArray active;
            return x(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow}) == 0
                   && x(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &active) == 0
                   && active.trimmed() == mainWindow.toUtf8();
        },
        ANSWER_WAIT_MS))
        << "the main window does not keep the focus";
    const QString number = QStringLiteral("+15550100");
    EXPECT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}), 0);
    EXPECT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), number}), 0);
    EXPECT_EQ(x(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);

    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            const QByteArray route = demoFile(QStringLiteral("components/vout.out"));
            return route.contains("\"responder\": \"" + number.toUtf8() + "\"") && route.contains("\"event\": \"media\"");
        },
        ANSWER_WAIT_MS))
        << "the number was not called through the paid-call route:\n"
        << demoFile(QStringLiteral("components/vout.out")).toStdString() << log().toStdString();
    EXPECT_TRUE(test_support::waitUntil([] { return log().contains("Call answered"); }, ANSWER_WAIT_MS))
        << log().toStdString();
    EXPECT_TRUE(screenshot(artifactsFolder() + QStringLiteral("/demo-number-call.png")));

    EXPECT_FALSE(crashed());
}

} // namespace
