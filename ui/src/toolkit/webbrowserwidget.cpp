/*
 * Shows the service's web pages in a window of its own and decides where each address a page tries
 * to reach ends up: loaded inside, loaded and then closing the window, opened in the desktop's
 * browser, or dropped. WebBrowserWidget owns a private profile, a WebBrowserPage that applies
 * routeFor to link clicks and script navigations, and a loading overlay shown from each load's
 * start to its end. Requests for a new window go to a short-lived NewWindowCatcher, which forwards
 * the first address to navigateUrl for the same routing. FacebookWebBrowserWidget fits its height
 * to the page's content; WelkinWebBrowserWidget is a fixed 320-by-500 window whose allowed host is
 * "shop." plus the server domain.
 */
#include "ui/toolkit/webbrowserwidget.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QNetworkProxy>
#include <QScreen>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"
#include "socket_manager/socketmanager.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/browsermodule.h"

void Ui_WebBrowserWidgetClass::setupUi(QWidget* widget, QWebEnginePage* page)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("WebBrowserWidgetClass"));
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Keeps whatever height-for-width flag the widget's current policy has.
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
    widget->setWindowTitle(QStringLiteral("Facebook connect"));
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    webView = new QWebEngineView(widget);
    webView->setObjectName(QStringLiteral("webView"));
    webView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The page is set before the blank load, so even that load uses the given page and its
    // profile.
    webView->setPage(page);
    webView->setUrl(QUrl(QStringLiteral("about:blank")));
    verticalLayout->addWidget(webView);
}

namespace desktop_ui {

namespace {

bool isWebScheme(const QUrl& url)
{
    // Only http and https count; routeFor drops every other scheme.
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// A page that only catches the address a new window would open and hands it
// to the rules of the window that asked for it.
class NewWindowCatcher : public QWebEnginePage
{
public:
    NewWindowCatcher(QWebEngineProfile* profile, WebBrowserWidget* window)
        : QWebEnginePage(profile, window)
        , m_window(window)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Only the first main-frame address is forwarded. The invocation is queued and goes by
        // name, so navigateUrl runs later from the event loop and must be known to the meta-object
        // system.
        if (isMainFrame && !m_handled) {
            m_handled = true;
            if (m_window)
                QMetaObject::invokeMethod(m_window, "navigateUrl", Qt::QueuedConnection, Q_ARG(QUrl, url));
            deleteLater();
        }
        // Every request is refused, so this page never loads anything.
        return false;
    }

private:
    QPointer<WebBrowserWidget> m_window;
    bool m_handled = false;
};

} // namespace

WebBrowserPage::WebBrowserPage(QWebEngineProfile* profile, WebBrowserWidget* window)
    : QWebEnginePage(profile, window)
    , m_window(window)
{
}

bool WebBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Frames inside the page, the window's own loads (typed), redirects of
    // the server, form posts, reloads and history moves keep their way; what
    // the page starts itself towards a new address goes by the rules.
    if (!isMainFrame || !m_window
        || (type != NavigationTypeLinkClicked && type != NavigationTypeOther))
        return true;
    switch (m_window->routeFor(url)) {
    case WebBrowserWidget::STAY_INSIDE:
        return true;
    case WebBrowserWidget::CLOSE_WHEN_DONE:
        m_window->closeWhenDone();
        return true;
    default:
        // OPEN_OUTSIDE and DROP both end up here; navigateUrl then opens the address outside or
        // drops it, and the page itself does not load it.
        QMetaObject::invokeMethod(m_window, "navigateUrl", Qt::QueuedConnection, Q_ARG(QUrl, url));
        return false;
    }
}

QWebEnginePage* WebBrowserPage::createWindow(WebWindowType)
{
    if (!m_window)
        return nullptr;
    // The catcher is a child of the window, so the destructor can find and delete any that remain.
    return new NewWindowCatcher(profile(), m_window);
}

