#include "ui/notices/notificationmanager.h"

#include "logging/logmanager.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/linux/dock.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

namespace desktop_ui {

NotificationManager* NotificationManager::getInstance()
{
    static NotificationManager* instance = new NotificationManager();
    return instance;
}

NotificationManager::NotificationManager()
{
    LOG_ENTRY(MEMORY) << "NotificationManager()";
}

NotificationManager::~NotificationManager()
{
    LOG_ENTRY(MEMORY) << "~NotificationManager()";
}

void NotificationManager::notifySubscriptionAccepted(QString jid, QString text)
{
    QString name = jid;
    if (auto contact = roster::RosterManager::getInstance()->getContact(jid)) {
        if (!contact->getName().isEmpty())
            name = contact->getName();
    }
    const QString title = QCoreApplication::translate("NotificationManager", "Invitation accepted");
    // Desktops may read the body as markup; the name comes from outside.
    const QString message = DisplayToolKit::isolated(name).toHtmlEscaped() + QLatin1Char(' ') + text;
    Q_EMIT notificationRequested(title, message);
    QSystemTrayIcon* tray = MacDockHelper::getInstance()->trayIcon();
    if (tray && tray->isVisible() && QSystemTrayIcon::supportsMessages())
        tray->showMessage(title, message);
}

} // namespace desktop_ui
