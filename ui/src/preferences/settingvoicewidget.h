// The Audio page of the preferences window. For now the page holds only its
// place in the window; the device lists and the test call come with the
// audio page's own work.
#pragma once

#include <QLabel>
#include <QWidget>

namespace desktop_ui {

class SettingVoiceWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingVoiceWidget(QWidget* parent);
    QLabel* lblNotice = nullptr;
};

} // namespace desktop_ui
