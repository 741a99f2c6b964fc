#include "ui/shell/chatroominvitationprompt.h"

#include "chatsessions/chatsessionmanager.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "session_manager/sessionmanager.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/safemessagebox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace desktop_ui {

namespace {

// At most as many questions wait as the session manager keeps invitations.
constexpr int kMaxWaiting = 32;
// Longer addresses are shortened in the middle so that the question stays
// a readable size.
constexpr int kMaxShown = 96;

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// An address from outside as one isolated run of plain text: on one line,
// without direction controls of its own (an unpaired one could end the
// isolation early), shortened in the middle when very long.
QString isolated(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (isBidiControl(c))
            continue;
        const bool breaking = c.category() == QChar::Other_Control || c == QChar::LineSeparator
                              || c == QChar::ParagraphSeparator;
        line.append(breaking ? QChar(QLatin1Char(' ')) : c);
    }
    line = line.simplified();
    if (line.size() > kMaxShown) {
        const int half = kMaxShown / 2 - 1;
        line = line.left(half) + QChar(0x2026) + line.right(half);
    }
    return DisplayToolKit::isolated(line);
}

QString key(const std::shared_ptr<object_library::JabberId>& room)
{
    return room ? room->getBareJabberId().toLower() : QString();
}

} // namespace

ChatroomInvitationPrompt::ChatroomInvitationPrompt(QWidget* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    LOG_ENTRY(MEMORY) << "ChatroomInvitationPrompt()";
    connect(session_manager::SessionManager::getInstance(), &session_manager::SessionManager::notifySessionEnded, this,
            &ChatroomInvitationPrompt::onSessionEnded);
}

ChatroomInvitationPrompt::~ChatroomInvitationPrompt()
{
    LOG_ENTRY(MEMORY) << "~ChatroomInvitationPrompt()";
    delete m_question;
}

QString ChatroomInvitationPrompt::questionText(const QString& room, const QString& inviter)
{
    // One pass over the template: a "%1" inside an address stays as it is.
    return QCoreApplication::translate("MainWindowClass",
                                       "%1 invites you to the group chat %2.\nDo you want to join it?")
        .arg(isolated(inviter), isolated(room));
}

QMessageBox* ChatroomInvitationPrompt::currentQuestion() const
{
    return m_question ? m_question->box() : nullptr;
}

QStringList ChatroomInvitationPrompt::waitingRooms() const
{
    QStringList rooms;
    for (const Offer& offer : m_waiting)
        rooms << offer.room;
    return rooms;
}

void ChatroomInvitationPrompt::onChatroomInvitation(std::shared_ptr<object_library::JabberId> room,
                                                    std::shared_ptr<object_library::JabberId> inviter)
{
    const QString room_key = key(room);
    if (room_key.isEmpty())
        return;
    const QString from = inviter ? inviter->toString() : QString();
    // A room already asked about is asked about once.
    if (m_question && m_current.room == room_key)
        return;
    for (Offer& offer : m_waiting) {
        if (offer.room == room_key) {
            offer.inviter = from;
            return;
        }
    }
    while (m_waiting.size() >= kMaxWaiting)
        m_waiting.removeFirst();
    m_waiting.append(Offer{room_key, from});
    showNext();
}

void ChatroomInvitationPrompt::showNext()
{
    if (m_question || m_waiting.isEmpty())
        return;
    m_current = m_waiting.takeFirst();
    auto* question = new SafeMessageBox(m_window, QMessageBox::Question,
                                        QCoreApplication::translate("MainWindowClass", "Group chat invitation"),
                                        questionText(m_current.room, m_current.inviter), QMessageBox::NoButton);
    m_question = question;
    question->setObjectName(QStringLiteral("chatroomInvitation"));
    question->setTextFormat(Qt::PlainText);
    // Joining is the first button and the only one that joins; Return
    // declines, so an unasked-for room is never entered by a stray key.
    m_join = question->addButton(QCoreApplication::translate("DialogButtonMessage", "Join"), QMessageBox::AcceptRole);
    QPushButton* decline =
        question->addButton(QCoreApplication::translate("DialogButtonMessage", "Decline"), QMessageBox::RejectRole);
    question->setDefaultButton(decline);
    QMessageBox* box = question->box();
    if (!box) {
        m_question = nullptr;
        question->deleteLater();
        return;
    }
    if (decline)
        box->setEscapeButton(decline);
    connect(box, &QDialog::finished, this, &ChatroomInvitationPrompt::onFinished);
    // A box destroyed with its window answers nothing.
    connect(box, &QObject::destroyed, this, [this, question] {
        if (m_question != question)
            return;
        m_question = nullptr;
        question->deleteLater();
        showNext();
    });
    box->open();
}

void ChatroomInvitationPrompt::onFinished()
{
    SafeMessageBox* question = m_question;
    if (!question)
        return;
    const bool joined = m_join && question->clickedButton() == m_join;
    const QString room = m_current.room;
    m_question = nullptr;
    // Still inside the box's own signal: it goes once the signal is over.
    disconnect(question->box(), nullptr, this, nullptr);
    question->deleteLater();
    auto* sessions = chatsessions::ChatSessionManager::getInstance();
    if (joined) {
        LOG_ENTRY(INFO) << "ChatroomInvitationPrompt: the user joins " << room;
        sessions->acceptChatroomInvitation(room);
    } else {
        LOG_ENTRY(INFO) << "ChatroomInvitationPrompt: the user declines " << room;
        sessions->declineChatroomInvitation(room);
    }
    Q_EMIT notifyAnswered(room, joined);
    showNext();
}

void ChatroomInvitationPrompt::onSessionEnded(error_codes::SessionEndedCause)
{
    // The session's invitations end with it; nothing is answered.
    m_waiting.clear();
    SafeMessageBox* question = m_question;
    if (!question)
        return;
    m_question = nullptr;
    if (question->box())
        disconnect(question->box(), nullptr, this, nullptr);
    question->reject();
    question->deleteLater();
}

} // namespace desktop_ui
