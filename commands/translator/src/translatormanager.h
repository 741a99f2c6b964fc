// The one translator the command processor talks to: it forwards each call
// to the translator registered for the command's kind and gives every
// outgoing stanza the send priority of its kind.
//
// The translators belong to the subsystems above the command bus. Each
// registers its group of translators as a hook at start-up
// (TranslatorLoader::registerGroup); the loader runs the groups in their
// fixed order. A kind whose group has not registered stays unserved: each
// direction logs the missing translator and declines.
#pragma once

#include "translator/translatorbase.h"
#include "xmpp_connection/stanzapriority.h"

#include <QList>
#include <QMap>

#include <functional>
#include <memory>

namespace translator {

class TranslatorManager;

class TranslatorLoader
{
public:
    // The groups in the order in which they register.
    enum Group {
        ERROR_GROUP = 0,
        SESSION_GROUP,
        ACCOUNT_GROUP,
        CHAT_SESSION_GROUP,
        SERVICES_GROUP,
        AVATAR_GROUP,
        PROFILE_GROUP,
        ROSTER_GROUP,
        CALLING_GROUP,
        PHONEBOOK_GROUP,
        SEARCH_GROUP,
        FILESTORE_GROUP,
        MESSAGING_GROUP,
        GATEWAY_GROUP,
        CONTACT_GROUP,
        IBB_GROUP,
        CHECK_VERSION_GROUP,
        VELMORA_OUT_GROUP,
        WELKIN_GROUP,
        PRIVACY_LIST_GROUP,
        GROUP_COUNT,
    };
    using GroupHook = std::function<void(TranslatorLoader&)>;

    // Installs (or replaces) the hook of one group. Registered after the
    // manager was built, it makes the loader run every group again in the
    // fixed order, so the outcome does not depend on when a group arrived.
    static void registerGroup(Group group, GroupHook hook);

    explicit TranslatorLoader(TranslatorManager& manager);
    void subscribeTranslators();

    template <typename T>
    void subscribeTypedTranslator(command_library::CommandType type)
    {
        subscribe(type, std::make_shared<T>());
    }

    // One object serves every kind of the list.
    template <typename T>
    void subscribeTypedTranslator(const QList<command_library::CommandType>& types)
    {
        const std::shared_ptr<TranslatorBase> translator = std::make_shared<T>();
        for (command_library::CommandType type : types)
            subscribe(type, translator);
    }

    void subscribeErrorTranslator();

private:
    void subscribe(command_library::CommandType type, std::shared_ptr<TranslatorBase> translator);

    TranslatorManager& m_manager;
};

class TranslatorManager : public TranslatorBase
{
public:
    static TranslatorManager* getInstance();

    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

    void subscribeTranslator(command_library::CommandType type, std::shared_ptr<TranslatorBase> translator);
    shared::StanzaPriority getStanzaPriority(command_library::CommandType type) const;
    void initStanzaPriorities();

    // The translator serving a kind, or none.
    std::shared_ptr<TranslatorBase> getTranslator(command_library::CommandType type) const;

private:
    TranslatorManager();
    std::shared_ptr<TranslatorBase> lookup(command_library::CommandType type) const;

    friend class TranslatorLoader;

    QMap<command_library::CommandType, std::shared_ptr<TranslatorBase>> m_translators;
    TranslatorLoader m_loader;
    QMap<command_library::CommandType, shared::StanzaPriority> m_priorities;
};

} // namespace translator
