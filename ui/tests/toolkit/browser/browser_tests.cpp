// The embedded browser under an Xvfb of its own, against the HTTPS page stub
// (shopstub.py) on loopback: Chromium maps shop.velmora.test and its
// subdomains to 127.0.0.1 and every other name to nothing, so no page can
// leave the machine; the stub's test CA is trusted through the throw-away
// home's NSS database. Links that leave the site are caught by URL handlers
// in place of the system browser.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "internationalization/internationalization.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/toolkit/webbrowserwidget.h"

using desktop_ui::FacebookWebBrowserWidget;
using desktop_ui::WebBrowserWidget;
using desktop_ui::WelkinWebBrowserWidget;

namespace {

// --- An Xvfb for the whole program, started before the application object ---

bool listingOnly()
{
    // Reads the whole command line, whose arguments are separated by NUL bytes; appending raw
    // chunks keeps those bytes, and find still locates the flag anywhere in it. When tests are
    // only listed, no Xvfb is started.
    FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (!file)
        return false;
    std::string all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        all.append(buffer, n);
    std::fclose(file);
    return all.find("--gtest_list_tests") != std::string::npos;
}

// Lives as a global, so its constructor runs before main and before the application object, which
// then reads DISPLAY and QT_QPA_PLATFORM. The Chromium flags are set even when only listing.
class ProgramDisplay
{
public:
    ProgramDisplay()
    {
        // Chromium: the test host names to loopback, every other name to
        // nothing; no background traffic of its own.
        setenv("QTWEBENGINE_CHROMIUM_FLAGS",
               "\"--host-resolver-rules=MAP shop.velmora.test 127.0.0.1,MAP *.shop.velmora.test 127.0.0.1,"
               "MAP * ~NOTFOUND\" --disable-background-networking --no-proxy-server",
               1);
        // Listing needs no display; m_pid stays -1 and m_display empty, so running() is false.
        if (listingOnly())
            return;
        int fds[2];
        // If the pipe fails, nothing is started and running() stays false.
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        // Child side: only the write end of the pipe is kept, as descriptor 3, because -displayfd
        // 3 makes Xvfb write its display number there.
        if (m_pid == 0) {
            close(fds[0]);
            // If the write end already is 3, dup2 would do nothing and the close would remove the
            // very descriptor Xvfb needs.
            if (fds[1] != 3) {
                dup2(fds[1], 3);
                close(fds[1]);
            }
            // Xvfb's messages go to /dev/null rather than into the test log.
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
            // Reached only if exec failed; _exit leaves without running the parent's static
            // destructors (including this object's) in the child. The parent then reads end of
            // file and got stays 0.
            _exit(127);
        }
        // The parent drops its write end so that, once the child's copy closes, read returns 0 and
        // the loop ends.
        close(fds[1]);
        char number[32] = {};
        size_t got = 0;
        // Reads one byte at a time, at most 31, so number keeps room for the terminating zero.
        while (got < sizeof number - 1) {
            pollfd wait{fds[0], POLLIN, 0};
            // Xvfb writes its display number once it listens; a loaded
            // machine may take many seconds to start it.
            if (poll(&wait, 1, test_support::scaled(10000)) <= 0)
                break;
            const ssize_t r = read(fds[0], number + got, 1);
            // End of file, an error or the newline ends the number; the newline is written at
            // number[got] but overwritten with zero below.
            if (r <= 0 || number[got] == '\n')
                break;
            ++got;
        }
        close(fds[0]);
        number[got] = 0;
        // No number read, so no display is set; the child, if any, is still killed in the
        // destructor.
        if (got == 0)
            return;
        // For example Xvfb writes "99\n", giving ":99".
        m_display = std::string(":") + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        // Forces the X platform; BrowserTest::SetUp asserts that Qt really chose xcb.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ~ProgramDisplay()
    {
        // SIGTERM then waitpid, so the child is also reaped.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool running() const { return !m_display.empty(); }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

ProgramDisplay g_display;

// --- The page stub ----------------------------------------------------------

class ShopStub
{
public:
    // Runs the stub script with the temporary folder as argument and waits for its JSON "ready"
    // line carrying the port and the CA file's path.
    bool start(bool selfSigned = false)
    {
        QStringList arguments{test_support::sourceDir() + QStringLiteral("/ui/tests/toolkit/browser/shopstub.py"),
                              m_folder.path()};
        if (selfSigned)
            arguments << QStringLiteral("--self-signed");
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(test_support::scaled(5000)))
            return false;
        // On timeout waitFor returns an empty object, so the port reads as 0 and start returns
        // false.
        const QJsonObject ready = waitFor(QStringLiteral("ready"), 20000);
        m_port = ready.value(QStringLiteral("port")).toInt();
        m_ca = ready.value(QStringLiteral("ca")).toString();
        return m_port > 0;
    }
    ~ShopStub()
    {
        // Closes the stub's input, waits up to 3 s (scaled), and only then kills it.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(test_support::scaled(3000)))
            m_process.kill();
        m_process.waitForFinished(test_support::scaled(1000));
    }
    QString url(const QString& path, const QString& host = QStringLiteral("shop.velmora.test")) const
    {
        return QStringLiteral("https://%1:%2%3").arg(host, QString::number(m_port), path);
    }
    QString ca() const { return m_ca; }
    // Returns every request event since the stub started, since m_events only grows; callers
    // compare sizes or take mid(before) to see one test's requests.
    QList<QJsonObject> requests()
    {
        read();
        QList<QJsonObject> out;
        for (const QJsonObject& event : m_events)
            if (event.value(QStringLiteral("event")).toString() == QLatin1String("request"))
                out.append(event);
        return out;
    }

private:
    void read()
    {
        // A zero wait lets QProcess pull in what output is already there without blocking.
        m_process.waitForReadyRead(0);
        while (m_process.canReadLine())
            m_events.append(QJsonDocument::fromJson(m_process.readLine()).object());
    }
    // Polls in steps of up to 100 ms until the scaled timeout; it rescans all events each round,
    // so an event read earlier by another call is still found.
    QJsonObject waitFor(const QString& name, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < test_support::scaled(timeoutMs)) {
            read();
            for (const QJsonObject& event : m_events)
                if (event.value(QStringLiteral("event")).toString() == name)
                    return event;
            m_process.waitForReadyRead(100);
        }
        return {};
    }

    // The stub's folder; it is removed when the ShopStub is destroyed.
    QTemporaryDir m_folder;
    QProcess m_process;
    QList<QJsonObject> m_events;
    int m_port = 0;
    QString m_ca;
};

// Catches what would go to the system browser or another program.
class ExternalOpener : public QObject
{
    Q_OBJECT
public:
    // One static list shared by the constructor and destructor, so every handler set is also
    // unset.
    static const QStringList& schemes()
    {
        static const QStringList list{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                      QStringLiteral("javascript"), QStringLiteral("velmora-test")};
        return list;
    }
    ExternalOpener()
    {
        // QDesktopServices::openUrl for these schemes then calls this object's open slot instead
        // of another program; the slot is found by name, which needs Q_OBJECT and the moc include
        // at the end.
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~ExternalOpener() override
    {
        // Unset before the object dies, so no handler points at a destroyed receiver.
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Every URL handed out, in order; tests check both count and content.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

QVariant runScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    // runJavaScript answers asynchronously; the callback stores the value and raises done.
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    // Spins the event loop for up to 5 s; on timeout the returned QVariant is invalid, so toBool
    // gives false and toString an empty string.
    test_support::waitUntil([&] { return done; }, 5000);
    return result;
}

// True only if a load finished within 20 s and the last finish reported success.
bool loadAndWait(WebBrowserWidget& window, const QString& url)
{
    // The spy is made before setUrl so a quick loadFinished is not missed.
    QSignalSpy finished(window.page(), &QWebEnginePage::loadFinished);
    window.setUrl(url);
    return test_support::waitUntil([&] { return finished.count() > 0; }, 20000) && finished.last().first().toBool();
}

} // namespace

class BrowserTest : public ::testing::Test
{
protected:
    // Once for the program: the table suite below shares the stub.
    static void SetUpTestSuite()
    {
        // BrowserTest and BrowserLinks are two suites, so this runs twice; the second call finds
        // the stub and keeps the first run's state.
        if (stub)
            return;
        // German as the interface language: it must reach every request.
        internationalization::International::getInstance()->setLanguage(QLocale::German);
        internationalization::International::getInstance()->startup();
        stub = new ShopStub;
        stubRunning = stub->start();
        // Without the stub certutilRan stays false as well.
        if (!stubRunning)
            return;
        // The test CA into the home's NSS database, before Chromium reads it.
        const QString nss = QDir::homePath() + QStringLiteral("/.pki/nssdb");
        QDir().mkpath(nss);
        const QString db = QStringLiteral("sql:") + nss;
        // An existing cert9.db means the database exists, so certutil -N (create with empty
        // password) is skipped; creation failing also skips the import.
        const bool exists = QFile::exists(nss + QStringLiteral("/cert9.db"));
        // certutil -A imports the stub's CA with trust "C,,", a trusted CA for TLS servers.
        certutilRan = (exists
                       || QProcess::execute(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("-d"), db,
                                                                         QStringLiteral("--empty-password")})
                              == 0)
                      && QProcess::execute(QStringLiteral("certutil"),
                                           {QStringLiteral("-A"), QStringLiteral("-d"), db, QStringLiteral("-n"),
                                            QStringLiteral("velmora-browser-test-ca"), QStringLiteral("-t"),
                                            QStringLiteral("C,,"), QStringLiteral("-i"), stub->ca()})
                             == 0;
    }
public:
    static void stopStub()
    {
        delete stub;
        stub = nullptr;
    }
    void SetUp() override
    {
        // The checks run in the order display, stub, CA, so the first missing piece is the one
        // named.
        VELMORA_REQUIRE_PEER(g_display.running(), "Xvfb");
        VELMORA_REQUIRE_PEER(stubRunning, "the HTTPS page stub (python3, openssl)");
        VELMORA_REQUIRE_PEER(certutilRan, "certutil (libnss3-tools)");
        // Qt must have chosen xcb, the platform ProgramDisplay set only when Xvfb gave a display
        // number.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    static ShopStub* stub;
    static bool stubRunning;
    static bool certutilRan;
};

ShopStub* BrowserTest::stub = nullptr;

// Stops the stub while the application object still lives.
class StubStopper : public ::testing::Environment
{
public:
    void TearDown() override { BrowserTest::stopStub(); }
};
// The environment is registered during static initialisation, before main, and gtest owns it from
// then on.
const auto* const g_stubStopper = ::testing::AddGlobalTestEnvironment(new StubStopper);
bool BrowserTest::stubRunning = false;
bool BrowserTest::certutilRan = false;

TEST_F(BrowserTest, WelkinWindowShowsTheShopWithTheLanguageInEveryRequest)
{
    QPointer<WelkinWebBrowserWidget> window = new WelkinWebBrowserWidget(nullptr, QStringLiteral("velmora.test"));
    EXPECT_EQ(window->allowedDomain(), QStringLiteral("shop.velmora.test"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The stub is shared by all tests, so earlier requests are counted and skipped.
    const int before = stub->requests().size();
    ASSERT_TRUE(loadAndWait(*window, stub->url(QStringLiteral("/index.html"))));
    EXPECT_EQ(runScript(window->page(), QStringLiteral("window.scriptLoaded === true")).toBool(), true);
    // At least three requests are expected: the page, its picture and its script.
    ASSERT_TRUE(test_support::waitUntil([&] { return stub->requests().size() >= before + 3; }, 5000));

    QStringList paths;
    const QList<QJsonObject> requests = stub->requests().mid(before);
    for (const QJsonObject& request : requests) {
        paths << request.value(QStringLiteral("path")).toString();
        // Each of this test's requests must carry Accept-Language "de", the language chosen in
        // SetUpTestSuite.
        EXPECT_EQ(request.value(QStringLiteral("accept_language")).toString(), QStringLiteral("de"))
            << request.value(QStringLiteral("path")).toString().toStdString();
    }
    EXPECT_TRUE(paths.contains(QStringLiteral("/index.html")));
    EXPECT_TRUE(paths.contains(QStringLiteral("/pic.png")));
    EXPECT_TRUE(paths.contains(QStringLiteral("/app.js")));

    EXPECT_EQ(window->size(), QSize(320, 500));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Welkin"));
    EXPECT_FALSE(window->isLoadingShown());
    // A short wait lets the page paint before the screenshot.
    QTest::qWait(200);
    const QImage shot = ui_test::saveScreenshot(window, QStringLiteral("ui-welkin-browser.png"));
    EXPECT_EQ(shot.size(), QSize(320, 500));
    window->close();
    // The pointer going null shows that closing the window deletes it.
    EXPECT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 5000));
}

// --- Followed links -----------------------------------------------------------

struct LinkCase {
    const char* name;
    const char* anchor;
    // STAYS: the window loads the link itself; GOES_OUT: it is handed to the URL handlers and the
    // page does not move; DROPPED: neither happens.
    enum { STAYS, GOES_OUT, DROPPED } outcome;
    QString expected;  // STAYS: the address shown; GOES_OUT: the one handed out ({port}: the stub's)
};

// Makes gtest print the case's name instead of its bytes.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class BrowserLinks : public BrowserTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(BrowserLinks, StayGoOutOrAreDropped)
{
    const LinkCase& c = GetParam();
    QString expected = c.expected;
    expected.replace(QStringLiteral("{port}"), QString::number(QUrl(stub->url(QString())).port()));
    // Made before the window so nothing the window opens can reach the real handlers.
    ExternalOpener outside;
    QPointer<WelkinWebBrowserWidget> window = new WelkinWebBrowserWidget(nullptr, QStringLiteral("velmora.test"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(loadAndWait(*window, stub->url(QStringLiteral("/index.html"))));
    const QUrl start = window->page()->url();

    // Made before the click so a load it starts is counted.
    QSignalSpy loads(window->page(), &QWebEnginePage::loadFinished);
    // For example the anchor "same" clicks the element with id "same"; the script ends with true
    // so runScript gets a value without waiting its full 5 s.
    runScript(window->page(), QStringLiteral("document.getElementById('%1').click(); true").arg(QLatin1String(c.anchor)));
    if (c.outcome == LinkCase::STAYS) {
        ASSERT_TRUE(test_support::waitUntil([&] { return loads.count() > 0; }, 20000));
        EXPECT_EQ(window->page()->url().toString(), expected);
        EXPECT_TRUE(outside.opened.isEmpty());
    } else {
        // No load is expected here, so a fixed wait replaces waiting for a signal, then the window
        // must still show the first page with its title "shop".
        test_support::waitPeriod(700);
        EXPECT_EQ(window->page()->url(), start);
        EXPECT_EQ(runScript(window->page(), QStringLiteral("document.title")).toString(), QStringLiteral("shop"));
        if (c.outcome == LinkCase::GOES_OUT) {
            ASSERT_EQ(outside.opened.size(), 1);
            EXPECT_EQ(outside.opened.first().toString(), expected);
        } else {
            // gtest builds the message only when the check fails, so first() is reached only when
            // the list is not empty.
            EXPECT_TRUE(outside.opened.isEmpty()) << outside.opened.first().toString().toStdString();
        }
    }
    ASSERT_FALSE(window.isNull());
    delete window;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrowserLinks,
    ::testing::Values(
        LinkCase{"SameHostStays", "same", LinkCase::STAYS, QStringLiteral("https://shop.velmora.test:{port}/same.html")},
        LinkCase{"SubdomainStays", "sub", LinkCase::STAYS, QStringLiteral("https://www.shop.velmora.test:{port}/sub.html")},
        LinkCase{"SpoofingQueryGoesOut", "spoof", LinkCase::GOES_OUT,
                 QStringLiteral("https://evil.example/?q=shop.velmora.test")},
        LinkCase{"LookalikeHostGoesOut", "lookalike", LinkCase::GOES_OUT,
                 QStringLiteral("https://shop.velmora.test.evil.example/")},
        LinkCase{"PlainHttpGoesOut", "http", LinkCase::GOES_OUT, QStringLiteral("http://shop.velmora.test:{port}/same.html")},
        LinkCase{"FileIsDropped", "file", LinkCase::DROPPED, QString()},
        LinkCase{"CustomSchemeIsDropped", "custom", LinkCase::DROPPED, QString()},
        LinkCase{"OffSiteNewWindowGoesOut", "newwindow", LinkCase::GOES_OUT, QStringLiteral("https://evil.example/popup")}),
    [](const auto& info) { return std::string(info.param.name); });

// Host matching ignores case and accepts any depth of subdomain but not "evilshop"; only a
// fragment exactly "done" on the allowed host closes; "@" puts the real host after it; plain http
// goes out; javascript, file and data are dropped.
TEST_F(BrowserTest, RoutesOfAddresses)
{
    WelkinWebBrowserWidget window(nullptr, QStringLiteral("velmora.test"));
    // The window lives on the stack, so it must not delete itself when closed.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    using R = WebBrowserWidget;
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("https://shop.velmora.test/x"))), R::STAY_INSIDE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("https://SHOP.velmora.test/x"))), R::STAY_INSIDE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("https://a.b.shop.velmora.test/x"))), R::STAY_INSIDE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("https://shop.velmora.test/x#done"))), R::CLOSE_WHEN_DONE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("https://shop.velmora.test/#done?x"))), R::STAY_INSIDE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("https://evil.example/#done"))), R::OPEN_OUTSIDE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("https://evilshop.velmora.test/"))), R::OPEN_OUTSIDE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("https://shop.velmora.test@evil.example/"))), R::OPEN_OUTSIDE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("http://shop.velmora.test/"))), R::OPEN_OUTSIDE);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("javascript:alert(1)"))), R::DROP);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("file:///etc/passwd"))), R::DROP);
    EXPECT_EQ(window.routeFor(QUrl(QStringLiteral("data:text/html,x"))), R::DROP);
}

