// The Twitter page of the preferences window. For now the page holds only
// its place in the window; the sign-in form comes with the page's own work.
#pragma once

#include <QLabel>
#include <QWidget>

namespace desktop_ui {

class SettingTwitterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingTwitterWidget(QWidget* parent);
    QLabel* lblNotice = nullptr;
};

} // namespace desktop_ui
