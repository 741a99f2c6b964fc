/*
 * Wraps one roster contact as a row of the contact-list model. On construction, and on each name,
 * presence, avatar or sort-criteria signal, it recomputes the role values (sort key, filter key,
 * gateway and status image names, device flags, personal message) and stores them with setData.
 * data() reads name, presence, address and a few others live from the contact and falls back to
 * the stored values for the rest. The sort key depends on a class-wide sort option and two rank
 * tables shared by all items. The avatar is loaded only when its role is first asked for, and is
 * then followed through its own change signal.
 */
#include "ui/contactitem.h"

#include "ui/contactlistcontroller.h"
#include "ui/contactlistmenus.h"
#include "ui/contactlistmodel.h"
#include "ui/displaytoolkit.h"

#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "shared_holders/avatarbase.h"

#include <QPixmap>

namespace desktop_ui {

// Class-wide sort option read by every item's setSortString; items start sorted by name.
roster::RosterSortOptions ContactItem::s_sorting = roster::SORT_BY_NAME;
// Rank tables kept as strings so a rank can be put straight in front of a sort key; filled once by
// fillSortingMaps and shared by all items.
QMap<int, QString> ContactItem::s_statusOrder;
QMap<int, QString> ContactItem::s_communitiesOrder;

namespace {

bool isOffline(const roster::Contact& contact)
{
    return contact.getShowValue() == object_library::STATUS_OFFLINE;
}

// An empty string when the contact has no address, so the sort and filter keys can still be built.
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
    // The tables are filled before the first sort key is built; the role values are computed only
    // after the signals are connected.
    fillSortingMaps();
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
    // Drops every connection this item made, including the avatar one that loadAvatarData may have
    // added later.
    disconnectSignals();
}

void ContactItem::fillSortingMaps()
{
    // Each table is filled only while it is empty, so only the first item's call inserts anything.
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
    // Two-digit ranks compare as text the same way they compare as numbers, and the fallback "99"
    // used in sortString comes after every listed gateway.
    if (s_communitiesOrder.isEmpty()) {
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

// Builds a key that sorts as text. By name, an online "Ann" with address "ann@x" gives "1Ann
// ann@x", an offline contact with a pending subscription gives "2…" and any other offline contact
// gives "3…".
QString ContactItem::sortString(const roster::Contact& contact, roster::RosterSortOptions sorting)
{
    fillSortingMaps();
    const bool offline = isOffline(contact);
    const bool pending = contact.pendingSubscription();
    const QString tail = contact.getName() + QLatin1Char(' ') + jidText(contact);
    switch (sorting) {
    case roster::SORT_BY_STATUS: {
        // An offline contact with a pending subscription ranks as unknown ("5") rather than as
        // offline ("6").
        const int show = offline && pending ? object_library::STATUS_UNKNOWN : contact.getShowValue();
        // A status missing from the table gives an empty prefix, so such a contact sorts by name
        // alone among the ranked ones.
        return s_statusOrder.value(show) + tail;
    }
    case roster::SORT_BY_COMMUNITY: {
        const auto gateway = contact.getGateway();
        const QString rank = s_communitiesOrder.value(gateway.getValue(), QStringLiteral("99"));
        // Online or pending contacts come first ("1"), then the gateway rank and the lowercase
        // gateway description. For example, an online contact on a gateway ranked "02" and
        // described as "Abc" gives "102abcAnn ann@x".
        return QLatin1String(!offline || pending ? "1" : "2") + rank + gateway.getDescription().toLower() + tail;
    }
    case roster::SORT_BY_NAME:
    default:
        return QLatin1String(!offline ? "1" : pending ? "2" : "3") + tail;
    }
}

// For example, "[O|C]Ann ann@x" when the contact is online or pending, and "[F|C]Ann ann@x"
// otherwise, so a filter can match on the marker as well as on the name and address.
QString ContactItem::filterString(const roster::Contact& contact)
{
    const bool shown = !isOffline(contact) || contact.pendingSubscription();
    return QStringLiteral("[%1|C]").arg(QLatin1Char(shown ? 'O' : 'F')) + contact.getName() + QLatin1Char(' ')
           + jidText(contact);
}

void ContactItem::setSortString()
{
    if (m_contact)
        setData(sortString(*m_contact, s_sorting), SORT_ROLE);
}

void ContactItem::setFilterString()
{
    if (m_contact)
        setData(filterString(*m_contact), FILTER_ROLE);
}

void ContactItem::connectSignals()
{
    auto* controller = ContactListController::getInstance();
    if (m_contact) {
        // Kept in m_connections so the destructor can undo exactly these connections.
        m_connections << connect(m_contact.get(), &shared::ContactBase::notifyNameUpdated, this,
                                 &ContactItem::onNameUpdate)
                      << connect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                                 &ContactItem::onPresenceUpdate);
    }
    // Controller-wide resets: a new avatar size or status image, and a new sort option in
    // s_sorting.
    m_connections << connect(controller, &ContactListController::notifyResetAvatar, this, &ContactItem::onAvatarReset)
                  << connect(controller, &ContactListController::notifyResetSortCriteria, this,
                             &ContactItem::onSortCriteriaReset);
}

void ContactItem::disconnectSignals()
{
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Stored apart because it exists only after the avatar was loaded.
    if (m_avatarConnection)
        disconnect(m_avatarConnection);
    m_avatarConnection = {};
}

void ContactItem::loadGatewayData()
{
    if (!m_contact)
        return;
    // A gateway with no description, or described as "no gateway", uses the default gateway name.
    QString gateway = m_contact->getGateway().getDescription().toLower();
    if (gateway.isEmpty() || gateway == QLatin1String("no gateway"))
        gateway = QStringLiteral("velmora");
    // For example, the default gateway and an offline pending contact give the default name +
    // "unknown.png"; the same pattern gives …"chat.png" online and …"offline.png" otherwise.
    const char* state = !isOffline(*m_contact)          ? "chat"
                        : m_contact->pendingSubscription() ? "unknown"
                                                           : "offline";
    setData(gateway + QLatin1String(state) + QLatin1String(".png"), GATEWAY_IMAGE_ROLE);
}

void ContactItem::loadStatusData()
{
    if (!m_contact)
        return;
    // Offline contacts get no status image at all, whether pending or not.
    if (isOffline(*m_contact)) {
        setData(QStringLiteral("none"), STATUS_IMAGE_ROLE);
        return;
    }
    const QString status = m_contact->getRosterItem() && m_contact->pendingSubscription()
                               ? QStringLiteral("offline")
                               : m_contact->getShowDescription();
    // For example, a show description "away" in compact view gives "away-compact.png".
    setData(QStringLiteral("%1-%2.png").arg(status, isCompactView() ? QStringLiteral("compact") : QStringLiteral("normal")),
            STATUS_IMAGE_ROLE);
}

void ContactItem::loadDeviceData()
{
    if (!m_contact)
        return;
    setData(m_contact->getMainDevice() == 1, MOBILE_ROLE);
    setData(m_contact->isNotifiable(), NOTIFIABLE_ROLE);
}

void ContactItem::updatePersonalMessage()
{
    if (!m_contact)
        return;
    const QString message = m_contact->getPersonalMessage();
    setData(message.isEmpty() ? QVariant() : QVariant(message), PERSONAL_MESSAGE_ROLE);
}

void ContactItem::loadAvatarData()
{
    if (!m_contact)
        return;
    // On the first call the avatar is fetched and its change signal connected. If the contact has
    // none, m_avatar stays null, so the next call tries again.
    if (!m_avatar) {
        m_avatar = m_contact->getAvatar();
        if (!m_avatar) {
            LOG_ENTRY(ERROR) << "StandardRosterItem: avatar of the contact is null";
            return;
        }
        m_avatarConnection = connect(m_avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                                     &ContactItem::onAvatarDataChanged);
    }
    // The picture size follows the view mode, so onAvatarReset reloads it when the mode changes.
    const int size = isCompactView() ? 16 : 32;
    QPixmap picture;
    // An unreadable or empty picture leaves the previously stored avatar role untouched.
    if (!picture.loadFromData(m_avatar->getData()) || picture.isNull())
        return;
    picture = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The role holds the scaled picture encoded as PNG bytes rather than a pixmap.
    setData(DisplayToolKit::getInstance()->pixmapToByteArray(picture, "PNG"), AVATAR_ROLE);
    notifyDataChanged();
}

QVariant ContactItem::data(int role) const
{
    // Without a contact, every role comes from the stored values alone.
    if (!m_contact)
        return stored(role);
    switch (role) {
    case TYPE_ROLE:
        return type();
    case AVATAR_ROLE:
        // This is the lazy first load; data() is const, so it casts the const away to fill
        // m_avatar and the stored role.
        if (!m_avatar)
            const_cast<ContactItem*>(this)->loadAvatarData();
        return stored(role);
    case NAME_ROLE:
        return m_contact->getName();
    case PRESENCE_ROLE:
        // The same rule as the sort and gateway image: offline with a pending subscription counts
        // as unknown.
        if (m_contact->pendingSubscription() && isOffline(*m_contact))
            return QStringLiteral("unknown");
        return m_contact->getPresenceDescription();
    case COMPACT_ROLE:
        return isCompactView();
    case JID_ROLE:
        return jidText(*m_contact);
    case BOT_ROLE:
        return m_contact->isBotContact();
    default:
        return stored(role);
    }
}

QSharedPointer<QMenu> ContactItem::getMenu(QWidget* parent)
{
    const QString group = getParent() ? getParent()->getName() : QString();
    // Built with every action type, then the two entries a contact row does not offer are taken
    // away; the parent group's name drives the group entries.
    auto* menu = new ContactActionMenu(parent, m_contact, group, 0xffff);
    menu->remAction(ContactActionMenu::ADD_PARTICIPANT_ACTION);
    menu->remAction(ContactActionMenu::SEND_FILE_ACTION);
    return QSharedPointer<QMenu>(menu);
}

void ContactItem::notifyWithGroup()
{
    // The parent group item is told too, since the row's change reaches it only through this call.
    notifyDataChanged();
    if (getParent())
        getParent()->notifyDataChanged();
}

void ContactItem::onNameUpdate(const shared::ContactBase&)
{
    if (!m_contact)
        return;
    // The name is part of both the filter key and the sort key.
    setFilterString();
    setSortString();
    updatePersonalMessage();
    notifyWithGroup();
}

void ContactItem::onPresenceUpdate(const shared::ContactBase&)
{
    if (!m_contact)
        return;
    // Presence feeds the sort and filter keys as well as the status, device and gateway images.
    setFilterString();
    setSortString();
    loadStatusData();
    loadDeviceData();
    loadGatewayData();
    updatePersonalMessage();
    notifyWithGroup();
}

void ContactItem::onAvatarDataChanged(QByteArray)
{
    loadAvatarData();
}

void ContactItem::onAvatarReset()
{
    // The status image is reloaded too because its name holds the compact or normal view mode.
    loadAvatarData();
    loadStatusData();
    notifyDataChanged();
}

void ContactItem::onSortCriteriaReset()
{
    // Recomputes the key with the current s_sorting.
    setSortString();
    notifyDataChanged();
}

} // namespace desktop_ui
