// The General page of the preferences window: start at login, remembered
// credentials, away time, chat sound and the folder of received files.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QWidget>

namespace desktop_ui {

class Ui_SettingGeneralWidgetClass
{
public:
    QFrame* frmCentral = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblStartup = nullptr;
    QCheckBox* chkStartVelmora = nullptr;
    QCheckBox* chkRemember = nullptr;
    QLabel* generalLine = nullptr;
    QLabel* lblStatus = nullptr;
    QCheckBox* chkAfter = nullptr;
    QSpinBox* cmbMinutes = nullptr;
    QLabel* lblMinutes = nullptr;
    QLabel* generalLine1 = nullptr;
    QLabel* lblNotification = nullptr;
    QCheckBox* chkPlaySound = nullptr;
    QLabel* generalLine2 = nullptr;
    QLabel* lblFile = nullptr;
    QLabel* lblDownload = nullptr;
    QComboBox* cmbFileLocation = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

class SettingGeneralWidget : public QWidget, public Ui_SettingGeneralWidgetClass
{
    Q_OBJECT
public:
    explicit SettingGeneralWidget(QWidget* parent);
};

} // namespace desktop_ui
