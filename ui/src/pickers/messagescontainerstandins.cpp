#include "ui/pickers/messagescontainerstandins.h"

namespace desktop_ui {

MessagesContainerWidget::MessagesContainerWidget(QWidget* parent)
    : StandInPane(QStringLiteral("Messages"), parent)
{
}

MessagesContainerWidgetController::MessagesContainerWidgetController(MessagesContainerWidget* pane)
    : MessagesContainerWidgetControllerBase(pane)
{
}

} // namespace desktop_ui
