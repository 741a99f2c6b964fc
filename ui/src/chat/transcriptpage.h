// The parts of a transcript page below its view: the one browser profile
// that every transcript shares, the page with its navigation rules, and the
// bridge object through which the application and the page script talk.
//
// The profile is off the record and locked down: no plug-ins, no windows
// opened by script, no reaching local or remote content from local pages, no
// error pages, no navigation by dropping, and a request filter that lets
// through only "qrc:" (the shell, its style sheet and pictures) and
// "avatar:" (answered by AvatarSchemeHandler). It is made for the first page
// and goes after the last one.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

namespace desktop_ui {

class ChatBrowserWebView;

class TranscriptProfile
{
public:
    // The shared profile, made when no page has it; each acquire is
    // matched by one release after its page is gone.
    static QWebEngineProfile* acquire();
    static void release();
    // The profile while some page holds it, else none.
    static QWebEngineProfile* current();
};

class TranscriptRequestFilter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit TranscriptRequestFilter(QObject* parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    static bool isAllowed(const QUrl& url);
};

class TranscriptPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TranscriptPage(QWebEngineProfile* profile, const QUrl& shell, QObject* parent);

    // Loads the shell; the only navigation the page ever accepts.
    void loadShell();
    QUrl shellAddress() const { return m_shell; }

Q_SIGNALS:
    void navigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    QUrl m_shell;
    bool m_shellRequested = false;
    bool m_shellStarted = false;
};

// The object the page script reaches through the web channel. Toward the
// page it has one signal, a batch of operations; from the page it takes the
// page's reports. Everything it carries is data.
class TranscriptBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap templates READ templates CONSTANT)
public:
    explicit TranscriptBridge(ChatBrowserWebView* view);
    QVariantMap templates() const;

Q_SIGNALS:
    // The operations up to the numbered one, in order.
    void apply(int last, const QVariantList& operations);

public Q_SLOTS:
    void pageReady();
    void applied(int last, int scrollTop, int scrollMax);
    void scrolled(int scrollTop, int scrollMax);
    void linkActivated(const QString& address);
    void inspected(int ticket, const QVariantMap& description);
    void pageError(const QString& text);

private:
    ChatBrowserWebView* m_view;
};

} // namespace desktop_ui
