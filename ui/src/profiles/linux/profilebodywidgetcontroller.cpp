/*
 * Gives the desktop profile body nothing to edit: saving always succeeds, and editing does
 * nothing.
 */
#include "ui/profiles/linux/profilebodywidgetcontroller.h"

namespace desktop_ui {

bool ProfileBodyWidgetController::saveContactData()
{
    return true;
}

void ProfileBodyWidgetController::editContactBody() {}

} // namespace desktop_ui
