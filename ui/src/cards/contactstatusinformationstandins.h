// Stand-in for the contact card panel until the contact cards are built: a
// panel with the contact's picture, name, address, presence and personal
// message, all plain text, and the controller that fills it and follows the
// contact's name and presence until another contact is shown.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ContactStatusInformationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ContactStatusInformationWidget(QWidget* parent);

    QLabel* lblAvatar = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblShortUsername = nullptr;
    QLabel* lblPresence = nullptr;
    QLabel* lblPersonalMessage = nullptr;
};

class ContactStatusInformationWidgetController : public QObject
{
    Q_OBJECT
public:
    // A child of parent; the hover card passes true as the last argument,
    // which this stand-in does not need.
    ContactStatusInformationWidgetController(QObject* parent, ContactStatusInformationWidget* widget, bool popout);

    void showContact(std::shared_ptr<shared::ContactBase> contact);
    std::shared_ptr<shared::ContactBase> getContact() const { return m_contact; }

private Q_SLOTS:
    void onContactUpdated();

private:
    QPointer<ContactStatusInformationWidget> m_widget;
    std::shared_ptr<shared::ContactBase> m_contact;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace desktop_ui
