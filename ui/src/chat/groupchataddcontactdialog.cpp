/*
 * Lays out and drives the small dialog used to add a group chat member to the contacts. setupUi
 * builds two labels over a right-aligned row of Add, Cancel and Ok buttons, and
 * GroupChatAddContactDialog applies that layout to itself. The controller, a child of the dialog,
 * fills the layout for one of two uses, hides the buttons that use does not need, and wires the
 * rest to slots. Each slot hides the dialog and emits one signal carrying the member's JID and
 * nickname. In the question form, Ok first tries the roster request and reports success or failure
 * through different signals.
 */
#include "ui/chat/groupchataddcontactdialog.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/rostermanager.h"
#include "service_domains/velmoragateways.h"
#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Every frame between and around the labels and buttons is built the same way: a raised styled
// panel with zero line width, under the name given.
QFrame* makeGroupChatDialogFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(0);
    return frame;
}

// Translates in the MainWindowClass context, so these strings take that context's translations.
QString mainWindowText(const char* text)
{
    return QCoreApplication::translate("MainWindowClass", text);
}

} // namespace

void Ui_groupChatAddContactDialogClass::setupUi(QDialog* dialog)
{
    // A name already set on the dialog is kept; only a nameless dialog gets the default.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("groupChatAddContactDialogClass"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setModal(true);
    dialog->resize(583, 200);
    // The title starts empty; the controller sets one for each use.
    dialog->setWindowTitle(QString());
    dialog->setWindowIcon(QIcon(QStringLiteral(":/window-icons/online-window-icon-16.png")));

    verticalLayout_3 = new QVBoxLayout(dialog);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);

    groupChatDialogTopFrame = makeGroupChatDialogFrame(dialog, "groupChatDialogTopFrame");
    verticalLayout = new QVBoxLayout(groupChatDialogTopFrame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    groupChatDialogFrame4 = makeGroupChatDialogFrame(groupChatDialogTopFrame, "groupChatDialogFrame4");
    verticalLayout->addWidget(groupChatDialogFrame4);
    groupChatDialogTopLabel = new QLabel(groupChatDialogTopFrame);
    groupChatDialogTopLabel->setObjectName(QStringLiteral("groupChatDialogTopLabel"));
    groupChatDialogTopLabel->setLineWidth(0);
    groupChatDialogTopLabel->setTextFormat(Qt::PlainText);
    verticalLayout->addWidget(groupChatDialogTopLabel);
    groupChatDialogFrame5 = makeGroupChatDialogFrame(groupChatDialogTopFrame, "groupChatDialogFrame5");
    verticalLayout->addWidget(groupChatDialogFrame5);
    groupChatDialogBottomLabel = new QLabel(groupChatDialogTopFrame);
    groupChatDialogBottomLabel->setObjectName(QStringLiteral("groupChatDialogBottomLabel"));
    groupChatDialogBottomLabel->setLineWidth(0);
    groupChatDialogBottomLabel->setTextFormat(Qt::PlainText);
    verticalLayout->addWidget(groupChatDialogBottomLabel);
    groupChatDialogFrame6 = makeGroupChatDialogFrame(groupChatDialogTopFrame, "groupChatDialogFrame6");
    verticalLayout->addWidget(groupChatDialogFrame6);
    // Stretch 1 gives the top part all extra height, while the button row below is added with
    // stretch 0 and keeps its size.
    verticalLayout_3->addWidget(groupChatDialogTopFrame, 1);

    groupChatDialogBottomFrame = makeGroupChatDialogFrame(dialog, "groupChatDialogBottomFrame");
    verticalLayout_2 = new QVBoxLayout(groupChatDialogBottomFrame);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    // The expanding spacer pushes the buttons to the right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    groupChatDialogAddButton = new QPushButton(groupChatDialogBottomFrame);
    groupChatDialogAddButton->setObjectName(QStringLiteral("groupChatDialogAddButton"));
    horizontalLayout->addWidget(groupChatDialogAddButton);
    groupChatDialogFrame1 = makeGroupChatDialogFrame(groupChatDialogBottomFrame, "groupChatDialogFrame1");
    horizontalLayout->addWidget(groupChatDialogFrame1);
    groupChatDialogCancelButton = new QPushButton(groupChatDialogBottomFrame);
    groupChatDialogCancelButton->setObjectName(QStringLiteral("groupChatDialogCancelButton"));
    horizontalLayout->addWidget(groupChatDialogCancelButton);
    groupChatDialogFrame2 = makeGroupChatDialogFrame(groupChatDialogBottomFrame, "groupChatDialogFrame2");
    horizontalLayout->addWidget(groupChatDialogFrame2);
    groupChatDialogOkButton = new QPushButton(groupChatDialogBottomFrame);
    groupChatDialogOkButton->setObjectName(QStringLiteral("groupChatDialogOkButton"));
    horizontalLayout->addWidget(groupChatDialogOkButton);
    groupChatDialogFrame3 = makeGroupChatDialogFrame(groupChatDialogBottomFrame, "groupChatDialogFrame3");
    horizontalLayout->addWidget(groupChatDialogFrame3);
    verticalLayout_2->addLayout(horizontalLayout);
    verticalLayout_3->addWidget(groupChatDialogBottomFrame, 0);
}

