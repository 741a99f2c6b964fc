/*
 * Fills the profile header for a phone-book entry or for a roster contact, depending on the
 * constructor used. For a phone entry the avatar and name editor are hidden and only the phone
 * picture shows. For a contact, the avatar, name and personal message follow the contact's
 * presence, name and avatar signals through onContactUpdated. editContactHeader and
 * saveContactData switch between the name label with its Edit button and the lnName line edit,
 * moving m_nameWidth between editingWidth and showingWidth. Return or Enter in lnName emits
 * notifyContactSaveRequest, which the profile window controller connects to its own save.
 */
#include "ui/profiles/linux/profileheaderwidgetcontroller.h"

#include "object_library/jabberid.h"
#include "roster/rostermanager.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/extendedlineedit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace desktop_ui {

// The entry is handed to the base, which starts at the showing width; the header then takes the
// phone layout.
ProfileHeaderWidgetController::ProfileHeaderWidgetController(ProfileHeaderWidget* view,
                                                             std::shared_ptr<object_library::PhonebookEntry> entry)
    : ProfileHeaderWidgetControllerBase(view, std::move(entry), showingWidth)
{
    initPhoneHeader();
}

ProfileHeaderWidgetController::ProfileHeaderWidgetController(ProfileHeaderWidget* view,
                                                             std::shared_ptr<object_library::JabberId> jid)
    : ProfileHeaderWidgetControllerBase(view, std::move(jid), showingWidth)
{
    // initContactHeader returns early unless m_contact is set, so a jid with no contact leaves the
    // header as the view built it.
    initContactHeader();
}

ProfileHeaderWidgetController::ProfileHeaderWidgetController(ProfileHeaderWidget* view,
                                                             std::shared_ptr<shared::ContactBase> contact)
    : ProfileHeaderWidgetControllerBase(view, std::move(contact), showingWidth)
{
    initContactHeader();
}

void ProfileHeaderWidgetController::initPhoneHeader()
{
    // With no view or no entry, the header keeps the layout the view was built with.
    if (!m_view || !m_entry)
        return;
    m_view->wdgAvatar->hide();
    m_view->lnName->hide();
    m_view->lblPhoneAvatar->show();
}

void ProfileHeaderWidgetController::initContactHeader()
{
    if (!m_view || !m_contact)
        return;
    m_view->lblPhoneAvatar->hide();
    m_view->lnName->hide();
    // The filter lets Return or Enter in the name editor request a save, and the length is capped
    // at 64 characters.
    m_view->lnName->installEventFilter(this);
    m_view->lnName->setMaxLength(64);
    // The avatar signal is connected only when the contact has an avatar. onContactUpdated still
    // loads whatever avatar exists.
    if (const auto avatar = m_contact->getAvatar())
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                &ProfileHeaderWidgetController::onAvatarDataChanged);
    // Presence and name changes both rebuild the whole header through onContactChanged.
    connect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
            &ProfileHeaderWidgetController::onContactChanged);
    connect(m_contact.get(), &shared::ContactBase::notifyNameUpdated, this,
            &ProfileHeaderWidgetController::onContactChanged);
    connect(m_view->wdgAvatar, &AvatarWidget::clicked, this, &ProfileHeaderWidgetController::onAvatarClicked);
    // The avatar widget also takes presence directly, so its presence look updates without a full
    // refill.
    connect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, m_view->wdgAvatar,
            &AvatarWidget::onContactPresenceChanged);
    enableBigAvatar();
    // Edit is offered only for contacts in the roster, because saving renames through the roster.
    m_view->btnEdit->setVisible(roster::RosterManager::getInstance()->isJidInRoster(m_contact->getJabberId()));
    onContactUpdated();
}

void ProfileHeaderWidgetController::enableBigAvatar()
{
    // A picture counts as the contact's own only when its data differs from the default data. Only
    // then does the avatar get the hover effect and emit clicked, which opens the big avatar
    // window.
    bool own = false;
    if (m_contact)
        if (const auto avatar = m_contact->getAvatar())
            own = avatar->getData() != avatar->getDefaultData();
    m_view->wdgAvatar->setHoverEffect(own);
    m_view->wdgAvatar->setClickedSignalEnabled(own);
}

