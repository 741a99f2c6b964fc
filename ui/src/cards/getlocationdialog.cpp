/*
 * Shows a dialog while a contact's location is requested, then opens the answer as a map page in
 * the desktop's browser. Each open dialog has a controller, a child of the dialog, which listens
 * to the geolocation manager for every answer and acts only on those for its own contact. A
 * success with usable coordinates closes the dialog and opens the map address. A failure, or
 * coordinates that can't form an address, switches the dialog to its error page. A singleton
 * registry maps each bare Jabber address to its controller, so asking again for the same contact
 * raises the existing dialog. The registry forgets a controller when it closes or is destroyed,
 * and closes all dialogs when the session ends.
 */
#include "ui/cards/getlocationdialog.h"

#include "geolocation/geolocationmanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "settings/settingsmanager.h"
#include "shared_holders/contactbase.h"
#include "ui/cards/linkopener.h"
#include "ui/cards/linux/getlocationdialogcontroller.h"
#include "ui/linux/platform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>

namespace desktop_ui {

namespace {

QLabel* plainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Every label built here shows plain text, so a contact name placed into it is never read as
    // rich text.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A coordinate as printf's %g writes it, in the C locale.
QString coordinate(double value)
{
    // Example: a latitude of 48.8566 is written as "48.8566", and 0.0000123 as "1.23e-05", with at
    // most six significant digits.
    return QString::asprintf("%g", value);
}

} // namespace

// ------------------------------------------------------------------ form

void Ui_GetLocationDialogClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("GetLocationDialogClass"));
    dialog->setEnabled(true);
    dialog->resize(460, 192);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    frmHeader = new QFrame(dialog);
    frmHeader->setObjectName(QStringLiteral("frmHeader"));
    frmHeader->setFrameShape(QFrame::StyledPanel);
    frmHeader->setFrameShadow(QFrame::Raised);
    verticalLayout_2 = new QVBoxLayout(frmHeader);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(frmHeader);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // The pages are created without a parent; the stacked widget takes ownership when they are
    // added.
    pageRetrieving = new QWidget();
    pageRetrieving->setObjectName(QStringLiteral("pageRetrieving"));
    verticalLayout_3 = new QVBoxLayout(pageRetrieving);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    lblRetrieving = plainLabel(pageRetrieving, "lblRetrieving");
    lblRetrieving->setWordWrap(true);
    verticalLayout_3->addWidget(lblRetrieving);
    lblMovie = new QLabel(pageRetrieving);
    lblMovie->setObjectName(QStringLiteral("lblMovie"));
    lblMovie->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    verticalLayout_3->addWidget(lblMovie);
    stackedWidget->addWidget(pageRetrieving);

    pageError = new QWidget();
    pageError->setObjectName(QStringLiteral("pageError"));
    verticalLayout_4 = new QVBoxLayout(pageError);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    lblError = plainLabel(pageError, "lblError");
    lblError->setText(QStringLiteral("Can not retrieve location"));
    verticalLayout_4->addWidget(lblError);
    lblErrorDescription = plainLabel(pageError, "lblErrorDescription");
    lblErrorDescription->setWordWrap(true);
    lblErrorDescription->setText(
        QStringLiteral("Retrieving location failed or User Name has not respond to your request"));
    verticalLayout_4->addWidget(lblErrorDescription);
    verticalLayout_4->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(pageError);
    verticalLayout_2->addWidget(stackedWidget);
    verticalLayout->addWidget(frmHeader);

    frmButtons = new QFrame(dialog);
    frmButtons->setObjectName(QStringLiteral("frmButtons"));
    frmButtons->setMinimumSize(0, 45);
    frmButtons->setMaximumSize(16777215, 45);
    frmButtons->setFrameShape(QFrame::StyledPanel);
    frmButtons->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(frmButtons);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer keeps the single Close button at the right edge.
    horizontalLayout->addItem(new QSpacerItem(393, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnClose = new QPushButton(frmButtons);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    horizontalLayout->addWidget(btnClose);
    verticalLayout->addWidget(frmButtons);

    retranslateUi(dialog);
    // Starts on the error page; the controller's initDialog switches to the retrieving page once
    // the dialog has a controller.
    stackedWidget->setCurrentIndex(1);
}

void Ui_GetLocationDialogClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("GetLocationDialogClass", "Retrieving location"));
    lblRetrieving->setText(QCoreApplication::translate(
        "GetLocationDialogClass", "Velmora is trying to retrieve the location of User Name"));
    btnClose->setText(QCoreApplication::translate("GetLocationDialogClass", "Close"));
}

// ---------------------------------------------------------------- dialog

