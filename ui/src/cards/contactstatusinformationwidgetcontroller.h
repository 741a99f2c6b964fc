// Fills the hover card's contact panel from one contact and follows that
// contact's presence, name, picture and last-seen time until another one is
// shown.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class ContactStatusInformationWidget;

class ContactStatusInformationWidgetController : public QObject
{
    Q_OBJECT
public:
    // The hover card passes true as the last argument; the card does not
    // use it.
    ContactStatusInformationWidgetController(QObject* parent, ContactStatusInformationWidget* view, bool popout);
    ~ContactStatusInformationWidgetController() override;

    void showContact(std::shared_ptr<shared::ContactBase> contact);
    std::shared_ptr<shared::ContactBase> getContact() const { return m_contact; }
    void updateData();

    // How long an offline contact's card waits before asking when it was
    // last seen (2000 ms unless a test sets another).
    static void setLastSeenDelay(int milliseconds);
    static int lastSeenDelay();
    bool isLastSeenTimerRunning() const { return m_lastSeenTimer != -1; }

public Q_SLOTS:
    void onContactUpdated();
    void onAvatarDataChanged(QByteArray data);
    void onGetGeoLocation();
    void onAvatarClicked();
    void onResize();
    void showLastSeen();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void disconnectContact();
    void enableBigAvatar();
    void updateAvatar();
    void updateName();
    void updateUserName();
    void updatePresence();
    void updateResource();
    void updatePersonalMessage();
    void updateLastSeen();
    void startLastSeenTimer();
    void stopLastSeenTimer();
    int availableWidth() const;

    QPointer<ContactStatusInformationWidget> m_view;
    int m_lastSeenTimer = -1;
    std::shared_ptr<shared::ContactBase> m_contact;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_lastSeenConnection;
};

} // namespace desktop_ui