namespace desktop_ui {

GroupChatAddContactDialog::GroupChatAddContactDialog(QWidget* parent) : QDialog(parent, Qt::WindowFlags())
{
    LOG_ENTRY(MEMORY) << "GroupChatAddContactDialog";
    // Adds the Qt::Dialog flag to the flags the base constructor left, with the same parent,
    // before the widgets are built.
    setParent(parent, windowFlags() | Qt::Dialog);
    setupUi(this);
    // Passes to the platform layer whether the dialog has no parent.
    Platform::getInstance()->setSheetWindow(this, parent == nullptr);
}

GroupChatAddContactDialog::~GroupChatAddContactDialog()
{
    LOG_ENTRY(MEMORY) << "~GroupChatAddContactDialog";
}

// As a child of the dialog, the controller is deleted with it. A null dialog leaves the controller
// inert, with nothing built or connected. Confirmation builds the question, and every other type
// builds the notice.
GroupChatAddContactDialogController::GroupChatAddContactDialogController(GroupChatAddContactDialog* dialog,
                                                                         Type type, QString jabberId,
                                                                         QString nickName)
    : QObject(dialog), m_type(type), m_dialog(dialog), m_jabberId(std::move(jabberId)), m_nickName(std::move(nickName))
{
    if (!m_dialog)
        return;
    if (m_type == Confirmation)
        buildConfirmationDialog();
    else
        buildNotifyRequestSentDialog();
}

GroupChatAddContactDialogController::~GroupChatAddContactDialogController() = default;

void GroupChatAddContactDialogController::buildConfirmationDialog()
{
    // In the question form, Ok rather than Add carries the confirmation and leads to addClicked.
    m_dialog->groupChatDialogAddButton->hide();
    m_dialog->groupChatDialogOkButton->setText(mainWindowText("Ok"));
    connect(m_dialog->groupChatDialogOkButton, &QPushButton::clicked, this,
            &GroupChatAddContactDialogController::addClicked);
    m_dialog->setWindowTitle(mainWindowText("Connect"));
    // The nickname is the member's own choice: shown as text, never markup.
    m_dialog->groupChatDialogTopLabel->setText(mainWindowText("Add %1 to your contact list?").arg(m_nickName));
    m_dialog->groupChatDialogBottomLabel->setText(
        mainWindowText("%1 must approve your request before you are connected").arg(m_nickName));
    m_dialog->groupChatDialogCancelButton->setText(mainWindowText("Cancel"));
    connect(m_dialog->groupChatDialogCancelButton, &QPushButton::clicked, this,
            &GroupChatAddContactDialogController::cancelClicked);
    // Replaces the name that setupUi gave, so this form has its own object name.
    m_dialog->setObjectName(QStringLiteral("groupChatConfirmationDialog"));
}

void GroupChatAddContactDialogController::buildNotifyRequestSentDialog()
{
    // Only Ok stays visible in the notice, and it leads to okClicked.
    m_dialog->groupChatDialogAddButton->hide();
    m_dialog->groupChatDialogCancelButton->hide();
    m_dialog->setWindowTitle(mainWindowText("Contact added"));
    // %1 becomes the nickname, shown literally because the label is plain text.
    m_dialog->groupChatDialogTopLabel->setText(mainWindowText("%1 was added to your contact list").arg(m_nickName));
    m_dialog->groupChatDialogBottomLabel->setText(mainWindowText("A message was sent to this contact asking to connect"));
    m_dialog->groupChatDialogOkButton->setText(mainWindowText("Ok"));
    connect(m_dialog->groupChatDialogOkButton, &QPushButton::clicked, this,
            &GroupChatAddContactDialogController::okClicked);
    m_dialog->setObjectName(QStringLiteral("groupChatNotifyRequestSentDialog"));
}

void GroupChatAddContactDialogController::addClicked()
{
    // The dialog is hidden before the roster call, whatever that call returns.
    if (m_dialog)
        m_dialog->hide();
    // A new JabberId is built from the stored string on each click.
    auto jid = std::make_shared<object_library::JabberId>(m_jabberId);
    // A request the roster refused is no request sent: no notice follows,
    // the dialog goes as on Cancel.
    if (!roster::RosterManager::getInstance()->addContact(jid, shared::VELMORA_GATEWAY)) {
        LOG_ENTRY(ERROR) << "GroupChatAddContactDialogController::addClicked() -> the contact request was not sent";
        Q_EMIT memberAdditionCanceled(m_jabberId, m_nickName);
        return;
    }
    // Only a request the roster accepted is reported as confirmed.
    Q_EMIT memberAdditionConfirmed(m_jabberId, m_nickName);
}

void GroupChatAddContactDialogController::cancelClicked()
{
    if (m_dialog)
        m_dialog->hide();
    // Reports the same JID and nickname the controller was built with.
    Q_EMIT memberAdditionCanceled(m_jabberId, m_nickName);
}

void GroupChatAddContactDialogController::okClicked()
{
    if (m_dialog)
        m_dialog->hide();
    // The notice form ends with addMemberRequestSent.
    Q_EMIT addMemberRequestSent(m_jabberId, m_nickName);
}

} // namespace desktop_ui
