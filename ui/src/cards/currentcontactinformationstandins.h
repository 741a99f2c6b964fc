// Stand-in for the current user's widget in the main window's header until
// the own-status header is built: a plain pane and the controller that fits
// it into the width the header gives it.
#pragma once

#include "ui/toolkit/standinwindow.h"

#include <QPointer>

namespace desktop_ui {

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
