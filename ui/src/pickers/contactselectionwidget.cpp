/*
 * Builds the picker form in code: two columns 40 pixels apart, each a label over a list over one
 * button. The Add button is pushed to the right of the left column and Remove to the left of the
 * right column, so the two buttons face each other across the gap. Texts are set by retranslateUi
 * at construction and again on every language change. The widget makes no connections of its own;
 * its public list and button pointers are what a controller hooks into.
 */
#include "ui/pickers/contactselectionwidget.h"

#include <QCoreApplication>
#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// Lists are read-only, without drag and drop, and allow extended multi-selection with Shift and
// Ctrl. Sorting stays off so rows keep the positions they are inserted at, which the controller's
// ordered insert depends on. No horizontal scroll bar is ever shown.
QListWidget* makeList(QWidget* parent, const QString& name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::StyledPanel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setMovement(QListView::Static);
    list->setLayoutMode(QListView::SinglePass);
    list->setSpacing(1);
    list->setBatchSize(20);
    list->setSortingEnabled(false);
    return list;
}

// A fixed width keeps both buttons the same size whatever their translated text.
QPushButton* makeButton(QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedWidth(115);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

ContactSelectionWidget::ContactSelectionWidget(QWidget* parent)
    : QWidget(parent)
{
    // A name already given by the caller is kept; only an unnamed widget gets the default.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ContactSelectionWidgetClass"));
    resize(586, 313);
    // Gives both lists a one-pixel grey border.
    setStyleSheet(QStringLiteral("QListWidget{\nborder:1px solid;\nborder-color:rgb(191,191,191);\n}"));

    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(40);

    auto* left = new QVBoxLayout();
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    left->setSpacing(0);
    lblAvailableContacts = new QLabel(this);
    lblAvailableContacts->setObjectName(QStringLiteral("lblAvailableContacts"));
    lblAvailableContacts->setMinimumHeight(24);
    left->addWidget(lblAvailableContacts);
    listAvailableContacts = makeList(this, QStringLiteral("listAvailableContacts"));
    left->addWidget(listAvailableContacts);
    auto* addRow = new QHBoxLayout();
    addRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    // The top margin of 12 separates each button row from the list above it.
    addRow->setContentsMargins(0, 12, 0, 0);
    // The expanding spacer before Add pushes the button to the right edge of the left column.
    addRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonAddContact = makeButton(this, QStringLiteral("buttonAddContact"));
    addRow->addWidget(buttonAddContact);
    left->addLayout(addRow);
    horizontalLayout->addLayout(left);

    auto* right = new QVBoxLayout();
    right->setObjectName(QStringLiteral("verticalLayout"));
    right->setSpacing(0);
    lblSelectedContacts = new QLabel(this);
    lblSelectedContacts->setObjectName(QStringLiteral("lblSelectedContacts"));
    lblSelectedContacts->setMinimumHeight(24);
    right->addWidget(lblSelectedContacts);
    listSelectedContacts = makeList(this, QStringLiteral("listSelectedContacts"));
    // Only the chosen list shows a pointing hand over its rows.
    listSelectedContacts->viewport()->setCursor(Qt::PointingHandCursor);
    right->addWidget(listSelectedContacts);
    auto* removeRow = new QHBoxLayout();
    removeRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    removeRow->setSpacing(0);
    removeRow->setContentsMargins(0, 12, 0, 0);
    buttonRemoveContact = makeButton(this, QStringLiteral("buttonRemoveContact"));
    removeRow->addWidget(buttonRemoveContact);
    // The spacer after Remove keeps it at the left edge of the right column, next to Add.
    removeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    right->addLayout(removeRow);
    horizontalLayout->addLayout(right);

    retranslateUi();
}

ContactSelectionWidget::~ContactSelectionWidget()
{
    // The lists and buttons go before the controller (a later child); none of
    // their last signals may reach it while they are half gone.
    for (QObject* part : std::initializer_list<QObject*>{listAvailableContacts, listSelectedContacts,
                                                         buttonAddContact, buttonRemoveContact})
        part->blockSignals(true);
}

// LanguageChange arrives when a translator is installed or removed; the texts are rebuilt before
// the base class handles the event.
void ContactSelectionWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The literal context must match the one in the translation files; it does not follow objectName.
void ContactSelectionWidget::retranslateUi()
{
    lblAvailableContacts->setText(QCoreApplication::translate("ContactSelectionWidgetClass", "All Contacts:"));
    buttonAddContact->setText(QCoreApplication::translate("ContactSelectionWidgetClass", "Add >>"));
    lblSelectedContacts->setText(QCoreApplication::translate("ContactSelectionWidgetClass", "Selected Contacts:"));
    buttonRemoveContact->setText(QCoreApplication::translate("ContactSelectionWidgetClass", "<< Remove"));
}

} // namespace desktop_ui
