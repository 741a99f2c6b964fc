// Fills the Audio page's device lists from the voice engine and polls them,
// so that a headset plugged in or out shows while the page is open.
#pragma once

#include "calling/sounddevice.h"

#include <QObject>
#include <QPointer>

class QComboBox;

namespace desktop_ui {

class SettingVoiceWidget;

class SettingVoiceWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    explicit SettingVoiceWidgetControllerBase(SettingVoiceWidget* view);
    ~SettingVoiceWidgetControllerBase() override;

    // The poll interval of later pages (500 ms unless a test changes it).
    static void setPollInterval(int milliseconds);

    void setAudioDevices();
    void initializeVoicePage();
    static void updateSoundDeviceSelection(QComboBox* box, const calling::SoundDevice& device);
    static calling::SoundDevice buildDeviceFromCombo(const QComboBox* box);

public Q_SLOTS:
    virtual void onEchoTest();

protected:
    void timerEvent(QTimerEvent* event) override;

    QPointer<SettingVoiceWidget> m_view;
    int m_timerId = 0;
    calling::SoundDevice m_microphone;
    calling::SoundDevice m_speaker;
    bool m_devicesMissing = false;
};

} // namespace desktop_ui
