/*
 * Drives the hover card's contact panel: showContact drops the previous contact's connections,
 * keeps the new contact alive through a shared pointer, subscribes to its presence, name and
 * avatar signals, and then refreshes every label through updateData. Each update step returns
 * early when there is no contact or the view has gone, since the view is held through a QPointer.
 * For a roster contact on the VELMORA gateway whose show value is 4 or 6, the last-seen time
 * replaces the personal message, either at once when a date is known or after a timer that is
 * stopped on its first tick and then asks the contact for it. Resizes re-run the personal message
 * and last-seen steps so the text fits the new width.
 */
#include "ui/cards/contactstatusinformationwidgetcontroller.h"

#include "calling/fakecontact.h"
#include "geolocation/geolocationmanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/cards/contactstatusinformationwidget.h"
#include "ui/cards/linkopener.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QTimerEvent>

namespace desktop_ui {

namespace {

// Shared by every controller; startLastSeenTimer reads it each time it starts a timer, so a change
// affects only timers started afterwards.
int g_lastSeenDelay = 2000;

// True only for show values 4 and 6; updateLastSeen and showLastSeen both require it before the
// last-seen line is used.
bool shownOffline(int show)
{
    return show == 4 || show == 6;
}

// The lower-cased gateway description, the form both setGateway and setPixmap on the avatar
// receive.
QString lowerGateway(const shared::ContactBase& contact)
{
    return contact.getGateway().getDescription().toLower();
}

} // namespace

void ContactStatusInformationWidgetController::setLastSeenDelay(int milliseconds)
{
    g_lastSeenDelay = milliseconds;
}

int ContactStatusInformationWidgetController::lastSeenDelay()
{
    return g_lastSeenDelay;
}

// With a null view nothing is connected and m_view stays null, so every update step does nothing.
// The avatar click, the view's size signal and links in the personal message are wired once here,
// whichever contact is shown later; the third argument is ignored.
ContactStatusInformationWidgetController::ContactStatusInformationWidgetController(
    QObject* parent, ContactStatusInformationWidget* view, bool)
    : QObject(parent)
    , m_view(view)
{
    LOG_ENTRY(MEMORY) << "ContactInformationWidgetController(QObject*, ContactInformationWidget*, bool)";
    if (!view) {
        LOG_ENTRY(ERROR) << "ContactInformationWidgetController: Widget was null";
        return;
    }
    connect(view->wdgAvatar, &AvatarWidget::clicked, this, &ContactStatusInformationWidgetController::onAvatarClicked);
    connect(view, &ContactStatusInformationWidget::onSizeChanged, this,
            &ContactStatusInformationWidgetController::onResize);
    connect(view->lblPersonalMessage, &QLabel::linkActivated, this,
            [](const QString& link) { LinkOpener::open(link); });
}

// The contact's connections and any last-seen timer are dropped before the shared pointer is
// released.
ContactStatusInformationWidgetController::~ContactStatusInformationWidgetController()
{
    LOG_ENTRY(MEMORY) << "~ContactInformationWidgetController()";
    disconnectContact();
    m_contact.reset();
}

// Undoes what showContact and the last-seen path attached to the current contact: its signal
// connections, the last-seen connection and a pending timer. A second call does nothing more,
// since the list is emptied and the timer id is reset to -1.
void ContactStatusInformationWidgetController::disconnectContact()
{
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    disconnect(m_lastSeenConnection);
    m_lastSeenConnection = {};
    stopLastSeenTimer();
}

// A null contact is ignored and leaves the previous contact on show. Connections are collected in
// m_connections so the next call or the destructor can remove them; the avatar connection is made
// only when the contact has an avatar object, and enableBigAvatar is then applied before the first
// refresh.
void ContactStatusInformationWidgetController::showContact(std::shared_ptr<shared::ContactBase> contact)
{
    if (!contact)
        return;
    disconnectContact();
    m_contact = std::move(contact);
    shared::ContactBase* current = m_contact.get();
    if (m_view) {
        // The presence text is given to the avatar once here; later changes reach it through the
        // connection made next.
        m_view->wdgAvatar->setPresenceDescription(current->getPresenceDescription());
        m_connections << connect(current, &shared::ContactBase::notifyPresenceUpdated, m_view->wdgAvatar,
                                 &AvatarWidget::onContactPresenceChanged);
    }
    m_connections << connect(current, &shared::ContactBase::notifyPresenceUpdated, this,
                             &ContactStatusInformationWidgetController::onContactUpdated);
    m_connections << connect(current, &shared::ContactBase::notifyNameUpdated, this,
                             &ContactStatusInformationWidgetController::onContactUpdated);
    if (const auto avatar = current->getAvatar()) {
        m_connections << connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                                 &ContactStatusInformationWidgetController::onAvatarDataChanged);
        enableBigAvatar();
    }
    updateData();
}