WebBrowserWidget::WebBrowserWidget(QWidget* parent, const int& width, const int& height, const QString& allowedDomain,
                                   const QString& title)
    : QWidget(parent, Qt::WindowFlags())
    , m_width(width)
    , m_height(height)
    , m_allowedDomain(allowedDomain)
{
    LOG_ENTRY(MEMORY) << "WebBrowserWidget";
    // An off-the-record profile of the window's own: nothing of these pages
    // (cookies, cache) outlives the window or reaches another one.
    BrowserModule::prepareWebEngine();
    m_profile = new QWebEngineProfile(this);
    // Pages get the application's language as Accept-Language.
    m_profile->setHttpAcceptLanguage(internationalization::International::getInstance()->getStringLanguage());
    m_page = new WebBrowserPage(m_profile, this);
    connect(m_page, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        // Query and fragment may carry a key: never logged.
        LOG_ENTRY(WARNING) << "certificateError" << ": refused "
                           << error.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment) << " "
                           << error.description();
    });
    // webView exists only from here on; everything below that touches it comes after this call.
    setupUi(this, m_page);
    setParent(parent);

    // The overlay is a child of the window, not of the view; resetSize lays it over the view.
    m_movieLabel = new QLabel(this);
    m_movieLabel->setObjectName(QStringLiteral("lblMovie"));
    m_movieLabel->setAlignment(Qt::AlignCenter);
    m_movie = new QMovie(QStringLiteral(":/communities/loading_facebook_connect.mng"), QByteArray(), m_movieLabel);
    m_movieLabel->setMovie(m_movie);
    m_movieLabel->move(0, 0);
    m_movieLabel->setMinimumSize(width, height);
    m_movieLabel->hide();

    // Any close, including the one closeWhenDone schedules, deletes the window and runs the
    // destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(width, height);
    Platform::getInstance()->setWindowIcon(this, ImageGenerator::ONLINE_WINDOW_ICON);
    Platform::getInstance()->setWindowShortcuts(this);

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) { loadFinished(ok); });
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { resetSize(); });
    // Also a "#done" reached inside the same document closes the window.
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (routeFor(url) == CLOSE_WHEN_DONE)
            closeWhenDone();
    });

    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // window.open reaches createWindow, which routes the address instead of opening a window.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // The pages are the service's: no local files, no reaching into them.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    if (!title.isEmpty())
        setWindowTitle(title);
}

WebBrowserWidget::~WebBrowserWidget()
{
    LOG_ENTRY(MEMORY) << "~WebBrowserWidget";
    // The view goes first, then its page, then the profile the page used.
    delete webView;
    webView = nullptr;
    delete m_page;
    m_page = nullptr;
    // Pages still catching a new window's address use the profile too.
    qDeleteAll(findChildren<QWebEnginePage*>(Qt::FindDirectChildrenOnly));
    // Deleting m_page first removes it from the children, so it is not found and deleted a second
    // time above.
    delete m_profile;
    m_profile = nullptr;
}

void WebBrowserWidget::setUrl(const QString& url)
{
    const QUrl address(url);
    // A connect address carries its key in the query: only where it leads
    // is logged.
    LOG_ENTRY(INFO) << "setUrl" << " Opening "
                    << address.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Only the first setUrl fixes the domain when none was given; later calls keep it.
    if (m_allowedDomain.isEmpty())
        m_allowedDomain = address.host();
    // Qt WebEngine takes its proxy from the application, not per page.
    QNetworkProxy::setApplicationProxy(socket_manager::SocketManager::getInstance()->getConnectionProxy(
        url, address.port(address.scheme() == QLatin1String("https") ? 443 : 80)));
    load(address);
}

void WebBrowserWidget::setAllowedDomain(const QString& allowedDomain)
{
    m_allowedDomain = allowedDomain;
}

QSize WebBrowserWidget::sizeHint() const
{
    // Layouts and the first show use the minimum size: the constructor's size, or whatever
    // setWebHeight set later.
    return minimumSize();
}

WebBrowserWidget::Route WebBrowserWidget::routeFor(const QUrl& url) const
{
    const QString allowed = m_allowedDomain.toLower();
    const QString host = url.host().toLower();
    // Only https addresses without user info are inside. With allowed "b.c", both "b.c" and
    // "a.b.c" are inside, but "ab.c" is not; an empty allowed domain lets nothing inside.
    const bool inside = url.scheme() == QLatin1String("https") && !allowed.isEmpty() && url.userInfo().isEmpty()
                        && (host == allowed || host.endsWith(QLatin1Char('.') + allowed));
    if (inside)
        return url.toString().endsWith(QLatin1String("#done")) ? CLOSE_WHEN_DONE : STAY_INSIDE;
    return isWebScheme(url) ? OPEN_OUTSIDE : DROP;
}

