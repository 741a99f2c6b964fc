/*
 * Builds and runs the window that asks again for a refused user id and password, and sends the
 * corrected pair to the gateway it was given. setupUi lays out the logo, message, fields and
 * Cancel/OK bar and sets fixed texts. The constructor then makes the window modal and routes OK,
 * Return in either field and Cancel to the two slots. onOkClicked runs the optional validation: on
 * a problem it shows the message and stays open, otherwise it registers the pair with the gateway
 * and closes. The window holds a shared reference to the gateway until it is destroyed.
 */
#include "ui/accounts/linux/communityregistrationwrongloginwidget.h"

#include "logging/logmanager.h"
#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui {

void CommunityRegistrationWrongLoginWidgetClass::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("CommunityRegistrationWrongLoginWidgetClass"));
    // Fixed at 525 by 158, so the window cannot be resized.
    widget->setFixedSize(525, 158);
    auto* root = new QVBoxLayout(widget);
    root->setSpacing(0);
    root->setContentsMargins(0, 0, 0, 0);

    frameData = new QFrame(widget);
    frameData->setObjectName(QStringLiteral("frameData"));
    frameData->setFrameShape(QFrame::StyledPanel);
    auto* data = new QHBoxLayout(frameData);
    data->setSpacing(0);
    data->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QVBoxLayout();
    labelLogo = new QLabel(frameData);
    labelLogo->setObjectName(QStringLiteral("labelLogo"));
    // The 64 by 64 logo sits above an expanding spacer that keeps it at the top of the left
    // column.
    labelLogo->setFixedSize(64, 64);
    labelLogo->setPixmap(QPixmap(QStringLiteral(":/communities/velmora-community-64.png")));
    logo->addWidget(labelLogo);
    logo->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    data->addLayout(logo);

    frameDataInput = new QFrame(frameData);
    frameDataInput->setObjectName(QStringLiteral("frameDataInput"));
    frameDataInput->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frameDataInput);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(9);
    labelMessage = new QLabel(frameDataInput);
    labelMessage->setObjectName(QStringLiteral("labelMessage"));
    labelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelMessage->setWordWrap(true);
    // The gateway's words: never markup.
    labelMessage->setTextFormat(Qt::PlainText);
    // The row 0 message spans all four columns, so longer text can wrap across the full width.
    grid->addWidget(labelMessage, 0, 0, 1, 4);
    labelUsername = new QLabel(frameDataInput);
    labelUsername->setObjectName(QStringLiteral("labelUsername"));
    labelUsername->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(labelUsername, 1, 0);
    lineUsername = new QLineEdit(frameDataInput);
    lineUsername->setObjectName(QStringLiteral("lineUsername"));
    lineUsername->setFixedSize(182, 22);
    lineUsername->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(lineUsername, 1, 1);
    labelCommunityIcon = new QLabel(frameDataInput);
    labelCommunityIcon->setObjectName(QStringLiteral("labelCommunityIcon"));
    labelCommunityIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelCommunityIcon->setMargin(0);
    labelCommunityIcon->setScaledContents(false);
    // The community icon spans rows 1 and 2 in column 2, beside both fields, while the column 3
    // spacer takes the spare width.
    grid->addWidget(labelCommunityIcon, 1, 2, 2, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);
    labelPassword = new QLabel(frameDataInput);
    labelPassword->setObjectName(QStringLiteral("labelPassword"));
    labelPassword->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(labelPassword, 2, 0);
    linePassword = new QLineEdit(frameDataInput);
    linePassword->setObjectName(QStringLiteral("linePassword"));
    linePassword->setFixedSize(182, 22);
    linePassword->setEchoMode(QLineEdit::Password);
    linePassword->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(linePassword, 2, 1);
    // Stretch 1: the input frame takes all the width left after the logo column.
    data->addWidget(frameDataInput, 1);
    root->addWidget(frameData);

    frameButtons = new QFrame(widget);
    frameButtons->setObjectName(QStringLiteral("frameButtons"));
    frameButtons->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QHBoxLayout(frameButtons);
    buttons->setSpacing(12);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The leading spacer pushes Cancel and OK to the right edge; each is at least 70 pixels wide.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonCancel = new QPushButton(frameButtons);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setMinimumWidth(70);
    buttons->addWidget(buttonCancel);
    buttonOk = new QPushButton(frameButtons);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setMinimumWidth(70);
    buttons->addWidget(buttonOk);
    root->addWidget(frameButtons);
    retranslateUi(widget);
}