// The order matters: updateName runs before updateUserName, which measures the name label's
// adjusted width, and updateLastSeen runs last because it may replace the text
// updatePersonalMessage wrote.
void ContactStatusInformationWidgetController::updateData()
{
    updateAvatar();
    updateName();
    updatePersonalMessage();
    updateUserName();
    updatePresence();
    updateResource();
    updateLastSeen();
}

void ContactStatusInformationWidgetController::onContactUpdated()
{
    updateData();
}

// The hover effect and click signal turn on only when the picture differs from the avatar's
// default data; a contact whose data equals getDefaultData() gets neither, so clicking its picture
// opens nothing.
void ContactStatusInformationWidgetController::enableBigAvatar()
{
    if (!m_contact || !m_view)
        return;
    const auto avatar = m_contact->getAvatar();
    const bool real = avatar && avatar->getData() != avatar->getDefaultData();
    m_view->wdgAvatar->setHoverEffect(real);
    m_view->wdgAvatar->setClickedSignalEnabled(real);
}

// The gateway mark is set even without an avatar object; the pixmap is replaced only when one
// exists, and bytes that fail to load give a null pixmap that is still passed on.
void ContactStatusInformationWidgetController::updateAvatar()
{
    if (!m_contact || !m_view)
        return;
    const QString gateway = lowerGateway(*m_contact);
    m_view->wdgAvatar->setGateway(gateway);
    if (const auto avatar = m_contact->getAvatar()) {
        QPixmap picture;
        picture.loadFromData(avatar->getData());
        m_view->wdgAvatar->setPixmap(picture, gateway);
    }
    m_view->wdgAvatar->repaint();
}

// Receives the new bytes from the avatar signal; enableBigAvatar is re-evaluated because the new
// data may now be, or no longer be, the default picture.
void ContactStatusInformationWidgetController::onAvatarDataChanged(QByteArray data)
{
    if (!m_contact || !m_view)
        return;
    QPixmap picture;
    picture.loadFromData(data);
    m_view->wdgAvatar->setPixmap(picture, lowerGateway(*m_contact));
    enableBigAvatar();
    m_view->wdgAvatar->repaint();
}

// Width left for text beside the avatar less a 10 pixel margin; a 300 px panel with a 64 px avatar
// leaves 226. Every caller reaches it only after checking m_view.
int ContactStatusInformationWidgetController::availableWidth() const
{
    return m_view->width() - m_view->wdgAvatar->width() - 10;
}

// The name is elided to the free width, and adjustSize makes the label's width match the text so
// updateUserName can measure what remains.
void ContactStatusInformationWidgetController::updateName()
{
    if (!m_contact || !m_view)
        return;
    QLabel* label = m_view->lblName;
    label->setText(DisplayToolKit::getInstance()->elidedText(m_contact->getName(), availableWidth(), label->font()));
    label->adjustSize();
}

// Both user-name labels start hidden and stay hidden for a contact without a JID or on either
// Facebook gateway. The text is the node in parentheses on the VELMORA gateway or when the
// friendly JID equals the bare JID, else the friendly JID. It goes on the short label when its
// pixel width is below the space left after the name, for example 60 px against 226 − 120 = 106;
// otherwise the long label gets it elided to the full 226.
void ContactStatusInformationWidgetController::updateUserName()
{
    if (!m_contact || !m_view)
        return;
    m_view->lblShortUsername->hide();
    m_view->lblLongUsername->hide();
    const auto jid = m_contact->getJabberId();
    const int kind = m_contact->getGateway().getValue();
    if (!jid || kind == shared::FACEBOOK_GATEWAY || kind == shared::FB_GATEWAY)
        return;
    const QString friendly = jid->getFriendlyJid();
    const QString text = (kind == shared::VELMORA_GATEWAY || friendly == jid->getBareJabberId())
                             ? QStringLiteral("(") + jid->getNode() + QStringLiteral(")")
                             : QStringLiteral("(") + friendly + QStringLiteral(")");
    const int width = availableWidth();
    if (QFontMetrics(m_view->lblShortUsername->font()).horizontalAdvance(text) < width - m_view->lblName->width()) {
        m_view->lblShortUsername->setText(text);
        m_view->lblShortUsername->show();
        m_view->lblShortUsername->adjustSize();
    } else {
        QLabel* label = m_view->lblLongUsername;
        label->setText(DisplayToolKit::getInstance()->elidedText(text, width, label->font()));
        label->show();
        label->adjustSize();
    }
}

