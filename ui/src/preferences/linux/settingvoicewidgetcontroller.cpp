#include "ui/preferences/linux/settingvoicewidgetcontroller.h"

#include "ui/preferences/settingvoicewidget.h"

namespace desktop_ui {

SettingVoiceWidgetController::SettingVoiceWidgetController(SettingVoiceWidget* view)
    : m_view(view)
{
    if (view)
        setParent(view);
}

} // namespace desktop_ui
