// The Calls page of the preferences window: paid calls through the service
// or calls through a SIP provider account that the service's SIP gateway
// bridges. The view only holds the form; the controller drives it.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QComboBox>
#include <QWidget>

namespace desktop_ui {

// Holds the Calls page's widgets as public pointers that SettingCallWidgetController reads and
// changes directly, without null checks, so the constructor has to create every one of them before
// a controller is attached.
class SettingCallWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingCallWidget(QWidget* parent);

    QLabel* lblInformation = nullptr;
    // radVOut and radSIP are the two call choices; the controller sets both together so that just
    // one of them is checked.
    QRadioButton* radVOut = nullptr;
    QLabel* line_VelmoraOut = nullptr;
    QFrame* grpVOut = nullptr;
    QLabel* lblvelmoraUsername = nullptr;
    QLabel* txtUsername = nullptr;
    QLabel* lblCerdit = nullptr;
    QLabel* txtCredit = nullptr;
    QPushButton* btnBuyCredit = nullptr;
    QPushButton* btnCheckRate = nullptr;
    QRadioButton* radSIP = nullptr;
    QLabel* line_Sip = nullptr;
    // The controller shows index 0 for the provider form and index 1 for the connected-account
    // summary, depending on the gateway's state.
    QStackedWidget* sipStackedWidget = nullptr;
    QWidget* pageSipSettingsInput = nullptr;
    QWidget* pageSipSettingsProgress = nullptr;
    // The controller shows this for rejected input and failed logins, and hides it again when the
    // provider changes.
    QLabel* lblError = nullptr;
    QLabel* lblSipProvider = nullptr;
    QComboBox* cmbSipProvider = nullptr;
    QLabel* lblUsername = nullptr;
    QLineEdit* txtSipUsername = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtSipPassword = nullptr;
    // The domain and proxy rows are shown just for the "Other" provider, whose host the user
    // types.
    QLabel* lblDomain = nullptr;
    QLineEdit* txtSipDomain = nullptr;
    QLabel* lblProxy = nullptr;
    QLineEdit* txtSipProxy = nullptr;
    // The controller sets a progress movie on this label and runs it while the gateway registers
    // or unregisters.
    QLabel* lblStatusIcon = nullptr;
    QLabel* lblStatusDescription = nullptr;
    QPushButton* btnSipConnect = nullptr;
    QLabel* lblSipProvider_2 = nullptr;
    QLabel* lblConnectedProvider = nullptr;
    QLabel* lblUsername_2 = nullptr;
    QLabel* lblConnectedUsername = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblConnectedStatusIcon = nullptr;
    QLabel* lblConnectedStatusDescription = nullptr;
    QPushButton* btnSipDisconnect = nullptr;
    QLabel* lblVelmoraOutDescription = nullptr;
};

} // namespace desktop_ui

#include "ui/preferences/settingcallwidgetcontroller.h"
