/*
 * Builds and runs the Add/Invite Contact window. setupUi lays out a community combo box above a
 * stacked widget with four pages (add, invite, invite-progress and invite-error) and a Cancel/Add
 * button row. AddContactWindowController fills the combo with a Velmora entry followed by every
 * gateway that can add contacts, then switches pages as the selection changes or a gateway changes
 * state. Adding a contact validates the typed ID, builds a JabberId on the gateway's domain and
 * passes it to RosterManager. Inviting first asks ContactManager for the list of invite languages
 * and then for the message text. The invite page only replaces the progress page once that text
 * arrives, and a transaction error shows the error page instead.
 */
#include "ui/cards/addcontactwindow.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "contact_manager/contactmanager.h"
#include "gateway_manager/gatewaymanager.h"
#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/rostermanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/linux/platform.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/communityhelper.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/validator.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// Local tr, so the helpers and the form translate in the "AddContactWindowClass" context even
// though the form class is not a QObject.
QString tr(const char* text)
{
    return QCoreApplication::translate("AddContactWindowClass", text);
}

QFont pointFont(int points, bool bold = false)
{
    QFont font;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* created = new QLabel(parent);
    created->setObjectName(QString::fromLatin1(name));
    return created;
}

// Line edit shared by the ID and email fields. It sets a dynamic "border" property to "light" and
// clears any style sheet set directly on the widget.
QLineEdit* lightLineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumSize(355, 20);
    edit->setContextMenuPolicy(Qt::DefaultContextMenu);
    edit->setStyleSheet(QString());
    edit->setMaxLength(365424);
    edit->setProperty("border", QStringLiteral("light"));
    return edit;
}

// A 0..0 range makes QProgressBar show an endless busy indicator instead of a percentage.
QProgressBar* busyBar(QWidget* parent, const char* name)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMaximumHeight(10);
    bar->setRange(0, 0);
    bar->setValue(-1);
    return bar;
}

// Translates the gateway kind's description in the given context. A null gateway yields an empty
// string, which showAddContactPage replaces with "ID".
QString kindName(const std::shared_ptr<gateway_manager::Gateway>& gateway, const char* context)
{
    if (!gateway)
        return QString();
    return QCoreApplication::translate(context, gateway->getKind().getDescription().toUtf8().constData());
}

} // namespace

// ------------------------------------------------------------------ form

