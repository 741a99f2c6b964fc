/*
 * Builds every desktop pop-up of the session and routes its click back. Events arrive either
 * through slots connected for the span of a session or through direct notify calls. Each event is
 * reduced to a type, a JID or key, a translated title, a content and a display name, and post()
 * emits it for listeners before handing it to the platform Notifier. The allowed flag gates most
 * paths and is set at each session establishment, where the per-session connections are also
 * rebuilt; they are dropped at session end. The chat sound is located once, at construction.
 */
#include "ui/notices/notificationmanager.h"

#include "filestore_manager/filestorefile.h"
#include "filestore_manager/filestoremanager.h"
#include "gateway_manager/gateway.h"
#include "gateway_manager/gatewaycapabilitiesmap.h"
#include "gateway_manager/gatewaymanager.h"
#include "logging/logmanager.h"
#include "messaging/messagemanager.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "persistence/persistencemanager.h"
#include "persistence/usersettingscontainer.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/notices/notificationclickhandler.h"
#include "ui/toolkit/communityhelper.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/soundplayer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace desktop_ui {

namespace {
// All pop-up titles and texts are translated under this one context rather than under this class's
// own.
const char* const kToaster = "ToasterWidgetClass";
const QString kSoundFile = QStringLiteral("chatNotification.wav");

QString toaster(const char* text)
{
    return QCoreApplication::translate(kToaster, text);
}
} // namespace

// The object is allocated once and never deleted, so its destructor does not run at exit and the
// notifier and sound player live as long as the process.
NotificationManager* NotificationManager::getInstance()
{
    static NotificationManager* instance = new NotificationManager();
    return instance;
}

NotificationManager::NotificationManager()
{
    LOG_ENTRY(MEMORY) << "NotificationManager()";
    // The notifier must exist before its click signal can be connected; this manager owns it and
    // deletes it.
    m_notifier = Notifier::newNotifier();
    connect(m_notifier, &Notifier::notifyNotificationClickedOut, this, &NotificationManager::onNotificationClickedOut);
    auto* session = session_manager::SessionManager::getInstance();
    connect(session, &session_manager::SessionManager::notifySessionEstablished, this,
            &NotificationManager::onEstablished);
    connect(session, &session_manager::SessionManager::notifySessionEnded, this, &NotificationManager::onSessionEnded);
    connect(session, &session_manager::SessionManager::notifySignInError, this, &NotificationManager::onSignInError);
    // When no sound is found anywhere, the player still gets the path beside the program, while
    // chatSoundPath() reports an empty string.
    m_soundPath = findChatSound();
    m_sound = new SoundPlayer(SoundPlayer::NOTIFICATION_SOUND,
                              m_soundPath.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + kSoundFile
                                                    : m_soundPath);
}

NotificationManager::~NotificationManager()
{
    LOG_ENTRY(MEMORY) << "~NotificationManager()";
    delete m_notifier;
    delete m_sound;
}

QString NotificationManager::findChatSound()
{
    // The file is looked for in this order: beside the executable, then the application's data
    // locations, then a velmora subfolder of the generic data locations. The first hit wins, and
    // an empty string means it was not found.
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + kSoundFile;
    if (QFileInfo::exists(beside))
        return beside;
    QString found = QStandardPaths::locate(QStandardPaths::AppDataLocation, kSoundFile);
    if (found.isEmpty())
        found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("velmora/") + kSoundFile);
    return found;
}

void NotificationManager::setChatSoundOutput(std::function<void()> play)
{
    m_soundOutput = std::move(play);
}

void NotificationManager::playNotificationsSound()
{
    // No chat sound is played while a call is active.
    if (CallWindowManager::getInstance()->isCurrentCallActive())
        return;
    // A missing setting counts as off, just like an explicit false.
    const QVariant on = settings::SettingsManager::getNotificationSettings(settings::IncomingChatMessageSound);
    if (!on.isValid() || !on.toBool())
        return;
    // A function set through setChatSoundOutput replaces the player; an empty function falls back
    // to it.
    if (m_soundOutput)
        m_soundOutput();
    else
        m_sound->play();
}

void NotificationManager::setAllowedToasters(bool allowed)
{
    m_allowedToasters = allowed;
    // The flag changes even when there is no persistence manager or user container to store it in.
    if (auto* persistence = persistence::PersistenceManager::getInstance()) {
        if (auto* container = persistence->getUserSettingsContainer())
            container->setValue(persistence::ALLOW_TOASTERS, allowed);
    }
}

QString NotificationManager::trimmedBody(QString body)
{
    // For example, a 60-unit body becomes its first 47 units plus "...", 50 in all, and a body of
    // exactly 47 units comes back unchanged. If unit 47 is a high surrogate, the cut moves to 46
    // so the pair stays whole, which gives 49 units.
    static const int MAX_BODY_LENGTH = 50;
    static const int MAX_TRIM_BODY_LENGTH = MAX_BODY_LENGTH - 3;
    if (body.size() <= MAX_TRIM_BODY_LENGTH)
        return body;
    int cut = MAX_TRIM_BODY_LENGTH;
    // Never leave half of a surrogate pair behind.
    if (body.at(cut - 1).isHighSurrogate())
        --cut;
    return body.left(cut) + QStringLiteral("...");
}

