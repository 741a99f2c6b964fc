// The browser module's entry: the one object through which the program
// makes the module's views and windows.
#include "ui/chat/chatbrowserwebview.h"
#include "ui/chat/webtranscriptview.h"
#include "ui/toolkit/browsermodule.h"
#include "ui/toolkit/webbrowserwidget.h"

namespace desktop_ui {

namespace {

class WebBrowserModule : public BrowserModule
{
public:
    WebBrowserModule()
    {
        // Before the web engine exists: its schemes are fixed when it
        // starts.
        ChatBrowserWebView::registerAvatarScheme();
    }

    TranscriptView* createTranscriptView(QWidget* parent) override { return new WebTranscriptView(parent); }

    QWidget* createFacebookWindow(const QString& url) override
    {
        auto* window = new FacebookWebBrowserWidget();
        window->setUrl(url);
        return window;
    }

    QWidget* createWelkinWindow(const QString& url) override
    {
        auto* window = new WelkinWebBrowserWidget(nullptr);
        window->setUrl(url);
        return window;
    }
};

} // namespace

} // namespace desktop_ui

extern "C" Q_DECL_EXPORT desktop_ui::BrowserModule* velmora_browser_module()
{
    static desktop_ui::WebBrowserModule module;
    return &module;
}
