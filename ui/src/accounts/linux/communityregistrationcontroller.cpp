/*
 * Runs one row of the accounts list: a header line in the list and a detail sheet, both drawn from
 * the row's gateway. Each gw* handler updates the header and then the sheet through matching
 * update*State* methods, and the two share one spinner movie. validate checks the sheet's form
 * before sendForm calls registerGateway; then m_logInPending marks a send not yet seen online,
 * m_wasOnline is true from CONNECTED until AVAILABLE or UNREGISTERING, and m_connectionCancelled
 * records a cancel. A refused first login opens a separate wrong-login window; without a gateway
 * or header the constructor stops early and the sheet stays null.
 */
#include "ui/accounts/linux/communityregistrationcontroller.h"

#include "logging/logmanager.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/accounts/linux/communityregistrationdetailwidget.h"
#include "ui/accounts/linux/communityregistrationwrongloginwidget.h"
#include "ui/contactlist/communityactionmenu.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/communityhelper.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/validator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace desktop_ui {

namespace {
// Every row text is looked up in the "CommunityRegistration" context, the same one the list and
// the Facebook rows use; a text with no translation comes back unchanged.
QString rowText(const char* text)
{
    return QCoreApplication::translate("CommunityRegistration", text);
}
// The rule texts stay untranslated until shown, so rowText translates them where they are used;
// the 2 to 32 here matches the password pattern in initDetailWidget and the size check in the
// wrong-login validation.
const char* const kPasswordRule = "Password must have between 2 and 32 characters.";
// %1 takes the gateway's user id type from CommunityHelper.
const char* const kUserIdRule = "Please enter a valid %1.";
} // namespace

CommunityRegistrationController::CommunityRegistrationController(CommunityRegistrationWidget* widget,
                                                                 const shared::VelmoraGatewaysEnum& kind,
                                                                 QScrollArea* scrollArea)
    : CommunityRegistrationControllerBase(widget, kind, scrollArea)
    , m_headerWidget(widget)
{
    LOG_ENTRY(MEMORY) << "CommunityRegistrationController";
    // initGateway runs first because the early return just below and the icon and name lookups all
    // depend on m_gateway.
    initGateway();
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "CommunityRegistrationController"
                         << " gateway is null, no gateway available. We cannot init the headerWidget.";
        return;
    }
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "CommunityRegistrationController" << " parent is null, we cannot create a detailWidget.";
        return;
    }
    // Without a gateway or header the constructor has returned before this line, so m_detailWidget
    // stays null and each sheet method checks it. The sheet's parent is the widget holding the
    // header, not the header itself.
    m_detailWidget = new CommunityRegistrationDetailWidget(m_headerWidget->parentWidget(), Qt::Sheet);
    // A sheet of the window that holds the list: modal to that window only.
    Platform::getInstance()->setSheetWindow(m_detailWidget, false);
    m_detailWidget->setWindowModality(Qt::WindowModal);
    Platform::getInstance()->setWindowShortcuts(m_detailWidget);
    // The icon paths are set before initHeaderWidget, which puts RESOURCE_SUCCESS on the status
    // icon.
    RESOURCE_SUCCESS = QStringLiteral(":/settings/icon_mac_ok.png");
    RESOURCE_ERROR = QStringLiteral(":/settings/icon_mac_error.png");
    // Both init calls are qualified, so this class's versions run here whatever a subclass
    // overrides.
    CommunityRegistrationController::initHeaderWidget();
    CommunityRegistrationController::initDetailWidget();
    // The current state goes in as both previous and current, which draws the row and the sheet
    // for wherever the gateway already is.
    updateGwInterface(m_gateway->getState(), m_gateway->getState());
}

CommunityRegistrationController::~CommunityRegistrationController()
{
    LOG_ENTRY(MEMORY) << "~CommunityRegistrationController" << " " << m_kind.getDescription();
    // The wrong-login window and the context menu are created without a parent, so no Qt parent
    // deletes them; a QPointer reads null once its object is gone, and deleting null does nothing.
    delete m_wrongLoginWidget.data();
    delete m_contextMenu.data();
    // Tells the list that no sheet of this row is on top any more, in case one was open.
    Q_EMIT notifyShowingWidgetOntTopOfCommunities(false);
}

void CommunityRegistrationController::restyle(QWidget* widget)
{
    // Setting the style again makes style-sheet rules re-read dynamic properties such as oddColor,
    // selected, selectedInactive and online; setting a property alone does not redraw the widget.
    if (widget)
        widget->setStyle(QApplication::style());
}

// ------------------------------------------------------------------ header