GetLocationDialog::GetLocationDialog()
    : QDialog(nullptr)
{
    // The dialog has no parent, so it is its own top-level window.
    LOG_ENTRY(MEMORY) << "GetLocationDialog";
    setupUi(this);
    // Closing the dialog deletes it, and with it its child controller.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    Platform::getInstance()->setWindowIcon(this, ImageGenerator::WindowIconType(0));
    Platform::getInstance()->setWindowShortcuts(this);
}

GetLocationDialog::~GetLocationDialog()
{
    LOG_ENTRY(MEMORY) << "~GetLocationDialog";
}

void GetLocationDialog::reject()
{
    // QDialog::reject only hides the dialog and emits rejected. The following close() then runs
    // closeEvent, which emits notifyClose, so both signals reach onDialogClose.
    QDialog::reject();
    close();
}

void GetLocationDialog::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // Emitted after the base handler, for every close, whether from Escape, the title bar or
    // closeDialog.
    Q_EMIT notifyClose();
}

// ------------------------------------------------------------ controller

GetLocationDialogControllerBase::GetLocationDialogControllerBase(GetLocationDialog* dialog,
                                                                 std::shared_ptr<shared::ContactBase> contact)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_contact(std::move(contact))
    , m_movie(QStringLiteral(":/controls/progress-indicator.mng"))
{
    // The manager signals are connected before the request is sent, so the answer reaches the
    // slots whenever the manager sends it. initDialog attaches the movie to its label before
    // showRetrievingPage starts the movie.
    LOG_ENTRY(MEMORY) << "GetLocationDialogControllerBase";
    connectSignals();
    initDialog();
    requestLocation();
}

GetLocationDialogControllerBase::~GetLocationDialogControllerBase()
{
    // Detaches the movie before the member QMovie is destroyed with the controller, so a surviving
    // label does not keep a pointer to it.
    if (m_dialog)
        m_dialog->lblMovie->setMovie(nullptr);
    LOG_ENTRY(MEMORY) << "~GetLocationDialogControllerBase";
}

QString GetLocationDialogControllerBase::mapHost()
{
    // The setting is trimmed, and a blank or missing value falls back to the default public map
    // host.
    const QString host =
        settings::SettingsManager::userSettings().value(QStringLiteral("Behavior/MapHost")).toString().trimmed();
    return host.isEmpty() ? QStringLiteral("maps.google.com") : host;
}

QUrl GetLocationDialogControllerBase::mapAddress(double latitude, double longitude)
{
    // Rejects NaN, infinities and out-of-range positions. For example, a latitude of 91 or a
    // longitude of -180.5 gives an empty QUrl, which onLocationResultReady treats as a failure.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0
        || std::fabs(longitude) > 180.0)
        return QUrl();
    // With latitude 48.8566 and longitude 2.3522, the position is "48.8566,2.3522". It is used as
    // both daddr and sll, and the other query items are fixed.
    const QString position = coordinate(latitude) + QLatin1Char(',') + coordinate(longitude);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("f"), QStringLiteral("d"));
    query.addQueryItem(QStringLiteral("hl"), QStringLiteral("en"));
    query.addQueryItem(QStringLiteral("geocode"), QString());
    query.addQueryItem(QStringLiteral("saddr"), QString());
    query.addQueryItem(QStringLiteral("daddr"), position);
    query.addQueryItem(QStringLiteral("mra"), QStringLiteral("mi"));
    query.addQueryItem(QStringLiteral("mrsp"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("sz"), QStringLiteral("12"));
    query.addQueryItem(QStringLiteral("sll"), position);
    query.addQueryItem(QStringLiteral("iie"), QStringLiteral("UTF8"));
    query.addQueryItem(QStringLiteral("z"), QStringLiteral("13"));
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(mapHost());
    address.setPath(QStringLiteral("/maps"));
    address.setQuery(query);
    // A map host setting that makes the URL invalid, or gives it no host, also results in an empty
    // address rather than a partial one.
    return address.isValid() && !address.host().isEmpty() ? address : QUrl();
}

void GetLocationDialogControllerBase::connectSignals()
{
    auto* manager = geolocation::GeoLocationManager::getInstance();
    connect(manager, &geolocation::GeoLocationManager::notifyResponseReady, this,
            &GetLocationDialogControllerBase::onLocationResultReady);
    connect(manager, &geolocation::GeoLocationManager::notifyResponseError, this,
            &GetLocationDialogControllerBase::onLocationError);
    // Without a dialog, the controller still hears the manager's answers, but nothing sends it a
    // close.
    if (!m_dialog)
        return;
    // Both rejected and notifyClose end in onDialogClose; its m_closed flag makes the second call
    // a no-op.
    connect(m_dialog.data(), &QDialog::rejected, this, &GetLocationDialogControllerBase::onDialogClose);
    connect(m_dialog.data(), &GetLocationDialog::notifyClose, this, &GetLocationDialogControllerBase::onDialogClose);
    // The same button reads Cancel while waiting and Close on the error page. Either way it just
    // closes the dialog.
    connect(m_dialog->btnClose, &QPushButton::clicked, this, &GetLocationDialogControllerBase::onCloseClicked);
}

