// The Calls page of the preferences window. For now the page holds only
// its place in the window and the operations the window calls; the paid
// calls and SIP provider forms come with the call pages' own work.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace desktop_ui {

class SettingCallWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingCallWidget(QWidget* parent);
    QLabel* lblNotice = nullptr;
};

class SettingCallWidgetController : public QObject
{
    Q_OBJECT
public:
    SettingCallWidgetController(SettingCallWidget* view, bool applyAtOnce);
    // Stores the page's pending choice (called when the window closes).
    void saveCallPage();

Q_SIGNALS:
    // The page changed its height; the window shows it again.
    void notifyWindowSizeChanged();

private:
    QPointer<SettingCallWidget> m_view;
    bool m_applyAtOnce = false;
};

} // namespace desktop_ui
