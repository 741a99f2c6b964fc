/*
 * Builds the dial pad pane titled "Keypad" and a controller that hands the pane to its base.
 */
#include "ui/calls/dialpadstandins.h"

namespace desktop_ui {

DialPadContainerWidget::DialPadContainerWidget(QWidget* parent)
    : StandInPane(QStringLiteral("Keypad"), parent)
{
}

DialPadContainerWidgetController::DialPadContainerWidgetController(DialPadContainerWidget* pane)
    : DialPadContainerWidgetControllerBase(pane)
{
}

} // namespace desktop_ui
