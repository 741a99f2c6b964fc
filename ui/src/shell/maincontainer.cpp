/*
 * Builds the main container's widgets in code. setupUi stacks four pages (contacts, chatrooms, a
 * dial-pad page with only a layout, and messages) above a fixed-height bottom bar. The bar holds
 * three page buttons, a stretch and btnWelkin. The dial-pad widget itself is added later by
 * setupDialpad. Two helpers give every layout zero spacing and margins and every page button the
 * same icon size. MainContainer runs setupUi on itself when it is constructed.
 */
#include "ui/shell/maincontainer.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// With a parent, the layout is installed on that widget. With null, it stands alone and must be
// added into another layout, as horizontalLayoutButtons is.
template <typename Layout>
Layout* tightMainLayout(QWidget* parent, const char* name)
{
    auto* layout = parent ? new Layout(parent) : new Layout();
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QPushButton* pageButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIconSize(QSize(32, 32));
    // Page buttons are not checkable, so Qt keeps no checked state for them.
    button->setCheckable(false);
    return button;
}

} // namespace

void Ui_MainContainerClass::setupUi(QWidget* container)
{
    if (container->objectName().isEmpty())
        container->setObjectName(QStringLiteral("MainContainerClass"));
    container->resize(284, 400);
    container->setMinimumSize(284, 400);
    container->setMaximumSize(9999, 9999);
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The same white brush goes to Base, Window and AlternateBase in the active, inactive and
    // disabled groups, so these roles stay white when the window loses focus or is disabled.
    // Auto-fill is off, so the container does not paint its own background from this palette.
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase})
            palette.setBrush(group, role, QBrush(QColor(255, 255, 255), Qt::SolidPattern));
    }
    container->setPalette(palette);
    container->setAutoFillBackground(false);
    verticalLayout = tightMainLayout<QVBoxLayout>(container, "verticalLayout");

    // The order of addWidget calls fixes the stack indices: contacts 0, chatrooms 1, dial pad 2,
    // messages 3. Index 0 is the page selected at the end.
    mainContainerStack = new QStackedWidget(container);
    mainContainerStack->setObjectName(QStringLiteral("mainContainerStack"));
    // Pages are created without a parent. addWidget on the stack reparents them, so the stack owns
    // them.
    pageContacts = new QWidget();
    pageContacts->setObjectName(QStringLiteral("pageContacts"));
    gridLayoutContacts = tightMainLayout<QGridLayout>(pageContacts, "gridLayout");
    contactListContainer = new desktop_ui::ContactListContainer(pageContacts);
    contactListContainer->setObjectName(QStringLiteral("contactListContainer"));
    gridLayoutContacts->addWidget(contactListContainer, 0, 0);
    mainContainerStack->addWidget(pageContacts);

    pageChatrooms = new QWidget();
    pageChatrooms->setObjectName(QStringLiteral("pageChatrooms"));
    gridLayoutChatrooms = tightMainLayout<QGridLayout>(pageChatrooms, "gridLayout_2");
    chatroomListContainer = new QWidget(pageChatrooms);
    chatroomListContainer->setObjectName(QStringLiteral("chatroomListContainer"));
    chatroomListContainer->setMinimumSize(13, 5);
    gridLayoutChatrooms->addWidget(chatroomListContainer, 0, 0);
    mainContainerStack->addWidget(pageChatrooms);

    // The dial-pad page gets only its layout here. Its widget is inserted by setupDialpad.
    pageDialpad = new QWidget();
    pageDialpad->setObjectName(QStringLiteral("pageDialpad"));
    verticalLayoutDialpad = tightMainLayout<QVBoxLayout>(pageDialpad, "verticalLayout_2");
    mainContainerStack->addWidget(pageDialpad);

    pageMessages = new QWidget();
    pageMessages->setObjectName(QStringLiteral("pageMessages"));
    gridLayoutMessages = tightMainLayout<QGridLayout>(pageMessages, "gridLayout_3");
    // The messages grid alone gets 6 pixels of spacing, which replaces the helper's zero.
    gridLayoutMessages->setSpacing(6);
    messagesContainer = new desktop_ui::MessagesContainerWidget(pageMessages);
    messagesContainer->setObjectName(QStringLiteral("messagesContainer"));
    gridLayoutMessages->addWidget(messagesContainer, 0, 0);
    mainContainerStack->addWidget(pageMessages);
    verticalLayout->addWidget(mainContainerStack);

    frameBottomBar = new QFrame(container);
    frameBottomBar->setObjectName(QStringLiteral("frameBottomBar"));
    frameBottomBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    frameBottomBar->setMinimumSize(100, 41);
    // The bar's height is pinned at 41. The 5-by-40 border widgets at each side frame the button
    // area.
    frameBottomBar->setMaximumSize(16777215, 41);
    layTabs = tightMainLayout<QHBoxLayout>(frameBottomBar, "layTabs");
    wdgLeftBorder = new QWidget(frameBottomBar);
    wdgLeftBorder->setObjectName(QStringLiteral("wdgLeftBorder"));
    wdgLeftBorder->setFixedSize(5, 40);
    layTabs->addWidget(wdgLeftBorder);
    // widget_2 holds a vertical layout whose only item is the horizontal row of buttons.
    widget_2 = new QWidget(frameBottomBar);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    widget_2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    verticalLayoutButtons = tightMainLayout<QVBoxLayout>(widget_2, "verticalLayout_3");
    horizontalLayoutButtons = tightMainLayout<QHBoxLayout>(nullptr, "horizontalLayout");
    btnContacts = pageButton(widget_2, "btnContacts");
    horizontalLayoutButtons->addWidget(btnContacts);
    btnDialpad = pageButton(widget_2, "btnDialpad");
    btnDialpad->setMaximumSize(16777215, 16777215);
    horizontalLayoutButtons->addWidget(btnDialpad);
    btnMessages = pageButton(widget_2, "btnMessages");
    horizontalLayoutButtons->addWidget(btnMessages);
    // The expanding spacer keeps the three page buttons at the left and pushes btnWelkin to the
    // right end.
    horizontalLayoutButtons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnWelkin = new QPushButton(widget_2);
    btnWelkin->setObjectName(QStringLiteral("btnWelkin"));
    // btnWelkin's fixed 95-by-35 size means the spacer takes up every change in width.
    btnWelkin->setFixedSize(95, 35);
    horizontalLayoutButtons->addWidget(btnWelkin);
    verticalLayoutButtons->addLayout(horizontalLayoutButtons);
    layTabs->addWidget(widget_2);
    wdgRightBorder = new QWidget(frameBottomBar);
    wdgRightBorder->setObjectName(QStringLiteral("wdgRightBorder"));
    wdgRightBorder->setFixedSize(5, 40);
    layTabs->addWidget(wdgRightBorder);
    verticalLayout->addWidget(frameBottomBar);

    // The texts are set before the first page is selected.
    retranslateUi(container);
    mainContainerStack->setCurrentIndex(0);
}

desktop_ui::DialPadContainerWidget* Ui_MainContainerClass::setupDialpad()
{
    // Builds the pad at most once, and later calls return the same widget. It returns null only if
    // setupUi has not run, because pageDialpad is then still null.
    if (!dialpadContainer && pageDialpad) {
        dialpadContainer = new desktop_ui::DialPadContainerWidget(pageDialpad);
        dialpadContainer->setObjectName(QStringLiteral("dialpadContainer"));
        verticalLayoutDialpad->addWidget(dialpadContainer);
    }
    return dialpadContainer;
}

void Ui_MainContainerClass::retranslateUi(QWidget* container)
{
    container->setWindowTitle(QString());
    btnContacts->setText(QCoreApplication::translate("MainContainerClass", "Contacts"));
    btnDialpad->setText(QCoreApplication::translate("MainContainerClass", "Keypad"));
    btnMessages->setText(QCoreApplication::translate("MainContainerClass", "Messages"));
    // btnWelkin is left without text. The page buttons take theirs from the MainContainerClass
    // translation context.
    btnWelkin->setText(QString());
}

namespace desktop_ui {

MainContainer::MainContainer(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
}

} // namespace desktop_ui
