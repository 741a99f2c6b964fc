// The single road between the feature managers and the XMPP connection.
//
// A manager hands it a command; the translator of the command's kind writes
// the stanza, the processor sends it and, for a transaction, keeps the
// transaction under its id until the reply comes. Every received stanza
// comes back through it: a reply answers the transaction it names, and only
// when it also comes from the address the request went to (or, for a
// request to the server, from the server or the user's own account) and,
// for an iq, is a result or an error. Anything else is unsolicited: it is
// identified, translated and handed to the registered receivers, or kept in
// the command cache when nobody takes it. An iq request that cannot be
// served is refused with "service-unavailable"; a result or an error is
// never answered.
#pragma once

#include "command_library/transaction.h"
#include "command_processor/commandcache.h"
#include "command_processor/commanddispatcher.h"
#include "command_processor/stanzachannel.h"
#include "shared/manager.h"

#include <QHash>
#include <QString>

#include <memory>

namespace xmpp_connection {
class XMPPStanza;
}

namespace command_processor {

class CommandProcessor : public shared::Manager
{
    Q_OBJECT
public:
    static CommandProcessor* getInstance();
    ~CommandProcessor() override;

    void addCommand(std::shared_ptr<command_library::Command> command);
    // The address kind is an object_library::JabberId::JidType, or -1 for
    // any sender.
    void registerFunctor(FunctorPtr functor, command_library::CommandType type,
                         int jidType);
    bool unregisterFunctor(FunctorPtr functor, command_library::CommandType type,
                           int jidType);
    void removeTransaction(QString id);

    void setLongLog(const int& value) { m_longLog = value; }
    int getLongLog() const { return m_longLog; }

    void startup() override;
    void shutdown() override;

    // The channel to the connection. Replacing it while started moves the
    // incoming side to the new channel.
    void setChannel(std::shared_ptr<StanzaChannel> channel);
    std::shared_ptr<StanzaChannel> getChannel() const { return m_channel; }

    bool isStarted() const { return static_cast<bool>(m_incoming); }
    int pendingCount() const;
    bool isPending(const QString& id) const;
    CommandCache& getCommandCache() { return m_cache; }

public Q_SLOTS:
    void onIncomingXMPP(std::shared_ptr<xmpp_connection::XMPPStanza> stanza);

private:
    CommandProcessor();

    struct PendingTransaction {
        std::shared_ptr<command_library::Transaction> transaction;
        QString to;        // the "to" of the request, empty for the server
        bool iq = false;   // whether the request was an iq
    };

    bool isReplyTo(const PendingTransaction& pending, const xmpp_connection::XMPPStanza& reply) const;
    void handleUnsolicited(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza);
    void refuseRequest(const xmpp_connection::XMPPStanza& request);
    void send(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza);

    int m_longLog = 2500;
    QHash<QString, PendingTransaction> m_pending;
    CommandDispatcher m_dispatcher;
    CommandCache m_cache;
    std::shared_ptr<StanzaChannel> m_channel;
    QMetaObject::Connection m_incoming;
};

} // namespace command_processor
