// The Audio page of the preferences window: the speaker and the microphone
// of calls, and a test call.
#pragma once

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace desktop_ui {

class Ui_SettingVoiceWidgetClass
{
public:
    QFrame* frmCentral = nullptr;
    QLabel* lblAudioNotFound = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* lblSpeaker = nullptr;
    QComboBox* cmbSpeaker = nullptr;
    QLabel* lblMicrophone = nullptr;
    QComboBox* cmbMicrophone = nullptr;
    QPushButton* btnTest = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

class SettingVoiceWidget : public QWidget, public Ui_SettingVoiceWidgetClass
{
    Q_OBJECT
public:
    explicit SettingVoiceWidget(QWidget* parent);

    // "3-Built-in Input" for index 2 and that name.
    static QString addPrefix(const QString& name, int index);
    // The text after the first "-", or the whole text without one.
    static QString removePrefix(const QString& text);
};

} // namespace desktop_ui
