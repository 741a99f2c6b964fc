// The contact page's controller on this platform: the Add Contact button,
// Ctrl+F into the search field, the field's placeholder, and Backspace and
// Escape in the tree editing the search text.
#pragma once

#include "ui/contactlist/contactlistcontainercontrollerbase.h"

namespace desktop_ui {

class ContactListContainerController : public ContactListContainerControllerBase
{
    Q_OBJECT
public:
    explicit ContactListContainerController(ContactListContainer* view);
    ~ContactListContainerController() override;

    // Also empties the search field.
    void initFilter() override;

public Q_SLOTS:
    void onContactListKeyPressed(int key) override;
};

} // namespace desktop_ui