void CommunityRegistrationController::initHeaderWidget()
{
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "initHeaderWidget" << " headerWidget is null.";
        return;
    }
    // The filter on the header turns clicks into selection, the menu and opening the sheet; all
    // state parts start hidden until a gw* handler shows the right ones.
    m_headerWidget->installEventFilter(this);
    m_headerWidget->labelConnectedUsername->hide();
    m_headerWidget->labelConnectionStatusIcon->hide();
    m_headerWidget->labelConnectionSatusMessage->hide();
    m_headerWidget->labelMovie->hide();
    m_headerWidget->labelReauthorize->hide();
    m_headerWidget->labelCommunityIcon->setPixmap(CommunityHelper::getInstance()->getCommunityIcon(m_gateway, 16));
    m_headerWidget->labelCommunityName->setText(CommunityHelper::getInstance()->getGatewayName(m_gateway));
    m_headerWidget->labelConnectedUsername->clear();
    m_headerWidget->labelConnectionSatusMessage->clear();
    // The header's spinner label and the sheet's labelConnectionMovie both show m_movie, so one
    // movie plays in both places.
    m_headerWidget->labelMovie->setMovie(m_movie);
    m_headerWidget->labelConnectionStatusIcon->setPixmap(QPixmap(RESOURCE_SUCCESS));
}

void CommunityRegistrationController::alternateHeaderWidgetBackgroundColor(bool odd)
{
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "alternateHeaderWidgetBackgroundColor" << "headerWidget is null.";
        return;
    }
    // oddColor is read by the style sheet; restyle applies it at once.
    m_headerWidget->headerFrame->setProperty("oddColor", odd);
    restyle(m_headerWidget->headerFrame);
}

void CommunityRegistrationController::setSelected(bool selected)
{
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "setSelected" << "headerWidget is null.";
        return;
    }
    // The same five widgets carry the property, so the frame and every text on it change together.
    for (QWidget* widget : {static_cast<QWidget*>(m_headerWidget->headerFrame),
                            static_cast<QWidget*>(m_headerWidget->labelCommunityName),
                            static_cast<QWidget*>(m_headerWidget->labelConnectedUsername),
                            static_cast<QWidget*>(m_headerWidget->labelConnectionSatusMessage),
                            static_cast<QWidget*>(m_headerWidget->labelReauthorize)})
        widget->setProperty("selected", selected);
    applySelectionStyles();
}

void CommunityRegistrationController::setSelectedInactive(bool selected)
{
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "setSelectedInactive" << "headerWidget is null.";
        return;
    }
    // selectedInactive goes on the same five widgets as selected, and both properties can be true
    // at once.
    for (QWidget* widget : {static_cast<QWidget*>(m_headerWidget->headerFrame),
                            static_cast<QWidget*>(m_headerWidget->labelCommunityName),
                            static_cast<QWidget*>(m_headerWidget->labelConnectedUsername),
                            static_cast<QWidget*>(m_headerWidget->labelConnectionSatusMessage),
                            static_cast<QWidget*>(m_headerWidget->labelReauthorize)})
        widget->setProperty("selectedInactive", selected);
    applySelectionStyles();
}

void CommunityRegistrationController::applySelectionStyles()
{
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "applySelectionStyles" << "headerWidget is null.";
        return;
    }
    restyle(m_headerWidget->headerFrame);
    restyle(m_headerWidget->labelCommunityName);
    restyle(m_headerWidget->labelConnectedUsername);
    restyle(m_headerWidget->labelConnectionSatusMessage);
    restyle(m_headerWidget->labelReauthorize);
}

void CommunityRegistrationController::showExpanded(bool expand)
{
    // Only expanding does anything: it reports this row as clicked so the list selects it; false
    // is ignored.
    if (expand)
        Q_EMIT notifyCommunityClicked(this);
}

void CommunityRegistrationController::hideConnectionDetails(bool hide)
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "hideConnectionDetails" << "widgetDetail is null.";
        return;
    }
    // Showing also raises and activates the sheet so it comes in front of the list window.
    m_detailWidget->setVisible(!hide);
    if (!hide) {
        m_detailWidget->raise();
        m_detailWidget->activateWindow();
    }
    // Every show or hide resets the cancel flag, so a cancel holds back the automatic reopen and
    // the wrong-login window only until the sheet is next shown or hidden.
    m_connectionCancelled = false;
    // The list keeps this as its flag for whether a sheet is covering it.
    Q_EMIT notifyShowingWidgetOntTopOfCommunities(!hide);
}

void CommunityRegistrationController::updateHeaderWidgetStateAvailable()
{
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "updateHeaderWidgetStateAvailable" << " headerWidget is null.";
        return;
    }
    // In AVAILABLE the header loses the user id, message, spinner and status icon.
    m_headerWidget->labelConnectedUsername->clear();
    m_headerWidget->labelConnectedUsername->hide();
    m_headerWidget->labelConnectionSatusMessage->clear();
    m_headerWidget->labelConnectionSatusMessage->hide();
    m_headerWidget->labelMovie->hide();
    m_headerWidget->labelConnectionStatusIcon->hide();
    stopMovie();
    // An account that was not added: the row says so until the next try.
    if (m_gateway && m_gateway->registrationFailed()) {
        m_headerWidget->labelConnectionStatusIcon->setPixmap(QPixmap(RESOURCE_ERROR));
        m_headerWidget->labelConnectionStatusIcon->show();
    }
}

