// Stand-ins for the About dialog and the diagnostic windows (log, paid-call
// test) until they are built: plain windows the window opener opens.
#pragma once

#include "ui/toolkit/standinwindow.h"

namespace desktop_ui {

class AboutVelmoraDialog : public StandInDialog
{
    Q_OBJECT
public:
    explicit AboutVelmoraDialog(QWidget* parent);
};

class LogDebugWindow : public StandInWindow
{
    Q_OBJECT
public:
    explicit LogDebugWindow(QWidget* parent);
};

class VelmoraOutDebugWindow : public StandInWindow
{
    Q_OBJECT
public:
    explicit VelmoraOutDebugWindow(QWidget* parent);
};

} // namespace desktop_ui
