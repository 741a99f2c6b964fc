// Fills the General page from the settings and stores every change the
// moment its control changes.
#pragma once

#include <QObject>
#include <QPointer>

namespace desktop_ui {

class SettingGeneralWidget;

class SettingGeneralWidgetController : public QObject
{
    Q_OBJECT
public:
    explicit SettingGeneralWidgetController(SettingGeneralWidget* view);
    ~SettingGeneralWidgetController() override;

    // Stores a non-empty path as the folder of received files.
    void savePath(const QString& path);

public Q_SLOTS:
    void onFileLocationChanged(int index);
    void onBrowsePath();
    void onTimerChanged(int);
    void onRegisterVelmora(int);
    void onStartVelmora(int);
    void onMinutes(int);
    void onResetBrowsePath();
    void onPlaySound(int);

private:
    void initializeGeneralPage();
    void connectSignals();
    void forgetCredentials();

    QPointer<SettingGeneralWidget> m_view;
    bool m_keyringRefusalShown = false;
};

} // namespace desktop_ui
