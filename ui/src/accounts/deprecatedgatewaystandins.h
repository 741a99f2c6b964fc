// Stand-in for the Facebook re-authorisation dialog until it is built: a
// plain dialog and the controller that brings it forward.
#pragma once

#include "ui/toolkit/standinwindow.h"

namespace desktop_ui {

class DeprecatedGatewayDialog : public StandInDialog
{
    Q_OBJECT
public:
    DeprecatedGatewayDialog();
};

class DeprecatedGatewayDialogController : public StandInWindowController
{
    Q_OBJECT
public:
    explicit DeprecatedGatewayDialogController(DeprecatedGatewayDialog* dialog);
    // FocusAndFlash, then activate.
    void flash();
};

} // namespace desktop_ui
