/*
 * Only web pages with a host and mail addresses with a recipient reach the desktop's handlers; any
 * other address is refused and logged.
 */
#include "ui/cards/linkopener.h"

#include "logging/logmanager.h"

#include <QDesktopServices>

namespace desktop_ui {

bool LinkOpener::isAllowed(const QUrl& address)
{
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    // The scheme is compared in lower case, so "HTTPS" and "MailTo" are accepted too. A mailto
    // address needs a path, which holds the recipient.
    if (scheme == QLatin1String("mailto"))
        return !address.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !address.host().isEmpty();
}

bool LinkOpener::open(const QUrl& address)
{
    if (!isAllowed(address)) {
        // At most 16 characters of the refused scheme are logged.
        LOG_ENTRY(WARNING) << "LinkOpener::open" << ": refused an address of scheme "
                           << address.scheme().left(16);
        return false;
    }
    return QDesktopServices::openUrl(address);
}

} // namespace desktop_ui
