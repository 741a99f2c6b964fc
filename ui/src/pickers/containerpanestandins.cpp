#include "ui/containerpanestandins.h"

#include "logging/logmanager.h"

#include <QVBoxLayout>

namespace desktop_ui {

StandInPane::StandInPane(const QString& kind, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(kind, this);
    label->setObjectName(QStringLiteral("kind"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

// Parenting to the pane ties the controller's lifetime to it.
StandInPaneController::StandInPaneController(QWidget* pane)
    : QObject(pane)
    , m_pane(pane)
{
}

void StandInPaneController::setFocus()
{
    if (m_pane)
        m_pane->setFocus(Qt::OtherFocusReason);
}

void StandInPaneController::connectKeyPressSignals()
{
    // There is no main window to follow yet.
    LOG_ENTRY(WARNING) << "connectKeyPressSignals" << ": can't connect key press on main window";
}

MessagesContainerWidget::MessagesContainerWidget(QWidget* parent)
    : StandInPane(QStringLiteral("Messages"), parent)
{
}

MessagesContainerWidgetController::MessagesContainerWidgetController(MessagesContainerWidget* pane)
    : MessagesContainerWidgetControllerBase(pane)
{
}

DialPadContainerWidget::DialPadContainerWidget(QWidget* parent)
    : StandInPane(QStringLiteral("Keypad"), parent)
{
}

DialPadContainerWidgetController::DialPadContainerWidgetController(DialPadContainerWidget* pane)
    : DialPadContainerWidgetControllerBase(pane)
{
}

DynamicCurrentContactInformationWidget::DynamicCurrentContactInformationWidget(QWidget* parent)
    : StandInPane(QStringLiteral("Current user"), parent)
{
}

// The second argument is accepted and ignored.
DCurrentContactInformationWidgetController::DCurrentContactInformationWidgetController(
    DynamicCurrentContactInformationWidget* widget, QWidget*)
    : QObject(widget)
    , m_widget(widget)
{
}

void DCurrentContactInformationWidgetController::updateTextSize()
{
    // Negative widths clamp to 0, so -15 gives a maximum width of 0; until setAvailableWidth is
    // called the width is 0 as well.
    if (m_widget)
        m_widget->setMaximumWidth(qMax(0, m_availableWidth));
}

} // namespace desktop_ui
