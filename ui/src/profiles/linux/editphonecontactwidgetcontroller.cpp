/*
 * Sets up the desktop phone-contact editor: the name fields get placeholder texts, the dialog is
 * pinned to this class's base height of 248 pixels, and each number row is switched to its hover
 * look.
 */
#include "ui/profiles/linux/editphonecontactwidgetcontroller.h"

#include "ui/calls/phonenumberdetailwidget.h"
#include "ui/toolkit/extendedlineedit.h"

#include <QCoreApplication>

namespace desktop_ui {

EditPhoneContactWidgetController::EditPhoneContactWidgetController(EditPhoneContactWidget* view, bool newContact)
    : EditPhoneContactWidgetControllerBase(view)
    , m_newContact(newContact)
{
    // Without a view the controller stays unconfigured and the dialog keeps its own sizes.
    if (!view)
        return;
    view->txtLastName->setDefaultText(QCoreApplication::translate("PhoneContactWindow", "Last name"));
    view->txtFirstName->setDefaultText(QCoreApplication::translate("PhoneContactWindow", "First name"));
    // Minimum and maximum are both set, so the dialog starts at exactly 248 pixels. In this
    // constructor's body the virtual call reaches this class's override.
    view->setMinimumHeight(getBaseHeight());
    view->setMaximumHeight(getBaseHeight());
}

void EditPhoneContactWidgetController::setPhoneNumberDetailProperty(PhoneNumberDetailWidget* row)
{
    if (row)
        row->setHoverActivated();
}

} // namespace desktop_ui
