/*
 * Builds the contact pane's widget tree by hand. A vertical layout stacks a framed search field
 * over a stacked widget with two pages: the contact tree, and an empty-list page with centred hint
 * text and an "Add Contact" button. Small helpers make the repeated pieces: zero-margin layouts,
 * expanding spacers, stretch fillers and centred labels. setupUi leaves the empty page showing;
 * the pane's controller switches pages later. retranslateUi sets every visible string, and the
 * pane's constructor runs setupUi on itself.
 */
#include "ui/contactlist/contactlistcontainer.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

template <typename Layout>
Layout* tightLayout(QWidget* parent, const char* name)
{
    // With a parent, the new layout is installed as that widget's own layout; without one it stays
    // free until added to another layout with addLayout.
    auto* layout = parent ? new Layout(parent) : new Layout();
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QSpacerItem* sideSpacer()
{
    // Each horizontal spacer takes spare width; one on each side of a widget keeps it centred
    // horizontally.
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QWidget* filler(QWidget* parent, const char* name, int stretch)
{
    auto* made = new QWidget(parent);
    made->setObjectName(QString::fromLatin1(name));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The two fillers use stretch 40 above and 60 below the content, so spare height splits 40:60.
    // For example, 200 px spare puts 80 px above and 120 px below, leaving the hint a little above
    // centre.
    policy.setVerticalStretch(stretch);
    made->setSizePolicy(policy);
    return made;
}

QLabel* centredLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

void Ui_ContactListContainerClass::setupUi(QWidget* pane)
{
    // Keeps a name the caller already gave the pane and only names an unnamed one.
    if (pane->objectName().isEmpty())
        pane->setObjectName(QStringLiteral("ContactListContainerClass"));
    pane->resize(292, 276);
    pane->setStyleSheet(QString());
    verticalLayout = tightLayout<QVBoxLayout>(pane, "verticalLayout");

    frame = new QFrame(pane);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(1);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A dynamic property the style sheet can select on; the frame's look comes from that rule, not
    // from code here.
    frame->setProperty("backcolor", QVariant(QStringLiteral("lightVelmoraColor")));
    frame->setStyleSheet(QString());
    gridLayout = tightLayout<QGridLayout>(frame, "gridLayout");
    searchField = new desktop_ui::SearchFieldWrapper(frame);
    searchField->setObjectName(QStringLiteral("searchField"));
    gridLayout->addWidget(searchField, 0, 0);
    verticalLayout->addWidget(frame);

    stkContacts = new QStackedWidget(pane);
    stkContacts->setObjectName(QStringLiteral("stkContacts"));

    // Made without a parent; addWidget on the stack reparents the page.
    pageContacts = new QWidget();
    pageContacts->setObjectName(QStringLiteral("pageContacts"));
    vlayContacts = tightLayout<QVBoxLayout>(pageContacts, "vlayContacts");
    treeView = new desktop_ui::ContactListTreeView(pageContacts);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setMouseTracking(true);
    treeView->setFocusPolicy(Qt::WheelFocus);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    treeView->setAcceptDrops(true);
    treeView->setFrameShape(QFrame::NoFrame);
    // The vertical bar is always on, so the tree's width does not jump when the list grows past
    // the view.
    treeView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    treeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    treeView->setAutoScroll(true);
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView->setProperty("showDropIndicator", QVariant(false));
    treeView->setDragDropMode(QAbstractItemView::DragDrop);
    treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeView->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    treeView->setIndentation(0);
    treeView->setRootIsDecorated(true);
    treeView->setAnimated(true);
    vlayContacts->addWidget(treeView);
    stkContacts->addWidget(pageContacts);

    pageNoContacts = new QWidget();
    pageNoContacts->setObjectName(QStringLiteral("pageNoContacts"));
    hlayEmptyContacts = tightLayout<QHBoxLayout>(pageNoContacts, "hlayEmptyContacts");
    hlayEmptyContacts->addItem(sideSpacer());
    vlayEmptyContacts = new QVBoxLayout();
    vlayEmptyContacts->setObjectName(QStringLiteral("vlayEmptyContacts"));
    vlayEmptyContacts->setSpacing(0);
    // Top and right margins 0; left and bottom keep the style's (-1).
    vlayEmptyContacts->setContentsMargins(-1, 0, 0, -1);
    widget = filler(pageNoContacts, "widget", 40);
    vlayEmptyContacts->addWidget(widget);
    lblEmptyContactsImage = centredLabel(pageNoContacts, "lblEmptyContactsImage");
    vlayEmptyContacts->addWidget(lblEmptyContactsImage);
    lblNoContacts = centredLabel(pageNoContacts, "lblNoContacts");
    vlayEmptyContacts->addWidget(lblNoContacts);
    lblText = centredLabel(pageNoContacts, "lblText");
    // Wrapped so the long hint sentence fits the narrow pane instead of widening it.
    lblText->setWordWrap(true);
    vlayEmptyContacts->addWidget(lblText);
    hlayAddButton = new QHBoxLayout();
    hlayAddButton->setObjectName(QStringLiteral("hlayAddButton"));
    hlayAddButton->setSpacing(6);
    hlayAddButton->addItem(sideSpacer());
    btnAddContact = new QPushButton(pageNoContacts);
    btnAddContact->setObjectName(QStringLiteral("btnAddContact"));
    hlayAddButton->addWidget(btnAddContact);
    hlayAddButton->addItem(sideSpacer());
    vlayEmptyContacts->addLayout(hlayAddButton);
    widget_2 = filler(pageNoContacts, "widget_2", 60);
    vlayEmptyContacts->addWidget(widget_2);
    hlayEmptyContacts->addLayout(vlayEmptyContacts);
    hlayEmptyContacts->addItem(sideSpacer());
    stkContacts->addWidget(pageNoContacts);
    verticalLayout->addWidget(stkContacts);

    // Texts are set before the page choice, so both pages are complete whichever one shows.
    retranslateUi(pane);
    stkContacts->setCurrentWidget(pageNoContacts);
    // Connects the pane's slots named in the on_<object>_<signal> pattern to the children named
    // above, so the object names set here must not change.
    QMetaObject::connectSlotsByName(pane);
}

void Ui_ContactListContainerClass::retranslateUi(QWidget* pane)
{
    pane->setWindowTitle(QString());
    lblEmptyContactsImage->setText(QString());
    // The "ContactListContainerClass" context must stay the same for the existing translations to
    // be found.
    lblNoContacts->setText(QCoreApplication::translate("ContactListContainerClass", "No contacts found"));
    lblText->setText(QCoreApplication::translate(
        "ContactListContainerClass",
        "You can add contacts or IM accounts from the Contacts menu or click on \"Add Contact\" below."));
    btnAddContact->setText(QCoreApplication::translate("ContactListContainerClass", "Add Contact"));
}

namespace desktop_ui {

ContactListContainer::ContactListContainer(QWidget* parent)
    : QWidget(parent)
{
    // The pane is also the form (it inherits Ui::ContactListContainerClass), so it builds its
    // children onto itself and its members point at them.
    setupUi(this);
}

} // namespace desktop_ui
