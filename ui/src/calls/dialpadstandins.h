// Stand-in for the dial pad of the main container until it is built: a plain
// pane titled with its kind and the operations the shell calls on it.
#pragma once

#include "ui/toolkit/standinwindow.h"

namespace desktop_ui {

class DialPadContainerWidget : public StandInPane
{
    Q_OBJECT
public:
    explicit DialPadContainerWidget(QWidget* parent);
};

class DialPadContainerWidgetControllerBase : public StandInPaneController
{
    Q_OBJECT
public:
    using StandInPaneController::StandInPaneController;
};

class DialPadContainerWidgetController : public DialPadContainerWidgetControllerBase
{
    Q_OBJECT
public:
    explicit DialPadContainerWidgetController(DialPadContainerWidget* pane);
};

} // namespace desktop_ui
