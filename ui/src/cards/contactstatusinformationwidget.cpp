/*
 * Builds the contact status card by hand. On the left is a fixed-width column with a 60-pixel
 * picture widget. On the right are the name with the short address, a long-address row, a presence
 * row with circle, text and resource, and a word-wrapped rich-text personal message. setupUi
 * creates and lays out every widget and ends with retranslateUi; the widget then reruns
 * retranslateUi on each language change and emits onSizeChanged after each resize.
 */
#include "ui/cards/contactstatusinformationwidget.h"

#include "ui/toolkit/avatarwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

QLabel* textLabel(QWidget* parent, const char* name, int points)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // A default font with only the point size set, not the card's font, so each label's size is
    // fixed here.
    QFont font;
    font.setPointSize(points);
    label->setFont(font);
    // What these labels show comes from other people.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void Ui_ContactStatusInformationWidget::setupUi(QWidget* card)
{
    if (card->objectName().isEmpty())
        card->setObjectName(QStringLiteral("ContactStatusInformationWidget"));
    // 357 by 97 is only the starting size; nothing here fixes it.
    card->resize(357, 97);
    card->setWindowTitle(QString());

    horizontalLayout_3 = new QHBoxLayout(card);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(4);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);

    wdgAvatar_2 = new QWidget(card);
    wdgAvatar_2->setObjectName(QStringLiteral("wdgAvatar_2"));
    // The avatar column keeps its width, at most 70 pixels, while the text side takes the rest.
    wdgAvatar_2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    wdgAvatar_2->setMaximumWidth(70);
    verticalLayout_3 = new QVBoxLayout(wdgAvatar_2);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    frameAvatar = new QFrame(wdgAvatar_2);
    frameAvatar->setObjectName(QStringLiteral("frameAvatar"));
    frameAvatar->setFrameShape(QFrame::StyledPanel);
    frameAvatar->setFrameShadow(QFrame::Raised);
    verticalLayout_5 = new QVBoxLayout(frameAvatar);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(0);
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    wdgAvatar = new AvatarWidget(frameAvatar, false);
    wdgAvatar->setObjectName(QStringLiteral("wdgAvatar"));
    wdgAvatar->setFixedSize(60, 60);
    verticalLayout_5->addWidget(wdgAvatar);
    verticalLayout_3->addWidget(frameAvatar);
    // The expanding spacer pushes the picture to the top of its column.
    verticalLayout_3->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_3->addWidget(wdgAvatar_2);

    verticalLayout_4 = new QVBoxLayout();
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    // A margin of -1 keeps the style's default for that side; only the left margin is set to zero.
    verticalLayout_4->setContentsMargins(0, -1, -1, -1);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(-1, -1, -1, 0);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    lblName = textLabel(card, "lblName", 12);
    // Bold is applied to a copy of the 12-point font textLabel set, so the size stays.
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    lblName->setText(QStringLiteral("Name"));
    horizontalLayout->addWidget(lblName);
    lblShortUsername = textLabel(card, "lblShortUsername", 11);
    horizontalLayout->addWidget(lblShortUsername);
    // The expanding spacer keeps the name and the short address packed at the left.
    horizontalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    fraLongUsername = new QFrame(card);
    fraLongUsername->setObjectName(QStringLiteral("fraLongUsername"));
    fraLongUsername->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_4 = new QHBoxLayout(fraLongUsername);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
    lblLongUsername = textLabel(fraLongUsername, "lblLongUsername", 11);
    horizontalLayout_4->addWidget(lblLongUsername);
    verticalLayout->addWidget(fraLongUsername);

    fraPresence = new QFrame(card);
    fraPresence->setObjectName(QStringLiteral("fraPresence"));
    horizontalLayout_5 = new QHBoxLayout(fraPresence);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    lblPresenceCircle = new QLabel(fraPresence);
    lblPresenceCircle->setObjectName(QStringLiteral("lblPresenceCircle"));
    // The presence circle label is at most 15 by 18 and aligned to the bottom left.
    lblPresenceCircle->setMaximumSize(15, 18);
    lblPresenceCircle->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    horizontalLayout_5->addWidget(lblPresenceCircle);
    lblPresence = textLabel(fraPresence, "lblPresence", 11);
    lblPresence->setText(QStringLiteral("Presence"));
    horizontalLayout_5->addWidget(lblPresence);
    lblResource = textLabel(fraPresence, "lblResource", 11);
    lblResource->setToolTip(QString());
    horizontalLayout_5->addWidget(lblResource);
    horizontalLayout_5->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(fraPresence);
    verticalLayout_4->addLayout(verticalLayout);

    lblPersonalMessage = new QLabel(card);
    lblPersonalMessage->setObjectName(QStringLiteral("lblPersonalMessage"));
    QFont messageFont;
    messageFont.setPointSize(12);
    lblPersonalMessage->setFont(messageFont);
    lblPersonalMessage->setFrameShape(QFrame::NoFrame);
    // Rich text made by the display toolkit from the escaped message; its
    // links go through the one link handler, not straight to the desktop.
    lblPersonalMessage->setTextFormat(Qt::RichText);
    lblPersonalMessage->setWordWrap(true);
    // With external opening off, a clicked link is reported through the label's linkActivated
    // signal instead.
    lblPersonalMessage->setOpenExternalLinks(false);
    // Text can be selected and links clicked with the mouse, but neither is reachable by keyboard.
    lblPersonalMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    lblPersonalMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout_4->addWidget(lblPersonalMessage);
    verticalLayout_4->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_3->addLayout(verticalLayout_4);

    retranslateUi(card);
}

void Ui_ContactStatusInformationWidget::retranslateUi(QWidget*)
{
    // Empties the short and long address labels and the presence circle, so a language change
    // clears them too; only the resource label gets text, the translated "(Mobile)".
    lblShortUsername->setText(QString());
    lblLongUsername->setText(QString());
    lblPresenceCircle->setText(QString());
    lblResource->setText(QCoreApplication::translate("ContactStatusInformationWidget", "(Mobile)"));
}

ContactStatusInformationWidget::ContactStatusInformationWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
}

void ContactStatusInformationWidget::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then onSizeChanged tells listeners of every resize.
    QWidget::resizeEvent(event);
    Q_EMIT onSizeChanged();
}

void ContactStatusInformationWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only language changes are acted on; every other change event just reaches QWidget.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
}

} // namespace desktop_ui
