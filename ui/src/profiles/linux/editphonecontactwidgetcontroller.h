// The desktop phone-contact editor: its heights, the name placeholders and
// the hover look of the number rows.
#pragma once

#include "ui/profiles/editphonecontactwidget.h"

namespace desktop_ui {

class EditPhoneContactWidgetController : public EditPhoneContactWidgetControllerBase
{
    Q_OBJECT
public:
    EditPhoneContactWidgetController(EditPhoneContactWidget* view, bool newContact);

    int getBaseHeight() override { return 248; }
    int getItemHeight() override { return 30; }
    int getItemView() override { return 4; }
    void setPhoneNumberDetailProperty(PhoneNumberDetailWidget* row) override;

private:
    bool m_newContact;
};

} // namespace desktop_ui