void Ui_AddContactWindowClass::setupUi(QWidget* window)
{
    // Only names the window when it has no name yet, so a name set by the caller is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("AddContactWindowClass"));
    window->setFixedSize(461, 370);
    verticalLayout_2 = new QVBoxLayout(window);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // A value of -1 keeps the style's default margin on the other sides, and only the bottom is
    // forced to 12.
    verticalLayout_2->setContentsMargins(-1, -1, -1, 12);

    lblNetwork = label(window, "lblNetwork");
    lblNetwork->setFixedSize(310, 20);
    lblNetwork->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalLayout_2->addWidget(lblNetwork);
    cmbGateway = new QComboBox(window);
    cmbGateway->setObjectName(QStringLiteral("cmbGateway"));
    cmbGateway->setMinimumSize(361, 26);
    cmbGateway->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    verticalLayout_2->addWidget(cmbGateway);

    // Page order is add, invite, invite-progress, invite-error. The controller switches pages with
    // setCurrentWidget, never by index.
    stkAddWidget = new QStackedWidget(window);
    stkAddWidget->setObjectName(QStringLiteral("stkAddWidget"));
    stkAddWidget->setMinimumSize(435, 250);
    stkAddWidget->setMaximumSize(500, 314);

    pageAdd = new QWidget();
    pageAdd->setObjectName(QStringLiteral("pageAdd"));
    gridLayout = new QGridLayout(pageAdd);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(1, 0, 1, 0);
    gridLayout->addItem(new QSpacerItem(348, 21, QSizePolicy::Minimum, QSizePolicy::Fixed), 0, 0);
    lblUsername = label(pageAdd, "lblUsername");
    lblUsername->setFixedSize(310, 20);
    lblUsername->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    gridLayout->addWidget(lblUsername, 1, 0);
    txtContactJid = lightLineEdit(pageAdd, "txtContactJid");
    gridLayout->addWidget(txtContactJid, 2, 0);
    lblUsernameInfo = label(pageAdd, "lblUsernameInfo");
    lblUsernameInfo->setFixedSize(310, 15);
    lblUsernameInfo->setFont(pointFont(10));
    gridLayout->addWidget(lblUsernameInfo, 3, 0);
    gridLayout->addItem(new QSpacerItem(368, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 0);
    lblAddInfo = label(pageAdd, "lblAddInfo");
    lblAddInfo->setFixedWidth(355);
    lblAddInfo->setMinimumHeight(20);
    lblAddInfo->setFont(pointFont(10));
    lblAddInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblAddInfo->setWordWrap(true);
    // The info text spans rows 5 and 6 so that wrapped lines have room.
    gridLayout->addWidget(lblAddInfo, 5, 0, 2, 1);
    stkAddWidget->addWidget(pageAdd);

    pageInvite = new QWidget();
    pageInvite->setObjectName(QStringLiteral("pageInvite"));
    gridLayout_2 = new QGridLayout(pageInvite);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setHorizontalSpacing(0);
    gridLayout_2->setVerticalSpacing(3);
    gridLayout_2->setContentsMargins(1, 0, 1, 0);
    lblTitle = label(pageInvite, "lblTitle");
    lblTitle->setFont(pointFont(13, true));
    gridLayout_2->addWidget(lblTitle, 0, 0);
    lblConnectCommunity = label(pageInvite, "lblConnectCommunity");
    lblConnectCommunity->setMinimumHeight(15);
    lblConnectCommunity->setMaximumWidth(450);
    lblConnectCommunity->setFont(pointFont(11));
    lblConnectCommunity->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblConnectCommunity->setWordWrap(true);
    lblConnectCommunity->setTextFormat(Qt::RichText);
    lblConnectCommunity->setOpenExternalLinks(false);
    gridLayout_2->addWidget(lblConnectCommunity, 1, 0, 1, 2);
    gridLayout_2->addItem(new QSpacerItem(432, 5, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    lblEmailInvite = label(pageInvite, "lblEmailInvite");
    lblEmailInvite->setOpenExternalLinks(false);
    gridLayout_2->addWidget(lblEmailInvite, 3, 0, 1, 2);
    txtEmailInvite = lightLineEdit(pageInvite, "txtEmailInvite");
    gridLayout_2->addWidget(txtEmailInvite, 4, 0, 1, 2);
    lblEmailInfo = label(pageInvite, "lblEmailInfo");
    lblEmailInfo->setFixedWidth(355);
    lblEmailInfo->setMinimumHeight(10);
    lblEmailInfo->setMaximumHeight(15);
    lblEmailInfo->setFont(pointFont(10));
    gridLayout_2->addWidget(lblEmailInfo, 5, 0, 1, 2);
    gridLayout_2->addItem(new QSpacerItem(432, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 6, 0);
    lblInviteMessage = label(pageInvite, "lblInviteMessage");
    gridLayout_2->addWidget(lblInviteMessage, 7, 0);
    txtMessage = new QPlainTextEdit(pageInvite);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setEnabled(true);
    // Read-only: the invite message comes from ContactManager and the user cannot edit it.
    txtMessage->setReadOnly(true);
    txtMessage->setMinimumHeight(70);
    txtMessage->setMaximumSize(535, 90);
    txtMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridLayout_2->addWidget(txtMessage, 8, 0, 1, 2);
    lblSendInvite = label(pageInvite, "lblSendInvite");
    lblSendInvite->setFont(pointFont(11));
    lblSendInvite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSendInvite->setIndent(6);
    // The send label and busy bar share row 9. showInvitePage hides them, and inviteFriend shows
    // them while the invitation is sent.
    gridLayout_2->addWidget(lblSendInvite, 9, 0);
    prgSending = busyBar(pageInvite, "prgSending");
    gridLayout_2->addWidget(prgSending, 9, 1);
    stkAddWidget->addWidget(pageInvite);

    pageInviteProgress = new QWidget();
    pageInviteProgress->setObjectName(QStringLiteral("pageInviteProgress"));
    gridLayout_4 = new QGridLayout(pageInviteProgress);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    // The wide side margins narrow the centred download text and bar.
    gridLayout_4->setContentsMargins(92, -1, 92, -1);
    gridLayout_4->addItem(new QSpacerItem(20, 85, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    lblInviteDownload = label(pageInviteProgress, "lblInviteDownload");
    lblInviteDownload->setAlignment(Qt::AlignCenter);
    lblInviteDownload->setWordWrap(true);
    gridLayout_4->addWidget(lblInviteDownload, 1, 0);
    prgInviteDownload = busyBar(pageInviteProgress, "prgInviteDownload");
    gridLayout_4->addWidget(prgInviteDownload, 2, 0);
    gridLayout_4->addItem(new QSpacerItem(20, 84, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    stkAddWidget->addWidget(pageInviteProgress);

    pageInviteError = new QWidget();
    pageInviteError->setObjectName(QStringLiteral("pageInviteError"));
    gridLayout_3 = new QGridLayout(pageInviteError);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    lblInviteError = label(pageInviteError, "lblInviteError");
    lblInviteError->setAlignment(Qt::AlignCenter);
    lblInviteError->setWordWrap(true);
    gridLayout_3->addWidget(lblInviteError, 0, 0);
    stkAddWidget->addWidget(pageInviteError);
    verticalLayout_2->addWidget(stkAddWidget);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(238, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnCancel = new QPushButton(window);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumSize(81, 32);
    horizontalLayout->addWidget(btnCancel);
    btnAdd = new QPushButton(window);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setMinimumSize(81, 32);
    btnAdd->setDefault(true);
    horizontalLayout->addWidget(btnAdd);
    verticalLayout_2->addLayout(horizontalLayout);

    QWidget::setTabOrder(cmbGateway, txtContactJid);
    QWidget::setTabOrder(txtContactJid, txtEmailInvite);
    QWidget::setTabOrder(txtEmailInvite, txtMessage);
    QWidget::setTabOrder(txtMessage, btnAdd);
    QWidget::setTabOrder(btnAdd, btnCancel);
    // Return in the ID field clicks Add, which reaches onAdd through the controller's clicked
    // connection.
    QObject::connect(txtContactJid, &QLineEdit::returnPressed, btnAdd, &QPushButton::click);

    retranslateUi(window);
    // Starts on the add page. The controller chooses the real page once the combo box is filled.
    stkAddWidget->setCurrentIndex(0);
}

void Ui_AddContactWindowClass::retranslateUi(QWidget* window)
{
    // The title stays empty here. initializeAdd sets it.
    window->setWindowTitle(QString());
    lblNetwork->setText(tr("Choose Community:"));
    // The %1 placeholders in these texts are filled per gateway by showAddContactPage, which
    // initializeAdd calls right after setup.
    lblUsername->setText(tr("%1 of contact you want to add:"));
    lblUsernameInfo->setText(tr("For example: ") + QStringLiteral("username"));
    lblAddInfo->setText(tr("When online, your friend will receive a %1 message asking whether he/she would like to "
                           "connect with you. If accepted, you are inmediately connected."));
    lblTitle->setText(tr("Invitation"));
    // The controller's constructor saves this text, %1 included, as a template for showInvitePage.
    // The "#" link is not opened externally but emits linkActivated, which leads to
    // onRegisterCommunityClicked.
    lblConnectCommunity->setText(tr(
        "<html><head/><body><p style=\"font-family:'Lucida Grande'; font-size:11pt;\">You do not have an active "
        "connection to a %1 account. Either <a href=\"#\"><span style=\"text-decoration: underline; "
        "color:#0000ff;\">connect to this community</span></a> or invite your friends to sign up for Velmora "
        "below.</p></body></html>"));
    lblEmailInvite->setText(tr("Email of contact you want to invite:"));
    lblEmailInfo->setText(tr("For example: ") + QStringLiteral("friend@example.com"));
    lblInviteMessage->setText(tr("Invite message:"));
    lblSendInvite->setText(tr("We are sending the invitation"));
    lblInviteDownload->setText(tr("We are downloading the invite message"));
    lblInviteError->setText(tr("We were not able to send the invitations.\nPlease try again later."));
    btnCancel->setText(tr("Cancel"));
    btnAdd->setText(tr("Add"));
}

AddContactWindow::AddContactWindow(QWidget* parent)
    : QWidget(parent)
{
    // Closing deletes the window, and with it the controller, which makes itself the window's
    // child.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    setupUi(this);
    Platform* platform = Platform::getInstance();
    platform->setWindowShortcuts(this);
    // Undone in the destructor by cleanUpDisableInTaskBar.
    platform->setDisableInTaskBar(this);
    platform->activateEscKey(this);
}

void AddContactWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, as it closes the dialogs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Every other key keeps QWidget's default handling.
    QWidget::keyPressEvent(event);
}

AddContactWindow::~AddContactWindow()
{
    Platform::getInstance()->cleanUpDisableInTaskBar(this);
}

// -------------------------------------------------------------- delegate

AdjustToMinHeightDelegate::AdjustToMinHeightDelegate(QObject* parent, int minimumHeight)
    : QStyledItemDelegate(parent)
    , m_minimumHeight(minimumHeight)
{
}

// Raises the row height to the minimum but never lowers it. For example, a style hint of 18 with a
// minimum of 22 returns 22, while a hint of 30 stays 30.
QSize AdjustToMinHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    if (hint.height() < m_minimumHeight)
        hint.setHeight(m_minimumHeight);
    return hint;
}

// ------------------------------------------------------------ controller

AddContactWindowController::AddContactWindowController(AddContactWindow* window)
    : m_window(window)
{
    LOG_ENTRY(MEMORY) << "AddContactWindowController()";
    // As the window's child, the controller is destroyed together with the window when
    // WA_DeleteOnClose deletes it.
    setParent(window);
    if (window)
        m_connectCommunityText = window->lblConnectCommunity->text();
    // initializeAdd calls onGatewayChange itself, because the combo's activated signal is not
    // connected until conectSignals runs.
    initializeAdd();
    conectSignals();
}

AddContactWindowController::~AddContactWindowController()
{
    // Removes the notifyInviteFriendSend link made by inviteFriend and every connection collected
    // in m_inviteConnections, so ContactManager stops calling into this object once it is
    // destroyed.
    disconnect(contact_manager::ContactManager::getInstance(), &contact_manager::ContactManager::notifyInviteFriendSend,
               this, nullptr);
    for (const auto& connection : std::as_const(m_inviteConnections))
        disconnect(connection);
    LOG_ENTRY(MEMORY) << "~AddContactWindowController()";
}

void AddContactWindowController::flash()
{
    if (m_window)
        Platform::getInstance()->FocusAndFlash(m_window);
}

void AddContactWindowController::close()
{
    if (m_window)
        m_window->close();
}

void AddContactWindowController::conectSignals()
{
    if (!m_window)
        return;
    // activated fires only on a user choice, not on setCurrentIndex, so any change made in code
    // calls onGatewayChange directly.
    connect(m_window->cmbGateway, &QComboBox::activated, this, &AddContactWindowController::onGatewayChange);
    connect(m_window->txtContactJid, &QLineEdit::textChanged, this, &AddContactWindowController::onTextChanged);
    connect(m_window->txtEmailInvite, &QLineEdit::textChanged, this, &AddContactWindowController::onTextChanged);
    connect(m_window->btnAdd, &QPushButton::clicked, this, &AddContactWindowController::onAdd);
    connect(m_window->btnCancel, &QPushButton::clicked, this, &AddContactWindowController::onCancel);
    connect(m_window->lblConnectCommunity, &QLabel::linkActivated, this,
            &AddContactWindowController::onRegisterCommunityClicked);
    connect(gateway_manager::GatewayManager::getInstance(), &gateway_manager::GatewayManager::notifyGatewayStateChanged,
            this, &AddContactWindowController::onUpdateGW);
}

void AddContactWindowController::initializeAdd()
{
    if (!m_window) {
        LOG_ENTRY(ERROR) << "AddContactWindowController::initializeAdd addWidget null";
        return;
    }
    // m_updating guards against re-entry, since both this method and onUpdateGW rebuild the combo
    // box.
    if (m_updating)
        return;
    m_updating = true;
    Platform::getInstance()->setWindowIcon(m_window, ImageGenerator::WindowIconType(5));
    // Starts on the progress page. onInviteFriendMessage or onTransactionError later swaps it for
    // the invite or the error page.
    m_invitePage = m_window->pageInviteProgress;
    // Both fields stay disabled until a community is chosen.
    m_window->txtContactJid->setEnabled(false);
    m_window->txtEmailInvite->setEnabled(false);
    m_window->setWindowTitle(tr("Add/Invite Contact"));

    m_communities = gateway_manager::GatewayManager::getInstance()->getGateways();
    const QString domain = session_manager::SessionManager::getInstance()->getServerDomain();
    // The Velmora entry is placed first and built on the server domain. Combo index 0 is the
    // placeholder, so combo index i maps to m_communities[i-1], and the "Other" item sits past the
    // last community.
    m_communities.prepend(std::make_shared<gateway_manager::GatewayImplementation>(
        QStringLiteral("Velmora"), std::make_shared<object_library::JabberId>(domain), shared::VELMORA_GATEWAY));

    QComboBox* box = m_window->cmbGateway;
    box->addItem(QIcon(), tr("Please choose a community..."), QString());
    box->setItemDelegate(new AdjustToMinHeightDelegate(box, 22));
    CommunityHelper* helper = CommunityHelper::getInstance();
    // Loops over a copy because removeAll changes m_communities. Gateways with no icon, no
    // contacts or no way to add contacts are removed, so the list lines up with the combo items.
    const auto entries = m_communities;
    for (const auto& entry : entries) {
        if (!entry) {
            LOG_ENTRY(ERROR) << "initializeAdd" << " Null gateway in the list";
            continue;
        }
        const QIcon icon = getIcon(entry);
        if (icon.isNull() || !helper->providesContacts(entry) || !helper->supportsAddingContacts(entry)) {
            m_communities.removeAll(entry);
            continue;
        }
        // The item data is the kind's description. onUpdateGW looks for the "Other" data when it
        // inserts new gateways.
        box->addItem(icon, helper->getGatewayNameStatus(entry), entry->getKind().getDescription());
    }
    box->addItem(QIcon(), QCoreApplication::translate("GatewaysName", "Invite a friend to use Velmora"),
                 QStringLiteral("Other"));
    m_updating = false;
    // The placeholder guarantees count() is at least 1. Selecting it runs onGatewayChange(0),
    // which shows the add page for the first community with both fields disabled.
    if (box->count() > 0) {
        box->setCurrentIndex(0);
        onGatewayChange(0);
    }
    m_window->txtContactJid->setFocus(Qt::OtherFocusReason);
    // Starts fetching the invite language list while the user looks at the add page.
    initializeInvite();
}

// Returns a null icon when the gateway cannot add contacts or the resource is missing. The
// resource name is the lower-cased kind description plus "-community-32", so a kind "Abc" looks up
// "abc-community-32" under ":/communities/".
QIcon AddContactWindowController::getIcon(const std::shared_ptr<gateway_manager::Gateway>& gateway) const
{
    if (!CommunityHelper::getInstance()->supportsAddingContacts(gateway))
        return QIcon();
    const QPixmap picture = ImageGenerator::getInstance()->GetPixmap(
        gateway->getKind().getDescription().toLower() + QStringLiteral("-community-32"), QStringLiteral(":/communities/"));
    if (picture.isNull())
        return QIcon();
    QIcon icon;
    icon.addPixmap(picture, QIcon::Normal, QIcon::On);
    return icon;
}

std::shared_ptr<gateway_manager::Gateway> AddContactWindowController::getGateway() const
{
    if (!m_window) {
        LOG_ENTRY(ERROR) << "AddContactWidgetController::getGateway addWidget null";
        return nullptr;
    }
    // Undoes the placeholder offset. The placeholder gives -1 and "Other" gives
    // m_communities.size(), and both return null.
    const int at = m_window->cmbGateway->currentIndex() - 1;
    return at >= 0 && at < m_communities.size() ? m_communities.at(at) : nullptr;
}

void AddContactWindowController::onGatewayChange(int)
{
    if (!m_window) {
        LOG_ENTRY(ERROR) << "AddContactWidgetController::onGatewayChange addWidget null";
        return;
    }
    const int index = m_window->cmbGateway->currentIndex();
    // The placeholder is selected. value(0) returns null instead of failing when the list is
    // empty.
    if (index < 1) {
        m_window->txtContactJid->setEnabled(false);
        m_window->txtEmailInvite->setEnabled(false);
        showAddContactPage(m_communities.value(0));
        return;
    }
    m_window->txtContactJid->setEnabled(true);
    m_window->txtEmailInvite->setEnabled(true);
    // A real community shows the add page when connected, and otherwise the invite page with a
    // link to connect it. An index past the list is "Other" and shows the invite page without that
    // text.
    if (index <= m_communities.size()) {
        const auto entry = m_communities.at(index - 1);
        if (!entry)
            return;
        if (CommunityHelper::getInstance()->isConnected(entry))
            showAddContactPage(entry);
        else
            showInvitePage(entry);
        return;
    }
    showInvitePage(nullptr);
}

void AddContactWindowController::showAddContactPage(const std::shared_ptr<gateway_manager::Gateway>& gateway)
{
    if (!m_window)
        return;
    m_window->stkAddWidget->setCurrentWidget(m_window->pageAdd);
    m_window->txtContactJid->clear();
    // The field was just cleared, so this disables Add until something is typed.
    onTextChanged(QString());
    // The ID label comes from the "GatewayUserIdType" translation context, with "ID" when there is
    // no gateway.
    QString idName = kindName(gateway, "GatewayUserIdType");
    if (idName.isEmpty())
        idName = tr("ID");
    m_window->lblUsername->setText(tr("%1 of contact you want to add:").arg(idName));
    m_window->lblAddInfo->setText(tr("When online, your friend will receive a %1 message asking whether he/she would "
                                     "like to connect with you. If accepted, you are immediately connected.")
                                      .arg(kindName(gateway, "GatewaysName")));
    m_window->lblUsernameInfo->setText(
        tr("For example: %1").arg(CommunityHelper::getInstance()->userNameExample(gateway, false)));
    m_window->btnAdd->setText(tr("OK"));
    m_window->txtContactJid->clearFocus();
}

void AddContactWindowController::showInvitePage(const std::shared_ptr<gateway_manager::Gateway>& gateway)
{
    if (!m_window)
        return;
    if (gateway) {
        m_window->lblConnectCommunity->setText(
            m_connectCommunityText.arg(kindName(gateway, "GatewaysName").toHtmlEscaped()));
        m_window->lblConnectCommunity->setVisible(true);
    } else {
        m_window->lblConnectCommunity->setVisible(false);
    }
    // m_invitePage may be the progress, invite or error page, depending on how the message
    // download went.
    if (m_invitePage)
        m_window->stkAddWidget->setCurrentWidget(m_invitePage);
    // The send indicators stay hidden until inviteFriend starts sending.
    m_window->prgSending->hide();
    m_window->lblSendInvite->hide();
    m_window->txtEmailInvite->clear();
    onTextChanged(QString());
    m_window->btnAdd->setText(tr("Send"));
    m_window->pageInvite->repaint();
}

void AddContactWindowController::onTextChanged(const QString&)
{
    if (!m_window)
        return;
    // Only the real invite page follows the email field. On every other page, Add follows the
    // contact ID field.
    const bool invite = m_window->stkAddWidget->currentWidget() == m_window->pageInvite;
    m_window->btnAdd->setEnabled(invite ? !m_window->txtEmailInvite->text().isEmpty()
                                        : !m_window->txtContactJid->text().isEmpty());
}

void AddContactWindowController::onCancel()
{
    close();
}

void AddContactWindowController::onAdd()
{
    if (!m_window)
        return;
    // On the invite page, Add sends an invitation and the window stays open until
    // onInviteFriendSend.
    if (m_window->stkAddWidget->currentWidget() == m_window->pageInvite) {
        inviteFriend();
        return;
    }
    // Both add paths show a modal box, and its event loop can close the window and so delete this
    // controller, so self is checked before close. The bot form is tried first, and addContact
    // runs only if it does not apply.
    QPointer<AddContactWindowController> self(this);
    const bool added = isBotNewContact() || (self && addContact());
    if (self && added)
        close();
}

bool AddContactWindowController::addContact()
{
    if (!m_window)
        return false;
    const QString typed = m_window->txtContactJid->text();
    // The trimmed text is validated and sent, while the message shows the text as typed.
    QString id = typed.trimmed();
    const auto gateway = getGateway();
    if (!gateway)
        return false;
    if (!Validator().validateUserID(id, gateway->getKind())) {
        showMessage(tr("Error"), tr("Please enter a valid %1").arg(CommunityHelper::getInstance()->getUserIdType(gateway)),
                    QString());
        return false;
    }
    // An email ID becomes the node of the JID: "name@host" on a gateway with domain "gw" becomes
    // "name%host@gw".
    if (Validator().validateEmail(id))
        id.replace(QLatin1Char('@'), QLatin1Char('%'));
    if (gateway->getJabberId())
        id += QLatin1Char('@') + gateway->getJabberId()->getDomain();
    const auto jid = std::make_shared<object_library::JabberId>(id);
    // A JID that cannot be parsed fails without any message to the user.
    if (jid->getType() == object_library::JabberId::JID_NONE)
        return false;
    roster::RosterManager::getInstance()->addContact(jid, gateway->getKind().getValue());
    buildAndShowMessage(typed);
    return true;
}

bool AddContactWindowController::isBotNewContact()
{
    if (!m_window)
        return false;
    // The bot form, "<prefix> <name>" where the prefix is the BOT gateway's description, is only
    // accepted while the Velmora entry is selected.
    const QString prefix = shared::VelmoraGatewaysEnum(shared::BOT_GATEWAY).getDescription();
    const QString text = m_window->txtContactJid->text().trimmed();
    const auto gateway = getGateway();
    if (!gateway)
        return false;
    if (gateway->getName() != QLatin1String("Velmora") || !text.startsWith(prefix + QLatin1Char(' ')))
        return false;
    // Drops the prefix and the space. For example, with a 3-letter prefix, "xyz abc" (size 7)
    // keeps right(3), which is "abc".
    const QString rest = text.right(text.size() - prefix.size() - 1);
    // The bot JID is "<name>@<prefix>.<server domain>" and must pass the email check before it is
    // added under BOT_GATEWAY.
    const QString jidText = rest + QLatin1Char('@') + prefix + QLatin1Char('.')
                            + session_manager::SessionManager::getInstance()->getServerDomain();
    if (!Validator().validateEmail(jidText))
        return false;
    const auto jid = std::make_shared<object_library::JabberId>(jidText);
    if (jid->getType() == object_library::JabberId::JID_NONE)
        return false;
    roster::RosterManager::getInstance()->addContact(jid, shared::BOT_GATEWAY);
    buildAndShowMessage(rest);
    return true;
}

// The returned value is false when the window is gone or the controller was deleted while the
// modal box ran. An empty text puts tabs in the main line.
bool AddContactWindowController::showMessage(const QString& title, const QString& informativeText, QString text)
{
    if (!m_window)
        return false;
    QPointer<AddContactWindowController> self(this);
    SafeMessageBox box(m_window);
    box.setObjectName(QStringLiteral("addContactMessage"));
    box.setWindowIcon();
    box.setWindowTitle(title);
    box.setTextFormat(Qt::RichText);
    // The name in the text is what the user typed: escaped before it meets
    // the bold markup.
    box.setText(text.isEmpty() ? QStringLiteral("\t\t\t") : QStringLiteral("<b>%1</b>").arg(text.toHtmlEscaped()));
    box.setInformativeText(informativeText);
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
    box.exec();
    return !self.isNull() && m_window;
}

bool AddContactWindowController::buildAndShowMessage(const QString& name)
{
    return showMessage(tr("Contact added"), tr("A message was sent to this contact, asking to connect."),
                       tr("%1 was added to your contact list").arg(name));
}

// Opens the settings of the selected community. Nothing happens while the placeholder or "Other"
// is selected.
void AddContactWindowController::onRegisterCommunityClicked(QString)
{
    if (const auto gateway = getGateway())
        OpenWindowsController::getInstance()->OpenSettingsWindow(gateway);
}

// Refreshes the combo item of a community whose gateway changed state, or adds a gateway that has
// newly become usable.
void AddContactWindowController::onUpdateGW(std::shared_ptr<object_library::JabberId> jid,
                                            gateway_manager::GatewayState, gateway_manager::GatewayState, QString)
{
    if (!m_window || !jid || m_updating)
        return;
    m_updating = true;
    QComboBox* box = m_window->cmbGateway;
    CommunityHelper* helper = CommunityHelper::getInstance();
    const auto entries = m_communities;
    for (const auto& entry : entries) {
        if (!entry || !entry->getJabberId() || !entry->getJabberId()->compareTo(jid, false))
            continue;
        // The combo index is at + 1 because of the placeholder item.
        const int at = int(m_communities.indexOf(entry));
        if (at < 0)
            break;
        box->setItemText(at + 1, helper->getGatewayNameStatus(entry));
        // The guard is released before onGatewayChange, so that the current page follows the new
        // state, for example switching from invite to add once the gateway connects.
        m_updating = false;
        if (box->currentIndex() == at + 1)
            onGatewayChange(at + 1);
        return;
    }
    const auto gateway = gateway_manager::GatewayManager::getInstance()->getGateway(jid);
    if (gateway && !m_communities.contains(gateway) && helper->isConnected(gateway)
        && helper->supportsAddingContacts(gateway) && !getIcon(gateway).isNull() && helper->providesContacts(gateway)) {
        // Inserting before "Other" keeps combo index = list index + 1. With the placeholder, 2
        // communities and "Other" at index 3, the new item goes to 3 and the gateway to list index
        // 2.
        int position = box->findData(QStringLiteral("Other"), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (position < 0)
            position = box->count();
        // The popup is closed before the list changes under it.
        box->hidePopup();
        box->insertItem(position, getIcon(gateway), helper->getGatewayNameStatus(gateway),
                        gateway->getKind().getDescription());
        m_communities.append(gateway);
    }
    m_updating = false;
}

// ------------------------------------------------------------ invitation

void AddContactWindowController::initializeInvite()
{
    auto* manager = contact_manager::ContactManager::getInstance();
    // The connections are stored so that the destructor can disconnect them.
    m_inviteConnections << connect(manager, &contact_manager::ContactManager::notifyInviteFriendLanguage, this,
                                   &AddContactWindowController::onInviteFriendLanguage);
    m_inviteConnections << connect(manager, &contact_manager::ContactManager::notifyErrorTransaction, this,
                                   &AddContactWindowController::onTransactionError);
    // The answer arrives through notifyInviteFriendLanguage, or through notifyErrorTransaction on
    // failure.
    manager->getInviteFriendLanguage();
}

void AddContactWindowController::onInviteFriendLanguage(QMap<QString, QString> languages)
{
    auto* manager = contact_manager::ContactManager::getInstance();
    // The language list is only used once, so the signal is disconnected on first delivery.
    disconnect(manager, &contact_manager::ContactManager::notifyInviteFriendLanguage, this,
               &AddContactWindowController::onInviteFriendLanguage);
    // Picks the language code whose display name equals the UI language's name. For example, with
    // an English UI and a map holding {"eng": "English"}, it chooses "eng".
    const QString interfaceName =
        QLocale::languageToString(QLocale::Language(internationalization::International::getInstance()->getLanguage()));
    m_inviteLanguage.clear();
    for (auto it = languages.constBegin(); it != languages.constEnd(); ++it) {
        if (it.value() == interfaceName) {
            m_inviteLanguage = it.key();
            break;
        }
    }
    // Falls back to "eng". If the server does not offer that either, the error page is shown
    // instead of asking for a message.
    if (!languages.contains(m_inviteLanguage))
        m_inviteLanguage = QStringLiteral("eng");
    if (languages.contains(m_inviteLanguage)) {
        m_inviteConnections << connect(manager, &contact_manager::ContactManager::notifyInviteFriendMessage, this,
                                       &AddContactWindowController::onInviteFriendMessage);
        manager->getInviteFriendMessage(m_inviteLanguage);
    } else {
        onTransactionError(QString());
    }
}

void AddContactWindowController::onInviteFriendMessage(QString, QString message)
{
    auto* manager = contact_manager::ContactManager::getInstance();
    disconnect(manager, &contact_manager::ContactManager::notifyInviteFriendMessage, this,
               &AddContactWindowController::onInviteFriendMessage);
    // "#sender#" becomes a newline plus the user's alias, or the JID node when there is no alias,
    // or nothing at all when there is no current user.
    if (message.contains(QLatin1String("#sender#"))) {
        QString sender;
        if (const auto user = account_manager::AccountManager::getInstance()->getCurrentUser()) {
            if (!user->getAlias().isEmpty())
                sender = QLatin1Char('\n') + user->getAlias();
            else if (user->getJabberId())
                sender = QLatin1Char('\n') + user->getJabberId()->getNode();
        }
        message.replace(QLatin1String("#sender#"), sender);
    }
    if (!m_window)
        return;
    m_window->txtMessage->setPlainText(message);
    // Once the message has arrived, later transaction errors no longer switch to the error page.
    disconnect(manager, &contact_manager::ContactManager::notifyErrorTransaction, this,
               &AddContactWindowController::onTransactionError);
    QWidget* previous = m_invitePage;
    m_invitePage = m_window->pageInvite;
    // The page is only replaced if the progress page is showing. Re-running onGatewayChange then
    // shows the invite page now held in m_invitePage.
    if (m_window->stkAddWidget->currentWidget() == previous)
        onGatewayChange(0);
}

void AddContactWindowController::onTransactionError(QString)
{
    disconnect(contact_manager::ContactManager::getInstance(), &contact_manager::ContactManager::notifyErrorTransaction,
               this, &AddContactWindowController::onTransactionError);
    if (!m_window)
        return;
    // The error page becomes the invite page. If the progress page was showing, it is replaced
    // without the community text.
    QWidget* previous = m_invitePage;
    m_invitePage = m_window->pageInviteError;
    if (m_window->stkAddWidget->currentWidget() == previous)
        showInvitePage(nullptr);
}

bool AddContactWindowController::inviteFriend()
{
    if (!m_window)
        return false;
    const QString email = m_window->txtEmailInvite->text().trimmed();
    if (!Validator().validateEmail(email)) {
        showMessage(tr("Error"),
                    tr("Please enter a valid email address (e.g. %1)")
                        .arg(CommunityHelper::getInstance()->userNameExample(nullptr, true)),
                    QString());
        return false;
    }
    auto* manager = contact_manager::ContactManager::getInstance();
    // UniqueConnection keeps repeated sends from connecting the handler twice. The destructor
    // removes this connection.
    connect(manager, &contact_manager::ContactManager::notifyInviteFriendSend, this,
            &AddContactWindowController::onInviteFriendSend, Qt::UniqueConnection);
    // Falls back to "eng" when the language list never resolved.
    if (m_inviteLanguage.isEmpty())
        m_inviteLanguage = QStringLiteral("eng");
    manager->sendInviteFriend(email, m_inviteLanguage);
    m_window->prgSending->show();
    m_window->lblSendInvite->show();
    // Both buttons stay disabled until the result, because onInviteFriendSend closes the window
    // either way.
    m_window->btnAdd->setEnabled(false);
    m_window->btnCancel->setEnabled(false);
    return true;
}

void AddContactWindowController::onInviteFriendSend(bool success)
{
    // The modal box can delete this controller while it runs, so close is only called if self
    // survives.
    QPointer<AddContactWindowController> self(this);
    if (success)
        showMessage(tr("Invite a Friend"), tr("Your invitation was sent succesfully"), QString());
    else
        showMessage(tr("Error Invite Friend"), tr("Your invitation could not be sent. Please try again later."),
                    QString());
    if (!self)
        return;
    LOG_ENTRY(DEBUG) << "AddContactWindowController::onInviteFriendSend about to close.";
    close();
}

} // namespace desktop_ui
