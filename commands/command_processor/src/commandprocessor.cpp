/*
 * Sends commands out as translated stanzas and routes every incoming stanza either to the
 * transaction it answers or, as an unsolicited command, to the dispatcher and then to the cache.
 * Each outgoing transaction is kept in m_pending under its id, together with the request's target
 * and whether it was an iq. A timeout, a matching reply or shutdown takes it out again. Stanzas
 * arrive only between startup and shutdown, through the connection that startup asks the channel
 * for, and handlers called during reply handling may call back into addCommand.
 */
#include "commandprocessor.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "translator/commandidentifier.h"
#include "translator/sessionidentity.h"
#include "translator/translatormanager.h"
#include "translator/vocabulary.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomDocument>
#include <QMutexLocker>

namespace command_processor {

using command_library::Command;
using command_library::Transaction;

// Provided by the file that knows the XMPP connection; gives no channel when
// the connection is not part of the program.
std::shared_ptr<StanzaChannel> makeConnectionChannel();

namespace {

// Every entry from this file carries the same source tag and the caller's line.
logging::LoggerBase& log(logging::LogLevel level, int line)
{
    return logging::LogManager::getInstance()->getLogger(level, line, QStringLiteral("src/commandprocessor"));
}

// Node and domain compare without regard to case, the resource exactly.
bool sameAddress(const QString& first, const QString& second)
{
    // Equal strings match without parsing, and that includes two empty ones.
    if (first == second)
        return true;
    // An empty address never matches a non-empty one, so a missing from is not taken for any
    // address.
    if (first.isEmpty() || second.isEmpty())
        return false;
    const object_library::JabberId a(first);
    const object_library::JabberId b(second);
    return a.getNode().compare(b.getNode(), Qt::CaseInsensitive) == 0
           && a.getDomain().compare(b.getDomain(), Qt::CaseInsensitive) == 0 && a.getResource() == b.getResource();
}

} // namespace

StanzaChannel::~StanzaChannel() = default;

CommandProcessor* CommandProcessor::getInstance()
{
    // Built on the first call and destroyed at program exit; every caller shares this one
    // instance.
    static CommandProcessor instance;
    return &instance;
}

// m_dispatcher is declared before m_cache, so it already exists when the cache takes its
// reference. Reordering those members would hand the cache an unbuilt dispatcher.
CommandProcessor::CommandProcessor() : m_cache(m_dispatcher), m_channel(makeConnectionChannel())
{
    // Registered so these types can travel through queued signal connections and QVariant, as the
    // signal spies in the tests read them.
    qRegisterMetaType<Transaction::TransactionResult>("Transaction::TransactionResult");
    qRegisterMetaType<std::shared_ptr<xmpp_connection::XMPPStanza>>();
    qRegisterMetaType<std::shared_ptr<Command>>();
    // A transaction that times out is taken out of m_pending, so a late reply with its id is
    // treated as unsolicited.
    Transaction::setTimeoutObserver([](const QString& id) { CommandProcessor::getInstance()->removeTransaction(id); });
}

CommandProcessor::~CommandProcessor()
{
    // Cleared first, so a timeout after this point does not call back into an instance that is
    // being destroyed.
    Transaction::setTimeoutObserver(nullptr);
    if (m_incoming)
        QObject::disconnect(m_incoming);
}

void CommandProcessor::setChannel(std::shared_ptr<StanzaChannel> channel)
{
    QMutexLocker locker(&m_mutex);
    // The processor counts as started when an incoming connection exists, and only then is that
    // connection moved to the new channel.
    const bool started = isStarted();
    if (started) {
        QObject::disconnect(m_incoming);
        m_incoming = QMetaObject::Connection();
    }
    m_channel = std::move(channel);
    // With a null channel no new connection is made, so isStarted turns false.
    if (started && m_channel)
        m_incoming = m_channel->connectIncoming(this);
}

void CommandProcessor::send(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    // Without a channel the stanza is logged and dropped. addCommand still records a transaction
    // as sent and pending, so that transaction ends by its timeout.
    if (!m_channel) {
        log(logging::WARNING, __LINE__) << "CommandProcessor: no connection to send the stanza "
                                        << stanza->toLogString();
        return;
    }
    m_channel->send(stanza);
}

void CommandProcessor::addCommand(std::shared_ptr<Command> command)
{
    QMutexLocker locker(&m_mutex);
    if (!command)
        return;
    // A null stanza means no translator of the command's kind could write it.
    const auto stanza = translator::TranslatorManager::getInstance()->translateCommand(command);
    // The cast runs only for commands that report themselves as transactions; a plain command is
    // sent and then forgotten.
    const auto transaction =
        command->isATransaction() ? std::dynamic_pointer_cast<Transaction>(command) : std::shared_ptr<Transaction>();
    if (stanza) {
        send(stanza);
        if (transaction) {
            transaction->transactionSent();
            // A stanza without a document gives a null root, whose attribute and tag name are
            // empty, so its entry gets an empty target and iq false.
            const QDomElement root = stanza->getStanza() ? stanza->getStanza()->documentElement() : QDomElement();
            PendingTransaction pending;
            pending.transaction = transaction;
            pending.to = root.attribute(QStringLiteral("to"));
            pending.iq = root.tagName() == QLatin1String("iq");
            // A second transaction with the same id replaces the first entry.
            m_pending.insert(transaction->getTransactionId(), pending);
        }
        return;
    }
    // An untranslatable transaction gets an error at once, with no timer started and no pending
    // entry. A plain command is only logged.
    if (transaction)
        transaction->notifyResponse(Transaction::TRANSACTION_ERROR);
    log(logging::ERROR, __LINE__) << "CommandProcessor: the command can not be translated " << command->toString();
}

void CommandProcessor::registerFunctor(FunctorPtr functor, command_library::CommandType type,
                                       int jidType)
{
    log(logging::DEBUG, __LINE__) << "CommandProcessor::registerFunctor: for command type: "
                                  << command_library::getCommandTypeName(type) << " jid type "
                                  << jidType;
    // Such a receiver would take every stanza, and then nothing would ever wait in the cache. It
    // is logged and dropped, and the call still returns normally.
    if (type == command_library::ANY && jidType == -1) {
        log(logging::FATAL, __LINE__)
            << "CommandProcessor::registerFunctor a functor for type UNKNOWN and ANY jid is invalid and not registered";
        return;
    }
    m_dispatcher.registerFunctor(std::move(functor), type, jidType);
}

bool CommandProcessor::unregisterFunctor(FunctorPtr functor, command_library::CommandType type,
                                         int jidType)
{
    // There is no check here: removing an (any, any) pair finds nothing, since registerFunctor
    // never adds one.
    return m_dispatcher.unregisterFunctor(std::move(functor), type, jidType);
}

void CommandProcessor::removeTransaction(QString id)
{
    QMutexLocker locker(&m_mutex);
    // Called from the transaction timeout observer; an unknown id is ignored.
    m_pending.remove(id);
}

int CommandProcessor::pendingCount() const
{
    // Read without taking the lock.
    return m_pending.size();
}

bool CommandProcessor::isPending(const QString& id) const
{
    return m_pending.contains(id);
}

void CommandProcessor::startup()
{
    log(logging::DEBUG, __LINE__) << "CommandProcessor::startup()";
    {
        QMutexLocker locker(&m_mutex);
        // A second start keeps the one connection, so no stanza arrives twice.
        if (!m_incoming && m_channel)
            m_incoming = m_channel->connectIncoming(this);
        // Without a channel startup still reports success. No stanza will arrive until a channel
        // is set and startup runs again, because setChannel connects only when the processor is
        // already started.
        if (!m_channel)
            log(logging::WARNING, __LINE__) << "CommandProcessor::startup() without a connection";
    }
    // Emitted outside the locked block, so its slots do not run while m_mutex is held.
    Q_EMIT notifyStartupSuccess();
}

void CommandProcessor::shutdown()
{
    log(logging::DEBUG, __LINE__) << "CommandProcessor::shutdown()";
    QMutexLocker locker(&m_mutex);
    if (m_incoming)
        QObject::disconnect(m_incoming);
    m_incoming = QMetaObject::Connection();
    // Taken out first: stopping a timer cannot call back into the map.
    const QHash<QString, PendingTransaction> pending = std::exchange(m_pending, {});
    // Pending transactions are stopped but never notified, so their owners receive no response.
    for (const PendingTransaction& entry : pending)
        entry.transaction->stopTimer();
    // Commands waiting for a late receiver are dropped without being offered.
    m_cache.emptyCache();
}

bool CommandProcessor::isReplyTo(const PendingTransaction& pending, const xmpp_connection::XMPPStanza& reply) const
{
    // Only an iq request insists on an iq result or error as its reply; a request of another
    // stanza kind is matched on the address alone.
    if (pending.iq) {
        if (reply.getStanzaType() != QLatin1String("iq"))
            return false;
        const QString type = reply.getType();
        if (type != QLatin1String("result") && type != QLatin1String("error"))
            return false;
    }
    // This is the reply's root attribute, which is empty when the server leaves it out.
    const QString from = reply.getStanza()->documentElement().attribute(QStringLiteral("from"));
    const QString domain = translator::SessionIdentity::serverDomain();
    const auto user = translator::SessionIdentity::currentUser();
    const QString ownBareJid = user ? user->getBareJabberId() : QString();
    // The server answers for itself and for the user's own account, with or
    // without naming itself.
    const auto isServerOrAccount = [&](const QString& address) {
        return address.isEmpty() || (!domain.isEmpty() && sameAddress(address, domain))
               || (!ownBareJid.isEmpty() && sameAddress(address, ownBareJid));
    };
    if (isServerOrAccount(pending.to))
        return isServerOrAccount(from);
    return sameAddress(from, pending.to);
}

void CommandProcessor::onIncomingXMPP(std::shared_ptr<xmpp_connection::XMPPStanza> stanza)
{
    QMutexLocker locker(&m_mutex);
    // A stanza without a parsed document can be neither matched nor translated, so it is dropped
    // silently.
    if (!stanza || !stanza->getStanza())
        return;
    const QString id = stanza->getStanzaId();
    // A stanza without an id can only be unsolicited.
    if (!id.isEmpty()) {
        const auto it = m_pending.constFind(id);
        if (it != m_pending.constEnd()) {
            if (isReplyTo(*it, *stanza)) {
                // Held here: the owner may drop the transaction in its handler.
                const std::shared_ptr<Transaction> transaction = it->transaction;
                const auto result = translator::TranslatorManager::getInstance()->translateResult(transaction, stanza);
                // The translator has read all of it: a large answer (a whole
                // roster) is not held while the listeners build on it.
                stanza->releaseDocument();
                // The listener may re-enter addCommand or release its own pointer; the local copy
                // keeps the transaction alive until this call returns.
                transaction->notifyResponse(result);
                // Looked up again because the handler may have changed m_pending, which leaves the
                // old iterator invalid. The entry is erased only if it still holds this
                // transaction, not another one that reused the id.
                const auto again = m_pending.find(id);
                if (again != m_pending.end() && again->transaction == transaction)
                    m_pending.erase(again);
                return;
            }
            // A stanza that names a pending id but fails the check leaves the transaction waiting,
            // and then goes on as unsolicited.
            log(logging::WARNING, __LINE__)
                << "CommandProcessor::onIncomingXMPP A stanza names a pending transaction but does not answer it: \n"
                << stanza->toLogString();
        }
    }
    handleUnsolicited(stanza);
}

void CommandProcessor::handleUnsolicited(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    // ANY stands for a stanza that the identifier did not recognise.
    const auto type = translator::CommandIdentifier::getInstance()->identifyCommand(stanza);
    // Every incoming stanza passes here: the entry's text is made only when written.
    if (logging::LogManager::getInstance()->isWritten(logging::DEBUG))
        log(logging::DEBUG, __LINE__) << "CommandProcessor:: Command Identified type="
                                      << command_library::getCommandTypeName(type);
    if (type == command_library::ANY) {
        log(logging::ERROR, __LINE__) << "CommandProcessor::onIncomingXMPP The stanza could not be IDENTIFIED!\n"
                                      << stanza->toLogString();
        refuseRequest(*stanza);
        return;
    }
    const auto command = translator::TranslatorManager::getInstance()->translateXmppStanza(type, stanza);
    if (!command) {
        log(logging::ERROR, __LINE__) << "CommandProcessor::onIncomingXMPP The stanza could not be translated!\n"
                                      << stanza->toLogString();
        refuseRequest(*stanza);
        return;
    }
    // False means no key had a receiver, so the command waits in the cache for one that registers
    // later.
    if (!m_dispatcher.dispatchCommand(command)) {
        log(logging::WARNING, __LINE__) << "CommandProcessor::onIncomingXMPP The command could not be dispatched: \n"
                                        << command->toString();
        m_cache.addCommand(command);
    }
}

void CommandProcessor::refuseRequest(const xmpp_connection::XMPPStanza& request)
{
    // Only a question gets an answer; answering a result or an error could
    // start two clients answering each other for ever.
    const QString type = request.getType();
    // Messages, presences and iq results or errors return here; only an iq get or set is answered.
    if (request.getStanzaType() != QLatin1String("iq")
        || (type != QLatin1String("get") && type != QLatin1String("set")))
        return;
    const QDomElement root = request.getStanza()->documentElement();
    auto document = std::make_shared<QDomDocument>();
    QDomElement iq = document->createElement(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("error"));
    // The id is copied only when present, so the requester can tie the error to its question.
    if (root.hasAttribute(QStringLiteral("id")))
        iq.setAttribute(QStringLiteral("id"), root.attribute(QStringLiteral("id")));
    const QString from = root.attribute(QStringLiteral("from"));
    // With no from on the request, the error carries no to either.
    if (!from.isEmpty())
        iq.setAttribute(QStringLiteral("to"), from);
    QDomElement error = document->createElement(QStringLiteral("error"));
    error.setAttribute(QStringLiteral("type"), QStringLiteral("cancel"));
    QDomElement condition = document->createElement(QStringLiteral("service-unavailable"));
    condition.setAttribute(QStringLiteral("xmlns"), QString::fromLatin1(translator::STANZA_ERROR_NAMESPACE));
    error.appendChild(condition);
    iq.appendChild(error);
    document->appendChild(iq);
    // Sent through the same send as other stanzas, so without a channel it is logged and dropped.
    send(std::make_shared<xmpp_connection::XMPPStanza>(document));
}

} // namespace command_processor
