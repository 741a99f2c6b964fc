/*
 * Builds the re-authorization window's widgets in code and gives them their texts. setupUi stacks
 * two frames in a margin-free vertical layout: a message frame of three columns (icon, text,
 * community icon), then a button row. It ends by calling retranslateUi, which can be run again
 * later to refresh every visible text from the "DeprecatedGatewayDialogClass" translation context.
 * The DeprecatedGatewayDialog constructor runs setupUi on itself and makes itself a top-level
 * window that deletes itself when closed; its controller fills the icons and wires the buttons.
 */
#include "ui/accounts/deprecatedgatewaydialog.h"

#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Ui {

void DeprecatedGatewayDialogClass::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("DeprecatedGatewayDialogClass"));
    widget->resize(490, 141);
    widget->setFixedSize(490, 158);
    // Zero spacing and zero margins put the two frames flush against the window edges and against
    // each other.
    auto* root = new QVBoxLayout(widget);
    root->setObjectName(QStringLiteral("verticalLayout_4"));
    root->setSpacing(0);
    root->setContentsMargins(0, 0, 0, 0);

    frameMessage = new QFrame(widget);
    frameMessage->setObjectName(QStringLiteral("frameMessage"));
    auto* columns = new QHBoxLayout(frameMessage);
    columns->setObjectName(QStringLiteral("horizontalLayout"));
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout();
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    lblVelmoraIcon = new QLabel(frameMessage);
    lblVelmoraIcon->setObjectName(QStringLiteral("lblVelmoraIcon"));
    left->addWidget(lblVelmoraIcon);
    // The expanding spacers under the left and right icons keep both icons at the top while the
    // wrapped description makes the middle column taller.
    left->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    columns->addLayout(left);
    auto* middle = new QVBoxLayout();
    middle->setObjectName(QStringLiteral("verticalLayout"));
    middle->setSpacing(0);
    lblTitle = new QLabel(frameMessage);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    middle->addWidget(lblTitle);
    lblDescription = new QLabel(frameMessage);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    middle->addWidget(lblDescription);
    middle->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Stretch factor 1 gives all spare width to the title and description; the icon columns keep
    // their natural width.
    columns->addLayout(middle, 1);
    auto* right = new QVBoxLayout();
    right->setObjectName(QStringLiteral("verticalLayout_3"));
    lblCommunityIcon = new QLabel(frameMessage);
    lblCommunityIcon->setObjectName(QStringLiteral("lblCommunityIcon"));
    right->addWidget(lblCommunityIcon);
    right->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    columns->addLayout(right);
    root->addWidget(frameMessage);

    frameButtons = new QFrame(widget);
    frameButtons->setObjectName(QStringLiteral("frameButtons"));
    auto* buttons = new QHBoxLayout(frameButtons);
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setSpacing(12);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer pushes both buttons to the right edge, Later to the left of Authorize,
    // 12 pixels apart.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnLater = new QPushButton(frameButtons);
    btnLater->setObjectName(QStringLiteral("btnLater"));
    buttons->addWidget(btnLater);
    btnAuthorize = new QPushButton(frameButtons);
    btnAuthorize->setObjectName(QStringLiteral("btnAuthorize"));
    buttons->addWidget(btnAuthorize);
    root->addWidget(frameButtons);
    retranslateUi(widget);
}

void DeprecatedGatewayDialogClass::retranslateUi(QWidget* widget)
{
    const char* context = "DeprecatedGatewayDialogClass";
    widget->setWindowTitle(QCoreApplication::translate(context, "Facebook Connect"));
    // "TextLabel" is left untranslated here and at the community icon below;
    // DeprecatedGatewayDialogController later sets pixmaps on both labels, and setting a pixmap
    // clears a QLabel's text.
    lblVelmoraIcon->setText(QStringLiteral("TextLabel"));
    lblTitle->setText(QCoreApplication::translate(context, "New: Facebook Connect"));
    lblDescription->setText(QCoreApplication::translate(
        context, "Velmora now offers improved Facebook support for increased reliability and performance. Please "
                 "re-authorize your Facebook account."));
    lblCommunityIcon->setText(QStringLiteral("TextLabel"));
    btnLater->setText(QCoreApplication::translate(context, "Later"));
    btnAuthorize->setText(QCoreApplication::translate(context, "Authorize"));
}

} // namespace Ui

namespace desktop_ui {

DeprecatedGatewayDialog::DeprecatedGatewayDialog()
    : QWidget(nullptr)
{
    setupUi(this);
    // With WA_DeleteOnClose, closing deletes the window and its child objects, so a
    // DeprecatedGatewayDialogController created with this dialog as parent is deleted with it.
    setAttribute(Qt::WA_DeleteOnClose);
    // CustomizeWindowHint turns off the default decorations, so only the title, minimize and close
    // hints listed here apply and no maximize button appears.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    Platform::getInstance()->setWindowIcon(this, static_cast<ImageGenerator::WindowIconType>(0));
}

} // namespace desktop_ui
