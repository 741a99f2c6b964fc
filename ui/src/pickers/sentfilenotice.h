// Where the upload dialog notes a finished send in the recipients' open
// one-to-one chat windows. The chat-window registry takes the note through
// the handler it registers; until it does, the notes are only kept and
// announced, so that the send can be followed.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace object_library {
class JabberId;
}

namespace desktop_ui {

class SentFileNotice : public QObject
{
    Q_OBJECT
public:
    using Recipients = QList<std::shared_ptr<object_library::JabberId>>;
    using Handler = std::function<void(Recipients, QString, QString const&)>;

    static SentFileNotice* getInstance();

    // The chat windows' part: inserts the sent-file line (path and id) into
    // each recipient's open chat window. An empty handler removes it.
    void setHandler(Handler handler);

    void sendFileMessage(Recipients recipients, QString filePath, QString const& id);

    // Every note so far, oldest first, as "bare JIDs joined by ','|path|id".
    QStringList notes() const { return m_notes; }
    void clearNotes() { m_notes.clear(); }

Q_SIGNALS:
    void notifyFileMessageSent(QStringList recipients, QString filePath, QString id);

private:
    SentFileNotice() = default;
    Handler m_handler;
    QStringList m_notes;
};

} // namespace desktop_ui
