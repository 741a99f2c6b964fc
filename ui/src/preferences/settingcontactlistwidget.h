// The Contact List page of the preferences window: the layout of the rows,
// the hover panel and whether offline contacts show.
#pragma once

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

namespace desktop_ui {

class Ui_SettingContactListWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* wdgCentral = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QRadioButton* checkDoubleLayout = nullptr;
    QRadioButton* checkSingleLayout = nullptr;
    QLabel* labelDoubleLayout = nullptr;
    QLabel* lblOption = nullptr;
    QCheckBox* chkContactListPopout = nullptr;
    QCheckBox* chkShowOffline = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

class SettingContactListWidget : public QWidget, public Ui_SettingContactListWidget
{
    Q_OBJECT
public:
    explicit SettingContactListWidget(QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace desktop_ui
