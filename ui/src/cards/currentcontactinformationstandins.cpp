/*
 * A placeholder current-user pane with a controller parented to it, so the controller goes with
 * the widget; updateTextSize caps the pane's width at the stored available width, never below
 * zero.
 */
#include "ui/cards/currentcontactinformationstandins.h"

namespace desktop_ui {

DynamicCurrentContactInformationWidget::DynamicCurrentContactInformationWidget(QWidget* parent)
    : StandInPane(QStringLiteral("Current user"), parent)
{
}

DCurrentContactInformationWidgetController::DCurrentContactInformationWidgetController(
    DynamicCurrentContactInformationWidget* widget, QWidget*)
    : QObject(widget)
    , m_widget(widget)
{
}

void DCurrentContactInformationWidgetController::updateTextSize()
{
    if (m_widget)
        m_widget->setMaximumWidth(qMax(0, m_availableWidth));
}

} // namespace desktop_ui