void GetLocationDialogControllerBase::initDialog()
{
    if (!m_dialog) {
        LOG_ENTRY(DEBUG) << "initDialog" << "dialog is null";
        return;
    }
    m_dialog->stackedWidget->setCurrentWidget(m_dialog->pageRetrieving);
    m_dialog->lblMovie->setMovie(&m_movie);
}

void GetLocationDialogControllerBase::requestLocation()
{
    if (!m_contact) {
        LOG_ENTRY(DEBUG) << "requestLocation" << "contact is null";
        return;
    }
    showRetrievingPage();
    // The answer comes back through notifyResponseReady or notifyResponseError for this contact's
    // address.
    geolocation::GeoLocationManager::getInstance()->getGeoLocation(m_contact);
}

QString GetLocationDialogControllerBase::contactName() const
{
    // Empty when there is no contact; the texts then show no name.
    return m_contact ? m_contact->getName() : QString();
}

void GetLocationDialogControllerBase::showRetrievingPage()
{
    if (!m_dialog || !m_contact) {
        LOG_ENTRY(DEBUG) << "showRetrievingPage" << "needed obejcts are null";
        return;
    }
    startMovie();
    m_dialog->lblRetrieving->setText(
        QCoreApplication::translate("GetLocation", "Velmora is trying to retrieve the location of %1.")
            .arg(contactName()));
    // The button is relabelled for each page.
    m_dialog->btnClose->setText(QCoreApplication::translate("DialogButtonMessage", "Cancel"));
    m_dialog->stackedWidget->setCurrentWidget(m_dialog->pageRetrieving);
}

void GetLocationDialogControllerBase::showErrorPage(const QString& text)
{
    if (!m_dialog) {
        LOG_ENTRY(DEBUG) << "showErrorPage" << "dialog is null";
        return;
    }
    stopMovie();
    m_dialog->lblError->setText(QCoreApplication::translate("GetLocation", "Cannot retrieve location"));
    m_dialog->btnClose->setText(QCoreApplication::translate("DialogButtonMessage", "Close"));
    // The fixed header above says retrieval failed; this text names who did not answer.
    m_dialog->lblErrorDescription->setText(text);
    m_dialog->stackedWidget->setCurrentWidget(m_dialog->pageError);
}

void GetLocationDialogControllerBase::startMovie()
{
    m_movie.start();
    if (m_dialog)
        m_dialog->lblMovie->show();
}

void GetLocationDialogControllerBase::stopMovie()
{
    m_movie.stop();
    if (m_dialog)
        m_dialog->lblMovie->hide();
}

// The m_closed flag stops a closed controller that is still waiting for deletion from reacting to
// a late answer.
bool GetLocationDialogControllerBase::isForThisContact(const std::shared_ptr<object_library::JabberId>& jid) const
{
    // Every open dialog hears every answer: each acts only on its own
    // contact's.
    return jid && !m_closed && jid->getBareJabberId() == getContactJid();
}

void GetLocationDialogControllerBase::onLocationResultReady(command_library::Transaction::TransactionResult result,
                                                            std::shared_ptr<object_library::JabberId> jid,
                                                            double latitude, double longitude)
{
    if (!isForThisContact(jid))
        return;
    const QUrl address = mapAddress(latitude, longitude);
    // Any other result, or coordinates mapAddress rejects, is handled like an error reply for the
    // same contact.
    if (result == command_library::Transaction::TRANSACTION_SUCCESS && address.isValid() && !address.isEmpty()) {
        showLocationInMap(address);
        return;
    }
    onLocationError(QStringLiteral("504"), jid);
}

void GetLocationDialogControllerBase::onLocationError(QString, std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid) {
        LOG_ENTRY(DEBUG) << "onLocationError" << "jid is null.";
        return;
    }
    if (!isForThisContact(jid))
        return;
    QString name;
    // The name is taken from the roster first, then from the dialog's own contact.
    if (const auto contact = roster::RosterManager::getInstance()->getContact(jid))
        name = contact->getName();
    else {
        // Gone from the roster meanwhile: the dialog still names its own
        // contact instead of spinning on.
        LOG_ENTRY(DEBUG) << "onLocationError" << "contact is null.";
        name = contactName();
    }
    showErrorPage(QCoreApplication::translate(
                      "GetLocation", "Retrieving the location failed or %1 has not responded to your request.")
                      .arg(name));
}