TEST_F(BrowserTest, ScriptLinkRunsNothingOutside)
{
    ExternalOpener outside;
    QPointer<WelkinWebBrowserWidget> window = new WelkinWebBrowserWidget(nullptr, QStringLiteral("velmora.test"));
    window->show();
    ASSERT_TRUE(loadAndWait(*window, stub->url(QStringLiteral("/index.html"))));
    const QUrl start = window->page()->url();
    runScript(window->page(), QStringLiteral("document.getElementById('js').click(); true"));
    // A script link starts no load, so a fixed wait is used before checking that nothing moved.
    test_support::waitPeriod(500);
    EXPECT_EQ(window->page()->url(), start);
    EXPECT_TRUE(outside.opened.isEmpty());
    delete window;
}

TEST_F(BrowserTest, DoneClosesAfterAboutThreeHundredMilliseconds)
{
    ExternalOpener outside;
    QPointer<WelkinWebBrowserWidget> window = new WelkinWebBrowserWidget(nullptr, QStringLiteral("velmora.test"));
    window->show();
    ASSERT_TRUE(loadAndWait(*window, stub->url(QStringLiteral("/index.html"))));
    QElapsedTimer timer;
    timer.start();
    runScript(window->page(), QStringLiteral("document.getElementById('done').click(); true"));
    ASSERT_TRUE(test_support::waitUntil([&] { return window.isNull(); }, 5000));
    // 280 ms leaves slack below the nominal three hundred milliseconds for timer jitter.
    EXPECT_GE(timer.elapsed(), 280);
    EXPECT_TRUE(outside.opened.isEmpty());
}