void ProfileHeaderWidgetController::onContactUpdated()
{
    if (!m_contact || !m_view)
        return;
    // The avatar is redrawn first, through the same path its change signal takes.
    if (const auto avatar = m_contact->getAvatar())
        onAvatarDataChanged(avatar->getData());
    const QString name = m_contact->getName();
    showElided(m_view->lblName, name);
    // The editor is kept in step with the shown name, so a later edit starts from the current
    // name.
    m_view->lnName->setCurrentText(name);
    showElided(m_view->lblMessage, m_contact->getPersonalMessage());
}

void ProfileHeaderWidgetController::onAvatarDataChanged(QByteArray data)
{
    if (!m_view)
        return;
    QPixmap picture;
    // Data that is empty or unreadable leaves a null pixmap, which is still handed on together
    // with the gateway text.
    picture.loadFromData(data);
    const QString gateway = m_contact ? m_contact->getGateway().getDescription().toLower() : QString();
    m_view->wdgAvatar->setPixmap(picture, gateway);
    // repaint draws the new picture at once instead of waiting for the next update pass.
    m_view->wdgAvatar->repaint();
}

void ProfileHeaderWidgetController::onContactChanged(const shared::ContactBase&)
{
    onContactUpdated();
}

void ProfileHeaderWidgetController::onAvatarClicked()
{
    if (m_contact)
        BigAvatarOpenWindowsController::getInstance()->OpenBigAvatarWindow(m_contact);
}

void ProfileHeaderWidgetController::editContactHeader()
{
    if (!m_contact || !m_view)
        return;
    // The name area widens from 160 to 215 pixels while the line edit is shown.
    m_nameWidth = editingWidth;
    m_view->lblName->hide();
    // Edit is disabled and hidden, so a second edit cannot start while this one is open.
    m_view->btnEdit->setEnabled(false);
    m_view->btnEdit->hide();
    m_view->lnName->show();
    m_view->updateGeometry();
    const QString name = m_contact->getName();
    // The name is set as both the current and the default text, and it is selected, so typing
    // replaces it.
    m_view->lnName->setCurrentText(name);
    m_view->lnName->setDefaultText(name);
    m_view->lnName->selectAll();
    m_view->lnName->setFocus(Qt::OtherFocusReason);
}

bool ProfileHeaderWidgetController::eventFilter(QObject* object, QEvent* event)
{
    // Keys are matched by object name, so only the widget named "lnName" saves on Return or Enter.
    // Every other event goes to the base filter.
    if (event->type() == QEvent::KeyPress && object->objectName() == QLatin1String("lnName")) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT notifyContactSaveRequest();
            // Returning true consumes the key, so the line edit does not handle it as well.
            return true;
        }
    }
    return ProfileHeaderWidgetControllerBase::eventFilter(object, event);
}

bool ProfileHeaderWidgetController::saveContactData()
{
    if (!m_view)
        return false;
    // The showing layout comes back first, on every path that returns true.
    m_nameWidth = showingWidth;
    m_view->lblName->show();
    m_view->btnEdit->setEnabled(true);
    m_view->btnEdit->show();
    m_view->lnName->hide();
    if (!m_contact) {
        onContactUpdated();
        return true;
    }
    const QString text = m_view->lnName->getText();
    // An unchanged name sends nothing; the labels still go back to the
    // showing width.
    if (text == m_contact->getName()) {
        onContactUpdated();
        return true;
    }
    // The name is sent to the roster with outer spaces trimmed.
    roster::RosterManager::getInstance()->renameContact(m_contact->getJabberId(), text.trimmed());
    // The labels are refilled from the contact at once, and again whenever notifyNameUpdated
    // reaches onContactChanged.
    onContactUpdated();
    return true;
}

} // namespace desktop_ui
