/*
 * Posts desktop pop-ups over D-Bus to whoever owns org.freedesktop.Notifications and turns a click
 * on one back into notifyNotificationClickedOut. Posts wait in m_waiting until GetCapabilities
 * answers, because its answer decides whether the body is markup-escaped; after that each post is
 * one asynchronous Notify call. The id in each Notify reply keys the post's context in m_pending,
 * and ActionInvoked or NotificationClosed for that id removes it. When the name changes owner,
 * m_pending is dropped and the capabilities are asked again, and new posts queue until the new
 * owner answers.
 */
#include "ui/notices/freedesktopnotifier.h"

#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "ui/notices/notificationservicehint.h"

#include "notificationsproxy.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QMutexLocker>

namespace {

// The "image-data" hint: width, height, row stride, alpha, bits per
// sample, channels, pixels.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

// The field order must match the order of the image-data hint's structure, since the receiver
// reads the fields by position.
QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample
        >> image.channels >> image.data;
    argument.endStructure();
    return argument;
}

} // namespace

// Lets QVariant::fromValue and qDBusRegisterMetaType handle the struct; the macro has to sit at
// global scope.
Q_DECLARE_METATYPE(NotificationImage)

namespace desktop_ui {

namespace {
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDefaultAction = QStringLiteral("default");
const QString kIcon = QStringLiteral(":/presence/velmorachat.png");

// Built once per process by the static lambda. If the resource does not load, data stays empty and
// send leaves the image-data hint out. RGBA8888 matches the struct's defaults of alpha, 8 bits and
// 4 channels. rowStride comes from bytesPerLine because scan lines may be padded past width times
// 4.
NotificationImage applicationImage()
{
    static const NotificationImage image = [] {
        NotificationImage made;
        const QImage picture = QImage(kIcon).convertToFormat(QImage::Format_RGBA8888);
        if (picture.isNull())
            return made;
        made.width = picture.width();
        made.height = picture.height();
        made.rowStride = static_cast<int>(picture.bytesPerLine());
        made.data = QByteArray(reinterpret_cast<const char*>(picture.constBits()),
                               static_cast<int>(picture.sizeInBytes()));
        return made;
    }();
    return image;
}

// Uses the desktop file name the application set, or "velmora" when it set none.
QString desktopEntry()
{
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() ? QStringLiteral("velmora") : name;
}
} // namespace

const QString FreedesktopNotifier::serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString FreedesktopNotifier::applicationName = QStringLiteral("Velmora Desktop");
bool FreedesktopNotifier::s_installationHintShown = false;
QPointer<QWidget> FreedesktopNotifier::s_installationHint;

FreedesktopNotifier::FreedesktopNotifier()
{
    // Has to run before send wraps a NotificationImage in a QVariant, or the hint cannot be
    // marshalled.
    qDBusRegisterMetaType<NotificationImage>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_proxy = new NotificationsProxy(serviceName, kNotificationsPath, bus, this);
    // Signals bound to the well-known name reach these slots only from the
    // name's current owner.
    connect(m_proxy, &NotificationsProxy::ActionInvoked, this, &FreedesktopNotifier::onActionInvoked);
    connect(m_proxy, &NotificationsProxy::NotificationClosed, this, &FreedesktopNotifier::onNotificationClosed);
    m_ownerWatcher = new QDBusServiceWatcher(serviceName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_ownerWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &FreedesktopNotifier::onOwnerChanged);
    // Asked straight away, so the first notify usually finds the capabilities known and does not
    // have to queue.
    askCapabilities();
}

FreedesktopNotifier::~FreedesktopNotifier()
{
    QMutexLocker locker(&m_mutex);
    m_pending.clear();
    m_waiting.clear();
}

void FreedesktopNotifier::askCapabilities()
{
    // Stops a second GetCapabilities call while one is outstanding, since notify calls this for
    // every post it queues.
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    auto* call = new QDBusPendingCallWatcher(m_proxy->GetCapabilities(), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &FreedesktopNotifier::onCapabilities);
}

void FreedesktopNotifier::onCapabilities(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    QDBusPendingReply<QStringList> reply = *call;
    m_askingCapabilities = false;
    // An error still counts as known, with body markup off, so queued posts go out as plain text
    // instead of waiting for ever.
    m_capabilitiesKnown = true;
    m_bodyMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
    if (reply.isError())
        LOG_ENTRY(WARNING) << "FreedesktopNotifier: no capabilities: " << reply.error().name();
    QList<NotificationContext> waiting;
    {
        QMutexLocker locker(&m_mutex);
        // The queue is taken out under the lock and sent outside it; send takes the same mutex in
        // its reply handler.
        waiting.swap(m_waiting);
    }
    for (const NotificationContext& context : waiting)
        send(context);
}

void FreedesktopNotifier::onOwnerChanged()
{
    // Another service may read other things; the ids of the old one mean
    // nothing to the new one.
    {
        QMutexLocker locker(&m_mutex);
        m_pending.clear();
    }
    // Posts made from here on queue until the new owner has answered GetCapabilities.
    m_capabilitiesKnown = false;
    askCapabilities();
}

QString FreedesktopNotifier::cleanText(const QString& text, bool markup)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Tabs and other C0 and C1 controls go; only '\n' is kept.
        if (c == QLatin1Char('\n') || c.category() != QChar::Other_Control)
            result.append(c);
    }
    if (markup) {
        // '&' has to be escaped first, or the '&' in "&lt;" and "&gt;" would be escaped again. For
        // example, "a<b" followed by a bell character becomes "a&lt;b".
        result.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
        result.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        result.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    }
    return result;
}

