// The question that offers a group-chat invitation the client does not
// join by itself (a stranger's, one from a room that hides who sent it, one
// into another server's room): Join or Decline, one question at a time over
// the main window, the others waiting in turn. The question belongs to the
// session: its end withdraws it and forgets the waiting ones.
#pragma once

#include "error_codes/errorcodes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QMessageBox;
class QPushButton;
class QWidget;

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class SafeMessageBox;

class ChatroomInvitationPrompt : public QObject
{
    Q_OBJECT
public:
    ChatroomInvitationPrompt(QWidget* window, QObject* parent);
    ~ChatroomInvitationPrompt() override;

    // The question's text for a room and its inviter, both shown as plain
    // text isolated from the text around them.
    static QString questionText(const QString& room, const QString& inviter);

    // The question on screen, null when there is none.
    QMessageBox* currentQuestion() const;
    // The rooms whose questions wait behind it.
    QStringList waitingRooms() const;

Q_SIGNALS:
    // The user's answer for a room (bare, lower case).
    void notifyAnswered(const QString& room, bool joined);

public Q_SLOTS:
    void onChatroomInvitation(std::shared_ptr<object_library::JabberId> room,
                              std::shared_ptr<object_library::JabberId> inviter);
    void onSessionEnded(error_codes::SessionEndedCause cause);

private:
    struct Offer {
        QString room;
        QString inviter;
    };

    void showNext();
    void onFinished();

    QPointer<QWidget> m_window;
    QList<Offer> m_waiting;
    Offer m_current;
    SafeMessageBox* m_question = nullptr;
    QPointer<QPushButton> m_join;
};

} // namespace desktop_ui
