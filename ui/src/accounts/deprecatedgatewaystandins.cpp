/*
 * Builds DeprecatedGatewayDialog on StandInDialog with the text "Facebook" and no parent; its
 * controller's flash also activates the window when there is one.
 */
#include "ui/accounts/deprecatedgatewaystandins.h"

namespace desktop_ui {

DeprecatedGatewayDialog::DeprecatedGatewayDialog()
    : StandInDialog(QStringLiteral("Facebook"), nullptr)
{
}

DeprecatedGatewayDialogController::DeprecatedGatewayDialogController(DeprecatedGatewayDialog* dialog)
    : StandInWindowController(dialog)
{
}

void DeprecatedGatewayDialogController::flash()
{
    StandInWindowController::flash();
    if (window())
        window()->activateWindow();
}

} // namespace desktop_ui
