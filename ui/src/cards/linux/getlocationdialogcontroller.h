// The desktop's controller of a location dialog: the shared logic as it is.
#pragma once

#include "ui/cards/getlocationdialog.h"

namespace desktop_ui {

class GetLocationDialogController : public GetLocationDialogControllerBase
{
    Q_OBJECT
public:
    GetLocationDialogController(GetLocationDialog* dialog, std::shared_ptr<shared::ContactBase> contact);
    ~GetLocationDialogController() override;
};

} // namespace desktop_ui
