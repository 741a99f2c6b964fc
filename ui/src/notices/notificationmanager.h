// Turns events of the signed-in session into desktop pop-ups and plays the
// chat sound. It listens itself to the message manager (normal messages,
// headlines, gateway errors) and the file store (new files, refreshed
// list) from each session's establishment to its end; the chat windows and
// the shell call it for chat messages and accepted invitations. Pop-ups are
// raised only once a session has been established (the allowed flag), and
// stay allowed after sign-out. A click goes to the click handler.
#pragma once

#include "error_codes/errorcodes.h"
#include "ui/notices/notifier.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
class NormalMessageData;
}

namespace desktop_ui {

class SoundPlayer;

class NotificationManager : public QObject
{
    Q_OBJECT
public:
    // Created on first use; lives until the process ends.
    static NotificationManager* getInstance();

    // Plays the chat sound unless a call is active or the setting
    // "Notification/IncomingChatMessageSound" is off or missing.
    void playNotificationsSound();

    // Stored as the account's setting "AllowToasters" too.
    void setAllowedToasters(bool allowed);
    bool getAllowedToasters() const { return m_allowedToasters; }

    // At most 50 UTF-16 units: a text longer than 47 becomes its first 47
    // (46 where the 47th would split a surrogate pair) and "...".
    static QString trimmedBody(QString body);
    // The roster contact's name (even empty), else the JID's node, else the
    // text itself.
    static QString getDisplayNameFromJid(QString jid);

    void notifyIncomingNormalMessage(QString jid, QString body);
    void notifyIncomingChatMessage(QString jid, QString body);
    void notifyIncomingFile(QString key, QString text);
    void notifyHeadLine(std::shared_ptr<object_library::NormalMessageData> message);
    void notifyGatewayRegistrationError(QString name, QString text);
    void notifySubscriptionRequest(QString jid, QString text);
    void notifySubscriptionAccepted(QString jid, QString text);

    // The back end in use (owned).
    Notifier* notifier() const { return m_notifier; }
    // Replaces how the chat sound is played (for outputs other than the
    // sound server's); an empty function restores the sound file.
    void setChatSoundOutput(std::function<void()> play);
    // Where the chat sound was found; empty when nowhere.
    QString chatSoundPath() const { return m_soundPath; }
    // The chat sound's file: beside the program, else in the data locations.
    static QString findChatSound();

Q_SIGNALS:
    // Every pop-up asked for, before the allowed flag is looked at: the
    // title and the display name (isolated), a blank and the content.
    void notificationRequested(QString title, QString message);
    // A pop-up handed to the back end.
    void notificationPosted(desktop_ui::Notifier::Type type, QString jid, QString title, QString content,
                            QString displayName);

public Q_SLOTS:
    void onEstablished();
    void onSessionEnded(error_codes::SessionEndedCause cause);
    void onSignInError(error_codes::SignInError error);
    void onMessageReceived(std::shared_ptr<object_library::NormalMessageData> message);
    void onHeadlineReceived(std::shared_ptr<object_library::NormalMessageData> message);
    void onFileReceived(QList<QString> keys);
    void onFilesSynchronized(QList<QString> keys);
    void onErrorReceived(std::shared_ptr<object_library::JabberId> jid, const QString& text, int code);
    void onNotificationClickedOut(QString jid, desktop_ui::Notifier::Type type);

private:
    NotificationManager();
    ~NotificationManager() override;

    // Raises one pop-up when allowed.
    void post(Notifier::Type type, const QString& jid, const QString& title, const QString& content,
              const QString& displayName);

    Notifier* m_notifier = nullptr;
    SoundPlayer* m_sound = nullptr;
    QString m_soundPath;
    std::function<void()> m_soundOutput;
    bool m_allowedToasters = false;
    QList<QMetaObject::Connection> m_sessionConnections;
};

} // namespace desktop_ui