void CommunityRegistrationController::updateHeaderWidgetStateRegistering()
{
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "updateHeaderWidgetStateRegistering" << " gateway is null, no gateway available.";
        return;
    }
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "updateHeaderWidgetStateRegistering" << " headerWidget is null.";
        return;
    }
    // While registering, the header shows the user id being sent next to the running spinner.
    m_headerWidget->labelConnectedUsername->setText(m_gateway->getUsername());
    m_headerWidget->labelConnectedUsername->show();
    m_headerWidget->labelConnectionSatusMessage->clear();
    m_headerWidget->labelConnectionSatusMessage->hide();
    m_headerWidget->labelMovie->show();
    m_headerWidget->labelConnectionStatusIcon->hide();
    startMovie();
}

void CommunityRegistrationController::updateHeaderWidgetStateConnected()
{
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "updateHeaderWidgetStateConnected" << "gateway is null, no gateway available.";
        return;
    }
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "updateHeaderWidgetStateConnected" << "headerWidget is null.";
        return;
    }
    // CONNECTED shows the user id with the success icon; the spinner is hidden and stopped.
    m_headerWidget->labelConnectedUsername->setText(m_gateway->getUsername());
    m_headerWidget->labelConnectedUsername->show();
    m_headerWidget->labelConnectionSatusMessage->clear();
    m_headerWidget->labelConnectionSatusMessage->hide();
    m_headerWidget->labelMovie->hide();
    m_headerWidget->labelConnectionStatusIcon->setPixmap(QPixmap(RESOURCE_SUCCESS));
    m_headerWidget->labelConnectionStatusIcon->show();
    stopMovie();
}

void CommunityRegistrationController::updateHeaderWidgetStateUnregistering()
{
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "updateHeaderWidgetStateUnregistering" << " headerWidget is null.";
        return;
    }
    m_headerWidget->labelConnectedUsername->clear();
    m_headerWidget->labelConnectedUsername->hide();
    // Only this state writes a status text into the header.
    m_headerWidget->labelConnectionSatusMessage->setText(rowText("Disconnecting"));
    m_headerWidget->labelConnectionSatusMessage->show();
    m_headerWidget->labelMovie->show();
    m_headerWidget->labelConnectionStatusIcon->hide();
    startMovie();
}

void CommunityRegistrationController::updateHeaderWidgetStateDisconnected(GatewayState prevState,
                                                                          const QString& error)
{
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "updateHeaderWidgetStateDisconnected" << " gateway is null, no gateway available.";
        return;
    }
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "updateHeaderWidgetStateDisconnected" << " headerWidget is null.";
        return;
    }
    // Coming from REGISTERING the spinner is neither hidden nor stopped before the checks below.
    const bool fromRegistering = prevState == gateway_manager::GATEWAY_REGISTERING;
    if (!fromRegistering)
        m_headerWidget->labelMovie->hide();
    m_headerWidget->labelConnectedUsername->setText(m_gateway->getUsername());
    m_headerWidget->labelConnectionSatusMessage->clear();
    if (!fromRegistering)
        stopMovie();
    // An empty error means the gateway is still trying, so the spinner runs and shows; any error
    // text shows the error icon instead. Either way the user id stays on the header.
    if (error.isEmpty())
        startMovie();
    m_headerWidget->labelConnectionStatusIcon->setPixmap(QPixmap(RESOURCE_ERROR));
    m_headerWidget->labelMovie->setVisible(error.isEmpty());
    m_headerWidget->labelConnectionStatusIcon->setVisible(!error.isEmpty());
    m_headerWidget->labelConnectedUsername->show();
}

// ------------------------------------------------------------ state handlers

void CommunityRegistrationController::gwAvailable(GatewayState prevState, const QString& error)
{
    // m_wasOnline drops here and in gwUnregistering and rises only in gwConnected; gwDisconnected
    // leaves it as it is.
    m_wasOnline = false;
    updateHeaderWidgetStateAvailable();
    // Header first, then the sheet, as in every gw* handler; after a refused registration the
    // sheet already holds the refusal text and the sent values when the check below reopens it.
    updateDetailWidgetStateAvailable(prevState, error);
    // The registration the user sent was refused: the sheet comes back with
    // why and with what the user typed.
    if (prevState == gateway_manager::GATEWAY_REGISTERING && m_gateway && m_gateway->registrationFailed()
        && !m_connectionCancelled)
        hideConnectionDetails(false);
}

void CommunityRegistrationController::gwRegistering(GatewayState prevState, const QString& error)
{
    // The flags stay as they are here; m_logInPending set by sendForm stays up through
    // registering.
    updateHeaderWidgetStateRegistering();
    updateDetailWidgetStateRegistering(prevState, error);
}

void CommunityRegistrationController::gwConnected(GatewayState prevState, const QString& error)
{
    // Reaching CONNECTED ends the pending login, so later 401 disconnects redraw the row without
    // opening the wrong-login window.
    m_logInPending = false;
    m_wasOnline = true;
    updateHeaderWidgetStateConnected();
    updateDetailWidgetStateConnected(prevState, error);
}

