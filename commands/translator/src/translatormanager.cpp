/*
 * Keeps the process-wide table of group hooks and the manager singleton, which owns the map from
 * kind to translator and the priority table. Building the manager builds its loader, which
 * installs the error translator and then runs each registered hook in enum order. The flag set
 * afterwards lets a later registerGroup call rerun that whole sequence. Every translation call
 * goes through lookup, which logs and declines a kind that has no translator.
 */
#include "translatormanager.h"

#include "logging/logmanager.h"
#include "translator/errorcommandtranslator.h"
#include "xmpp_connection/xmppstanza.h"

namespace translator {

using namespace command_library;

namespace {

struct GroupRegistry {
    TranslatorLoader::GroupHook hooks[TranslatorLoader::GROUP_COUNT];
    bool managerBuilt = false;
};

GroupRegistry& groups()
{
    static GroupRegistry registry;
    return registry;
}

} // namespace

void TranslatorLoader::registerGroup(Group group, GroupHook hook)
{
    // The error group is installed directly by the loader, and values at or beyond GROUP_COUNT
    // would fall outside the hook array.
    if (group <= ERROR_GROUP || group >= GROUP_COUNT) {
        LOG_ENTRY(ERROR) << "TranslatorLoader: refused a hook for group " << static_cast<int>(group);
        return;
    }
    groups().hooks[group] = std::move(hook);
    // Before the manager exists, the hook is only stored, and the manager's constructor runs it
    // later.
    if (groups().managerBuilt)
        TranslatorManager::getInstance()->m_loader.subscribeTranslators();
}

TranslatorLoader::TranslatorLoader(TranslatorManager& manager) : m_manager(manager)
{
    subscribeTranslators();
}

void TranslatorLoader::subscribeTranslators()
{
    subscribeErrorTranslator();
    for (int group = ERROR_GROUP + 1; group < GROUP_COUNT; ++group) {
        // A copy: the hook may register further hooks while it runs.
        const GroupHook hook = groups().hooks[group];
        // Slots of groups that never registered hold empty functions and are skipped.
        if (hook)
            hook(*this);
    }
}

void TranslatorLoader::subscribeErrorTranslator()
{
    subscribeTypedTranslator<ErrorCommandTranslator>(QList<CommandType>{ERROR_COMMAND, ERROR_MESSAGE});
}

void TranslatorLoader::subscribe(CommandType type, std::shared_ptr<TranslatorBase> translator)
{
    m_manager.subscribeTranslator(type, std::move(translator));
}

TranslatorManager* TranslatorManager::getInstance()
{
    static TranslatorManager instance;
    return &instance;
}

// m_translators is declared before m_loader, so the map already exists when the loader's
// constructor subscribes into it. Reordering these fields would break that.
TranslatorManager::TranslatorManager() : m_loader(*this)
{
    initStanzaPriorities();
    // The flag is set only after the loader has already run inside the member initialisers.
    groups().managerBuilt = true;
}

void TranslatorManager::subscribeTranslator(CommandType type, std::shared_ptr<TranslatorBase> translator)
{
    LOG_ENTRY(DEBUG) << "TranslatorManager: Translator for commandType " << getCommandTypeName(type) << "("
                     << static_cast<int>(type) << ") registered!";
    // QMap::insert replaces an earlier entry, so when groups share a kind, the group that runs
    // later in enum order serves it.
    m_translators.insert(type, std::move(translator));
}

std::shared_ptr<TranslatorBase> TranslatorManager::getTranslator(CommandType type) const
{
    // Unlike lookup, this returns null silently for an unserved kind.
    return m_translators.value(type);
}

std::shared_ptr<TranslatorBase> TranslatorManager::lookup(CommandType type) const
{
    const auto it = m_translators.constFind(type);
    // A stored null pointer is treated like an absent entry.
    if (it != m_translators.constEnd() && it.value())
        return it.value();
    LOG_ENTRY(ERROR) << "TranslatorManager: There is no registered translator for a command of type: "
                     << getCommandTypeName(type);
    return nullptr;
}

TranslatorBase::CommandPtr TranslatorManager::translateXmppStanza(CommandType type, StanzaPtr stanza)
{
    const auto translator = lookup(type);
    return translator ? translator->translateXmppStanza(type, std::move(stanza)) : nullptr;
}

TranslatorBase::StanzaPtr TranslatorManager::translateCommand(CommandPtr command)
{
    if (!command)
        return nullptr;
    const CommandType type = command->getType();
    const auto translator = lookup(type);
    if (!translator)
        return nullptr;
    StanzaPtr stanza = translator->translateCommand(std::move(command));
    // A priority is given only when the translator produced a stanza.
    if (stanza)
        stanza->setPriority(getStanzaPriority(type));
    return stanza;
}

Transaction::TransactionResult TranslatorManager::translateResult(CommandPtr command, StanzaPtr reply)
{
    if (!command)
        return Transaction::TRANSACTION_ERROR;
    const auto translator = lookup(command->getType());
    return translator ? translator->translateResult(std::move(command), std::move(reply))
                      : Transaction::TRANSACTION_ERROR;
}

void TranslatorManager::initStanzaPriorities()
{
    // Every kind whose numeric value lies between AVAILABILITY and IBB_COMMAND, both included,
    // gets high priority.
    for (int type = AVAILABILITY; type <= IBB_COMMAND; ++type)
        m_priorities.insert(static_cast<CommandType>(type), shared::STANZA_PRIORITY_HIGH);
    for (CommandType type : {CHECK_VERSION, GET_GEOLOCATION, RELAY_CHANNEL_REQUEST})
        m_priorities.insert(type, shared::STANZA_PRIORITY_HIGH);
    for (CommandType type : {GET_VELMORA_AVATAR, SET_VELMORA_AVATAR, REMOVE_VELMORA_AVATAR})
        m_priorities.insert(type, shared::STANZA_PRIORITY_MEDIUM);
}

shared::StanzaPriority TranslatorManager::getStanzaPriority(CommandType type) const
{
    // Kinds not listed in the table go out at low priority.
    return m_priorities.value(type, shared::STANZA_PRIORITY_LOW);
}

} // namespace translator
