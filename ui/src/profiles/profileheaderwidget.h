// The top strip of a profile window: the avatar, the elided name and
// personal message of a contact (whose roster name can be edited in place),
// or the phone avatar and name of a phone-book entry.
#pragma once

#include <QObject>
#include <QWidget>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace object_library {
class JabberId;
class PhonebookEntry;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

class AvatarWidget;
class ExtendedLineEdit;

class Ui_ProfileHeaderWidget
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frmAvatar = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    AvatarWidget* wdgAvatar = nullptr;
    QLabel* lblPhoneAvatar = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    ExtendedLineEdit* lnName = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblMessage = nullptr;
    QPushButton* btnEdit = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class ProfileHeaderWidget : public QWidget, public Ui_ProfileHeaderWidget
{
    Q_OBJECT
public:
    explicit ProfileHeaderWidget(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

class ProfileHeaderWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    ProfileHeaderWidgetControllerBase(ProfileHeaderWidget* view, std::shared_ptr<object_library::PhonebookEntry> entry,
                                      const int& nameWidth);
    ProfileHeaderWidgetControllerBase(ProfileHeaderWidget* view, std::shared_ptr<object_library::JabberId> jid,
                                      const int& nameWidth);
    ProfileHeaderWidgetControllerBase(ProfileHeaderWidget* view, std::shared_ptr<shared::ContactBase> contact,
                                      const int& nameWidth);
    ~ProfileHeaderWidgetControllerBase() override;

    virtual bool saveContactData() = 0;
    virtual void editContactHeader() = 0;
    virtual void initContactHeader() = 0;
    virtual void initPhoneHeader() = 0;

    int nameWidth() const { return m_nameWidth; }
    std::shared_ptr<shared::ContactBase> contact() const { return m_contact; }

public Q_SLOTS:
    void onPhoneUpdated();

protected:
    // Shows the text elided to the name width in the label's font; the
    // whole text goes into the tool tip (escaped) only while it is cut.
    void showElided(QLabel* label, const QString& text) const;

    ProfileHeaderWidget* m_view;
    std::shared_ptr<object_library::PhonebookEntry> m_entry;
    std::shared_ptr<shared::ContactBase> m_contact;
    int m_nameWidth;
};

} // namespace desktop_ui