void CommunityRegistrationController::gwUnregistering(GatewayState prevState, const QString& error)
{
    m_wasOnline = false;
    updateHeaderWidgetStateUnregistering();
    updateDetailWidgetStateUnregistering(prevState, error);
}

void CommunityRegistrationController::gwDisconnected(GatewayState prevState, const QString& error)
{
    // The row and sheet are redrawn first; both update methods check the gateway themselves.
    // Example: Connect sends, the gateway goes REGISTERING then DISCONNECTED with code 401;
    // m_logInPending is true and m_wasOnline false, so the wrong-login window opens.
    updateHeaderWidgetStateDisconnected(prevState, error);
    updateDetailWidgetStateDisconnected(prevState, error);
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "gwDisconnected" << " gateway is null, no gateway available.";
        return;
    }
    // Asked again only for what the user has just sent and that has not been
    // online since, and not after the user cancelled the connection.
    if (!m_connectionCancelled && !m_wasOnline && m_logInPending
        && CommunityHelper::getInstance()->getGatewayErrorCode(m_gateway) == 401)
        showFirstLogInInvalidCredentials(CommunityHelper::getInstance()->getGatewayError(m_gateway));
}

void CommunityRegistrationController::afterUpdateGwInterface(GatewayState state)
{
    // Both paths emit notifyCommunityStateChanged so the list recounts; only states other than
    // CONNECTED take the "online" style off the sheet's status label.
    if (state == gateway_manager::GATEWAY_CONNECTED) {
        Q_EMIT notifyCommunityStateChanged();
        return;
    }
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "afterUpdateGwInterface" << " detailWidget is null.";
        return;
    }
    m_detailWidget->labelConnectionError->setProperty("online", false);
    restyle(m_detailWidget->labelConnectionError);
    Q_EMIT notifyCommunityStateChanged();
}

// ------------------------------------------------------------- header events

bool CommunityRegistrationController::eventFilter(QObject* object, QEvent* event)
{
    // Header events are consumed only when handled; the sheet's handler then runs for each watched
    // object, and whatever is left goes to the default filter.
    if (object == m_headerWidget && handleHeaderWidgetEvents(event))
        return true;
    if (m_detailWidget && handleDetailWidgetEvents(object, event))
        return true;
    return QObject::eventFilter(object, event);
}

bool CommunityRegistrationController::handleHeaderWidgetEvents(QEvent* event)
{
    if (!event)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A left press selects the row and is consumed; a right press selects it and opens the
        // menu at the pointer; other buttons pass through.
        if (mouse->button() == Qt::LeftButton) {
            Q_EMIT notifyCommunityClicked(this);
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            Q_EMIT notifyCommunityClicked(this);
            showHeaderWidgetContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
        return false;
    }
    // A double click arrives after its first press, so the row is already selected when the sheet
    // opens.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onHeaderWidgetDblClicked();
            return true;
        }
    }
    return false;
}

void CommunityRegistrationController::onHeaderWidgetDblClicked()
{
    // A visible wrong-login window is closed and deleted before the sheet opens, so the two do not
    // ask for credentials side by side; the QPointer then reads null and
    // showFirstLogInInvalidCredentials builds a new one.
    if (m_wrongLoginWidget && m_wrongLoginWidget->isVisible()) {
        m_wrongLoginWidget->close();
        delete m_wrongLoginWidget.data();
    }
    hideConnectionDetails(false);
}

void CommunityRegistrationController::showHeaderWidgetContextMenu(const QPoint& globalPosition)
{
    if (!m_headerWidget) {
        LOG_ENTRY(ERROR) << "showHeaderWidgetContextMenu" << "headerWidget is null.";
        return;
    }
    // The menu is built on first use and kept; it has no parent and is deleted in the destructor.
    if (!m_contextMenu)
        m_contextMenu = new CommunityActionMenu(nullptr, this);
    if (!m_contextMenu) {
        LOG_ENTRY(ERROR) << "showHeaderWidgetContextMenu" << "headerWidgetContextMenu is null.";
        return;
    }
    const bool registered = isCommunityRegistered();
    // The add/edit entry names what it will do, and removal is enabled only for a registered row;
    // exec blocks until the menu closes.
    m_contextMenu->setActionAddEditAccountText(registered ? rowText("Edit Account") : rowText("Add Account..."));
    m_contextMenu->setActionRemoveAccoutEnabled(registered);
    m_contextMenu->exec(globalPosition);
}

// Example: gateway name G and user id "a%1" give a question ending in your G account "a%1"?
QString CommunityRegistrationController::getRemoveAccountMessage(const QString& user, const QString& gatewayName)
{
    // One pass, so that a "%1" inside the user id is left as typed.
    return rowText("Are you sure you want to remove your %1 account \"%2\"?").arg(gatewayName, user);
}

