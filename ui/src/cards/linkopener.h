// Where a link that the user clicks in a card or dialog goes: to the
// desktop's browser or mail program, for web and mail addresses only.
#pragma once

#include <QUrl>

namespace desktop_ui {

class LinkOpener
{
public:
    // Hands the address to the desktop when its scheme is http, https or
    // mailto; anything else is refused (false) and logged.
    static bool open(const QUrl& address);
    static bool open(const QString& address) { return open(QUrl(address, QUrl::StrictMode)); }
    static bool isAllowed(const QUrl& address);
};

} // namespace desktop_ui
