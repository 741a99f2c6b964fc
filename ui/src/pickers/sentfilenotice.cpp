/*
 * Records each sent-file notice, hands it to the registered handler and then announces it by
 * signal; one function-local instance serves the whole program.
 */
#include "ui/pickers/sentfilenotice.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"

namespace desktop_ui {

SentFileNotice* SentFileNotice::getInstance()
{
    static SentFileNotice instance;
    return &instance;
}

void SentFileNotice::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void SentFileNotice::sendFileMessage(Recipients recipients, QString filePath, QString const& id)
{
    // Null recipients are skipped here, so they are absent from the log, the note and the signal,
    // yet the handler still gets the full list.
    QStringList jids;
    for (const auto& recipient : recipients) {
        if (recipient)
            jids.append(recipient->getBareJabberId());
    }
    LOG_ENTRY(DEBUG) << "sendFileMessage" << ": " << QString::number(jids.size()) << " recipients, id " << id;
    m_notes.append(jids.join(QLatin1Char(',')) + QLatin1Char('|') + filePath + QLatin1Char('|') + id);
    if (m_handler)
        m_handler(recipients, filePath, id);
    Q_EMIT notifyFileMessageSent(jids, filePath, id);
}

} // namespace desktop_ui
