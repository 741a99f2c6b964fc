/*
 * Builds the presence menu used outside the main window and keeps it in step with the signed-in
 * user. initialize fills a parentless QMenu with four checkable status entries, plus Sign Out on
 * request. Each entry's data holds an untranslated key, so onMenuActionTriggered matches on that
 * key and not on the shown label. onEstablished subscribes to the current user's presence updates,
 * enables the menu and sets the check marks. A session end or a sign-in error goes through
 * stopFollowingUser, which drops that subscription and disables the menu.
 */
#include "ui/shell/statusmenuactionhandler.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "session_manager/sessionmanager.h"
#include "ui/toolkit/safemessagebox.h"

#include <QAction>
#include <QCoreApplication>

namespace desktop_ui {

namespace {

// Lower case because onMenuActionTriggered lower-cases the action data before comparing.
const QString kSignOut = QStringLiteral("sign out");

std::shared_ptr<account_manager::CurrentUser> signedInUser()
{
    return account_manager::AccountManager::getInstance()->getCurrentUser();
}

} // namespace

StatusMenuActionHandler::StatusMenuActionHandler(QObject* parent, bool withSignOffEntry)
    : SessionManagerListener(parent)
{
    LOG_ENTRY(MEMORY) << "StatusMenuActionHandler";
    initialize(withSignOffEntry);
}

StatusMenuActionHandler::~StatusMenuActionHandler()
{
    LOG_ENTRY(MEMORY) << "~StatusMenuActionHandler";
    // The menu was created without a parent, so nothing else deletes it; the QPointer is cleared
    // afterwards.
    delete m_menu;
    m_menu = nullptr;
}

void StatusMenuActionHandler::initialize(bool withSignOffEntry)
{
    // A plain menu: the session's end must not close the tray's menu for good.
    m_menu = new QMenu(QCoreApplication::translate("DockMenu", "Status"));
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    using object_library::PresenceStatusEnum;
    for (object_library::PresenceStatus status :
         {object_library::STATUS_CHAT, object_library::STATUS_AWAY, object_library::STATUS_DND,
          object_library::STATUS_OFFLINE}) {
        const QString description = PresenceStatusEnum::GetDescriptionFromEnum(status);
        // The English description is the translation key; the label only shows it, with its first
        // letter capitalised, so "away" is shown as "Away".
        QString label = QCoreApplication::translate("MyPresenceStatus", description.toUtf8().constData());
        if (!label.isEmpty())
            label[0] = label.at(0).toUpper();
        QAction* action = m_menu->addAction(label);
        action->setCheckable(true);
        // Keeps the untranslated description, so handling a trigger does not depend on the UI
        // language.
        action->setData(description);
    }
    if (withSignOffEntry) {
        QAction* action = m_menu->addAction(
            QCoreApplication::translate("DynamicCurrentContactInformationWidgetClass", "Sign Out"));
        action->setData(kSignOut);
    }
    connect(m_menu, &QMenu::triggered, this, &StatusMenuActionHandler::onMenuActionTriggered);
}

void StatusMenuActionHandler::onMenuActionTriggered(QAction* action)
{
    const QString text = action->data().toString().toLower();
    if (text == kSignOut) {
        session_manager::SessionManager::getInstance()->signOut();
        return;
    }
    const auto status = object_library::PresenceStatusEnum::GetEnumFromDescription(text);
    // Besides rejecting unknown text, the round trip accepts a status only if its own description
    // equals the lower-cased data exactly.
    if (status.getValue() == object_library::STATUS_UNKNOWN
        || object_library::PresenceStatusEnum::GetDescriptionFromEnum(status.getValue()) != text)
        return;
    if (auto user = signedInUser())
        user->setPresenceStatus(status);
    else
        LOG_ENTRY(ERROR) << "onMenuActionTriggered" << ": could not get current user!!!";
}

void StatusMenuActionHandler::onPresenceUpdated(const shared::ContactBase&)
{
    auto user = signedInUser();
    if (!user) {
        LOG_ENTRY(ERROR) << "onPresenceUpdated" << ": could not get current user!!!";
        return;
    }
    if (!m_menu)
        return;
    const QString text = user->getPresenceStatus().getDescription();
    // Exactly the checkable entry whose key equals the current description gets the check; Sign
    // Out is not checkable, so it is never checked.
    for (QAction* action : m_menu->actions())
        action->setChecked(action->isCheckable() && action->data().toString() == text);
    // Appearing offline is a status of an established session: the menu
    // stays usable so that the user can come back online from it.
    m_menu->setEnabled(true);
}

void StatusMenuActionHandler::onEstablished()
{
    auto user = signedInUser();
    if (!user) {
        LOG_ENTRY(ERROR) << "onEstablished" << ": no current user!!!";
        return;
    }
    // UniqueConnection keeps repeated established notifications from connecting the slot twice,
    // which would run every update twice.
    connect(user.get(), &shared::ContactBase::notifyPresenceUpdated, this, &StatusMenuActionHandler::onPresenceUpdated,
            Qt::UniqueConnection);
    if (m_menu)
        m_menu->setEnabled(true);
    // Sets the check marks at once instead of waiting for the next presence change.
    onPresenceUpdated(*user);
}

void StatusMenuActionHandler::stopFollowingUser()
{
    // With no current user there is nothing to disconnect, but the menu is still disabled.
    if (auto user = signedInUser())
        disconnect(user.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                   &StatusMenuActionHandler::onPresenceUpdated);
    if (m_menu)
        m_menu->setEnabled(false);
}

void StatusMenuActionHandler::onSessionEnded(error_codes::SessionEndedCause)
{
    stopFollowingUser();
}

void StatusMenuActionHandler::onSignInError(error_codes::SignInError)
{
    stopFollowingUser();
}

} // namespace desktop_ui
