/*
 * Connects two buttons of the dial pad panel to the paid-call helper: the credit button opens the
 * credit purchase and the rates button opens the rates.
 */
#include "ui/calls/linux/dialpadcontainerwidgetcontroller.h"

#include "logging/logmanager.h"
#include "ui/calls/dialpadcontainerwidget.h"
#include "ui/toolkit/velmoraouthelper.h"

#include <QPushButton>

namespace desktop_ui {

DialPadContainerWidgetController::DialPadContainerWidgetController(DialPadContainerWidget* panel)
    : DialPadContainerWidgetControllerBase(panel)
{
    LOG_ENTRY(MEMORY) << "DialPadContainerWidgetController()";
    // A null panel is still handed to the base, but nothing is connected.
    if (!panel)
        return;
    connect(panel->btnCredit, &QPushButton::clicked, this, &DialPadContainerWidgetController::onBuyCredit);
    // Uses pressed, not clicked, so the rates open on the mouse press.
    connect(panel->btnRates, &QPushButton::pressed, this, &DialPadContainerWidgetController::onCheckRates);
}

DialPadContainerWidgetController::~DialPadContainerWidgetController()
{
    LOG_ENTRY(MEMORY) << "~DialPadContainerWidgetController()";
}

void DialPadContainerWidgetController::onBuyCredit()
{
    VelmoraOutHelper::getInstance()->openBuyCredit();
}

void DialPadContainerWidgetController::onCheckRates()
{
    VelmoraOutHelper::getInstance()->openRates();
}

} // namespace desktop_ui
