// One row of the accounts list on this platform: the header line with the
// account's state, its context menu and the removal of the account after a
// question, the detail sheet with the account form (content per state,
// validation, buttons and keys), and the window that asks again for user id
// and password the gateway has just refused.
#pragma once

#include "ui/accounts/communityregistrationcontrollerbase.h"
#include "ui/accounts/linux/communityregistrationwrongloginwidget.h"
#include "ui/contactlist/communityactionmenu.h"

#include <QPointer>

class QEvent;

namespace desktop_ui {

// Only pointers to this widget are held here, so a forward declaration is enough.
class CommunityRegistrationDetailWidget;

// Takes the base controller's gateway-state callbacks and drives the header widget, the detail
// widget and the wrong-login window it holds.
class CommunityRegistrationController : public CommunityRegistrationControllerBase
{
    Q_OBJECT
public:
    CommunityRegistrationController(CommunityRegistrationWidget* widget, const shared::VelmoraGatewaysEnum& kind,
                                    QScrollArea* scrollArea);
    ~CommunityRegistrationController() override;

    void hideConnectionDetails(bool hide) override;
    // Hands out the header row, not the detail sheet, as the account's widget.
    CommunityRegistrationWidget* getWidget() override { return m_headerWidget; }
    void showExpanded(bool expand) override;
    bool validate() override;
    // Each gateway callback receives the state being left and an error text, matching the
    // parameters of the per-state detail updates below.
    void gwAvailable(GatewayState prevState, const QString& error) override;
    void gwRegistering(GatewayState prevState, const QString& error) override;
    void gwConnected(GatewayState prevState, const QString& error) override;
    void gwDisconnected(GatewayState prevState, const QString& error) override;
    void gwUnregistering(GatewayState prevState, const QString& error) override;
    void afterUpdateGwInterface(GatewayState state) override;

    // These virtual hooks and the virtual slots further down can be overridden by a subclass,
    // since they are called through the vtable.
    virtual void alternateHeaderWidgetBackgroundColor(bool odd);
    virtual void initHeaderWidget();
    virtual void initDetailWidget();
    virtual QString getRemoveAccountMessage(const QString& user, const QString& gatewayName);
    virtual void showFirstLogInInvalidCredentials(const QString& message);

    void setSelected(bool selected);
    void setSelectedInactive(bool selected);
    void applySelectionStyles();

    bool validateUsername();
    bool validatePassword();
    void showUsernameValidationError(bool show, const QString& message);
    void showPasswordValidationError(bool show, const QString& message);

    // The wrong-login and menu accessors return the raw pointer held in a QPointer, which becomes
    // null once that object is deleted, so callers must check for null.
    CommunityRegistrationDetailWidget* detailWidget() const { return m_detailWidget; }
    CommunityRegistrationWrongLoginWidget* wrongLoginWidget() const { return m_wrongLoginWidget; }
    CommunityActionMenu* actionMenu() const { return m_contextMenu; }

    // Under Qt's event-filter rule, returning true stops the event before it reaches the watched
    // object, and returning false lets it through.
    bool eventFilter(QObject* object, QEvent* event) override;

Q_SIGNALS:
    void notifyCommunityStateChanged();
    void notifyShowingWidgetOntTopOfCommunities(bool isShowingAWidget);
    // The parameter type is written with its namespace so that Qt's string-based signal and slot
    // matching finds the same type name on both sides.
    void notifyCommunityClicked(desktop_ui::CommunityRegistrationController* communityController);

public Q_SLOTS:
    virtual void onHeaderWidgetDblClicked();
    virtual void onButtonRemoveAccountClicked();
    virtual void onButtonConnectClicked();
    void onButtonOkClicked();
    void onButtonCancelConnectionClicked();
    void onButtonCancelClicked();
    void onButtonCloseClicked();

protected:
    // The header's context menu, made once, set for the account's state and
    // run at the point (global coordinates) until it closes.
    void showHeaderWidgetContextMenu(const QPoint& globalPosition);
    bool handleHeaderWidgetEvents(QEvent* event);
    bool handleDetailWidgetEvents(QObject* object, QEvent* event);

    void updateHeaderWidgetStateAvailable();
    void updateHeaderWidgetStateRegistering();
    void updateHeaderWidgetStateConnected();
    void updateHeaderWidgetStateUnregistering();
    // Among the header updates, only the disconnected one takes the previous state and error, so
    // it alone can vary with how the account got there.
    void updateHeaderWidgetStateDisconnected(GatewayState prevState, const QString& error);
    void updateDetailWidgetStateAvailable(GatewayState prevState, const QString& error);
    void updateDetailWidgetStateRegistering(GatewayState prevState, const QString& error);
    void updateDetailWidgetStateConnected(GatewayState prevState, const QString& error);
    void updateDetailWidgetStateDisconnected(GatewayState prevState, const QString& error);
    void updateDetailWidgetStateUnregistering(GatewayState prevState, const QString& error);
    void clearValidationMarks();
    void fillBoxes();
    // User id and password boxes are enabled separately, so one can stay locked while the other is
    // editable.
    void setBoxesEnabled(bool userId, bool password);
    void sendForm();
    void restyle(QWidget* widget);

    // Plain pointers that start null; they hold no guard against deletion, unlike the QPointer
    // members below.
    CommunityRegistrationWidget* m_headerWidget = nullptr;
    CommunityRegistrationDetailWidget* m_detailWidget = nullptr;
    QPointer<CommunityRegistrationWrongLoginWidget> m_wrongLoginWidget;
    QPointer<CommunityActionMenu> m_contextMenu;
    // These flags all start false, and each object gets its own copy.
    bool m_connectionCancelled = false;
    bool m_logInPending = false;
    bool m_wasOnline = false;
};

} // namespace desktop_ui
