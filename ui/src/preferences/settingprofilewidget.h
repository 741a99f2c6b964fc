// The signed-in user's own profile window: the public profile (user id,
// picture, display name, personal message, gender, birth date, city,
// region, country) and the private account details (e-mail, phone).
#pragma once

#include <QWidget>

class QComboBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace desktop_ui {

class AvatarWidget;
class PhoneNumberEntryWidget;

// Widget pointers for the profile window, each nullptr until set. The controller uses them without
// null checks, so they must all exist before it is built.
class Ui_SettingProfileWidgetClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* fmCentral = nullptr;
    QFrame* frmPublic = nullptr;
    QLabel* lblPublicText = nullptr;
    QLabel* line_Public = nullptr;
    QGridLayout* gridPublic = nullptr;
    QLabel* lblVelmoraId = nullptr;
    QLabel* txtVelmoraId = nullptr;
    AvatarWidget* lblAvatarWidget = nullptr;
    QLabel* lblDisplayName = nullptr;
    QLineEdit* txtDisplayName = nullptr;
    QLabel* lblPersonalMessage = nullptr;
    QLineEdit* txtPersonalMessage = nullptr;
    QLabel* lblGender = nullptr;
    QComboBox* cmbGender = nullptr;
    QLabel* lblBirthday = nullptr;
    // Holds the two birth-date editors. The controller shows exactly one of them: cmbDate when a
    // valid date is set, lineDate as the empty placeholder otherwise.
    QWidget* wdgContainer = nullptr;
    QDateEdit* cmbDate = nullptr;
    QLineEdit* lineDate = nullptr;
    // Shown only while a display-picture save is running; the three picture buttons are disabled
    // for that time.
    QProgressBar* avatarProgress = nullptr;
    QPushButton* btnAvatarChange = nullptr;
    QPushButton* btnWelkin = nullptr;
    QPushButton* btnAvatarRemove = nullptr;
    QLabel* lblCity = nullptr;
    QLineEdit* txtCity = nullptr;
    QLabel* lblState = nullptr;
    QLineEdit* txtState = nullptr;
    QLabel* lblCountry = nullptr;
    // Index 0 is an empty entry meaning no country. Every other item's text is the translated name
    // and its data the English name.
    QComboBox* cmbMyCountry = nullptr;
    QFrame* frmPrivate = nullptr;
    QLabel* lblPrivateText = nullptr;
    QLabel* line_Private = nullptr;
    QLabel* lblEmail = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLabel* lblPhoneNumber = nullptr;
    PhoneNumberEntryWidget* phoneEntry = nullptr;
    QLabel* lblPrivateInformation = nullptr;
    QFrame* frmButtons = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOk = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The controller is given this widget and becomes its child, so it is deleted along with it.
class SettingProfileWidget : public QWidget, public Ui_SettingProfileWidgetClass
{
    Q_OBJECT
public:
    explicit SettingProfileWidget(QWidget* parent);
    ~SettingProfileWidget() override;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace desktop_ui