// The notifiable description gets its own wording ahead of the pending check; a pending roster
// subscription shows Awaiting confirmation with no circle; any other description is translated in
// the PresenceStatus context with the description itself as source text. The circle label is
// hidden whenever its pixmap is null, which includes the pending case.
void ContactStatusInformationWidgetController::updatePresence()
{
    if (!m_contact || !m_view)
        return;
    const auto* rosterContact = qobject_cast<roster::Contact*>(m_contact.get());
    const bool pending = rosterContact && rosterContact->pendingSubscription();
    const QString description = m_contact->getPresenceDescription();
    QString text;
    if (description == QLatin1String("notifiable"))
        text = QCoreApplication::translate("PresenceStatus", "Available (notification)");
    else if (pending)
        text = QCoreApplication::translate("ContactStatusInformationWidget", "Awaiting confirmation");
    else
        text = QCoreApplication::translate("PresenceStatus", description.toUtf8().constData());
    m_view->lblPresence->setText(text);
    m_view->lblPresence->setVisible(true);
    const QPixmap circle =
        pending ? QPixmap() : ImageGenerator::getInstance()->GetPresenceCirclePixmap(description, 10);
    m_view->lblPresenceCircle->setPixmap(circle);
    m_view->lblPresenceCircle->repaint();
    m_view->lblPresenceCircle->setVisible(!circle.isNull());
}

// Only mobile, PC, Mac and web devices produce text, and any other device leaves the label hidden;
// mobile adds WiFi when the contact has the WiFi connection capability.
void ContactStatusInformationWidgetController::updateResource()
{
    if (!m_contact || !m_view)
        return;
    m_view->lblResource->hide();
    QString text;
    switch (m_contact->getMainDevice()) {
    case shared::MOBILE_DEVICE:
        text = m_contact->hasCapability(shared::JabberUser::WIFI_CONNECTION_CAPABILITY)
                   ? QCoreApplication::translate("Resources", "Mobile, WiFi")
                   : QCoreApplication::translate("Resources", "Mobile");
        break;
    case shared::PC_DEVICE:
        text = QCoreApplication::translate("Resources", "PC");
        break;
    case shared::MAC_DEVICE:
        text = QCoreApplication::translate("Resources", "Mac");
        break;
    case shared::WEB_DEVICE:
        text = QCoreApplication::translate("Resources", "Web");
        break;
    default:
        break;
    }
    if (text.isEmpty())
        return;
    m_view->lblResource->setText(QStringLiteral("(") + text + QStringLiteral(")"));
    m_view->lblResource->setVisible(true);
}

// Label and tool tip are cleared first, so a pending or notifiable roster contact ends with an
// empty line; for a contact that is not a roster contact both flags are false. A
// calling::FakeContact also has its presence and device labels hidden here.
void ContactStatusInformationWidgetController::updatePersonalMessage()
{
    if (!m_contact || !m_view)
        return;
    const auto* rosterContact = qobject_cast<roster::Contact*>(m_contact.get());
    const bool notifiable = rosterContact && rosterContact->isNotifiable();
    const bool pending = rosterContact && rosterContact->pendingSubscription();
    const QString message = m_contact->getPersonalMessage();
    QLabel* label = m_view->lblPersonalMessage;
    label->setText(QString());
    label->setToolTip(QString());
    if (pending || notifiable)
        return;
    // The toolkit escapes the message itself and only adds its own links and
    // line breaks; the tool tip shows the message as it was typed.
    const QString text = DisplayToolKit::getInstance()->processURLs(message.trimmed(), QFontMetrics(label->font()),
                                                                    label->width(), 2);
    label->setWordWrap(true);
    label->setText(text);
    // The escaped message inside a qt tag renders as rich text without its own markup being read;
    // an empty message leaves no tool tip.
    label->setToolTip(message.isEmpty() ? QString()
                                        : QStringLiteral("<qt>") + message.toHtmlEscaped() + QStringLiteral("</qt>"));
    if (qobject_cast<calling::FakeContact*>(m_contact.get())) {
        m_view->lblPresenceCircle->hide();
        m_view->lblPresence->hide();
        m_view->lblResource->hide();
    }
}

