// The desktop profile body: the body is never edited here (a contact's name
// is edited in the header).
#pragma once

#include "ui/profiles/profilebodywidget.h"

namespace desktop_ui {

class ProfileBodyWidgetController : public ProfileBodyWidgetControllerBase
{
    Q_OBJECT
public:
    using ProfileBodyWidgetControllerBase::ProfileBodyWidgetControllerBase;

    bool saveContactData() override;
    void editContactBody() override;
};

} // namespace desktop_ui
