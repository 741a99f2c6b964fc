/*
 * A placeholder first-run wizard: a plain window owned by the wizard, a signing-in flag, and the
 * account that registrationDone stores and then announces with notifyRegistrationDone.
 */
#include "ui/preferences/firstrunwizardstandin.h"

namespace desktop_ui {

FirstRunWizardBase::FirstRunWizardBase()
    : m_window(new StandInWindow(QStringLiteral("Create a Velmora Username"), nullptr))
{
    // The window is the wizard's; closing it only hides it.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
}

FirstRunWizardBase::~FirstRunWizardBase()
{
    // Listeners hear deleteWizard while the window still exists; if the window is already gone,
    // the pointer is null and deleting it does nothing.
    Q_EMIT deleteWizard();
    delete m_window.data();
}

void FirstRunWizardBase::show()
{
    if (m_window)
        m_window->show();
}

bool FirstRunWizardBase::isVisible() const
{
    return m_window && m_window->isVisible();
}

void FirstRunWizardBase::signinStarted()
{
    m_signingIn = true;
}

void FirstRunWizardBase::registrationDone(const QString& username, const QString& password)
{
    // The values are stored before the signal, so a listener that reads getRegisteredUsername sees
    // the new account.
    m_username = username;
    m_password = password;
    Q_EMIT notifyRegistrationDone();
}

FirstRunWizard::FirstRunWizard(std::shared_ptr<object_library::JabberId>)
{
}

} // namespace desktop_ui
