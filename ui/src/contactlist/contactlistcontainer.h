// The contact page of the main container: a search field above a stack that
// shows either the contact tree or a page saying there are no contacts yet,
// with a button to add one. The view holds no logic; its controller feeds
// the search text to the contact-list controller and switches the pages.
#pragma once

#include "ui/contactlist/contactlisttreeview.h"
#include "ui/toolkit/searchfieldwrapper.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

// The form of the pane, by the names the style sheet and the controller
// know its parts by.
class Ui_ContactListContainerClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frame = nullptr;
    QGridLayout* gridLayout = nullptr;
    desktop_ui::SearchFieldWrapper* searchField = nullptr;
    QStackedWidget* stkContacts = nullptr;
    QWidget* pageContacts = nullptr;
    QVBoxLayout* vlayContacts = nullptr;
    desktop_ui::ContactListTreeView* treeView = nullptr;
    QWidget* pageNoContacts = nullptr;
    QHBoxLayout* hlayEmptyContacts = nullptr;
    QVBoxLayout* vlayEmptyContacts = nullptr;
    QWidget* widget = nullptr;
    QLabel* lblEmptyContactsImage = nullptr;
    QLabel* lblNoContacts = nullptr;
    QLabel* lblText = nullptr;
    QHBoxLayout* hlayAddButton = nullptr;
    QPushButton* btnAddContact = nullptr;
    QWidget* widget_2 = nullptr;

    void setupUi(QWidget* ContactListContainerClass);
    void retranslateUi(QWidget* ContactListContainerClass);
};

namespace Ui {
class ContactListContainerClass : public Ui_ContactListContainerClass
{
};
} // namespace Ui

namespace desktop_ui {

class ContactListContainer : public QWidget, public Ui::ContactListContainerClass
{
    Q_OBJECT
public:
    explicit ContactListContainer(QWidget* parent);
};

} // namespace desktop_ui