void CommunityRegistrationController::onButtonRemoveAccountClicked()
{
    // The sheet is hidden before asking, even when the answer turns out to be Cancel.
    hideConnectionDetails(true);
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "onButtonRemoveAccountClicked" << " gateway is null.";
        return;
    }
    const QString question = getRemoveAccountMessage(m_gateway->getUsername(),
                                                     CommunityHelper::getInstance()->getGatewayName(m_gateway));
    // The box is parented to the header and application modal, so the whole application waits for
    // the answer.
    SafeMessageBox box(m_headerWidget);
    box.setObjectName(QStringLiteral("removeAccountQuestion"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setIconPixmap(ImageGenerator::getInstance()->GetPixmap(QStringLiteral("velmora-community-64"),
                                                               QStringLiteral(":/communities/")));
    // The user id inside the question is outside text: plain text only.
    box.setTextFormat(Qt::PlainText);
    box.setText(question);
    box.setInformativeText(
        rowText("All contacts that belong to this account will be removed from your contact list."));
    QPushButton* cancel = box.addButton(rowText("Cancel"), QMessageBox::RejectRole);
    box.addButton(rowText("Remove"), QMessageBox::AcceptRole);
    // Return never removes an account: the safe answer is the default.
    box.setDefaultButton(cancel);
    box.setWidth(489);
    // Only a return value of 1 unregisters; any other result keeps the account.
    if (box.exec() == 1)
        unregisterGateway();
}

// ------------------------------------------------------------- detail sheet

void CommunityRegistrationController::initDetailWidget()
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "initDetailWidget" << " detailWidget is null.";
        return;
    }
    CommunityRegistrationDetailWidget* d = m_detailWidget;
    d->setFixedSize(443, 273);
    d->stackedWidget->setCurrentWidget(d->pageNormal);
    // The filters on the sheet catch Escape and Close, and those on the two boxes catch focus-out
    // checks and Enter; handleDetailWidgetEvents handles all of them.
    d->installEventFilter(this);
    d->lineUsername->installEventFilter(this);
    d->linePassword->installEventFilter(this);
    // The pattern admits 2 to 32 characters, the range kPasswordRule states and validatePassword
    // relies on through hasAcceptableInput.
    addValidator(d->linePassword, QStringLiteral(".{2,32}"));
    connect(d->buttonConnect, &QPushButton::clicked, this, &CommunityRegistrationController::onButtonConnectClicked);
    connect(d->buttonCancel, &QPushButton::clicked, this, &CommunityRegistrationController::onButtonCancelClicked);
    connect(d->buttonRemoveAccount, &QPushButton::clicked, this,
            &CommunityRegistrationController::onButtonRemoveAccountClicked);
    connect(d->buttonClose, &QPushButton::clicked, this, &CommunityRegistrationController::onButtonCloseClicked);
    connect(d->buttonCancelConnection, &QPushButton::clicked, this,
            &CommunityRegistrationController::onButtonCancelConnectionClicked);
    connect(d->buttonOk, &QPushButton::clicked, this, &CommunityRegistrationController::onButtonOkClicked);
    // Buttons that belong to particular states start hidden; the update*State* methods show the
    // right set for each state.
    d->buttonRemoveAccount->hide();
    d->buttonOk->hide();
    d->buttonClose->hide();
    d->labelConnectionError->clear();
    d->labelValidationErrorMessage->clear();
    d->labelValidationErrorMessageIcon->hide();
    d->labelUsernameValidationErrorIcon->hide();
    d->labelPasswordValidationErrorIcon->hide();
    d->labelCommunityIconDetail->setPixmap(CommunityHelper::getInstance()->getCommunityIcon(m_gateway, 32));
    d->labelCommunityNameDetail->setText(CommunityHelper::getInstance()->getGatewayName(m_gateway));
    // The user id label takes the gateway's own user id type plus a colon.
    d->labelUsername->setText(CommunityHelper::getInstance()->getUserIdType(m_gateway) + QLatin1Char(':'));
    d->labelValidationErrorMessage->clear();
    d->labelConnectionMovie->setMovie(m_movie);
}

void CommunityRegistrationController::clearValidationMarks()
{
    if (!m_detailWidget)
        return;
    m_detailWidget->labelUsernameValidationErrorIcon->hide();
    m_detailWidget->labelPasswordValidationErrorIcon->hide();
    m_detailWidget->labelValidationErrorMessageIcon->hide();
    m_detailWidget->labelValidationErrorMessage->clear();
}

void CommunityRegistrationController::fillBoxes()
{
    // No null checks here: each caller has checked m_detailWidget and m_gateway first.
    m_detailWidget->lineUsername->setText(m_gateway->getUsername());
    // home(false) scrolls a long user id back to its start without selecting anything.
    m_detailWidget->lineUsername->home(false);
    m_detailWidget->linePassword->setText(m_gateway->getPassword());
}

void CommunityRegistrationController::setBoxesEnabled(bool userId, bool password)
{
    m_detailWidget->lineUsername->setEnabled(userId);
    // Each label is enabled together with its box, so a locked box also looks locked.
    m_detailWidget->labelUsername->setEnabled(userId);
    m_detailWidget->linePassword->setEnabled(password);
    m_detailWidget->labelPassword->setEnabled(password);
}

