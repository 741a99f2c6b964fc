/*
 * Builds a Status menu with three presence entries, plus a sign-out entry when asked. The menu is
 * enabled when a session is established and disabled when the session ends or sign-in fails.
 */
#include "ui/statusmenuactionhandler.h"

namespace desktop_ui {

StatusMenuActionHandler::StatusMenuActionHandler(QObject* parent, bool withSignOff)
    : SessionManagerListener(parent)
    , m_menu(new QMenu(tr("Status")))
{
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    m_menu->addAction(tr("Online"));
    m_menu->addAction(tr("Away"));
    m_menu->addAction(tr("Do not disturb"));
    if (withSignOff)
        m_menu->addAction(tr("Sign out"));
}

StatusMenuActionHandler::~StatusMenuActionHandler()
{
    // If the menu was already destroyed elsewhere, the QPointer is null and the delete does
    // nothing.
    delete m_menu;
}

void StatusMenuActionHandler::onEstablished()
{
    // The QPointer reads null once the menu has been destroyed, so the check guards against a
    // dangling pointer.
    if (m_menu)
        m_menu->setEnabled(true);
}

void StatusMenuActionHandler::onSessionEnded(error_codes::SessionEndedCause)
{
    if (m_menu)
        m_menu->setEnabled(false);
}

void StatusMenuActionHandler::onSignInError(error_codes::SignInError)
{
    if (m_menu)
        m_menu->setEnabled(false);
}

} // namespace desktop_ui
