/*
 * Gives the desktop's location dialog controller its constructor and destructor: each hands over
 * to the shared base or logs its creation and destruction to the memory log.
 */
#include "ui/cards/linux/getlocationdialogcontroller.h"

#include "logging/logmanager.h"
#include "shared_holders/contactbase.h"

namespace desktop_ui {

GetLocationDialogController::GetLocationDialogController(GetLocationDialog* dialog,
                                                         std::shared_ptr<shared::ContactBase> contact)
    : GetLocationDialogControllerBase(dialog, std::move(contact))
{
    LOG_ENTRY(MEMORY) << "GetLocationDialogController";
}

GetLocationDialogController::~GetLocationDialogController()
{
    LOG_ENTRY(MEMORY) << "~GetLocationDialogController";
}

} // namespace desktop_ui
