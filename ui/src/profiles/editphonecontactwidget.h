// The pane in which a phone-book entry is created or edited: first and last
// name and any number of typed numbers, one of them starred as preferred.
// Saving hands the entry to the phone book.
#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace object_library {
class PhonebookEntry;
class PhonebookNumber;
}

namespace desktop_ui {

class ExtendedLineEdit;
class PhoneNumberDetailWidget;

class Ui_EditPhoneContactWidget
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmMain = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmDetails = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frmHeader = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblFirstName = nullptr;
    ExtendedLineEdit* txtFirstName = nullptr;
    QLabel* lblGivenNameError = nullptr;
    QLabel* lblLastName = nullptr;
    ExtendedLineEdit* txtLastName = nullptr;
    QLabel* lblFamilyNameError = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblPhoneNumbers = nullptr;
    QFrame* lnPhoneNumbers = nullptr;
    QFrame* frmNumbers = nullptr;
    QLabel* lblValidationError = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class EditPhoneContactWidget : public QDialog, public Ui_EditPhoneContactWidget
{
    Q_OBJECT
public:
    explicit EditPhoneContactWidget(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

class EditPhoneContactWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    explicit EditPhoneContactWidgetControllerBase(EditPhoneContactWidget* view);
    ~EditPhoneContactWidgetControllerBase() override;

    virtual int getBaseHeight() = 0;
    virtual int getItemHeight() = 0;
    virtual int getItemView() = 0;
    virtual void setPhoneNumberDetailProperty(PhoneNumberDetailWidget* row);
    virtual void showEntryData();
    virtual void showNewEntry(QString number);
    virtual void addPhoneEntry(QString number);
    virtual void editPhoneEntry(std::shared_ptr<object_library::PhonebookEntry> entry);
    virtual void updateHeight();

    bool saveData();
    void setTabOrder();
    int getHeight(int rows);
    void insertNewNumber(QString number, unsigned int type, bool preferred);
    void insertNewNumber(std::shared_ptr<object_library::PhonebookNumber> number);
    void clearNumbers();
    void updateAddRemoveButtonsStatus();
    void updatePreferedStatus(PhoneNumberDetailWidget* row);
    void showErrorMessage(QString text);

    QList<PhoneNumberDetailWidget*> rows() const { return m_rows; }
    std::shared_ptr<object_library::PhonebookEntry> entry() const { return m_entry; }

Q_SIGNALS:
    void notifySave();
    void notifyUpdateSize(int height);
    // The phone book's outcome for the entry the last saveData() handed on
    // (possibly before saveData() returns): stored, or not, with the text
    // that tells the user why.
    void notifySaveStored();
    void notifySaveFailed(const QString& message);

public Q_SLOTS:
    virtual void on_AddNumber_clicked();
    virtual void on_RemoveNumber_clicked();
    void on_numberPrefered();

private:
    static void keepUntilAnswered(const std::shared_ptr<object_library::PhonebookEntry>& entry);
    // Listens for the phone book's outcome for the entry, new or updated.
    void watchOutcome(const std::shared_ptr<object_library::PhonebookEntry>& entry, bool update);
    void endWatch();

    QMetaObject::Connection m_storedWatch;
    QMetaObject::Connection m_failedWatch;

    EditPhoneContactWidget* m_view;
    QList<PhoneNumberDetailWidget*> m_rows;
    std::shared_ptr<object_library::PhonebookEntry> m_entry;
};

} // namespace desktop_ui
