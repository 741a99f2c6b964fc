/*
 * Turns one roster contact into the values a contact row shows: sort and filter strings, gateway
 * and status image names, flags, personal message and a scaled avatar. The constructor computes
 * them all without announcing anything. Afterwards the contact calls back through the observer
 * interface on name or presence changes, and each handler recomputes the values, collects only the
 * roles whose values moved in a Changed list, and passes it to notifyWithGroup. The sort order is
 * a class-wide setting in s_sorting, and the rank maps behind the sort strings are filled lazily
 * by fillSortingMaps. The avatar is loaded only when a view first asks for AVATAR_ROLE.
 */
#include "ui/contactlist/contactitem.h"

#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistmenus.h"
#include "ui/contactlist/contactlistmodel.h"
#include "ui/toolkit/displaytoolkit.h"

#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "shared_holders/avatarbase.h"

#include <QHash>
#include <QStringBuilder>

#include <QPixmap>

namespace desktop_ui {

// Shared by every row; a row picks up a new value only when its sort string is rebuilt, as
// onSortCriteriaReset does.
roster::RosterSortOptions ContactItem::s_sorting = roster::SORT_BY_NAME;
// Both maps stay empty until the first fillSortingMaps call.
QMap<int, QString> ContactItem::s_statusOrder;
QMap<int, QString> ContactItem::s_communitiesOrder;

namespace {

bool isOffline(const roster::Contact& contact)
{
    return contact.getShowValue() == object_library::STATUS_OFFLINE;
}

// A contact without an address gets an empty text, so its strings end in a bare space.
QString jidText(const roster::Contact& contact)
{
    return contact.getJabberId() ? contact.getJabberId()->toString() : QString();
}

} // namespace

ContactItem::ContactItem(ContactListModel* model, int row, GroupItemBase* parent,
                         std::shared_ptr<roster::Contact> contact)
    : ContactListItemBase(model, row, parent)
    , m_contact(std::move(contact))
{
    fillSortingMaps();
    if (m_contact) {
        // The address text and show value are cached first, because the string and image builders
        // below read these members rather than the contact.
        m_jidText = jidText(*m_contact);
        m_show = m_contact->getShowValue();
        m_online = m_show != object_library::STATUS_OFFLINE;
    }
    setSortString();
    setFilterString();
    connectSignals();
    loadGatewayData();
    loadStatusData();
    loadDeviceData();
    updatePersonalMessage();
}

ContactItem::~ContactItem()
{
    disconnectSignals();
}

void ContactItem::fillSortingMaps()
{
    // Filled once, on the first call; each rank is text so that it can lead the sort string
    // directly.
    if (s_statusOrder.isEmpty()) {
        s_statusOrder.insert(object_library::STATUS_CHAT, QStringLiteral("1"));
        s_statusOrder.insert(object_library::STATUS_NOTIFIABLE, QStringLiteral("2"));
        s_statusOrder.insert(object_library::STATUS_DND, QStringLiteral("3"));
        s_statusOrder.insert(object_library::STATUS_AWAY, QStringLiteral("4"));
        // Extended away sorts with away rather than before every rank.
        s_statusOrder.insert(object_library::STATUS_XA, QStringLiteral("4"));
        s_statusOrder.insert(object_library::STATUS_UNKNOWN, QStringLiteral("5"));
        s_statusOrder.insert(object_library::STATUS_OFFLINE, QStringLiteral("6"));
    }
    if (s_communitiesOrder.isEmpty()) {
        // Ranks are two digits so that text comparison keeps them in numeric order, and the "99"
        // given to unlisted gateways sorts after all of them.
        s_communitiesOrder.insert(shared::VELMORA_GATEWAY, QStringLiteral("01"));
        s_communitiesOrder.insert(shared::MSN_GATEWAY, QStringLiteral("02"));
        s_communitiesOrder.insert(shared::YAHOO_GATEWAY, QStringLiteral("03"));
        s_communitiesOrder.insert(shared::FB_GATEWAY, QStringLiteral("04"));
        s_communitiesOrder.insert(shared::GTALK_GATEWAY, QStringLiteral("05"));
        s_communitiesOrder.insert(shared::AIM_GATEWAY, QStringLiteral("06"));
        s_communitiesOrder.insert(shared::MYSPACE_GATEWAY, QStringLiteral("07"));
        s_communitiesOrder.insert(shared::GADUGADU_GATEWAY, QStringLiteral("08"));
        s_communitiesOrder.insert(shared::HYVES_GATEWAY, QStringLiteral("09"));
    }
}

QString ContactItem::sortString(const roster::Contact& contact, roster::RosterSortOptions sorting)
{
    return sortString(contact, sorting, contact.getShowValue(), jidText(contact));
}

QString ContactItem::sortString(const roster::Contact& contact, roster::RosterSortOptions sorting, int show,
                                const QString& jid)
{
    fillSortingMaps();
    const bool offline = show == object_library::STATUS_OFFLINE;
    const bool pending = contact.pendingSubscription();
    // Each text is made in one piece of its exact size: a roster of
    // thousands keeps two of them for every row.
    const QString name = contact.getName();
    switch (sorting) {
    case roster::SORT_BY_STATUS:
        // An off-line contact with a pending subscription takes the unknown rank "5" instead of
        // the off-line "6"; an away contact named Kim reads "4Kim " plus the address.
        return s_statusOrder.value(offline && pending ? object_library::STATUS_UNKNOWN : show) % name
               % QLatin1Char(' ') % jid;
    case roster::SORT_BY_COMMUNITY: {
        const auto gateway = contact.getGateway();
        const QString rank = s_communitiesOrder.value(gateway.getValue(), QStringLiteral("99"));
        // The leading digit puts on-line and pending contacts ("1") before plain off-line ones
        // ("2"); the gateway rank and description then group them by community.
        return QLatin1String(!offline || pending ? "1" : "2") % rank % gateway.getDescription().toLower() % name
               % QLatin1Char(' ') % jid;
    }
    case roster::SORT_BY_NAME:
    default:
        // On line gives "1", off line with a pending subscription "2", and plain off line "3", so
        // within a name order off-line contacts sink to the bottom.
        return QLatin1String(!offline ? "1" : pending ? "2" : "3") % name % QLatin1Char(' ') % jid;
    }
}

QString ContactItem::filterString(const roster::Contact& contact)
{
    return filterString(contact, contact.getShowValue(), jidText(contact));
}

QString ContactItem::filterString(const roster::Contact& contact, int show, const QString& jid)
{
    // On-line contacts and pending subscriptions get "[O|C]", plain off-line ones "[F|C]"; the
    // name and address follow.
    const bool shown = show != object_library::STATUS_OFFLINE || contact.pendingSubscription();
    return QLatin1String(shown ? "[O|C]" : "[F|C]") % contact.getName() % QLatin1Char(' ') % jid;
}

void ContactItem::storeFlag(bool& slot, int role, bool value, Changed changed)
{
    // Returns before touching `changed`, so a handler announces only roles whose values really
    // moved.
    if (slot == value)
        return;
    slot = value;
    if (changed)
        changed->append(role);
}

void ContactItem::storeText(QString& slot, int role, const QString& value, Changed changed)
{
    // A null slot is always written and reported even when the new text compares equal to it, so
    // the first store of an empty text still counts as a change.
    if (slot == value && !slot.isNull())
        return;
    slot = value;
    if (changed)
        changed->append(role);
}

void ContactItem::setSortString(Changed changed)
{
    // Built from the cached show and address, so callers must refresh m_show first.
    if (m_contact)
        storeText(m_sortString, SORT_ROLE, sortString(*m_contact, s_sorting, m_show, m_jidText), changed);
}

void ContactItem::setFilterString(Changed changed)
{
    if (m_contact)
        storeText(m_filterString, FILTER_ROLE, filterString(*m_contact, m_show, m_jidText), changed);
}

void ContactItem::connectSignals()
{
    // The row observes its contact rather than connecting to its two
    // signals: a roster of thousands would hold two connections a row. The
    // controller's avatar and sort resets reach the rows through the model
    // (ContactListModel::onResetAvatar, onResetSortCriteria).
    if (m_contact)
        m_contact->addObserver(this);
}

void ContactItem::disconnectSignals()
{
    if (m_contact)
        m_contact->removeObserver(this);
    // Clearing the handle makes a later call skip the avatar disconnect.
    if (m_avatarConnection)
        disconnect(m_avatarConnection);
    m_avatarConnection = {};
}

void ContactItem::loadGatewayData(Changed changed)
{
    if (!m_contact)
        return;
    const auto kind = m_contact->getGateway();
    // 0 means on line, 1 off line with a pending subscription, and 2 plain off line; these index
    // `states` below.
    const int state = m_show != object_library::STATUS_OFFLINE ? 0 : m_contact->pendingSubscription() ? 1 : 2;
    // One text per gateway and state, shared by all the rows that show it.
    static QHash<int, QString> names;
    // The state is below 3, so each pair of gateway value and state gets its own key: gateway
    // value 2 off line gives 2 * 3 + 2 = 8.
    const int key = kind.getValue() * 3 + state;
    auto name = names.constFind(key);
    if (name == names.constEnd()) {
        QString prefix = kind.getDescription().toLower();
        // A contact with no gateway shows the "velmora" images, e.g. "velmorachat.png" when on
        // line.
        if (prefix.isEmpty() || prefix == QLatin1String("no gateway"))
            prefix = QStringLiteral("velmora");
        static const char* const states[] = {"chat", "unknown", "offline"};
        name = names.insert(key, prefix + QLatin1String(states[state]) + QLatin1String(".png"));
    }
    storeText(m_gatewayImage, GATEWAY_IMAGE_ROLE, *name, changed);
}

void ContactItem::loadStatusData(Changed changed)
{
    if (!m_contact)
        return;
    if (m_show == object_library::STATUS_OFFLINE) {
        // Off-line rows show no status image, whatever the subscription.
        storeText(m_statusImage, STATUS_IMAGE_ROLE, QStringLiteral("none"), changed);
        return;
    }
    // One text per show and row mode, shared by all the rows that show it;
    // a pending subscription shows the off-line image.
    const bool pending = m_contact->getRosterItem() && m_contact->pendingSubscription();
    static QHash<int, QString> names;
    // A pending subscription uses -1 in place of the show, giving keys -2 and -1; show 3 in
    // compact mode gives 3 * 2 + 1 = 7.
    const int key = (pending ? -1 : m_show) * 2 + (isCompactView() ? 1 : 0);
    auto name = names.constFind(key);
    if (name == names.constEnd()) {
        // The show value is the one getShowDescription() names.
        const QString status =
            pending ? QStringLiteral("offline")
                    : object_library::PresenceStatusEnum(static_cast<object_library::PresenceStatus>(m_show))
                          .getDescription();
        // The status description is followed by "-compact.png" in compact mode and by
        // "-normal.png" otherwise.
        name = names.insert(key, status + QLatin1Char('-') + QLatin1String(isCompactView() ? "compact" : "normal")
                                     + QLatin1String(".png"));
    }
    storeText(m_statusImage, STATUS_IMAGE_ROLE, *name, changed);
}

void ContactItem::loadDeviceData(Changed changed)
{
    if (!m_contact)
        return;
    storeFlag(m_mobile, MOBILE_ROLE, m_contact->getMainDevice() == 1, changed);
    // A notifiable contact's show value says so: the dearer check runs only then.
    storeFlag(m_notifiable, NOTIFIABLE_ROLE, m_show == object_library::STATUS_NOTIFIABLE && m_contact->isNotifiable(),
              changed);
}

void ContactItem::updatePersonalMessage(Changed changed)
{
    if (!m_contact)
        return;
    const QString message = m_contact->getPersonalMessage();
    // Without this return, a null stored message and an empty new one would be reported as a
    // change on every call, since storeText writes any null slot.
    if (message.isEmpty() && m_personalMessage.isEmpty())
        return;
    storeText(m_personalMessage, PERSONAL_MESSAGE_ROLE, message, changed);
}

void ContactItem::loadAvatarData()
{
    if (!m_contact)
        return;
    // The avatar is fetched and subscribed to only once; if the contact has none, m_avatar stays
    // null and the next AVATAR_ROLE query tries again.
    if (!m_avatar) {
        m_avatar = m_contact->getAvatar();
        if (!m_avatar) {
            LOG_ENTRY(ERROR) << "StandardRosterItem: avatar of the contact is null";
            return;
        }
        m_avatarConnection = connect(m_avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                                     &ContactItem::onAvatarDataChanged);
    }
    const int size = isCompactView() ? 16 : 32;
    QPixmap picture;
    // Data that fails to decode leaves the pixmap stored earlier in place.
    if (!picture.loadFromData(m_avatar->getData()) || picture.isNull())
        return;
    // Decoded and scaled once per picture: the painter draws this pixmap as
    // it stands on every paint.
    picture = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The row is notified without roles, so all of it is announced.
    setData(QVariant::fromValue(picture), AVATAR_ROLE);
    notifyDataChanged();
}

QVariant ContactItem::data(int role) const
{
    if (!m_contact)
        return stored(role);
    switch (role) {
    case TYPE_ROLE:
        return type();
    case AVATAR_ROLE:
        // The first avatar query loads the avatar here, which is why a const method casts away
        // const.
        if (!m_avatar)
            const_cast<ContactItem*>(this)->loadAvatarData();
        return stored(role);
    case NAME_ROLE:
        return m_contact->getName();
    case SORT_ROLE:
        return m_sortString;
    case FILTER_ROLE:
        return m_filterString;
    case PRESENCE_ROLE:
        // An off-line contact with a pending subscription reports "unknown", matching the rank it
        // gets when sorting by status.
        if (m_contact->pendingSubscription() && isOffline(*m_contact))
            return QStringLiteral("unknown");
        return m_contact->getPresenceDescription();
    case COMPACT_ROLE:
        return isCompactView();
    case JID_ROLE:
        return m_jidText;
    case GATEWAY_IMAGE_ROLE:
        return m_gatewayImage;
    case STATUS_IMAGE_ROLE:
        return m_statusImage;
    case PERSONAL_MESSAGE_ROLE:
        // An empty message is returned as an invalid QVariant rather than an empty text.
        return m_personalMessage.isEmpty() ? QVariant() : QVariant(m_personalMessage);
    case MOBILE_ROLE:
        return m_mobile;
    case NOTIFIABLE_ROLE:
        return m_notifiable;
    case BOT_ROLE:
        return m_contact->isBotContact();
    default:
        return stored(role);
    }
}

QSharedPointer<QMenu> ContactItem::getMenu(QWidget* parent)
{
    // The parent group's name goes to the menu; a row without a parent passes an empty name.
    const QString group = getParent() ? getParent()->getName() : QString();
    auto* menu = new ContactActionMenu(parent, m_contact, group, 0xffff);
    menu->remAction(ContactActionMenu::ADD_PARTICIPANT_ACTION);
    menu->remAction(ContactActionMenu::SEND_FILE_ACTION);
    return QSharedPointer<QMenu>(menu);
}

void ContactItem::notifyWithGroup(const QList<int>& roles)
{
    notifyDataChanged(roles);
    // The group's online count follows the contact's on-line state; only the
    // counts change, so the proxy need not sort or filter the group rows again.
    const bool online = m_show != object_library::STATUS_OFFLINE;
    // The group's counts are announced only when the contact crosses between on line and off line;
    // m_online keeps the state last announced.
    if (online == m_online)
        return;
    m_online = online;
    if (getParent())
        getParent()->notifyDataChanged({GROUP_COUNT_ROLE, GROUP_ONLINE_COUNT_ROLE});
}

bool ContactItem::stringsOutOfDate()
{
    // The sort string by status holds the show's rank; the others, and the
    // filter string, only whether the contact is off line.
    const int show = s_sorting == roster::SORT_BY_STATUS ? m_show : int(m_show == object_library::STATUS_OFFLINE);
    const QString name = m_contact->getName();
    const bool pending = m_contact->pendingSubscription();
    if (show == m_stringsShow && s_sorting == m_stringsSorting && pending == m_stringsPending && name == m_stringsName)
        return false;
    m_stringsShow = show;
    m_stringsSorting = s_sorting;
    m_stringsPending = pending;
    m_stringsName = name;
    return true;
}

void ContactItem::onNameUpdate(const shared::ContactBase&)
{
    if (!m_contact)
        return;
    m_show = m_contact->getShowValue();
    // This handler rebuilds the strings directly without recording what they were made from, so -1
    // makes the next presence check rebuild them and record it.
    m_stringsShow = -1;
    // NAME_ROLE is always announced; the string roles are announced only if their texts changed.
    QList<int> changed{NAME_ROLE};
    setFilterString(&changed);
    setSortString(&changed);
    updatePersonalMessage(&changed);
    notifyWithGroup(changed);
}

void ContactItem::onPresenceUpdate(const shared::ContactBase&)
{
    if (!m_contact)
        return;
    m_show = m_contact->getShowValue();
    // Only the roles whose values moved are announced: a change that leaves
    // the sort and filter strings alone costs the proxy no new sort or filter.
    QList<int> changed{PRESENCE_ROLE, BOT_ROLE};
    if (stringsOutOfDate()) {
        setFilterString(&changed);
        setSortString(&changed);
    }
    loadStatusData(&changed);
    loadDeviceData(&changed);
    loadGatewayData(&changed);
    updatePersonalMessage(&changed);
    notifyWithGroup(changed);
}

void ContactItem::onAvatarDataChanged(QByteArray)
{
    loadAvatarData();
}

void ContactItem::onAvatarReset()
{
    // Both the avatar size and the status image name depend on the row mode, so both are rebuilt
    // before the whole row is announced.
    loadAvatarData();
    if (m_contact)
        m_show = m_contact->getShowValue();
    loadStatusData();
    notifyDataChanged();
}

void ContactItem::onSortCriteriaReset()
{
    if (m_contact)
        m_show = m_contact->getShowValue();
    // The filter string does not depend on the sort order, so only the sort string is rebuilt; -1
    // keeps the next presence check from trusting the old record.
    m_stringsShow = -1;
    setSortString();
    notifyDataChanged();
}

} // namespace desktop_ui