void CommunityRegistrationController::updateDetailWidgetStateAvailable(GatewayState, const QString& error)
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "updateDetailWidgetStateAvailable" << " detailWidget is null.";
        return;
    }
    CommunityRegistrationDetailWidget* d = m_detailWidget;
    // The error page is used even when there is no error; its label is cleared and filled only
    // after a refused registration.
    d->stackedWidgetConnectionFeedback->setCurrentWidget(d->pageConnectionError);
    d->labelConnectionError->clear();
    clearValidationMarks();
    if (m_gateway && m_gateway->registrationFailed()) {
        // Not added: why, and the user id and password as they were sent.
        d->labelConnectionError->setText(error);
        fillBoxes();
    } else {
        // Otherwise the boxes are emptied, so the sheet of a row with no account starts blank.
        d->lineUsername->clear();
        d->linePassword->clear();
    }
    // Both boxes are open, with Connect and Cancel; the other state buttons are hidden.
    setBoxesEnabled(true, true);
    d->buttonConnect->show();
    d->buttonCancel->show();
    d->buttonRemoveAccount->hide();
    d->buttonOk->hide();
    d->buttonClose->hide();
    d->buttonCancelConnection->hide();
}

void CommunityRegistrationController::updateDetailWidgetStateRegistering(GatewayState, const QString&)
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "updateDetailWidgetStateRegistering" << " detailWidget is null.";
        return;
    }
    CommunityRegistrationDetailWidget* d = m_detailWidget;
    d->stackedWidgetConnectionFeedback->setCurrentWidget(d->pageConnectionTransition);
    // Registering: the transition page says Connecting..., the boxes show what was sent but are
    // locked, and Close or Cancel Connection are the only ways out.
    d->labelConnectionTransition->setText(rowText("Connecting..."));
    clearValidationMarks();
    if (m_gateway)
        fillBoxes();
    setBoxesEnabled(false, false);
    d->buttonClose->show();
    d->buttonCancelConnection->show();
    d->buttonCancel->hide();
    d->buttonConnect->hide();
    d->buttonRemoveAccount->hide();
}

void CommunityRegistrationController::updateDetailWidgetStateConnected(GatewayState, const QString&)
{
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "updateDetailWidgetStateConnected" << " gateway is null, no gateway available.";
        return;
    }
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "updateDetailWidgetStateConnected" << " detailWidget is null.";
        return;
    }
    CommunityRegistrationDetailWidget* d = m_detailWidget;
    d->stackedWidgetConnectionFeedback->setCurrentWidget(d->pageConnectionError);
    // The online property turns on the online style for this label; afterUpdateGwInterface turns
    // it off for any other state.
    d->labelConnectionError->setText(rowText("Online"));
    d->labelConnectionError->setProperty("online", true);
    restyle(d->labelConnectionError);
    clearValidationMarks();
    fillBoxes();
    // Online, the user id is fixed and only the password can change, so focus goes to the password
    // box.
    d->lineUsername->setEnabled(false);
    d->labelUsername->setEnabled(true);
    d->linePassword->setEnabled(true);
    d->labelPassword->setEnabled(true);
    d->linePassword->setFocus();
    d->buttonOk->show();
    d->buttonCancel->show();
    d->buttonRemoveAccount->show();
    d->buttonConnect->hide();
    d->buttonClose->hide();
}

void CommunityRegistrationController::updateDetailWidgetStateUnregistering(GatewayState, const QString&)
{
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "updateDetailWidgetStateUnregistering" << " gateway is null, no gateway available.";
        return;
    }
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "updateDetailWidgetStateUnregistering" << " detailWidget is null.";
        return;
    }
    CommunityRegistrationDetailWidget* d = m_detailWidget;
    d->stackedWidgetConnectionFeedback->setCurrentWidget(d->pageConnectionTransition);
    // Unregistering leaves only Close: nothing can be changed or cancelled while the account goes.
    d->labelConnectionTransition->setText(rowText("Disconnecting..."));
    clearValidationMarks();
    fillBoxes();
    setBoxesEnabled(false, false);
    d->buttonClose->show();
    d->buttonCancelConnection->hide();
    d->buttonCancel->hide();
    d->buttonRemoveAccount->hide();
    d->buttonOk->hide();
    d->buttonConnect->hide();
}