void CommunityRegistrationWrongLoginWidgetClass::retranslateUi(QWidget* widget)
{
    const char* context = "CommunityRegistrationWrongLoginWidgetClass";
    widget->setWindowTitle(QString());
    // Default message; onOkClicked replaces it with a validation problem when there is one.
    labelMessage->setText(QStringLiteral("Incorrect password. Please try again."));
    labelUsername->setText(QStringLiteral("Username:"));
    labelPassword->setText(QCoreApplication::translate(context, "Password:"));
    buttonCancel->setText(QCoreApplication::translate(context, "Cancel"));
    buttonOk->setText(QCoreApplication::translate(context, "Ok"));
}

} // namespace Ui

namespace desktop_ui {

CommunityRegistrationWrongLoginWidget::CommunityRegistrationWrongLoginWidget(
    QWidget* parent, std::shared_ptr<gateway_manager::Gateway> gateway)
    : QWidget(parent)
    , m_gateway(std::move(gateway))
{
    LOG_ENTRY(MEMORY) << "CommunityRegistrationWrongLoginWidget";
    setupUi(this);
    // Window-modal: while it is open, it blocks input to the window it belongs to, but not to
    // other windows.
    setWindowModality(Qt::WindowModal);
    connect(buttonOk, &QPushButton::clicked, this, &CommunityRegistrationWrongLoginWidget::onOkClicked);
    // Return in either field submits the same way OK does.
    connect(lineUsername, &QLineEdit::returnPressed, this, &CommunityRegistrationWrongLoginWidget::onOkClicked);
    connect(linePassword, &QLineEdit::returnPressed, this, &CommunityRegistrationWrongLoginWidget::onOkClicked);
    connect(buttonCancel, &QPushButton::clicked, this, &CommunityRegistrationWrongLoginWidget::onCancelClicked);
    Platform::getInstance()->setWindowShortcuts(this);
}

CommunityRegistrationWrongLoginWidget::~CommunityRegistrationWrongLoginWidget()
{
    LOG_ENTRY(MEMORY) << "~CommunityRegistrationWrongLoginWidget";
    // Closing first lets the close run while the widget and its members still exist.
    if (isVisible())
        close();
    // Drops this window's share of the gateway; the gateway itself lives on while any other holder
    // keeps it.
    m_gateway.reset();
}

void CommunityRegistrationWrongLoginWidget::onOkClicked()
{
    // Without a gateway there is nowhere to send the pair, so the window logs and closes without
    // sending anything.
    if (!m_gateway || !lineUsername || !linePassword) {
        LOG_ENTRY(ERROR) << "onOkClicked" << "gateway is null, no gateway available. Or Line edits are null.";
        close();
        return;
    }
    // An empty function skips the check. A non-empty result, for example a message returned for an
    // empty password, replaces labelMessage as plain text and leaves the window open for another
    // try.
    if (m_validation) {
        const QString problem = m_validation(lineUsername->text(), linePassword->text());
        if (!problem.isEmpty()) {
            labelMessage->setText(problem);
            return;
        }
    }
    // The texts are read again once validation has passed, and the window closes right after
    // handing them to the gateway.
    m_gateway->registerGateway(lineUsername->text(), linePassword->text());
    close();
}

void CommunityRegistrationWrongLoginWidget::onCancelClicked()
{
    close();
}

} // namespace desktop_ui
