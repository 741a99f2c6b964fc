// The hover card beside the main window: what it shows for a contact or a
// phone-book entry, its size, its layout for the side of the main window it
// stands on, the paid-call rates of the numbers, and its buttons (Chat, Call,
// More, the numbers, the entry's picture). The contact-list controller
// decides when it shows; the main window places it through PopoutController.
//
// The controller is not a child of the card: the main window's popout window
// takes the card in and may delete it, while the contact-list controller
// keeps the controller. The controller deletes the card when it still lives.
#pragma once

#include "ui/contactlist/contactpopoutwidget.h"
#include "ui/shell/popoutcontroller.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

#include <memory>

class QPushButton;

namespace object_library {
class PhonebookEntry;
class PhonebookNumber;
}
namespace roster {
class Contact;
}

namespace desktop_ui {

class ContactListItemBase;
class ContactStatusInformationWidgetController;
class SafeMenu;

class ContactPopoutWidgetControllerBase : public QObject, public PopoutController
{
    Q_OBJECT
public:
    // The dynamic property of a number button that holds the number's place
    // in the entry's list of numbers.
    static const char* const NUMBER_INDEX_PROPERTY;

    explicit ContactPopoutWidgetControllerBase(ContactPopoutWidget* widget);
    ~ContactPopoutWidgetControllerBase() override;

    virtual void initializeContactStatusController() = 0;
    virtual void changePhoneContactPopoutHeight(int numbers);
    virtual void changeContactPopoutHeight();
    virtual void setButtonsSideProperty(QString side);
    virtual void showItem(std::shared_ptr<ContactListItemBase> item);
    void changeSide(bool left) override;
    QWidget* getWidget() const override;
    virtual bool isUnderMouse() const;
    virtual bool needToKeepShowingPopout() const;

    void setCompactMode(bool compact);
    std::shared_ptr<ContactListItemBase> getItem() const { return m_item; }
    int getContactPopoutWidth() const { return m_popoutWidth; }
    int getContactPopoutHeight() const;
    bool isLeftSide() const { return m_left; }

    void updateContactData(const std::shared_ptr<roster::Contact>& contact);
    void updatePhoneData(const std::shared_ptr<object_library::PhonebookEntry>& entry);
    // "EUR0.07/m" for a rate of 7 in euros; a single blank without currency.
    static QString getRateString(const object_library::PhonebookNumber& number);

    // The rate timer's interval (1000 ms); tests shorten it.
    void setRateTimerInterval(int milliseconds) { m_rateInterval = milliseconds; }

public Q_SLOTS:
    void onCallClicked();
    void onChatClicked();
    void onPhoneAvatarClicked();
    void onPhoneNumberClicked();
    void onRateRefreshed();

protected:
    void timerEvent(QTimerEvent* event) override;
    // Applies the application style again so that rules selecting on
    // dynamic properties take effect; with children, for the whole tree.
    static void reapplyStyle(QWidget* widget, bool withChildren = false);
    void stopRateTimer();

    QPointer<ContactPopoutWidget> m_widget;
    ContactStatusInformationWidgetController* m_contactStatusController = nullptr;
    std::shared_ptr<ContactListItemBase> m_item;
    int m_rateTimerId = -1;
    int m_nameWidth = 0;
    int m_contactHeight = 0;
    int m_popoutWidth = 0;
    int m_maxHeight = 300;
    int m_phoneBaseHeight = 0;
    int m_phoneRowHeight = 0;
    bool m_left = false;

private:
    void removeNumberRows();

    int m_rateInterval = 1000;
    // The numbers the rows were built for, by row; a click calls the number
    // at its button's place only while the entry still holds it there.
    QList<std::weak_ptr<object_library::PhonebookNumber>> m_shownNumbers;
};

class ContactPopoutWidgetController : public ContactPopoutWidgetControllerBase
{
    Q_OBJECT
public:
    explicit ContactPopoutWidgetController(ContactPopoutWidget* widget);
    ~ContactPopoutWidgetController() override;

    void initializeContactStatusController() override;
    void setButtonsSideProperty(QString side) override;
    void showItem(std::shared_ptr<ContactListItemBase> item) override;
    void changeSide(bool left) override;
    bool needToKeepShowingPopout() const override;

    QSharedPointer<SafeMenu> getMoreMenu() const { return m_moreMenu; }

    // The style timer's interval (10 ms); tests shorten it.
    void setStyleTimerInterval(int milliseconds) { m_styleInterval = milliseconds; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void setMoreMenu();

    int m_styleTimerId = -1;
    int m_styleInterval = 10;
    QSharedPointer<SafeMenu> m_moreMenu;
};

} // namespace desktop_ui
