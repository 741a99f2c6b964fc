// The controller of one transcript panel, as far as the transcript's
// styling uses it so far: whether its conversation is one-to-one, and the
// ids of the video links shown in its transcript. The panel, the page
// set-up, the input box and the rest of the controller come with the chat
// panel.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace chatsessions {
class ChatSessionBase;
}

namespace desktop_ui {

class ChatDialogMessageWidgetController : public QObject
{
    Q_OBJECT
public:
    // The session may be empty.
    explicit ChatDialogMessageWidgetController(std::shared_ptr<chatsessions::ChatSessionBase> session,
                                               QObject* parent = nullptr);
    ~ChatDialogMessageWidgetController() override;

    // The session's own answer; false without a session.
    bool isSimpleChatSession() const;

    // The ids of the video links of the transcript, in the order met.
    QList<QString>& getVideoHashes() { return m_videoHashes; }
    int getVideoHashesCount() const { return int(m_videoHashes.size()); }
    void appendVideoHashes(const QList<QString>& ids) { m_videoHashes.append(ids); }

private:
    std::shared_ptr<chatsessions::ChatSessionBase> m_session;
    QList<QString> m_videoHashes;
};

} // namespace desktop_ui
