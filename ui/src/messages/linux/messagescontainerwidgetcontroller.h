// The messages pane's controller on this platform: builds the category menu,
// styles the pane again shortly after each category choice, and adds Delete
// (and Backspace with an empty search field) to ask to delete the selected
// messages.
#pragma once

#include "ui/messages/messagescontainerwidgetcontrollerbase.h"

namespace desktop_ui {

class MessagesContainerWidgetController : public MessagesContainerWidgetControllerBase
{
    Q_OBJECT
public:
    explicit MessagesContainerWidgetController(MessagesContainerWidget* messagesWidget);
    ~MessagesContainerWidgetController() override;

public Q_SLOTS:
    void on_filter_triggered() override;

protected:
    bool keyPressedEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_refreshTimer = -1;
};

} // namespace desktop_ui
