/*
 * Default behaviour for the main container's controllers. The base keeps no page of its own, so
 * setCurrentView does nothing and getCurrentView always reports CONTACTS_VIEW until a derived
 * class overrides them. Focus and key-press wiring are passed to whichever pane controllers exist.
 */
#include "ui/shell/maincontainercontrollerbase.h"

#include "logging/logmanager.h"
#include "ui/calls/dialpadcontainerwidgetcontrollerbase.h"
#include "ui/messages/messagescontainerwidgetcontrollerbase.h"
#include "ui/contactlist/contactlistcontainercontrollerbase.h"
#include "ui/shell/maincontainer.h"

namespace desktop_ui {

MainContainerControllerBase::MainContainerControllerBase()
{
    LOG_ENTRY(MEMORY) << "MainContainerControllerBase()";
}

MainContainerControllerBase::~MainContainerControllerBase()
{
    LOG_ENTRY(MEMORY) << "~MainContainerControllerBase()";
}

void MainContainerControllerBase::setCurrentView(MainContainerView)
{
}

MainContainerControllerBase::MainContainerView MainContainerControllerBase::getCurrentView()
{
    return CONTACTS_VIEW;
}

void MainContainerControllerBase::setFocus()
{
    // Only the contacts and messages panes take focus. For DIALPAD_VIEW, or when the matching pane
    // controller is null, nothing is focused.
    const MainContainerView current = getCurrentView();
    if (current == CONTACTS_VIEW && m_contactListController)
        m_contactListController->setFocus();
    else if (current == MESSAGES_VIEW && m_messagesController)
        m_messagesController->setFocus();
}

void MainContainerControllerBase::connectKeyPressSignals()
{
    // The flag is set even when no pane controller exists yet. Null pane controllers are skipped.
    m_keyPressesConnected = true;
    if (m_contactListController)
        m_contactListController->connectKeyPressSignals();
    if (m_messagesController)
        m_messagesController->connectKeyPressSignals();
    if (m_dialpadController)
        m_dialpadController->connectKeyPressSignals();
}

void MainContainerControllerBase::onEstablished()
{
}

void MainContainerControllerBase::onSessionEnded(error_codes::SessionEndedCause)
{
    // Goes through the virtual call, so a derived setCurrentView returns the container to its
    // contacts page when the session ends.
    setCurrentView(CONTACTS_VIEW);
}

} // namespace desktop_ui
