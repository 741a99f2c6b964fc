// A small top-level window with a web view for the service's own pages (the
// Facebook Connect page, the Welkin shop and home page). It keeps the user
// on one site over https: a followed link elsewhere opens in the system
// browser (http and https only; every other scheme is dropped), an allowed
// address ending in "#done" closes the window, and certificate errors are
// refused. Each window browses with an off-the-record profile of its own
// that sends the interface language with every request.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWidget>

class QLabel;
class QMovie;
class QWebEngineProfile;
class QWebEngineView;

QT_BEGIN_NAMESPACE

class Ui_WebBrowserWidgetClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QWebEngineView* webView = nullptr;

    // The view is made on the given page (the window's own).
    void setupUi(QWidget* widget, QWebEnginePage* page);
};

namespace Ui {
class WebBrowserWidgetClass : public Ui_WebBrowserWidgetClass
{
};
} // namespace Ui

QT_END_NAMESPACE

namespace desktop_ui {

class WebBrowserWidget;

// The window's page: every main-frame navigation the page starts itself
// (a followed link, a script) and every new window it asks for goes through
// the window's address rules.
class WebBrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    WebBrowserPage(QWebEngineProfile* profile, WebBrowserWidget* window);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    QPointer<WebBrowserWidget> m_window;
};

class WebBrowserWidget : public QWidget, public Ui::WebBrowserWidgetClass
{
    Q_OBJECT
public:
    // Where a followed address goes.
    enum Route { STAY_INSIDE, CLOSE_WHEN_DONE, OPEN_OUTSIDE, DROP };

    static const int DONE_CLOSE_DELAY_MS = 300;

    WebBrowserWidget(QWidget* parent, const int& width, const int& height, const QString& allowedDomain,
                     const QString& title);
    ~WebBrowserWidget() override;

    // The first address also names the allowed host when none is set yet.
    void setUrl(const QString& url);
    void setAllowedDomain(const QString& allowedDomain);
    QString allowedDomain() const { return m_allowedDomain; }
    QSize sizeHint() const override;

    // The rule for an address: https on the allowed host or below it stays
    // (and an address ending in "#done" closes the window), other http and
    // https addresses open outside, anything else is dropped.
    Route routeFor(const QUrl& url) const;

    QWebEngineProfile* profile() const { return m_profile; }
    QWebEnginePage* page() const { return m_page; }
    bool isLoadingShown() const;
    // Closes the window DONE_CLOSE_DELAY_MS from now (once).
    void closeWhenDone();

public Q_SLOTS:
    // Takes the route of the address: loads it, opens it outside or drops it.
    void navigateUrl(const QUrl& url);
    virtual void resetSize();
    virtual void loadFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent* event) override;

    int m_width;
    int m_height;

private:
    void load(const QUrl& url);

    QString m_allowedDomain;
    QWebEngineProfile* m_profile = nullptr;
    WebBrowserPage* m_page = nullptr;
    QLabel* m_movieLabel = nullptr;
    QMovie* m_movie = nullptr;
    bool m_closing = false;
};

// The Facebook Connect window: the host of its first address is the allowed
// one, and it grows with its page up to the screen's height.
class FacebookWebBrowserWidget : public WebBrowserWidget
{
    Q_OBJECT
public:
    FacebookWebBrowserWidget();
    ~FacebookWebBrowserWidget() override;

    virtual void setWebHeight(int height);

public Q_SLOTS:
    virtual void changeSize();
    void loadFinished(bool ok) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page's height as its script measured it after the last load.
    int m_measuredHeight = 0;
};

// The Welkin window, 320 x 500, which stays on the shop of the signed-in
// user's server.
class WelkinWebBrowserWidget : public WebBrowserWidget
{
    Q_OBJECT
public:
    explicit WelkinWebBrowserWidget(QWidget* parent = nullptr);
    // With the server domain given instead of read from the session.
    WelkinWebBrowserWidget(QWidget* parent, const QString& serverDomain);
    ~WelkinWebBrowserWidget() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initialize(const QString& serverDomain);
};

} // namespace desktop_ui
