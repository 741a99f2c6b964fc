/*
 * Builds the header strip of a one-to-one chat and keeps it in step with one room member.
 * StaticOtherContactInformationWidget only lays out the picture, the elided name with its presence
 * circle, the message line and the toolbar slot. ContactInformationWidgetController holds the
 * behaviour and is a child of the view, so it lives as long as the view does. Member, avatar and
 * roster signals all lead to SetWidgetData, which refreshes the strip unless a call is already
 * running. For an offline partner with no known last-seen date, a one-shot timer asks the contact
 * for one, and showLastSeen fills the line when it arrives.
 */
#include "ui/chat/contactinformationwidget.h"

#include "chatsessions/chatroommember.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/avatarbase.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/chat/buttonchatwidget.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {
// Shared by every controller in the process; setLastSeenDelay changes it, and only timers started
// afterwards use the new value.
int g_lastSeenDelayMs = 2000;

// Both offline and notifiable statuses count as offline, so either one gets the last-seen line
// instead of the personal message.
bool isOfflineShow(int show)
{
    return show == object_library::STATUS_OFFLINE || show == object_library::STATUS_NOTIFIABLE;
}
} // namespace

StaticOtherContactInformationWidget::StaticOtherContactInformationWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StaticOtherContactInformationWidgetClass"));
    // The maximum height holds the strip at 60 px; only the width follows the window, down to 450.
    resize(521, 60);
    setMinimumSize(450, 60);
    setMaximumHeight(60);
    horizontalLayout_2 = new QHBoxLayout(this);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    // The picture sits at the left in a fixed 60 x 55 box.
    avatarWidget = new AvatarWidget(this, false);
    avatarWidget->setObjectName(QStringLiteral("avatarWidget"));
    avatarWidget->setFixedSize(60, 55);
    horizontalLayout_2->addWidget(avatarWidget);

    auto* verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    auto* nameLayout = new QHBoxLayout();
    nameLayout->setObjectName(QStringLiteral("nameLayout"));
    nameLayout->setSpacing(0);
    // Only the left margin changes, to 7 px, which sets the name off from the picture; the other
    // three sides keep the layout's defaults.
    nameLayout->setContentsMargins(7, nameLayout->contentsMargins().top(), nameLayout->contentsMargins().right(),
                                   nameLayout->contentsMargins().bottom());
    QFont font11 = font();
    font11.setPointSize(11);
    labelDisplayName = new QLabel(this);
    labelDisplayName->setObjectName(QStringLiteral("labelDisplayName"));
    labelDisplayName->setFixedHeight(20);
    labelDisplayName->setFont(font11);
    labelDisplayName->setTextFormat(Qt::PlainText);
    labelDisplayName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelDisplayName->setTextInteractionFlags(Qt::NoTextInteraction);
    lblPresenceIcon = new QLabel(this);
    lblPresenceIcon->setObjectName(QStringLiteral("lblPresenceIcon"));
    lblPresenceIcon->setFixedSize(8, 8);
    lblPresenceIcon->setAlignment(Qt::AlignCenter);
    nameLayout->addWidget(labelDisplayName);
    nameLayout->addWidget(lblPresenceIcon);
    nameLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(nameLayout);
    labelPersonalMessage = new QLabel(this);
    labelPersonalMessage->setObjectName(QStringLiteral("labelPersonalMessage"));
    labelPersonalMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    labelPersonalMessage->setFont(font11);
    // Rich text because the message arrives from processURLs with its links already marked up.
    labelPersonalMessage->setTextFormat(Qt::RichText);
    labelPersonalMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelPersonalMessage->setWordWrap(true);
    labelPersonalMessage->setMargin(0);
    // Links go through the controller, which opens web and mail links only.
    labelPersonalMessage->setOpenExternalLinks(false);
    labelPersonalMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    verticalLayout->addWidget(labelPersonalMessage);
    // Stretch factor 1 gives the name and message column all spare width, so the toolbar stays at
    // the right edge.
    horizontalLayout_2->addLayout(verticalLayout, 1);
    horizontalLayout_2->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    // SetWidgetData reads this container's x position as the right limit of the room the name may
    // take.
    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto* verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    buttonWidget = new ButtonChatWidget(widget);
    buttonWidget->setStyleSheet(QStringLiteral("border:none;"));
    verticalLayout_2->addWidget(buttonWidget);
    // The fixed 12 px spacer keeps the buttons 12 px above the strip's bottom edge.
    verticalLayout_2->addItem(new QSpacerItem(1, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
    horizontalLayout_2->addWidget(widget);
}

// Connects the member's avatar and update signals, the roster's removal signal, and the view's
// link and avatar clicks, then fills the view once. A null member or a null view skips its own
// connections but still reaches SetWidgetData, which then returns at once. The avatar connection
// is made only if the member has an avatar at this moment.
ContactInformationWidgetController::ContactInformationWidgetController(
    StaticOtherContactInformationWidget* view, std::shared_ptr<chatsessions::ChatRoomMember> member)
    : QObject(view), m_view(view), m_member(std::move(member))
{
    if (m_member) {
        if (auto avatar = m_member->getAvatar())
            connect(avatar.get(), &shared::AvatarBase::notifyAvatarChanged, this,
                    &ContactInformationWidgetController::onMemberAvatarChanged);
        connect(m_member.get(), &chatsessions::ChatRoomMember::notifyMemberUpdated, this,
                &ContactInformationWidgetController::onMemberUpdated);
    }
    connect(roster::RosterManager::getInstance(), &roster::RosterManager::notifyContactRemoved, this,
            &ContactInformationWidgetController::onContactRemoved);
    if (m_view) {
        connect(m_view->labelPersonalMessage, &QLabel::linkActivated, this,
                &ContactInformationWidgetController::onLinkActivated);
        connect(m_view->avatarWidget, &AvatarWidget::clicked, this, &ContactInformationWidgetController::onAvatarClicked);
    }
    SetWidgetData(false);
    // Installed after the first fill, so from then on every resize of the name label elides the
    // name again.
    if (m_view)
        m_view->labelDisplayName->installEventFilter(this);
}

bool ContactInformationWidgetController::eventFilter(QObject* watched, QEvent* event)
{
    // The name is elided to the label's width, which the layout settles
    // only once the window is shown.
    if (m_view && watched == m_view->labelDisplayName && event->type() == QEvent::Resize && m_member)
        DisplayToolKit::getInstance()->cutStringToWidgetLength(m_member->getNickName(), m_view->labelDisplayName);
    // The event is never consumed, so the label still processes its own resize.
    return QObject::eventFilter(watched, event);
}

ContactInformationWidgetController::~ContactInformationWidgetController() = default;

void ContactInformationWidgetController::setLastSeenDelay(int ms)
{
    // A zero or negative delay falls back to 2000 ms: setLastSeenDelay(0) gives 2000,
    // setLastSeenDelay(500) gives 500.
    g_lastSeenDelayMs = ms > 0 ? ms : 2000;
}

void ContactInformationWidgetController::SetWidgetData(bool keepAvatar)
{
    // Guards against re-entry. A call that arrives while an update is running, for example from a
    // signal emitted inside it, is dropped rather than queued.
    if (m_updating) {
        qDebug() << "already executing " << "SetWidgetData";
        return;
    }
    m_updating = true;
    // The guard's destructor lowers the flag on every way out, including the early return below
    // for a missing member or view.
    struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower{m_updating};
    if (!m_member || !m_view)
        return;
    // With keepAvatar true, as after a roster removal, the current picture stays untouched.
    if (!keepAvatar) {
        auto avatar = m_member->getAvatar();
        if (!avatar) {
            LOG_ENTRY(INFO) << "The contact has no avatar";
        } else {
            // Goes through the avatar-changed handler, so the first fill and later changes take
            // the same path.
            onMemberAvatarChanged(avatar->getData(), QString());
        }
    }
    // The name is plain text; the tool tip carries the whole name, escaped.
    const QString nickname = m_member->getNickName();
    // As wide as the name needs, as far as the room up to the toolbar
    // allows.
    QLabel* name = m_view->labelDisplayName;
    // Worked numbers: a name 120 px wide needs 125. With the toolbar at x 400, the name at 67 and
    // an 8 px circle, the room is 325, so the minimum width becomes 125. Before layout the room
    // can be zero or negative, and then the full need is used.
    const int needed = name->fontMetrics().horizontalAdvance(nickname) + 5;
    const int room = m_view->widget->x() - name->x() - m_view->lblPresenceIcon->width();
    const int width = room > 0 ? qMin(needed, room) : needed;
    // Only a changed width calls updateGeometry, so repeated refreshes do not disturb the layout
    // again.
    if (name->minimumWidth() != width) {
        name->setMinimumWidth(width);
        name->updateGeometry();
    }
    // Plain text, elided; the tool tip carries the whole name as text.
    DisplayToolKit::getInstance()->cutStringToWidgetLength(nickname, m_view->labelDisplayName);

    auto contact = std::dynamic_pointer_cast<roster::Contact>(m_member->getContact());
    QLabel* line = m_view->labelPersonalMessage;
    if (!m_member->getContact()) {
        if (!line->text().isEmpty())
            line->clear();
    } else if (isOfflineShow(m_member->getContact()->getShowValue())) {
        // Only a roster contact with no pending subscription gets a last-seen line; otherwise the
        // line keeps whatever it showed before.
        if (contact && !contact->pendingSubscription()) {
            if (contact->getLastSeenDate().isValid()) {
                const QString text = DisplayToolKit::getInstance()->formatDateLastSeen(contact->getLastSeenDate());
                // Compared in escaped form because that is what the label holds, so an unchanged
                // date leaves the label alone.
                if (line->text() != text.toHtmlEscaped())
                    line->setText(text.toHtmlEscaped());
            } else {
                if (!line->text().isEmpty())
                    line->clear();
                // With no date known yet, the line stays empty until the timer has asked for one.
                startLastSeenTimer();
            }
        }
    } else {
        // processURLs escapes the plain text itself.
        const QString text = DisplayToolKit::getInstance()->processURLs(
            m_member->getContact()->getPersonalMessage().trimmed(), line->fontMetrics(), qMax(40, line->width() - 8), 2);
        // The text above was fitted to the label's width minus 8, never below 40 px: a label 300
        // px wide passes 292, and one not yet laid out passes 40. The label is set only when the
        // text differs.
        if (line->text() != text)
            line->setText(text);
    }
    // The circle is refreshed on every pass, whichever branch ran.
    UpdatePresenceIcon();
}

void ContactInformationWidgetController::UpdatePresenceIcon()
{
    if (!m_view)
        return;
    // The circle is shown even when there is no member, though it then gets no picture.
    m_view->lblPresenceIcon->setVisible(true);
    if (!m_member)
        return;
    // The picture is chosen by the lowercased status description and drawn at
    // sizePresenceCircleName, 8, which matches the label's fixed 8 x 8 size.
    m_view->lblPresenceIcon->setPixmap(ImageGenerator::getInstance()->GetPresenceCirclePixmap(
        m_member->getStatus(true).getDescription().toLower(), sizePresenceCircleName));
    // repaint paints at once instead of waiting for the event loop.
    m_view->lblPresenceIcon->repaint();
}

void ContactInformationWidgetController::onMemberUpdated(const chatsessions::ChatRoomMember&)
{
    SetWidgetData(false);
}

void ContactInformationWidgetController::onMemberAvatarChanged(const QByteArray& bytes, const QString&)
{
    if (!m_view || !m_member)
        return;
    QPixmap picture;
    // Bytes that fail to decode leave the previous picture in place.
    picture.loadFromData(bytes);
    if (!picture.isNull())
        m_view->avatarWidget->setPixmap(picture, QString());
    auto avatar = m_member->getAvatar();
    // The hover effect and the click signal are on only for the member's own picture, so a default
    // picture opens no big-avatar window.
    const bool custom = avatar && !avatar->isDefaultAvatar();
    m_view->avatarWidget->setHoverEffect(custom);
    m_view->avatarWidget->setClickedSignalEnabled(custom);
    m_view->avatarWidget->repaint();
}

void ContactInformationWidgetController::onAvatarClicked()
{
    // Without a contact the click does nothing.
    if (m_member && m_member->getContact())
        BigAvatarOpenWindowsController::getInstance()->OpenBigAvatarWindow(m_member->getContact());
}

void ContactInformationWidgetController::onContactRemoved(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid || !m_member || !m_member->getJabberId())
        return;
    // Bare JIDs are compared without regard to case, so a removal of USER@host matches a member
    // user@host.
    if (jid->getBareJabberId().compare(m_member->getJabberId()->getBareJabberId(), Qt::CaseInsensitive) == 0)
        SetWidgetData(true);
}