QString NotificationManager::getDisplayNameFromJid(QString jid)
{
    // A contact's name is used even when it is empty. Otherwise the node of the parsed JID is
    // used, and the whole text when that node is empty.
    auto parsed = std::make_shared<object_library::JabberId>(jid);
    if (auto contact = roster::RosterManager::getInstance()->getContact(parsed))
        return contact->getName();
    const QString node = parsed->getNode();
    return node.isEmpty() ? jid : node;
}

void NotificationManager::post(Notifier::Type type, const QString& jid, const QString& title, const QString& content,
                               const QString& displayName)
{
    // This is emitted before the allowed check, so listeners hear of every pop-up even while
    // toasters are off. Without a display name, only the content is sent.
    Q_EMIT notificationRequested(
        title, displayName.isEmpty() ? content : DisplayToolKit::isolated(displayName) + QLatin1Char(' ') + content);
    // Only allowed pop-ups reach notificationPosted and the desktop. The notifier's return value
    // is ignored.
    if (!m_allowedToasters)
        return;
    Q_EMIT notificationPosted(type, jid, title, content, displayName);
    m_notifier->notify(type, jid, title, content, displayName);
}

void NotificationManager::notifyIncomingNormalMessage(QString jid, QString body)
{
    post(Notifier::NEW_NORMAL_MESSAGE, jid, toaster("New Message"), body, getDisplayNameFromJid(jid));
}

void NotificationManager::notifyIncomingChatMessage(QString jid, QString body)
{
    post(Notifier::NEW_CHAT_MESSAGE, jid, toaster("New Chat"), body, getDisplayNameFromJid(jid));
}

void NotificationManager::notifyIncomingFile(QString key, QString text)
{
    // File pop-ups carry the file-store key, or "messagelist", in the JID slot, so the click
    // handler can find the file again.
    post(Notifier::INCOMING_FILE, key, toaster("New Message"), text, QString());
}

void NotificationManager::notifyHeadLine(std::shared_ptr<object_library::NormalMessageData> message)
{
    if (!message)
        return;
    // A message without a sender is posted with an empty JID.
    const QString from = message->getFrom() ? message->getFrom()->toString() : QString();
    post(Notifier::HEADLINE, from, toaster("Information"), trimmedBody(message->getBody()),
         getDisplayNameFromJid(from));
}

void NotificationManager::notifyGatewayRegistrationError(QString name, QString text)
{
    // An error text that is empty or only whitespace raises no pop-up.
    if (text.trimmed().isEmpty())
        return;
    // The gateway's name fills both the JID slot and the display name.
    post(Notifier::GATEWAY_ERROR, name, toaster("Error"), text, name);
}

void NotificationManager::notifySubscriptionRequest(QString jid, QString text)
{
    post(Notifier::SUBSCRIPTION_REQUEST, jid, toaster("Contact request"), text, jid);
}

void NotificationManager::notifySubscriptionAccepted(QString jid, QString text)
{
    // The display name is cut to at most 50 units, the same way a body is.
    post(Notifier::SUBSCRIPTION_ACCEPTED, jid, toaster("Invitation accepted"), text,
         trimmedBody(getDisplayNameFromJid(jid)));
}

void NotificationManager::onEstablished()
{
    // The flag is set at every establishment, so toasters turned off through setAllowedToasters
    // come back on at the next sign-in.
    m_allowedToasters = true;
    // Old connections are dropped first, so a second establishment with no end in between does not
    // connect each signal twice.
    for (const auto& connection : m_sessionConnections)
        disconnect(connection);
    m_sessionConnections.clear();
    auto* messages = messaging::MessageManager::getInstance();
    auto* files = filestore_manager::FilestoreManager::getInstance();
    m_sessionConnections << connect(messages, &messaging::MessageManager::notifyHeadlineReceived, this,
                                    &NotificationManager::onHeadlineReceived)
                         << connect(messages, &messaging::MessageManager::notifyMessageReceived, this,
                                    &NotificationManager::onMessageReceived)
                         << connect(files, &filestore_manager::FilestoreManager::notifyNewFilesArrived, this,
                                    &NotificationManager::onFileReceived)
                         << connect(files, &filestore_manager::FilestoreManager::notifyListChanged, this,
                                    &NotificationManager::onFilesSynchronized)
                         << connect(messages, &messaging::MessageManager::notifyErrorReceived, this,
                                    &NotificationManager::onErrorReceived);
}

void NotificationManager::onSessionEnded(error_codes::SessionEndedCause)
{
    // Only the per-session connections are dropped; the allowed flag is left as it was.
    for (const auto& connection : m_sessionConnections)
        disconnect(connection);
    m_sessionConnections.clear();
}

void NotificationManager::onSignInError(error_codes::SignInError)
{
}

