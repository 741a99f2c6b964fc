/*
 * Builds Jingle request objects on the heap without throwing. Every allocation uses nothrow new
 * and reports failure as null or a result code, and a request owns the contents added to it.
 */
#include "jingle/JingleStanza.h"

#include "jingle/Osa.h"

#include <new>

CJingleStanza::CJingleStanza(TJingleAction action, const QString& iqId, const QString& from, const QString& to,
                             const QString& sessionId, const QString& initiator)
    : iAction(action), iIqId(iqId), iFrom(from), iTo(to), iSessionId(sessionId), iInitiator(initiator)
{
}

CJingleStanza* CJingleStanza::New(TJingleAction action, const QString& iqId, const QString& from, const QString& to,
                                  const QString& sessionId, const QString& initiator)
{
    return new (std::nothrow) CJingleStanza(action, iqId, from, to, sessionId, initiator);
}

CJingleContent* CJingleStanza::AddContent()
{
    auto* content = new (std::nothrow) CJingleContent();
    if (!content)
        return nullptr;
    // The array leaves the element with the caller when it cannot grow, so the new content is
    // deleted here rather than leaked.
    if (iContents.Add(content) != KNcErrNone) {
        delete content;
        return nullptr;
    }
    return content;
}

int CJingleStanza::AddContent(CJingleContent* content)
{
    return iContents.Add(content);
}

QString* CJingleStanza::NewIqId()
{
    return COsa::StringAlloc(COsa::RandomNumber());
}
