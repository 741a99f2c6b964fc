// The answers to Jingle requests: the empty result with which the client
// acknowledges a received request, and the error with which it refuses one
// (or which it receives outside a pending request). The error translator
// also keeps the table between the Jingle library's numeric XMPP error codes
// and the stanza error conditions, which the request translator uses for the
// error answers to the client's own requests.
#pragma once

#include "command_library/errordescription.h"
#include "jingle/JingleTypes.h"
#include "translator/translatorbase.h"

#include <QList>
#include <QPair>
#include <QString>

namespace translator {

// Ordered pairs with a look-up in each direction; the earliest pair wins and
// a value without pair gives the default of the other side.
template <typename First, typename Second, First firstDefault, Second secondDefault>
class PairCollection
{
public:
    void insertValues(First first, Second second) { m_pairs.append(qMakePair(first, second)); }
    First getFirst(Second second) const
    {
        for (const auto& pair : m_pairs) {
            if (pair.second == second)
                return pair.first;
        }
        return firstDefault;
    }
    Second getSecond(First first) const
    {
        for (const auto& pair : m_pairs) {
            if (pair.first == first)
                return pair.second;
        }
        return secondDefault;
    }
    bool isEmpty() const { return m_pairs.isEmpty(); }

private:
    QList<QPair<First, Second>> m_pairs;
};

using JingleConditionMap = PairCollection<TJingleXmppErrorCode, command_library::ErrorCondition,
                                          EJingleXmppErrorNone, command_library::UNDEFINED_CONDITION>;

class JingleResultTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
};

class JingleErrorTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;

    // The condition text of a code; "undefined-condition" outside the table.
    static QString getErrorCondition(TJingleXmppErrorCode code);
    // The Jingle condition's element name, empty for none.
    static QString getExtraCondition(TJingleErrorCondition condition);
    static TJingleErrorCondition getExtraCondition(const QString& name);
    // The code of a defined condition's name; -1 when it has none.
    static TJingleXmppErrorCode getJingleErrorCode(const QString& name);
    static void initConditionMap();

private:
    static JingleConditionMap& conditionMap();
};

} // namespace translator
