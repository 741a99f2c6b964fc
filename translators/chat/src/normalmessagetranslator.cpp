#include "normalmessagetranslator.h"

#include "command_library/velmoraoutcommands.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "services_manager/servicesmanager.h"
#include "translator/translatorhelper.h"
#include "translator/translatormanager.h"
#include "xmpp_connection/xmppstanza.h"

#include <QDomNodeList>

namespace translator {

using namespace command_library;

void registerNormalMessageTranslators()
{
    TranslatorLoader::registerGroup(TranslatorLoader::MESSAGING_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<NormalMessageTranslator>(NORMAL_MESSAGE);
    });
}

namespace {

const QString BALANCE_ELEMENT = QStringLiteral("voutbalance");

// A "type" that names no other kind counts as normal.
bool isNormalKind(const QString& type)
{
    static const QStringList others = {QStringLiteral("chat"), QStringLiteral("groupchat"),
                                       QStringLiteral("headline"), QStringLiteral("error")};
    return !others.contains(type);
}

} // namespace

TranslatorBase::CommandPtr NormalMessageTranslator::translateXmppStanza(CommandType type, StanzaPtr stanza)
{
    if (type != NORMAL_MESSAGE) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateXmppStanza used for wrong command type";
        return nullptr;
    }
    LOG_ENTRY(DEBUG) << "NormalMessageTranslator::translateXmppStanza: Dealing with a  NORMAL OR ERROR MESSAGE";
    const auto document = stanza ? stanza->getStanza() : nullptr;
    const QDomElement message = document ? document->firstChildElement(QStringLiteral("message")) : QDomElement();
    if (message.isNull()) {
        LOG_ENTRY(ERROR) << "NormalMessageTranslator::translateXmppStanza trying to obtain an error description "
                            "from a non message stanza";
        return nullptr;
    }
    if (!isNormalKind(message.attribute(QStringLiteral("type"))))
        return nullptr;
    // Only the balance push is read so far; other normal messages are left
    // for the message manager's reading.
    return buildBalanceCommand(message);
}

TranslatorBase::CommandPtr NormalMessageTranslator::buildBalanceCommand(const QDomElement& message) const
{
    const TranslatorHelper* helper = TranslatorHelper::getInstance();
    if (message.elementsByTagName(BALANCE_ELEMENT).size() != 1) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand"
                         << ": malformed voutservice account balance push stanza. missing voutbalance or there is "
                            "more than one.";
        return nullptr;
    }
    QString currency;
    if (!helper->getAttribute(message, BALANCE_ELEMENT, QStringLiteral("cur"), currency)) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand"
                         << ": malformed voutservice account balance push stanza. the cur attribute is not present.";
        return nullptr;
    }
    currency = currency.trimmed();
    if (currency.isEmpty()) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance currency attribute is empty.";
        return nullptr;
    }
    QString balance;
    if (!helper->getAttribute(message, BALANCE_ELEMENT, QStringLiteral("bal"), balance)) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand"
                         << ": malformed voutservice account balance push stanza. the bal attribute is not present.";
        return nullptr;
    }
    bool whole = false;
    const int amount = balance.trimmed().toInt(&whole, 10);
    if (!whole) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance bal attribute bad format.";
        return nullptr;
    }
    if (!message.hasAttribute(QStringLiteral("to"))) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance bad recipient.";
        return nullptr;
    }
    const auto recipient = std::make_shared<object_library::JabberId>(message.attribute(QStringLiteral("to")));
    const auto user = getCurrentUserJabberId();
    if (!user || !user->compareTo(recipient, false)) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance bad recipient.";
        return nullptr;
    }
    if (!message.hasAttribute(QStringLiteral("from"))) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance bad format.";
        return nullptr;
    }
    const auto sender = std::make_shared<object_library::JabberId>(message.attribute(QStringLiteral("from")));
    const auto service = services_manager::ServicesManager::getInstance()->getServiceJabberId(
        shared::ServiceEnums::VOUTSERVICE_SERVICE);
    if (!service || !service->compareTo(sender, false)) {
        LOG_ENTRY(ERROR) << "buildBalanceCommand" << ": voutservice account balance not from valid service.";
        return nullptr;
    }
    LOG_ENTRY(DEBUG) << "buildBalanceCommand" << "voutservice account balance jid: " << sender->toString()
                     << " currency: " << currency << " amount: " << amount;
    return std::make_shared<VelmoraOutPushBalanceCommand>(sender, currency, amount);
}

} // namespace translator