void NotificationManager::onMessageReceived(std::shared_ptr<object_library::NormalMessageData> message)
{
    // Bodies are trimmed here, whereas a direct call to notifyIncomingNormalMessage posts its body
    // as given.
    if (!m_allowedToasters || !message)
        return;
    const QString from = message->getFrom() ? message->getFrom()->toString() : QString();
    notifyIncomingNormalMessage(from, trimmedBody(message->getBody()));
}

void NotificationManager::onHeadlineReceived(std::shared_ptr<object_library::NormalMessageData> message)
{
    if (!m_allowedToasters)
        return;
    notifyHeadLine(std::move(message));
}

void NotificationManager::onFileReceived(QList<QString> keys)
{
    auto* store = filestore_manager::FilestoreManager::getInstance();
    for (const QString& key : keys) {
        auto file = store->getFile(key);
        if (!file)
            continue;
        // A file that the chat windows take as a message raises neither a pop-up nor a sound.
        // Otherwise the pop-up is skipped only when toasters are not allowed.
        if (ChatWindowController::getInstance()->receivedFileMessage(file))
            continue;
        if (!m_allowedToasters)
            continue;
        // A file without a sender shows an empty name in its text.
        const QString sender = file->getSender() ? getDisplayNameFromJid(file->getSender()->toString()) : QString();
        // One pass over the pattern, so that "%2" in a name stays text.
        const QString text = file->getTags() == QLatin1String("message")
                                 ? toaster("%1 sent you a message").arg(sender)
                                 : toaster("%1 sent you the file %2").arg(sender, file->getName());
        notifyIncomingFile(key, text);
        // The sound plays once for each file posted, so three new files play it three times.
        playNotificationsSound();
    }
}

void NotificationManager::onFilesSynchronized(QList<QString>)
{
    // The signal's own keys are ignored and the unread list is fetched again. One unread file goes
    // through onFileReceived with all its checks and its sound. Several unread files give a single
    // summary pop-up, with no sound, whose click opens the messages view. No unread files give
    // nothing.
    const QList<QString> unread = filestore_manager::FilestoreManager::getInstance()->getUnreadFiles();
    if (unread.size() == 1) {
        onFileReceived(unread);
    } else if (unread.size() > 1) {
        notifyIncomingFile(QStringLiteral("messagelist"),
                           toaster("You received %1 new message(s)").arg(unread.size()));
    }
}

void NotificationManager::onErrorReceived(std::shared_ptr<object_library::JabberId> jid, const QString&, int code)
{
    if (!m_allowedToasters || !jid)
        return;
    // A pop-up is raised only for a gateway the gateway manager knows, whose kind is not
    // SIP_GATEWAY, and which takes a username or e-mail as user ID. The code must also be 409 or
    // 503; anything else is dropped silently.
    auto gateway = gateway_manager::GatewayManager::getInstance()->getGateway(jid);
    if (!gateway)
        return;
    const shared::VelmoraGatewaysEnum kind = gateway->getKind();
    auto* capabilities = gateway_manager::GatewayCapabilitiesMap::getInstance();
    if (kind.getValue() == shared::SIP_GATEWAY)
        return;
    if (!capabilities->hasCapability(kind, gateway_manager::GatewayCapabilitiesMap::USERNAME_USER_ID) &&
        !capabilities->hasCapability(kind, gateway_manager::GatewayCapabilitiesMap::EMAIL_USER_ID))
        return;
    if (code != 409 && code != 503)
        return;
    // The kind's description is translated in the GatewaysName context. The error text comes from
    // the community helper, and notifyGatewayRegistrationError drops it if it is blank.
    const QString name =
        QCoreApplication::translate("GatewaysName", kind.getDescription().toLatin1().constData());
    notifyGatewayRegistrationError(name, CommunityHelper::getInstance()->getGatewayError(gateway));
}

void NotificationManager::onNotificationClickedOut(QString jid, desktop_ui::Notifier::Type type)
{
    auto* handler = NotificationClickHandler::getInstance();
    // Clicks on subscription-accepted pop-ups open the chat, just as chat messages do. The
    // home-page type opens its address with the desktop's URL handler and ignores the JID.
    switch (type) {
    case Notifier::NEW_NORMAL_MESSAGE:
        handler->handleNewNormalMessageClicked(jid);
        break;
    case Notifier::NEW_CHAT_MESSAGE:
    case Notifier::SUBSCRIPTION_ACCEPTED:
        handler->handleNewChatMessageClicked(jid);
        break;
    case Notifier::INCOMING_FILE:
        handler->handleIncomingFileClicked(jid);
        break;
    case Notifier::HEADLINE:
        handler->handleHeadlineClicked(jid);
        break;
    case Notifier::GATEWAY_ERROR:
        handler->handleErrorClicked(jid);
        break;
    case Notifier::SUBSCRIPTION_REQUEST:
        handler->handleNotifySubscriptionClicked(jid);
        break;
    case Notifier::NOTIFIER_HOME_PAGE:
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(NotificationClickHandler::homePage)));
        break;
    }
}

} // namespace desktop_ui