void ContactInformationWidgetController::startLastSeenTimer()
{
    // At most one last-seen timer is pending, with -1 marking none; a request made while one is
    // pending is ignored.
    if (m_lastSeenTimer == -1)
        m_lastSeenTimer = startTimer(g_lastSeenDelayMs);
}

void ContactInformationWidgetController::timerEvent(QTimerEvent* event)
{
    // Any timer other than the last-seen one goes to the base class.
    if (event->timerId() != m_lastSeenTimer) {
        QObject::timerEvent(event);
        return;
    }
    // Killed on its first expiry, so it acts as a one-shot timer and a later startLastSeenTimer
    // can start a new one.
    killTimer(m_lastSeenTimer);
    m_lastSeenTimer = -1;
    auto contact = m_member ? std::dynamic_pointer_cast<roster::Contact>(m_member->getContact()) : nullptr;
    if (!contact)
        return;
    if (contact->getLastSeenDate().isValid()) {
        showLastSeen();
    } else {
        // UniqueConnection keeps repeated expiries from stacking duplicate connections to the same
        // contact.
        connect(contact.get(), &roster::Contact::notifyLastSeenUpdated, this,
                &ContactInformationWidgetController::showLastSeen, Qt::UniqueConnection);
        contact->requestLastSeen();
    }
}

void ContactInformationWidgetController::showLastSeen()
{
    auto contact = m_member ? std::dynamic_pointer_cast<roster::Contact>(m_member->getContact()) : nullptr;
    // Checked again because the partner may have come online, or the contact may have changed,
    // while the request was out.
    if (!contact || !m_view || !isOfflineShow(contact->getShowValue()) || !contact->getLastSeenDate().isValid())
        return;
    // Escaped like the other last-seen text, and compared before setting for the same reason.
    const QString text = DisplayToolKit::getInstance()->formatDateLastSeen(contact->getLastSeenDate()).toHtmlEscaped();
    if (m_view->labelPersonalMessage->text() != text)
        m_view->labelPersonalMessage->setText(text);
}

void ContactInformationWidgetController::onLinkActivated(const QString& link)
{
    const QUrl url(link);
    // Schemes are compared in lowercase, so HTTPS and Mailto links open too; every other scheme is
    // ignored.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
}

} // namespace desktop_ui