void WebBrowserWidget::navigateUrl(const QUrl& url)
{
    // Applies the same rules to addresses handed over asynchronously. CLOSE_WHEN_DONE still loads
    // the page, so it is seen until the delay runs out.
    switch (routeFor(url)) {
    case CLOSE_WHEN_DONE:
        load(url);
        closeWhenDone();
        break;
    case STAY_INSIDE:
        load(url);
        break;
    case OPEN_OUTSIDE:
        QDesktopServices::openUrl(url);
        break;
    case DROP:
        LOG_ENTRY(WARNING) << "navigateUrl" << ": dropped an address of scheme " << url.scheme();
        break;
    }
}

void WebBrowserWidget::closeWhenDone()
{
    // Repeated done addresses (a navigation plus its urlChanged) start only one timer.
    if (m_closing)
        return;
    m_closing = true;
    QTimer::singleShot(DONE_CLOSE_DELAY_MS, this, &QWidget::close);
}

void WebBrowserWidget::load(const QUrl& url)
{
    // Guards against calls after the destructor has cleared webView.
    if (webView)
        webView->load(url);
}

void WebBrowserWidget::resetSize()
{
    // Lays the animated overlay exactly over the view and brings it to the front for the length of
    // the load.
    if (!m_movieLabel || !m_movie || !webView)
        return;
    m_movieLabel->setGeometry(webView->geometry());
    m_movieLabel->show();
    m_movieLabel->raise();
    m_movie->start();
}

void WebBrowserWidget::loadFinished(bool)
{
    if (!m_movieLabel || !m_movie)
        return;
    m_movieLabel->hide();
    m_movie->stop();
}

bool WebBrowserWidget::isLoadingShown() const
{
    return m_movieLabel && m_movieLabel->isVisible();
}

