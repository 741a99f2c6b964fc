// The small window for a phone-book number that the paid-call service cannot
// dial as stored: the number in a phone-number entry to put the country in,
// and "Call" (once), "Save && Call" (store the correction, then call) or
// "Cancel".
#pragma once

#include "error_codes/errorcodes.h"

#include <QWidget>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace object_library {
class PhonebookEntry;
class PhonebookNumber;
}

namespace desktop_ui {

class PhoneNumberEntryWidget;

class Ui_InvalidPhoneNumberClass
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmData = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* frmIcon = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* lblPhoneIcon = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* lblInvalidNumber = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    PhoneNumberEntryWidget* phoneEntry = nullptr;
    QLabel* lblError = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnCall = nullptr;
    QPushButton* btnSaveCall = nullptr;

    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);
};

class InvalidPhoneNumber : public QWidget, public Ui_InvalidPhoneNumberClass
{
    Q_OBJECT
public:
    InvalidPhoneNumber(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry> entry,
                       std::shared_ptr<object_library::PhonebookNumber> number);
    ~InvalidPhoneNumber() override;

    bool validateNumber();
    void initialize();

public Q_SLOTS:
    void onCallClicked();
    void onCallSaveClicked();
    void onCancelClicked();
    void onNumberChange();
    void onSessionEnded(error_codes::SessionEndedCause cause);

private:
    void callNumber(const QString& number);

    std::shared_ptr<object_library::PhonebookEntry> m_entry;
    std::shared_ptr<object_library::PhonebookNumber> m_number;
};

} // namespace desktop_ui
