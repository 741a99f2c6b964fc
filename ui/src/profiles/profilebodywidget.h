// The lower part of a profile view: a two-column table of labels and values,
// the profile fields of a contact or the names and numbers of a phone-book
// entry, sized to its rows.
#pragma once

#include <QObject>
#include <QWidget>

#include <memory>

class QGridLayout;
class QTableWidget;

namespace object_library {
class JabberId;
class PhonebookEntry;
class PhonebookNumber;
}
namespace shared {
class ContactBase;
class ProfileBase;
}

namespace desktop_ui {

class Ui_ProfileBodyWidget
{
public:
    QGridLayout* gridLayout = nullptr;
    QTableWidget* tableWidget = nullptr;

    void setupUi(QWidget* widget);
};

class ProfileBodyWidget : public QWidget, public Ui_ProfileBodyWidget
{
    Q_OBJECT
public:
    explicit ProfileBodyWidget(QWidget* parent = nullptr);
};

class ProfileBodyWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    static const int maximumWidht = 278;
    static const int bodyBorder = 8;
    static const int minimunHeight = 166;
    static const Qt::Alignment alignment;

    ProfileBodyWidgetControllerBase(ProfileBodyWidget* view, std::shared_ptr<object_library::PhonebookEntry> entry);
    ProfileBodyWidgetControllerBase(ProfileBodyWidget* view, std::shared_ptr<object_library::JabberId> jid);
    ProfileBodyWidgetControllerBase(ProfileBodyWidget* view, std::shared_ptr<shared::ContactBase> contact,
                                    QString name);

    virtual void loadContactData();
    virtual void loadPhoneData();
    virtual void unloadContactData();
    virtual void unloadPhoneData();
    virtual bool saveContactData() = 0;
    virtual void editContactBody() = 0;

    std::shared_ptr<shared::ContactBase> getContact() const { return m_contact; }

Q_SIGNALS:
    void updateGeometry();

public Q_SLOTS:
    void onContactUpdated();
    void onPhoneUpdated();
    void onNameChangedSuccess(const shared::ContactBase& contact);
    void onProfileChanged();

protected:
    void initializetable();
    void insertPair(QString label, QString value, int row, bool starred);
    void insertPhoneNumber(const std::shared_ptr<object_library::PhonebookNumber>& number, int row, bool starred);
    void fixSpaces();

private:
    void setUpProfile();

    ProfileBodyWidget* m_view;
    std::shared_ptr<object_library::PhonebookEntry> m_entry;
    std::shared_ptr<shared::ContactBase> m_contact;
    std::shared_ptr<shared::ProfileBase> m_profile;
    QString m_name;
};

} // namespace desktop_ui