void WebBrowserWidget::resizeEvent(QResizeEvent* event)
{
    // Keeps the overlay over the view while it is shown.
    if (m_movieLabel && m_movieLabel->isVisible() && webView)
        m_movieLabel->setGeometry(webView->geometry());
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------

FacebookWebBrowserWidget::FacebookWebBrowserWidget()
    : WebBrowserWidget(nullptr, 760, 326, QString(), QStringLiteral("Facebook connect"))
{
    LOG_ENTRY(MEMORY) << "FacebookWebBrowserWidget";
    // Chromium reports the page's height on its own time, before or after
    // the end of the load: the window follows every change.
    connect(page(), &QWebEnginePage::contentsSizeChanged, this, [this] { changeSize(); });
    // Each load starts from no measure, so a shorter page can shrink the window back.
    connect(page(), &QWebEnginePage::loadStarted, this, [this] { m_measuredHeight = 0; });
}

FacebookWebBrowserWidget::~FacebookWebBrowserWidget()
{
    LOG_ENTRY(MEMORY) << "~FacebookWebBrowserWidget";
}

void FacebookWebBrowserWidget::loadFinished(bool ok)
{
    // Uses the size Chromium knows now; the script's answer below may resize again.
    changeSize();
    WebBrowserWidget::loadFinished(ok);
    // Chromium may report the contents size late (or, without a GPU, not at
    // all): the page's own measure is asked too, out of the page's reach.
    QPointer<FacebookWebBrowserWidget> self(this);
    page()->runJavaScript(
        QStringLiteral("Math.max(document.documentElement.scrollHeight, document.body ? document.body.scrollHeight : 0)"),
        QWebEngineScript::ApplicationWorld, [self](const QVariant& height) {
            // The window may be gone by the time the answer arrives; an answer that is not a
            // number is ignored.
            if (!self || !height.canConvert<int>())
                return;
            self->m_measuredHeight = height.toInt();
            self->changeSize();
        });
}

void FacebookWebBrowserWidget::setWebHeight(int height)
{
    if (!webView || !page())
        return;
    // Equal minimum and maximum pin the view and the window to exactly this height.
    webView->setMinimumHeight(height);
    webView->setMaximumHeight(height);
    setMinimumHeight(height);
    setMaximumHeight(height);
}

void FacebookWebBrowserWidget::changeSize()
{
    if (!webView || !page()) {
        LOG_ENTRY(ERROR) << "changeSize" << " required object is null ";
        return;
    }
    // A maximized window keeps its size.
    if (isMaximized()) {
        LOG_ENTRY(INFO) << "changeSize" << " window is maximized do not change size ";
        return;
    }
    // Starting from the base height lets content shorter than it leave the window at the base
    // height.
    setWebHeight(m_height);
    // contentsSize is fractional; the larger of Chromium's report and the script's measure wins.
    const int contents = qMax(qRound(page()->contentsSize().height()), m_measuredHeight);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // With a base of 326 and an available height of 800: content of 500 gives 500, content of 900
    // gives 700.
    if (contents > m_height)
        setWebHeight(contents <= available.height() ? contents : available.height() - 100);

    updateGeometry();
    // Lifting the maximum after pinning leaves the minimum at the new height, so the window can
    // still be made taller.
    webView->setMaximumHeight(QWIDGETSIZE_MAX);
    setMaximumHeight(QWIDGETSIZE_MAX);
    updateGeometry();

    if (!available.isValid())
        return;
    // A window that reaches below the screen moves to its top; one that reaches past the right
    // edge moves left by the overshoot.
    if (frameGeometry().bottom() > available.bottom())
        move(x(), available.top());
    if (frameGeometry().right() > available.right())
        move(x() - (frameGeometry().right() - available.right()), y());
}

void FacebookWebBrowserWidget::resizeEvent(QResizeEvent* event)
{
    WebBrowserWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------

WelkinWebBrowserWidget::WelkinWebBrowserWidget(QWidget* parent)
    : WebBrowserWidget(parent, 320, 500, QString(), QStringLiteral("Welkin"))
{
    // The server domain is read once, at construction.
    initialize(session_manager::SessionManager::getInstance()->getServerDomain());
}

WelkinWebBrowserWidget::WelkinWebBrowserWidget(QWidget* parent, const QString& serverDomain)
    : WebBrowserWidget(parent, 320, 500, QString(), QStringLiteral("Welkin"))
{
    initialize(serverDomain);
}

void WelkinWebBrowserWidget::initialize(const QString& serverDomain)
{
    LOG_ENTRY(MEMORY) << "WelkinWebBrowserWidget";
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMaximumSize(320, 500);
    // A custom title bar without minimize and maximize buttons, matching the fixed size.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMinimizeButtonHint
                   & ~Qt::WindowMaximizeButtonHint);
    if (webView)
        webView->setBackgroundRole(QPalette::Window);
    // The vertical scroll bar always, the horizontal one never.
    QWebEngineScript scrollBars;
    scrollBars.setName(QStringLiteral("welkin-scroll-bars"));
    // Runs when each document is ready, in the application's world, where the page's own scripts
    // cannot reach it.
    scrollBars.setInjectionPoint(QWebEngineScript::DocumentReady);
    scrollBars.setWorldId(QWebEngineScript::ApplicationWorld);
    scrollBars.setSourceCode(QStringLiteral(
        "(function(){var s=document.createElement('style');"
        "s.textContent='html{overflow-y:scroll !important;overflow-x:hidden !important}';"
        "(document.head||document.documentElement).appendChild(s);})();"));
    // The page's script collection applies to every later load in this page.
    page()->scripts().insert(scrollBars);
    // Without a server domain the host of the first address is the allowed
    // one, as in the Facebook window.
    setAllowedDomain(serverDomain.isEmpty() ? QString() : QStringLiteral("shop.") + serverDomain);
}

WelkinWebBrowserWidget::~WelkinWebBrowserWidget()
{
    LOG_ENTRY(MEMORY) << "~WelkinWebBrowserWidget";
}

void WelkinWebBrowserWidget::resizeEvent(QResizeEvent* event)
{
    // Calls QWidget directly, skipping WebBrowserWidget's handler, so the overlay is not refitted
    // over the view on resize.
    QWidget::resizeEvent(event);
}

} // namespace desktop_ui