QString FreedesktopNotifier::description(const QString& content, const QString& displayName)
{
    // For example, content "hi" with display name "Ann" gives "Ann: \nhi".
    if (displayName.isEmpty())
        return content;
    return displayName + QStringLiteral(": \n") + content;
}

bool FreedesktopNotifier::notify(Notifier::Type type, QString jid, QString title, QString content,
                                 QString displayName)
{
    // The texts may be private; the log (which goes out with crash reports)
    // gets their lengths only.
    LOG_ENTRY(DEBUG) << "FreedesktopNotifier::notify: kind " << static_cast<int>(type) << " title length "
                     << title.size() << " content length " << content.size() << " name length "
                     << displayName.size();
    NotificationContext context{title, content, type, jid, displayName};
    if (!m_capabilitiesKnown) {
        {
            QMutexLocker locker(&m_mutex);
            m_waiting.append(context);
        }
        askCapabilities();
        // Returns true for queued posts as well, before anything has reached the service.
        return true;
    }
    send(context);
    return true;
}

void FreedesktopNotifier::send(const NotificationContext& context)
{
    const QString summary = cleanText(context.title, m_bodyMarkup);
    const QString body = cleanText(description(context.content, context.displayName), m_bodyMarkup);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry());
    const NotificationImage image = applicationImage();
    if (!image.data.isEmpty())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
    const QStringList actions{kDefaultAction, QCoreApplication::translate("FreedesktopNotifier", "Open")};
    // Counted until the reply arrives, whatever the reply is, so unansweredCount covers posts sent
    // but not yet acknowledged.
    ++m_inFlight;
    auto* call = new QDBusPendingCallWatcher(
        m_proxy->Notify(applicationName, 0, QString(), summary, body, actions, hints, -1), this);
    // The context is captured by value, so it is still there when the reply comes after notify has
    // returned.
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, context](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        --m_inFlight;
        QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            // Not shown: nothing will come back for it.
            LOG_ENTRY(WARNING) << "FreedesktopNotifier: Notify failed: " << reply.error().name();
            return;
        }
        QMutexLocker locker(&m_mutex);
        m_pending.insert(reply.value(), context);
    });
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    // Only the default action, a click on the pop-up itself, is handled; other action ids are
    // ignored.
    if (action != kDefaultAction)
        return;
    NotificationContext context;
    {
        QMutexLocker locker(&m_mutex);
        auto it = m_pending.find(id);
        if (it == m_pending.end())
            return;
        context = it.value();
        // The entry is erased, so a second click on the same id emits nothing.
        m_pending.erase(it);
    }
    LOG_ENTRY(INFO) << "notificationClicked kind " << static_cast<int>(context.type);
    Q_EMIT notifyNotificationClickedOut(context.jid, context.type);
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint)
{
    QMutexLocker locker(&m_mutex);
    // The close reason is not used; closed for any reason, the id stops being pending.
    m_pending.remove(id);
}

int FreedesktopNotifier::pendingCount() const
{
    QMutexLocker locker(&m_mutex);
    return static_cast<int>(m_pending.size());
}

int FreedesktopNotifier::unansweredCount() const
{
    QMutexLocker locker(&m_mutex);
    return static_cast<int>(m_waiting.size()) + m_inFlight;
}

bool FreedesktopNotifier::isAvailable() const
{
    // Unlike posting, these are blocking bus calls. A failed call gives false or an empty list.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(serviceName).value())
        return true;
    // A service the bus can start on demand counts as available even when nothing owns the name
    // yet.
    return bus->activatableServiceNames().value().contains(serviceName);
}

void FreedesktopNotifier::onEstablished()
{
    // Shown at most once per process, until resetInstallationHintShown clears the flag.
    if (s_installationHintShown || isAvailable())
        return;
    const QVariant allowed = settings::SettingsManager::getApplicationSetting(settings::GrowlInstallationWarning);
    // Needs the setting to be present and true; a missing setting means no hint.
    if (!allowed.isValid() || !allowed.toBool())
        return;
    // The hint has no parent; the QPointer becomes null once it is deleted, so installationHint
    // never returns a dangling pointer.
    auto* hint = new NotificationServiceHint();
    s_installationHint = hint;
    hint->show();
    s_installationHintShown = true;
}

void FreedesktopNotifier::onSessionEnded(error_codes::SessionEndedCause)
{
}

void FreedesktopNotifier::onSignInError(error_codes::SignInError)
{
}

QWidget* FreedesktopNotifier::installationHint()
{
    return s_installationHint;
}

void FreedesktopNotifier::resetInstallationHintShown()
{
    s_installationHintShown = false;
}

} // namespace desktop_ui