void GetLocationDialogControllerBase::showLocationInMap(const QUrl& address)
{
    // The address refers to the caller's local value, not to controller state, so it stays usable
    // after the close.
    stopMovie();
    closeDialog();
    // Nothing of the controller is used from here on: closing the dialog
    // may have ended it.
    LinkOpener::open(address);
}

void GetLocationDialogControllerBase::showDialog()
{
    if (!m_dialog)
        return;
    m_dialog->show();
    const Qt::WindowStates state = m_dialog->windowState();
    // setWindowState replaces the whole state, so a minimized dialog is restored. A dialog that is
    // already exactly active or full-screen is left alone.
    if (state != Qt::WindowActive && state != Qt::WindowFullScreen)
        m_dialog->setWindowState(Qt::WindowActive);
    Platform::getInstance()->Focus(m_dialog);
    m_dialog->activateWindow();
    m_dialog->raise();
}

void GetLocationDialogControllerBase::closeDialog()
{
    if (m_dialog)
        m_dialog->close();
}

void GetLocationDialogControllerBase::onCloseClicked()
{
    closeDialog();
}

void GetLocationDialogControllerBase::onDialogClose()
{
    // Runs once per controller. It clears the dialog pointer, so later calls such as closeDialog
    // or showDialog do nothing, and it asks the registry to let go.
    if (m_closed)
        return;
    m_closed = true;
    m_dialog = nullptr;
    Q_EMIT closeController(this);
}

QString GetLocationDialogControllerBase::getContactJid() const
{
    // An empty string when there is no contact or no Jabber address. No bare address from the
    // manager matches it in isForThisContact unless that address is empty too.
    if (!m_contact || !m_contact->getJabberId())
        return QString();
    return m_contact->getJabberId()->getBareJabberId();
}

// -------------------------------------------------------------- registry

GetLocationWindowsController* GetLocationWindowsController::getInstance()
{
    // Created on first use and lives until the program exits.
    static GetLocationWindowsController instance;
    return &instance;
}

GetLocationWindowsController::GetLocationWindowsController() = default;
GetLocationWindowsController::~GetLocationWindowsController() = default;

void GetLocationWindowsController::ShowLocationWindow(std::shared_ptr<shared::ContactBase> contact)
{
    // A contact without a Jabber address gets no dialog, because that address is the registry key.
    if (!contact || !contact->getJabberId())
        return;
    const QString key = contact->getJabberId()->getBareJabberId();
    // One dialog per bare address: a second request for the same contact only raises the open
    // dialog, and no second request is sent.
    if (GetLocationDialogControllerBase* open = controller(key)) {
        open->showDialog();
        return;
    }
    auto* dialog = new GetLocationDialog();
    // The controller sends the location request from its constructor, so the request starts here,
    // before the dialog is shown.
    auto* created = new GetLocationDialogController(dialog, std::move(contact));
    connect(created, &GetLocationDialogControllerBase::closeController, this,
            &GetLocationWindowsController::onCloseController);
    // A controller that dies with its dialog, without closeController having reached the registry,
    // still leaves no entry behind.
    connect(created, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
    m_controllers.insert(key, created);
    created->showDialog();
}

GetLocationDialogControllerBase* GetLocationWindowsController::controller(const QString& bareJid) const
{
    return qobject_cast<GetLocationDialogControllerBase*>(m_controllers.value(bareJid).data());
}

int GetLocationWindowsController::count() const
{
    int open = 0;
    // Entries whose controller is already gone are kept in the map until the next forget, but are
    // not counted.
    for (const auto& controller : m_controllers)
        open += controller ? 1 : 0;
    return open;
}

void GetLocationWindowsController::forget(QObject* controller)
{
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        // Besides the given controller, this also removes every entry whose pointer has already
        // been nulled.
        if (!it.value() || it.value().data() == controller)
            it = m_controllers.erase(it);
        else
            ++it;
    }
}

void GetLocationWindowsController::onCloseController(GetLocationDialogControllerBase* controller)
{
    if (!controller)
        return;
    forget(controller);
    // The controller is deleted later, not here, because this slot runs while its closeController
    // signal is still being sent.
    controller->deleteLater();
}

void GetLocationWindowsController::onSessionEnded(error_codes::SessionEndedCause)
{
    if (m_controllers.isEmpty())
        return;
    // Works on a copy and empties the map first. Disconnecting each controller stops its
    // closeController and destroyed signals from calling back into the registry while the loop
    // runs.
    const auto controllers = m_controllers;
    m_controllers.clear();
    for (const auto& entry : controllers) {
        auto* controller = qobject_cast<GetLocationDialogControllerBase*>(entry.data());
        if (!controller)
            continue;
        disconnect(controller, nullptr, this, nullptr);
        // Closing deletes the dialog and, with it, its child controller, because the dialog
        // deletes itself on close.
        controller->closeDialog();
    }
}

} // namespace desktop_ui