// Only a roster contact on the VELMORA gateway, without a pending subscription and with show value
// 4 or 6, takes the last-seen path. A known date is shown at once; otherwise the request waits for
// the timer, and timerEvent drops it if the card's window has been hidden meanwhile.
void ContactStatusInformationWidgetController::updateLastSeen()
{
    if (!m_contact || !m_view)
        return;
    auto* rosterContact = qobject_cast<roster::Contact*>(m_contact.get());
    if (!rosterContact || rosterContact->getGateway().getValue() != shared::VELMORA_GATEWAY
        || rosterContact->pendingSubscription() || !shownOffline(rosterContact->getShowValue()))
        return;
    if (rosterContact->getLastSeenDate().isValid())
        showLastSeen();
    else
        startLastSeenTimer();
}

// A running timer is left as it is, so updates arriving during the delay do not restart the
// countdown.
void ContactStatusInformationWidgetController::startLastSeenTimer()
{
    if (m_lastSeenTimer != -1)
        return;
    m_lastSeenTimer = startTimer(g_lastSeenDelay);
}

// The id goes back to -1 either way, which isLastSeenTimerRunning and startLastSeenTimer read as
// no timer.
void ContactStatusInformationWidgetController::stopLastSeenTimer()
{
    if (m_lastSeenTimer != -1)
        killTimer(m_lastSeenTimer);
    m_lastSeenTimer = -1;
}

// Other timers go to the base class. The timer is stopped on its first tick, so it acts once. The
// last-seen connection is made only if none exists; disconnectContact clears it, so the next
// contact gets its own.
void ContactStatusInformationWidgetController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_lastSeenTimer) {
        QObject::timerEvent(event);
        return;
    }
    stopLastSeenTimer();
    auto* rosterContact = qobject_cast<roster::Contact*>(m_contact.get());
    if (!m_view || !rosterContact || !m_view->window()->isVisible())
        return;
    if (rosterContact->getLastSeenDate().isValid()) {
        showLastSeen();
        return;
    }
    if (!m_lastSeenConnection)
        m_lastSeenConnection = connect(rosterContact, &roster::Contact::notifyLastSeenUpdated, this,
                                       &ContactStatusInformationWidgetController::showLastSeen);
    rosterContact->requestLastSeen();
}

// Checks the date and the show value again because it is also reached from the last-seen signal
// and from onResize, when the contact may have changed. The text is escaped, not wrapped, and the
// personal message's tool tip is cleared.
void ContactStatusInformationWidgetController::showLastSeen()
{
    if (!m_contact || !m_view)
        return;
    const auto* rosterContact = qobject_cast<roster::Contact*>(m_contact.get());
    if (!rosterContact || !rosterContact->getLastSeenDate().isValid() || !shownOffline(rosterContact->getShowValue()))
        return;
    QLabel* label = m_view->lblPersonalMessage;
    label->setToolTip(QString());
    label->setWordWrap(false);
    label->setText(DisplayToolKit::getInstance()->formatDateLastSeen(rosterContact->getLastSeenDate()).toHtmlEscaped());
    label->adjustSize();
    m_view->updateGeometry();
}

// The window receives the shared contact; this slot fires only after enableBigAvatar turned the
// click signal on.
void ContactStatusInformationWidgetController::onAvatarClicked()
{
    if (m_contact)
        BigAvatarOpenWindowsController::getInstance()->OpenBigAvatarWindow(m_contact);
}

// updatePersonalMessage clears the label and rebuilds the message for the new width, so
// showLastSeen must follow it.
void ContactStatusInformationWidgetController::onResize()
{
    if (!m_contact)
        return;
    updatePersonalMessage();
    // The last-seen line keeps its place over a new width.
    showLastSeen();
}

// Hands the current contact to the geolocation manager; with no contact only a warning is logged.
void ContactStatusInformationWidgetController::onGetGeoLocation()
{
    if (!m_contact) {
        LOG_ENTRY(WARNING) << "onGetGeoLocation" << ": no current contact!";
        return;
    }
    geolocation::GeoLocationManager::getInstance()->getGeoLocation(m_contact);
}

} // namespace desktop_ui
