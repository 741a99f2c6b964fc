// What a click on a pop-up does: open or raise the chat with the contact,
// the preview of a file-store message or the main window's messages view.
// Clicks on headline, error and contact-request pop-ups do nothing.
#pragma once

#include <QObject>
#include <QString>

namespace desktop_ui {

class NotificationClickHandler : public QObject
{
    Q_OBJECT
public:
    static NotificationClickHandler* getInstance();

    // The address of the notification service's home page (type 9).
    static const char* const homePage;

public Q_SLOTS:
    // Opens or raises the one-to-one chat of a roster contact.
    void handleNewChatMessageClicked(QString jabberIdParam);
    void handleNewNormalMessageClicked(QString jabberIdParam);
    // "messagelist" shows the messages view; a file-store key its preview.
    void handleIncomingFileClicked(QString jabberIdParam);
    void handleHeadlineClicked(QString jabberIdParam);
    void handleErrorClicked(QString jabberIdParam);
    void handleNotifySubscriptionClicked(QString jabberIdParam);

private:
    NotificationClickHandler() = default;
};

} // namespace desktop_ui
