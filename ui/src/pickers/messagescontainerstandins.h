// Stand-in for the file-store messages pane of the main container until it
// is built: a plain pane titled with its kind and the operations the shell
// calls on it.
#pragma once

#include "ui/toolkit/standinwindow.h"

namespace desktop_ui {

class MessagesContainerWidget : public StandInPane
{
    Q_OBJECT
public:
    explicit MessagesContainerWidget(QWidget* parent);
};

class MessagesContainerWidgetControllerBase : public StandInPaneController
{
    Q_OBJECT
public:
    using StandInPaneController::StandInPaneController;
};

class MessagesContainerWidgetController : public MessagesContainerWidgetControllerBase
{
    Q_OBJECT
public:
    explicit MessagesContainerWidgetController(MessagesContainerWidget* pane);
};

} // namespace desktop_ui