void CommunityRegistrationController::updateDetailWidgetStateDisconnected(GatewayState, const QString& error)
{
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "updateDetailWidgetStateDisconnected" << " gateway is null, no gateway available.";
        return;
    }
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "updateDetailWidgetStateDisconnected" << " detailWidget is null.";
        return;
    }
    CommunityRegistrationDetailWidget* d = m_detailWidget;
    // An empty error means the gateway is reconnecting by itself; any text means it has stopped.
    const bool reconnecting = error.isEmpty();
    if (reconnecting) {
        d->stackedWidgetConnectionFeedback->setCurrentWidget(d->pageConnectionTransition);
        d->labelConnectionTransition->setText(rowText("Connecting..."));
        startMovie();
    } else {
        d->stackedWidgetConnectionFeedback->setCurrentWidget(d->pageConnectionError);
        // Code 401 gets a fixed translated text; any other error shows the gateway's own message.
        d->labelConnectionError->setText(CommunityHelper::getInstance()->getGatewayErrorCode(m_gateway) == 401
                                             ? rowText("Offline (incorrect username/password)")
                                             : CommunityHelper::getInstance()->getGatewayError(m_gateway));
    }
    clearValidationMarks();
    d->buttonConnect->hide();
    d->buttonClose->hide();
    fillBoxes();
    // Example: an empty error locks both boxes and shows only Close; a 401 opens both boxes with
    // Ok, Cancel and Remove. Close is hidden above and shown again only when reconnecting.
    setBoxesEnabled(!reconnecting, !reconnecting);
    d->linePassword->setFocus();
    d->buttonOk->setVisible(!reconnecting);
    d->buttonCancel->setVisible(!reconnecting);
    d->buttonRemoveAccount->setVisible(!reconnecting);
    d->buttonClose->setVisible(reconnecting);
}

// ---------------------------------------------------------------- validation

bool CommunityRegistrationController::validateUsername()
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "validateUsername" << "detailWidget is null.";
        return false;
    }
    // The user id rules depend on the row's kind and are kept in Validator.
    return Validator().validateUserID(m_detailWidget->lineUsername->text(), m_kind);
}

bool CommunityRegistrationController::validatePassword()
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "validatePassword" << "detailWidget is null.";
        return false;
    }
    // Acceptable means the box's validator, set with the 2 to 32 pattern in initDetailWidget,
    // accepts the whole text.
    return m_detailWidget->linePassword->hasAcceptableInput();
}

void CommunityRegistrationController::showUsernameValidationError(bool show, const QString& message)
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "showUsernameValidationError" << "detailWidget is null.";
        return;
    }
    // Marking one box clears the other's icon: at most one box is marked, and both share one
    // message label.
    m_detailWidget->labelPasswordValidationErrorIcon->hide();
    m_detailWidget->labelUsernameValidationErrorIcon->setVisible(show);
    m_detailWidget->labelValidationErrorMessage->setText(message);
    m_detailWidget->labelValidationErrorMessageIcon->setVisible(show);
}

void CommunityRegistrationController::showPasswordValidationError(bool show, const QString& message)
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "showPasswordValidationError" << "detailWidget is null.";
        return;
    }
    m_detailWidget->labelUsernameValidationErrorIcon->hide();
    m_detailWidget->labelPasswordValidationErrorIcon->setVisible(show);
    m_detailWidget->labelValidationErrorMessage->setText(message);
    m_detailWidget->labelValidationErrorMessageIcon->setVisible(show);
}

bool CommunityRegistrationController::validate()
{
    // Both marks are cleared, then the user id is checked before the password, and only the first
    // failure is shown. Example: an invalid user id with a one-character password shows only the
    // user id rule.
    showUsernameValidationError(false, QString());
    showPasswordValidationError(false, QString());
    if (!validateUsername()) {
        showUsernameValidationError(true,
                                    rowText(kUserIdRule).arg(CommunityHelper::getInstance()->getUserIdType(m_gateway)));
        return false;
    }
    if (!validatePassword()) {
        showPasswordValidationError(true, rowText(kPasswordRule));
        return false;
    }
    return true;
}

// ------------------------------------------------------------------- buttons

void CommunityRegistrationController::sendForm()
{
    // The pending flag goes up before sending, so gwDisconnected recognises a 401 answer to this
    // send; the sheet closes while the gateway works.
    m_logInPending = true;
    hideConnectionDetails(true);
    // No null checks: both callers have checked the sheet and validated the form first.
    registerGateway(m_detailWidget->lineUsername->text(), m_detailWidget->linePassword->text());
}

void CommunityRegistrationController::onButtonConnectClicked()
{
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "onButtonConnectClicked" << " detailWidget is null.";
        return;
    }
    if (!validate())
        return;
    sendForm();
}

void CommunityRegistrationController::onButtonOkClicked()
{
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "onButtonOkClicked" << " gateway is null.";
        return;
    }
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "onButtonOkClicked" << " detailWidget is null.";
        return;
    }
    // Ok on a connected account with both values unchanged only closes the sheet; any change, or
    // any other state, is validated and sent again.
    if (m_gateway->getState() == gateway_manager::GATEWAY_CONNECTED
        && m_detailWidget->lineUsername->text() == m_gateway->getUsername()
        && m_detailWidget->linePassword->text() == m_gateway->getPassword()) {
        hideConnectionDetails(true);
        return;
    }
    if (validate())
        sendForm();
}

void CommunityRegistrationController::onButtonCancelClicked()
{
    hideConnectionDetails(true);
}

void CommunityRegistrationController::onButtonCloseClicked()
{
    hideConnectionDetails(true);
}