TEST_F(BrowserTest, OffSiteDoneDoesNotClose)
{
    ExternalOpener outside;
    QPointer<WelkinWebBrowserWidget> window = new WelkinWebBrowserWidget(nullptr, QStringLiteral("velmora.test"));
    window->show();
    ASSERT_TRUE(loadAndWait(*window, stub->url(QStringLiteral("/index.html"))));
    runScript(window->page(), QStringLiteral("document.getElementById('offsitedone').click(); true"));
    // Waits for the hand-out, then a little longer, so a late close would still show as a null
    // pointer.
    test_support::waitUntil([&] { return !outside.opened.isEmpty(); });
    test_support::waitPeriod(100);
    ASSERT_FALSE(window.isNull());
    ASSERT_EQ(outside.opened.size(), 1);
    // The off-site URL is handed out unchanged, fragment included.
    EXPECT_EQ(outside.opened.first(), QUrl(QStringLiteral("https://evil.example/#done")));
    delete window;
}

TEST_F(BrowserTest, NewWindowInsideLoadsInTheSameWindow)
{
    ExternalOpener outside;
    QPointer<WelkinWebBrowserWidget> window = new WelkinWebBrowserWidget(nullptr, QStringLiteral("velmora.test"));
    window->show();
    ASSERT_TRUE(loadAndWait(*window, stub->url(QStringLiteral("/index.html"))));
    QSignalSpy loads(window->page(), &QWebEnginePage::loadFinished);
    runScript(window->page(), QStringLiteral("document.getElementById('newwindowinside').click(); true"));
    ASSERT_TRUE(test_support::waitUntil([&] { return loads.count() > 0; }, 20000));
    // The new-window link lands in this window, at same.html on the stub's port.
    EXPECT_EQ(window->page()->url(), QUrl(stub->url(QStringLiteral("/same.html"))));
    EXPECT_TRUE(outside.opened.isEmpty());
    delete window;
}

