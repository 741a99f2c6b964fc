/*
 * Defines constructors for AboutVelmoraDialog, LogDebugWindow and VelmoraOutDebugWindow that only
 * pass a fixed title and the parent to their StandInDialog or StandInWindow base.
 */
#include "ui/notices/noticewindowstandins.h"

namespace desktop_ui {

AboutVelmoraDialog::AboutVelmoraDialog(QWidget* parent)
    : StandInDialog(QStringLiteral("About Velmora"), parent)
{
}

LogDebugWindow::LogDebugWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("Log"), parent)
{
}

VelmoraOutDebugWindow::VelmoraOutDebugWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("VelmoraOut test"), parent)
{
}

} // namespace desktop_ui
