// Pop-ups through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Every call to the
// service is asynchronous, so a slow or hung service never stops the
// interface. A posted pop-up is remembered under the id the service gave
// it until the user clicks it ("default" action) or it is closed; a click
// or close for an id not posted here, or a signal from anyone but the
// name's current owner, changes nothing. Texts are cleaned of control
// characters and escaped when the service reads markup.
#pragma once

#include "ui/notices/notifier.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QString>

class NotificationsProxy;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QWidget;

namespace desktop_ui {

// What a posted pop-up was raised with, handed back with its click.
struct NotificationContext {
    QString title;
    QString content;
    Notifier::Type type = Notifier::NEW_NORMAL_MESSAGE;
    QString jid;
    QString displayName;
};

class FreedesktopNotifier : public Notifier
{
    Q_OBJECT
public:
    FreedesktopNotifier();
    ~FreedesktopNotifier() override;

    bool notify(Notifier::Type type, QString jid, QString title, QString content, QString displayName) override;

    // The service's name has an owner or the bus can start one.
    bool isAvailable() const;
    // Pop-ups posted and neither clicked nor closed yet.
    int pendingCount() const;
    // Pop-ups waiting for the service's capabilities or its answer to Notify.
    int unansweredCount() const;
    // What the service was last found to read: markup in the body.
    bool bodyMarkup() const { return m_bodyMarkup; }

    // The text as sent: control characters other than line breaks removed,
    // and "&", "<", ">" escaped when the service reads markup.
    static QString cleanText(const QString& text, bool markup);
    // The body of a pop-up: the content alone, or the display name, ": ",
    // a line break and the content.
    static QString description(const QString& content, const QString& displayName);

    // The hint shown when no notification service exists (one per process).
    static QWidget* installationHint();
    static void resetInstallationHintShown();

    static const QString serviceName;
    static const QString applicationName;

public Q_SLOTS:
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onSignInError(error_codes::SignInError error) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);
    void onCapabilities(QDBusPendingCallWatcher* call);
    void onOwnerChanged();

private:
    void askCapabilities();
    void send(const NotificationContext& context);

    NotificationsProxy* m_proxy = nullptr;
    QDBusServiceWatcher* m_ownerWatcher = nullptr;
    mutable QMutex m_mutex;
    QMap<uint, NotificationContext> m_pending;
    // Posts that wait for the capabilities.
    QList<NotificationContext> m_waiting;
    int m_inFlight = 0;
    bool m_capabilitiesKnown = false;
    bool m_askingCapabilities = false;
    bool m_bodyMarkup = false;

    static bool s_installationHintShown;
    static QPointer<QWidget> s_installationHint;
};

} // namespace desktop_ui
