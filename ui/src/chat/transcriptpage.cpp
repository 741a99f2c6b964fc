/*
 * Keeps one web engine profile shared by every transcript page through a count of pages, made on
 * the first acquire and deleted when the last release brings the count back to zero. The profile's
 * request filter blocks every request whose scheme is neither "qrc" nor "avatar". TranscriptPage
 * accepts exactly one navigation, the main-frame load of its shell address after loadShell, and
 * refuses every other one, emitting navigationRefused. TranscriptBridge reports each call from the
 * page script straight to its ChatBrowserWebView and hands the script the templates of
 * ChatStylingHelper.
 */
#include "ui/chat/transcriptpage.h"

#include "logging/logmanager.h"
#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "ui/chat/avatarschemehandler.h"
#include "ui/chat/chatbrowserwebview.h"
#include "ui/chat/chatstylinghelper.h"
#include "ui/toolkit/browsermodule.h"

#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

namespace desktop_ui {

namespace {

// The state of the one shared profile; all fields are null or zero while no page holds it.
struct SharedProfile
{
    QWebEngineProfile* profile = nullptr;
    // Made with the profile as its QObject parent, so deleting the profile also deletes the
    // filter.
    TranscriptRequestFilter* filter = nullptr;
    AvatarSchemeHandler* avatars = nullptr;
    // Acquires not yet matched by a release.
    int pages = 0;
};

// A function-local static: built on first use and kept for the life of the program.
SharedProfile& shared()
{
    static SharedProfile profile;
    return profile;
}

} // namespace

QWebEngineProfile* TranscriptProfile::acquire()
{
    SharedProfile& state = shared();
    if (!state.profile) {
        // No storage name: off the record, nothing kept on disk.
        BrowserModule::prepareWebEngine();
        state.profile = new QWebEngineProfile();
        state.filter = new TranscriptRequestFilter(state.profile);
        state.avatars = new AvatarSchemeHandler(state.profile);
        // The interceptor sees every request of every page using this profile before it is sent.
        state.profile->setUrlRequestInterceptor(state.filter);
        // The filter lets "avatar" through, so these requests reach the handler instead of being
        // blocked.
        state.profile->installUrlSchemeHandler(QByteArray(AvatarSchemeHandler::SCHEME), state.avatars);
        state.profile->setSpellCheckEnabled(false);
        QWebEngineSettings* settings = state.profile->settings();
        // Only the page script runs, in a world of its own; the page's CSP
        // forbids every other script.
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
        settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
        settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        LOG_ENTRY(DEBUG) << "TranscriptProfile" << " made";
    }
    // Every call counts, the first one too: two pages acquire and the count is 2; one release
    // brings it to 1 and the profile stays.
    ++state.pages;
    return state.profile;
}

void TranscriptProfile::release()
{
    SharedProfile& state = shared();
    // A release with no acquire outstanding is ignored, so the count never goes below zero.
    if (state.pages <= 0)
        return;
    if (--state.pages > 0)
        return;
    // The last page is gone: now the profile may go.
    delete state.profile;
    // Resetting every field makes current() return null and makes the next acquire build a fresh
    // profile.
    state = SharedProfile();
    LOG_ENTRY(DEBUG) << "TranscriptProfile" << " released";
}

QWebEngineProfile* TranscriptProfile::current()
{
    return shared().profile;
}

// ------------------------------------------------------------------ filter

TranscriptRequestFilter::TranscriptRequestFilter(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

bool TranscriptRequestFilter::isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("avatar");
}

void TranscriptRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (isAllowed(info.requestUrl()))
        return;
    LOG_ENTRY(WARNING) << "interceptRequest" << " refused a transcript request of scheme "
                       << info.requestUrl().scheme();
    // Cancels the request; the page gets no answer for it.
    info.block(true);
}

// -------------------------------------------------------------------- page

TranscriptPage::TranscriptPage(QWebEngineProfile* profile, const QUrl& shell, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_shell(shell)
{
}

void TranscriptPage::loadShell()
{
    // Later calls do nothing, so each page requests its shell only once.
    if (m_shellRequested)
        return;
    m_shellRequested = true;
    load(m_shell);
}

bool TranscriptPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type);
    // The shell is loaded once; the page never goes anywhere else, and
    // links reach the application through the bridge instead.
    if (isMainFrame && m_shellRequested && !m_shellStarted && url == m_shell) {
        m_shellStarted = true;
        return true;
    }
    LOG_ENTRY(WARNING) << "acceptNavigationRequest" << " refused a transcript navigation";
    // Lets the owner learn the address of a refused navigation, such as a link followed directly
    // instead of through the bridge.
    Q_EMIT navigationRefused(url);
    return false;
}

QWebEnginePage* TranscriptPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    // A null page means no new window opens for window.open or a link with a target.
    return nullptr;
}

void TranscriptPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                              int line, const QString& source)
{
    Q_UNUSED(line);
    Q_UNUSED(source);
    // Script errors are logged as warnings and other levels as debug; line and source are dropped.
    if (level == ErrorMessageLevel)
        LOG_ENTRY(WARNING) << "javaScriptConsoleMessage" << " " << message;
    else
        LOG_ENTRY(DEBUG) << "javaScriptConsoleMessage" << " " << message;
}

// ------------------------------------------------------------------ bridge

TranscriptBridge::TranscriptBridge(ChatBrowserWebView* view)
    : QObject(view)
    , m_view(view)
{
}

QVariantMap TranscriptBridge::templates() const
{
    // The property is CONSTANT, so the page reads it once; the value comes from the
    // ChatStylingHelper singleton.
    return ChatStylingHelper::getInstance()->getTemplates();
}

void TranscriptBridge::pageReady()
{
    // The bridge is a QObject child of the view, so it is deleted with it and m_view is valid
    // whenever a slot runs.
    m_view->onPageReady();
}

void TranscriptBridge::applied(int last, int scrollTop, int scrollMax)
{
    m_view->onApplied(last, scrollTop, scrollMax);
}

void TranscriptBridge::scrolled(int scrollTop, int scrollMax)
{
    m_view->onScrolled(scrollTop, scrollMax);
}

void TranscriptBridge::linkActivated(const QString& address)
{
    m_view->onLinkActivated(address);
}

void TranscriptBridge::inspected(int ticket, const QVariantMap& description)
{
    m_view->onInspected(ticket, description);
}

void TranscriptBridge::pageError(const QString& text)
{
    // Logged here before being passed on, so a page error is recorded even if the view ignores it.
    LOG_ENTRY(WARNING) << "pageError" << " " << text;
    m_view->onPageError(text);
}

} // namespace desktop_ui
