/*
 * Lays out one row of the accounts list as a single fixed-size header frame. The frame holds the
 * community icon, a column with the name and the re-authorize prompt, and at the right a status
 * group: username, status message, progress movie and state icon. CommunityRegistrationWidget
 * inherits the Ui class and runs setupUi on itself, so every label pointer is valid once
 * construction ends.
 */
#include "ui/accounts/communityregistrationwidget.h"

#include "logging/logmanager.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui {

void CommunityRegistrationWidgetClass::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("CommunityRegistrationWidgetClass"));
    widget->resize(559, 45);
    // Height is held between 44 and 45 pixels, so stacked rows keep an even pitch around the
    // 45-pixel header.
    widget->setMinimumHeight(44);
    widget->setMaximumHeight(45);
    auto* outer = new QHBoxLayout(widget);
    outer->setSpacing(5);
    outer->setContentsMargins(0, 0, 0, 0);

    headerFrame = new QFrame(widget);
    headerFrame->setObjectName(QStringLiteral("headerFrame"));
    headerFrame->setFixedSize(559, 45);
    headerFrame->setFrameShape(QFrame::StyledPanel);
    auto* line = new QHBoxLayout(headerFrame);
    line->setSpacing(0);
    line->setContentsMargins(12, 0, 12, 0);

    labelCommunityIcon = new QLabel(headerFrame);
    labelCommunityIcon->setObjectName(QStringLiteral("labelCommunityIcon"));
    labelCommunityIcon->setMinimumSize(16, 16);
    labelCommunityIcon->setMaximumSize(32, 32);
    labelCommunityIcon->setScaledContents(false);
    labelCommunityIcon->setMargin(0);
    line->addWidget(labelCommunityIcon);

    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    // Expanding spacers above and below the two labels share the spare height, keeping the pair
    // centered vertically in the frame.
    names->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    labelCommunityName = new QLabel(headerFrame);
    labelCommunityName->setObjectName(QStringLiteral("labelCommunityName"));
    labelCommunityName->setTextFormat(Qt::PlainText);
    names->addWidget(labelCommunityName);
    labelReauthorize = new QLabel(headerFrame);
    labelReauthorize->setObjectName(QStringLiteral("labelReauthorize"));
    names->addWidget(labelReauthorize);
    names->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    line->addLayout(names);

    // This expanding spacer takes the free width and pushes the status group to the right edge.
    line->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* state = new QHBoxLayout();
    state->setSpacing(2);
    labelConnectedUsername = new QLabel(headerFrame);
    labelConnectedUsername->setObjectName(QStringLiteral("labelConnectedUsername"));
    labelConnectedUsername->setMaximumWidth(350);
    labelConnectedUsername->setProperty("style", QStringLiteral("smallFont"));
    // The user id is what the user (or the gateway) typed: never markup.
    labelConnectedUsername->setTextFormat(Qt::PlainText);
    state->addWidget(labelConnectedUsername);
    labelConnectionSatusMessage = new QLabel(headerFrame);
    labelConnectionSatusMessage->setObjectName(QStringLiteral("labelConnectionSatusMessage"));
    labelConnectionSatusMessage->setMaximumWidth(350);
    labelConnectionSatusMessage->setProperty("style", QStringLiteral("smallFont"));
    labelConnectionSatusMessage->setTextFormat(Qt::PlainText);
    state->addWidget(labelConnectionSatusMessage);
    labelMovie = new QLabel(headerFrame);
    labelMovie->setObjectName(QStringLiteral("labelMovie"));
    state->addWidget(labelMovie);
    labelConnectionStatusIcon = new QLabel(headerFrame);
    labelConnectionStatusIcon->setObjectName(QStringLiteral("labelConnectionStatusIcon"));
    // The state icon keeps a fixed 16-pixel-wide, right-aligned slot, so the width it takes does
    // not change when its icon changes or is cleared.
    labelConnectionStatusIcon->setFixedWidth(16);
    labelConnectionStatusIcon->setMaximumHeight(16);
    labelConnectionStatusIcon->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelConnectionStatusIcon->setScaledContents(false);
    state->addWidget(labelConnectionStatusIcon);
    line->addLayout(state);

    outer->addWidget(headerFrame);
    // The texts are set only after every label exists, because retranslateUi dereferences each
    // label pointer.
    retranslateUi(widget);
}

void CommunityRegistrationWidgetClass::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QString());
    // Name, username and status start as untranslated placeholder texts. Only the re-authorize
    // prompt goes through translation, in the CommunityRegistrationWidgetClass context.
    labelCommunityName->setText(QStringLiteral("Community"));
    labelReauthorize->setText(
        QCoreApplication::translate("CommunityRegistrationWidgetClass", "Re-authorize your account"));
    labelConnectedUsername->setText(QStringLiteral("username"));
    labelConnectionSatusMessage->setText(QStringLiteral("status"));
    labelMovie->setText(QString());
}

} // namespace Ui

namespace desktop_ui {

CommunityRegistrationWidget::CommunityRegistrationWidget(QWidget* parent)
    : QWidget(parent)
{
    // setupUi runs on this widget itself, which is both the QWidget being filled and the holder of
    // the label pointers.
    setupUi(this);
    LOG_ENTRY(MEMORY) << "CommunityRegistrationWidget";
}

CommunityRegistrationWidget::~CommunityRegistrationWidget()
{
    LOG_ENTRY(MEMORY) << "~CommunityRegistrationWidget";
}

} // namespace desktop_ui
