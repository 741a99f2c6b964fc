/*
 * Builds the signed-in user's header strip and sets its size limits. setupUi creates a fixed-size
 * avatar on the left and a column of three rows on the right: name, status button and personal
 * message. The personal message row holds both a flat button and a line edit, so the controller
 * can swap one for the other to edit the text in place. The constructor fits the strip to its
 * parent's minimum width. The destructor sends notifyDestroying before the base destructors tear
 * down the child widgets.
 */
#include "ui/cards/dynamiccurrentcontactinformationwidget.h"

#include "ui/toolkit/avatarwidget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

void Ui_DynamicCurrentContactInformationWidgetClass::setupUi(QWidget* header)
{
    if (header->objectName().isEmpty())
        header->setObjectName(QStringLiteral("DynamicCurrentContactInformationWidgetClass"));
    // The height is held between 55 and 60, matching the 55-pixel avatar, while the width expands
    // to whatever the header offers.
    header->resize(381, 55);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->setMinimumHeight(55);
    header->setMaximumSize(9999, 60);

    horizontalLayout_2 = new QHBoxLayout(header);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    avatarwidget = new AvatarWidget(header, false);
    avatarwidget->setObjectName(QStringLiteral("avatarwidget"));
    avatarwidget->setFixedSize(60, 55);
    horizontalLayout_2->addWidget(avatarwidget);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(-1, 0, -1, 0);

    // Left-aligns the text of the flat buttons used as labels; without it a QPushButton centres
    // its text.
    const QString leftAligned = QStringLiteral("QPushButton{\n    text-align:left;\n}");
    displayNameLayout = new QHBoxLayout();
    displayNameLayout->setObjectName(QStringLiteral("displayNameLayout"));
    displayNameLayout->setSpacing(0);
    labelDisplayName = new QPushButton(header);
    labelDisplayName->setObjectName(QStringLiteral("labelDisplayName"));
    labelDisplayName->setFlat(true);
    // The name button keeps the arrow cursor and takes focus only on click, so it reads as a label
    // rather than a control.
    labelDisplayName->setCursor(Qt::ArrowCursor);
    labelDisplayName->setFocusPolicy(Qt::ClickFocus);
    labelDisplayName->setStyleSheet(leftAligned);
    displayNameLayout->addWidget(labelDisplayName);
    // The expanding spacer pushes the name to the left edge when the controller narrows the button
    // to fit its text.
    displayNameLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(displayNameLayout);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(-1, 0, -1, -1);
    btnStatus = new QPushButton(header);
    btnStatus->setObjectName(QStringLiteral("btnStatus"));
    btnStatus->setFlat(true);
    // The status button is capped at 92 pixels. The controller later raises its minimum width to
    // the width of the status text plus a margin.
    btnStatus->setMaximumWidth(92);
    QFont small;
    small.setPointSize(11);
    btnStatus->setFont(small);
    // The "hovered" property starts false; the controller's event filter flips it on Enter and
    // Leave and re-polishes the button so style rules keyed on it apply.
    btnStatus->setProperty("hovered", false);
    horizontalLayout->addWidget(btnStatus);
    horizontalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    personalMessageLayout = new QHBoxLayout();
    personalMessageLayout->setObjectName(QStringLiteral("personalMessageLayout"));
    personalMessageLayout->setSpacing(0);
    personalMessageLayout->setContentsMargins(-1, -1, -1, 0);
    labelPersonalMessage = new QPushButton(header);
    labelPersonalMessage->setObjectName(QStringLiteral("labelPersonalMessage"));
    labelPersonalMessage->setFlat(true);
    labelPersonalMessage->setFont(small);
    // The I-beam cursor and the disabled context menu make the personal message button behave like
    // editable text. Clicking it hands over to the line edit beside it.
    labelPersonalMessage->setCursor(Qt::IBeamCursor);
    labelPersonalMessage->setFocusPolicy(Qt::ClickFocus);
    labelPersonalMessage->setContextMenuPolicy(Qt::NoContextMenu);
    labelPersonalMessage->setStyleSheet(leftAligned);
    labelPersonalMessage->setProperty("hovered", false);
    personalMessageLayout->addWidget(labelPersonalMessage);
    // The edit shares the row with the button it replaces. Only one of the two is shown at a time;
    // the controller hides the edit at start.
    personalMessageLineEdit = new QLineEdit(header);
    personalMessageLineEdit->setObjectName(QStringLiteral("personalMessageLineEdit"));
    personalMessageLineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Limits a typed personal message to 96 characters. The controller takes this limit into
    // account when deciding whether a longer stored message was changed.
    personalMessageLineEdit->setMaxLength(96);
    personalMessageLayout->addWidget(personalMessageLineEdit);
    personalMessageLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(personalMessageLayout);
    horizontalLayout_2->addLayout(verticalLayout);

    // The texts start empty; the controller fills them once a session is established.
    retranslateUi(header);
}

void Ui_DynamicCurrentContactInformationWidgetClass::retranslateUi(QWidget* header)
{
    header->setWindowTitle(QString());
    labelDisplayName->setText(QString());
    btnStatus->setText(QString());
    labelPersonalMessage->setText(QString());
}

DynamicCurrentContactInformationWidget::DynamicCurrentContactInformationWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    if (parent) {
        // Makes the strip 24 pixels narrower than the parent's minimum, clamped at zero. For
        // example, a parent minimum of 300 gives 276, and a parent minimum of 10 gives 0.
        setMinimumWidth(qMax(0, parent->minimumWidth() - 24));
        setMaximumWidth(9999);
    }
    avatarwidget->setHoverEffect(true);
}

DynamicCurrentContactInformationWidget::~DynamicCurrentContactInformationWidget()
{
    // Emitted in the derived destructor body, so listeners still see the buttons and edit before
    // the base destructors remove them.
    Q_EMIT notifyDestroying();
}

} // namespace desktop_ui