TEST_F(BrowserTest, SelfSignedPageIsNotShown)
{
    // A second stub with a self-signed certificate, not signed by the CA imported above.
    ShopStub impostor;
    ASSERT_TRUE(impostor.start(true));
    QPointer<WelkinWebBrowserWidget> window = new WelkinWebBrowserWidget(nullptr, QStringLiteral("velmora.test"));
    window->show();
    QSignalSpy errors(window->page(), &QWebEnginePage::certificateError);
    QSignalSpy finished(window->page(), &QWebEnginePage::loadFinished);
    window->setUrl(impostor.url(QStringLiteral("/index.html")));
    ASSERT_TRUE(test_support::waitUntil([&] { return finished.count() > 0; }, 20000));
    EXPECT_FALSE(finished.last().first().toBool());
    EXPECT_GE(errors.count(), 1);
    // The certificate is refused before any HTTP request reaches the impostor.
    EXPECT_TRUE(impostor.requests().isEmpty());
    EXPECT_NE(runScript(window->page(), QStringLiteral("document.title")).toString(), QStringLiteral("shop"));
    // A failed load must not leave the loading indicator on.
    EXPECT_FALSE(window->isLoadingShown());
    delete window;
}

// --- The Facebook window follows its page's height -----------------------------

TEST_F(BrowserTest, FacebookWindowFitsItsPage)
{
    QPointer<FacebookWebBrowserWidget> window = new FacebookWebBrowserWidget;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(loadAndWait(*window, stub->url(QStringLiteral("/short.html"))));
    EXPECT_EQ(window->allowedDomain(), QStringLiteral("shop.velmora.test"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Facebook connect"));
    // The short page gives a window 326 pixels high.
    EXPECT_EQ(window->height(), 326);

    ASSERT_TRUE(loadAndWait(*window, stub->url(QStringLiteral("/tall.html"))));
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
    // The tall page is capped at the screen's available height minus 100 pixels.
    ASSERT_TRUE(test_support::waitUntil([&] { return window->height() == available - 100; }, 5000))
        << "height " << window->height() << ", available " << available;
    // A later page of the allowed host stays; the allowed host does not move.
    window->setUrl(stub->url(QStringLiteral("/same.html")));
    EXPECT_EQ(window->allowedDomain(), QStringLiteral("shop.velmora.test"));
    delete window;
}

TEST_F(BrowserTest, EachWindowHasItsOwnOffTheRecordProfile)
{
    WelkinWebBrowserWidget first(nullptr, QStringLiteral("velmora.test"));
    FacebookWebBrowserWidget* second = new FacebookWebBrowserWidget;
    EXPECT_TRUE(first.profile()->isOffTheRecord());
    EXPECT_TRUE(second->profile()->isOffTheRecord());
    // Two windows must never share a profile, so nothing one stores is seen by the other.
    EXPECT_NE(first.profile(), second->profile());
    EXPECT_EQ(first.profile()->httpAcceptLanguage(), QStringLiteral("de"));
    delete second;
    // first lives on the stack, so delete-on-close is turned off before it leaves scope, as in
    // RoutesOfAddresses.
    first.setAttribute(Qt::WA_DeleteOnClose, false);
}

#include "browser_tests.moc"
