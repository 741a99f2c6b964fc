// The desktop dial pad controller: the base's logic and the two buttons of
// the paid-call information panel.
#pragma once

#include "ui/calls/dialpadcontainerwidgetcontrollerbase.h"

namespace desktop_ui {

class DialPadContainerWidgetController : public DialPadContainerWidgetControllerBase
{
    Q_OBJECT
public:
    explicit DialPadContainerWidgetController(DialPadContainerWidget* panel);
    ~DialPadContainerWidgetController() override;

public Q_SLOTS:
    void onBuyCredit();
    void onCheckRates();
};

} // namespace desktop_ui
