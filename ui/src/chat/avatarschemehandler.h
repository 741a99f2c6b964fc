// Answers the "avatar:" requests of the transcript pages from the live
// avatar caches (AvatarCacheNetworkAccessManager). Part of the browser
// module.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace desktop_ui {

// Answers the "avatar:" requests of every transcript page: a GET for a
// key gets the newest picture any live cache holds ("image/png"), or an
// empty answer and a WARNING; any other method is refused.
class AvatarSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    // Usable from static initializers, before any other static is made.
    static constexpr char SCHEME[] = "avatar";

    explicit AvatarSchemeHandler(QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The key an address asks for: its path, percent-decoded.
    static QString keyOf(const QUrl& address);
};

} // namespace desktop_ui
