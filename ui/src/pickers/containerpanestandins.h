// Stand-ins for the panes of the main container (file-store messages, dial
// pad) and the current-user widget of the header, until they are built:
// plain widgets titled with their kind and the operations the shell calls on
// them.
#pragma once

#include "ui/safemessagebox.h"
// The paid-call menu, which the header and the phone-book row build.
#include "ui/velmoraoutactionmenu.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace desktop_ui {

// A pane that shows only its kind.
class StandInPane : public QWidget
{
    Q_OBJECT
public:
    StandInPane(const QString& kind, QWidget* parent);
};

// What the shell asks of a pane's controller.
class StandInPaneController : public QObject
{
    Q_OBJECT
public:
    explicit StandInPaneController(QWidget* pane);
    virtual void setFocus();
    virtual void connectKeyPressSignals();

private:
    QPointer<QWidget> m_pane;
};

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

// The current user's name, presence and personal message in the header.
class DynamicCurrentContactInformationWidget : public StandInPane
{
    Q_OBJECT
public:
    explicit DynamicCurrentContactInformationWidget(QWidget* parent);
};

class DCurrentContactInformationWidgetController : public QObject
{
    Q_OBJECT
public:
    DCurrentContactInformationWidgetController(DynamicCurrentContactInformationWidget* widget, QWidget* window);
    void setAvailableWidth(int width) { m_availableWidth = width; }
    int availableWidth() const { return m_availableWidth; }
    // Fits the texts into the available width.
    void updateTextSize();

private:
    QPointer<DynamicCurrentContactInformationWidget> m_widget;
    int m_availableWidth = 0;
};

} // namespace desktop_ui
