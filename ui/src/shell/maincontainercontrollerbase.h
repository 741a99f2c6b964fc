// The portable part of the main container's controller: the pane
// controllers, focus and key presses, and the page it shows.
#pragma once

#include "ui/toolkit/sessionmanagerlistener.h"

#include <QPointer>

namespace desktop_ui {

class ContactListContainerControllerBase;
class DialPadContainerWidgetControllerBase;
class MainContainer;
class MessagesContainerWidgetControllerBase;

class MainContainerControllerBase : public SessionManagerListener
{
    Q_OBJECT
public:
    enum MainContainerView {
        CONTACTS_VIEW = 0,
        MESSAGES_VIEW = 1,
        DIALPAD_VIEW = 2,
    };

    MainContainerControllerBase();
    ~MainContainerControllerBase() override;

    virtual void setCurrentView(MainContainerView view);
    virtual MainContainerView getCurrentView();
    virtual void setFocus();
    virtual void connectKeyPressSignals();
    virtual void initialize(MainContainer* view) = 0;

    MainContainer* view() const { return m_view; }

Q_SIGNALS:
    void notifyCurrentViewChange();

public Q_SLOTS:
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;

protected:
    QPointer<MainContainer> m_view;
    QPointer<ContactListContainerControllerBase> m_contactListController;
    QPointer<MessagesContainerWidgetControllerBase> m_messagesController;
    QPointer<DialPadContainerWidgetControllerBase> m_dialpadController;
    // Whether the panes listen to the main window's key presses: a pane
    // built later is connected as it is built.
    bool m_keyPressesConnected = false;
};

} // namespace desktop_ui
