// The first-run wizard's last page: start at login, remember the
// credentials, offline contacts, and the normal or compact contact list.
#pragma once

#include <QObject>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QVBoxLayout;

// Holds the form's widget pointers, which stay null until setupUi runs. retranslateUi only
// re-applies the texts, and the widgets are owned by their Qt parents, not by this class.
class Ui_PreferencesWidgetClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCheckBox* checkAutomaticLaunch = nullptr;
    QCheckBox* checkAutomaticSignin = nullptr;
    QCheckBox* checkShowOffline = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    // Only this radio's toggled signal is connected. Its partner changes the view mode by
    // unticking it.
    QRadioButton* checkDoubleLayout = nullptr;
    QRadioButton* checkSingleLayout = nullptr;
    QLabel* labelDoubleLayout = nullptr;
    QLabel* labelSingleLayout = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

namespace Ui {
using PreferencesWidgetClass = Ui_PreferencesWidgetClass;
}

// The constructor calls setupUi(this), so every form field is usable once the widget is
// constructed.
class PreferencesWidget : public QWidget, public Ui::PreferencesWidgetClass
{
    Q_OBJECT
public:
    explicit PreferencesWidget(QWidget* parent);
    ~PreferencesWidget() override;
};

namespace desktop_ui {

class PreferencesWidgetController : public QObject
{
    Q_OBJECT
public:
    explicit PreferencesWidgetController(PreferencesWidget* view);
    ~PreferencesWidgetController() override;

public Q_SLOTS:
    void onAutomaticLaunchToggled(bool checked);
    void onAutomaticSigninToggled(bool checked);
    void onShowOfflineToggled(bool checked);
    void onDoubleLayoutToggled(bool checked);
    void onHideOfflineContactsChanged(bool hidden);
    void onViewModeChanged(bool compact);

private:
    // The view is also the controller's QObject parent, so the controller is destroyed along with
    // it.
    PreferencesWidget* m_view;
};

} // namespace desktop_ui
