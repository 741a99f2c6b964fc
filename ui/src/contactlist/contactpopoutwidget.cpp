/*
 * Builds the hover card's widget tree in code and keeps its button texts translated. setupUi
 * creates a raised frame holding a header row and a two-page stack. Page 0 is for a roster
 * contact. Page 1 is for a phone-book entry, and its number frame stays empty for the controller
 * to fill. setupUi ends by calling retranslateUi for the texts. ContactPopoutWidget runs setupUi
 * on itself while repainting is held off. On a language change it runs retranslateUi again and
 * keeps the entry name the controller set. The helpers in the anonymous namespace give each part
 * the object name that style-sheet rules can select on.
 */
#include "ui/contactlist/contactpopoutwidget.h"

#include "ui/toolkit/clickablelabel.h"
#include "ui/cards/contactstatusinformationwidget.h"

#include "logging/logmanager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Installs a layout on parent with zero spacing and zero margins, so nested layouts add no gaps of
// their own; every layout in the form except horizontalLayout and verticalLayout goes through
// here.
template <typename Layout>
Layout* bareLayout(QWidget* parent, const char* name)
{
    auto* layout = new Layout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QWidget* namedWidget(QWidget* parent, const char* name)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A styled panel with a raised shadow, so the style sheet can draw its border and background by
// its name.
QFrame* raisedPanel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QPushButton* namedButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// The width stays 320 because the minimum and maximum widths agree, and the height may range from
// 119 to 230. The controller later sets fixed sizes of its own. The parts are built from the
// outside in: the outer layout, the frame, the header, then the stack.
void Ui_ContactPopoutWidget::setupUi(QWidget* card)
{
    // A name the caller set beforehand is kept; only an unnamed card gets the default.
    if (card->objectName().isEmpty())
        card->setObjectName(QStringLiteral("ContactPopoutWidget"));
    card->resize(320, 119);
    card->setMinimumSize(320, 119);
    card->setMaximumSize(320, 230);

    verticalLayout_2 = bareLayout<QVBoxLayout>(card, "verticalLayout_2");
    framePopout = raisedPanel(card, "framePopout");
    verticalLayout_2->addWidget(framePopout);
    gridLayout_4 = bareLayout<QGridLayout>(framePopout, "gridLayout_4");

    // Header: [More holder] spacer [Chat | Call] spacer [More holder]; the
    // side the card stands on decides which holder shows More.
    wdgHeader = namedWidget(framePopout, "wdgHeader");
    // Caps the header at 50; the controller's setCompactMode later pins it to 36 or 40.
    wdgHeader->setMaximumHeight(50);
    horizontalLayout_2 = bareLayout<QHBoxLayout>(wdgHeader, "horizontalLayout_2");
    wdgSpacerLeft = namedWidget(wdgHeader, "wdgSpacerLeft");
    horizontalLayout_7 = bareLayout<QHBoxLayout>(wdgSpacerLeft, "horizontalLayout_7");
    btnMore = namedButton(wdgSpacerLeft, "btnMore");
    horizontalLayout_7->addWidget(btnMore);
    horizontalLayout_2->addWidget(wdgSpacerLeft);
    // Both side spacers start Fixed and zero wide; the controller's changeSide makes the one
    // between More and Chat/Call expanding.
    horizontalSpacerLeft = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacerLeft);

    wdgButtons = namedWidget(wdgHeader, "wdgButtons");
    wdgButtons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    gridLayout_3 = bareLayout<QGridLayout>(wdgButtons, "gridLayout_3");
    // Made without a parent because addLayout below hands it to gridLayout_3, which then owns it.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, -1, 0, -1);
    wdgLeftButtonHolder = namedWidget(wdgButtons, "wdgLeftButtonHolder");
    horizontalLayout_5 = bareLayout<QHBoxLayout>(wdgLeftButtonHolder, "horizontalLayout_5");
    btnChat = namedButton(wdgLeftButtonHolder, "btnChat");
    horizontalLayout_5->addWidget(btnChat);
    horizontalLayout->addWidget(wdgLeftButtonHolder);
    wdgRightButtonHolder = namedWidget(wdgButtons, "wdgRightButtonHolder");
    horizontalLayout_4 = bareLayout<QHBoxLayout>(wdgRightButtonHolder, "horizontalLayout_4");
    btnCall = namedButton(wdgRightButtonHolder, "btnCall");
    horizontalLayout_4->addWidget(btnCall);
    horizontalLayout->addWidget(wdgRightButtonHolder);
    gridLayout_3->addLayout(horizontalLayout, 0, 0);
    horizontalLayout_2->addWidget(wdgButtons);

    horizontalSpacerRight = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacerRight);
    // The right holder starts empty while btnMore sits in the left one; the controller moves More
    // between the two.
    wdgSpacerRight = namedWidget(wdgHeader, "wdgSpacerRight");
    horizontalLayout_8 = bareLayout<QHBoxLayout>(wdgSpacerRight, "horizontalLayout_8");
    horizontalLayout_2->addWidget(wdgSpacerRight);
    gridLayout_4->addWidget(wdgHeader, 0, 0);

    stackPage = new QStackedWidget(framePopout);
    stackPage->setObjectName(QStringLiteral("stackPage"));

    // Page 0: the contact card panel.
    pageContact = namedWidget(stackPage, "pageContact");
    gridLayout_2 = bareLayout<QGridLayout>(pageContact, "gridLayout_2");
    wdgContent = new QFrame(pageContact);
    wdgContent->setObjectName(QStringLiteral("wdgContent"));
    // Keeps room for the status panel even when it has little to show.
    wdgContent->setMinimumHeight(80);
    verticalLayout = new QVBoxLayout(wdgContent);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Only the right and bottom margins are 10; the top and left stay at 0.
    verticalLayout->setContentsMargins(0, 0, 10, 10);
    contactStatus = new desktop_ui::ContactStatusInformationWidget(wdgContent);
    contactStatus->setObjectName(QStringLiteral("contactStatus"));
    verticalLayout->addWidget(contactStatus);
    // The expanding spacer takes the spare height, so the status panel stays at the top.
    verticalLayout->addItem(new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    gridLayout_2->addWidget(wdgContent, 0, 0);
    stackPage->addWidget(pageContact);

    // Page 1: a phone-book entry; its number rows are built when shown.
    pagePhone = namedWidget(stackPage, "pagePhone");
    horizontalLayout_3 = bareLayout<QHBoxLayout>(pagePhone, "horizontalLayout_3");
    framePhoneAvatar = new QFrame(pagePhone);
    framePhoneAvatar->setObjectName(QStringLiteral("framePhoneAvatar"));
    gridLayout = bareLayout<QGridLayout>(framePhoneAvatar, "gridLayout");
    lblPhoneAvatar = new desktop_ui::ClickableLabel(framePhoneAvatar);
    lblPhoneAvatar->setObjectName(QStringLiteral("lblPhoneAvatar"));
    lblPhoneAvatar->setMinimumSize(40, 40);
    gridLayout->addWidget(lblPhoneAvatar, 0, 0);
    // The spacer below the avatar keeps the picture at the top of its column.
    gridLayout->addItem(new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    horizontalLayout_3->addWidget(framePhoneAvatar);

    frame = raisedPanel(pagePhone, "frame");
    // The name-and-numbers frame takes the width left beside the avatar.
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout_3 = bareLayout<QVBoxLayout>(frame, "verticalLayout_3");
    lblPhoneEntryName = new QLabel(frame);
    lblPhoneEntryName->setObjectName(QStringLiteral("lblPhoneEntryName"));
    // The entry's name comes from outside.
    lblPhoneEntryName->setTextFormat(Qt::PlainText);
    verticalLayout_3->addWidget(lblPhoneEntryName);
    scrollArea = new QScrollArea(frame);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // The contents defer right-clicks to their parent (NoContextMenu), and the scroll area
    // swallows them (PreventContextMenu), so no context menu opens over the numbers.
    scrollArea->setContextMenuPolicy(Qt::PreventContextMenu);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The contents follow the viewport's size, so the rows span the visible width.
    scrollArea->setWidgetResizable(true);
    // Made without a parent; setWidget below moves it into the scroll area, which then owns it.
    scrollAreaWidgetContents = namedWidget(nullptr, "scrollAreaWidgetContents");
    scrollAreaWidgetContents->setContextMenuPolicy(Qt::NoContextMenu);
    verticalLayout_4 = bareLayout<QVBoxLayout>(scrollAreaWidgetContents, "verticalLayout_4");
    // frmPhones gets no layout here; the controller installs a new grid for each entry it shows.
    frmPhones = raisedPanel(scrollAreaWidgetContents, "frmPhones");
    frmPhones->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout_4->addWidget(frmPhones);
    verticalLayout_4->addItem(new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_3->addWidget(scrollArea);
    horizontalLayout_3->addWidget(frame);
    stackPage->addWidget(pagePhone);

    gridLayout_4->addWidget(stackPage, 1, 0);
    // The form opens on the phone page; the controller's showItem switches pages for each item.
    stackPage->setCurrentIndex(1);

    retranslateUi(card);
}

void Ui_ContactPopoutWidget::retranslateUi(QWidget* card)
{
    // The title is left empty.
    card->setWindowTitle(QString());
    btnMore->setText(QCoreApplication::translate("ContactPopoutWidget", "More"));
    btnChat->setText(QCoreApplication::translate("ContactPopoutWidget", "Chat"));
    btnCall->setText(QCoreApplication::translate("ContactPopoutWidget", "Call"));
    // This placeholder name is not translated; the controller replaces it with the entry's elided
    // name.
    lblPhoneEntryName->setText(QStringLiteral("PhoneEntryName"));
}

namespace desktop_ui {

ContactPopoutWidget::ContactPopoutWidget(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "ContactPopoutWidget";
    // No repaint while the form is being built; a card left with updates
    // disabled would never paint, so they come back once it stands.
    setUpdatesEnabled(false);
    setupUi(this);
    // Also for the children, which took the flag over when they were made.
    setUpdatesEnabled(true);
    // The style sheet paints the card's own background.
    setAttribute(Qt::WA_StyledBackground, true);
}

ContactPopoutWidget::~ContactPopoutWidget()
{
    LOG_ENTRY(MEMORY) << "~ContactPopoutWidget";
}

// Only a language change is handled here. The base call at the end still runs for every event
// type.
void ContactPopoutWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The entry's name is the controller's; keep it.
        const QString name = lblPhoneEntryName->text();
        retranslateUi(this);
        lblPhoneEntryName->setText(name);
    }
    QWidget::changeEvent(event);
}

} // namespace desktop_ui