void CommunityRegistrationController::onButtonCancelConnectionClicked()
{
    // The flag goes up before cancelRegistration, so the state changes it causes reopen neither
    // the sheet nor the wrong-login window.
    m_connectionCancelled = true;
    cancelRegistration();
}

bool CommunityRegistrationController::handleDetailWidgetEvents(QObject* object, QEvent* event)
{
    if (!event || !m_detailWidget)
        return false;
    CommunityRegistrationDetailWidget* d = m_detailWidget;
    if (object == d) {
        // Escape hides the sheet and is consumed; the Close event is not consumed, so the window
        // still closes.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hideConnectionDetails(true);
            return true;
        }
        // Ctrl+W or the window's own close: the list learns the sheet is gone.
        if (event->type() == QEvent::Close) {
            // Resets the cancel flag as hideConnectionDetails does, since a close by hand does not
            // pass through it.
            m_connectionCancelled = false;
            Q_EMIT notifyShowingWidgetOntTopOfCommunities(false);
        }
        return false;
    }
    if (object != d->lineUsername && object != d->linePassword)
        return false;
    if (event->type() == QEvent::FocusOut) {
        // Leaving either box first clears the marks: this call also hides the password icon and
        // empties the shared message.
        showUsernameValidationError(false, QString());
        if (object == d->lineUsername) {
            // An empty box is not marked when left, so tabbing through a blank form stays quiet.
            if (!d->lineUsername->text().isEmpty()) {
                if (!validateUsername())
                    showUsernameValidationError(
                        true, rowText(kUserIdRule).arg(CommunityHelper::getInstance()->getUserIdType(m_gateway)));
                d->lineUsername->home(false);
            }
        } else if (!d->linePassword->text().isEmpty() && validateUsername() && !validatePassword()) {
            // The password is marked only when the user id passes too, matching validate, which
            // reports the user id first.
            showPasswordValidationError(true, rowText(kPasswordRule));
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // Enter sends only in AVAILABLE state or for a registered row, and it is consumed either
        // way.
        if ((m_gateway && m_gateway->getState() == gateway_manager::GATEWAY_AVAILABLE) || isCommunityRegistered())
            onButtonOkClicked();
        return true;
    }
    return false;
}

// ---------------------------------------------------- refused credentials

void CommunityRegistrationController::showFirstLogInInvalidCredentials(const QString& message)
{
    // Only a login the user has just sent is answered; gwDisconnected checks the same flag
    // together with its other conditions before calling.
    if (!m_logInPending)
        return;
    if (!m_gateway) {
        LOG_ENTRY(ERROR) << "showFirstLogInInvalidCredentials" << " gateway is null, no gateway available.";
        return;
    }
    if (!m_detailWidget) {
        LOG_ENTRY(ERROR) << "showFirstLogInInvalidCredentials" << " detailWidget is null.";
        return;
    }
    CommunityHelper* helper = CommunityHelper::getInstance();
    const QString userIdType = helper->getUserIdType(m_gateway);
    // The gateway's message serves as its own translation key, read as Latin-1, and the "{userid}"
    // marker becomes the gateway's user id type; a message with no translation is used as it came.
    const QByteArray source = message.toLatin1();
    QString text = QCoreApplication::translate("CommunityRegistration", source.constData());
    text.replace(QStringLiteral("{userid}"), userIdType);
    // The window is built once, without a parent, reused on later refusals and deleted in the
    // destructor or on a header double click.
    if (!m_wrongLoginWidget)
        m_wrongLoginWidget = new CommunityRegistrationWrongLoginWidget(nullptr, m_gateway);
    CommunityRegistrationWrongLoginWidget* w = m_wrongLoginWidget;
    // The same rules as the sheet's form: bad input is answered in the
    // window instead of being sent.
    const shared::VelmoraGatewaysEnum kind = m_kind;
    const GatewayPtr gateway = m_gateway;
    // The check copies the kind and the gateway pointer, so it does not reach back into this
    // controller. It returns an empty string for accepted input, otherwise the rule text; for
    // example a valid user id with password "a" gives kPasswordRule.
    w->setValidation([kind, gateway](const QString& user, const QString& password) {
        if (!Validator().validateUserID(user, kind))
            return rowText(kUserIdRule).arg(CommunityHelper::getInstance()->getUserIdType(gateway));
        if (password.size() < 2 || password.size() > 32)
            return rowText(kPasswordRule);
        return QString();
    });
    w->setWindowTitle(QString());
    w->labelCommunityIcon->setPixmap(helper->getCommunityIcon(m_gateway, 0));
    w->labelMessage->setText(text);
    w->labelUsername->setText(userIdType + QLatin1Char(':'));
    // The boxes start with what the sheet holds; when called from gwDisconnected,
    // updateDetailWidgetStateDisconnected has just filled them from the gateway.
    w->lineUsername->setText(m_detailWidget->lineUsername->text());
    w->lineUsername->home(false);
    w->linePassword->setText(m_detailWidget->linePassword->text());
    w->show();
    w->activateWindow();
}

} // namespace desktop_ui
