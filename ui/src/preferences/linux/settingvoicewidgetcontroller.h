// The Audio page's controller; for now it only belongs to its page.
#pragma once

#include <QObject>
#include <QPointer>

namespace desktop_ui {

class SettingVoiceWidget;

class SettingVoiceWidgetController : public QObject
{
    Q_OBJECT
public:
    explicit SettingVoiceWidgetController(SettingVoiceWidget* view);

private:
    QPointer<SettingVoiceWidget> m_view;
};

} // namespace desktop_ui
