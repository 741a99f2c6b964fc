/*
 * Routes the commands that the roster's receiver gets: presence to handlePresence, roster pushes
 * to handlePush. Subscription presences look the sender up through RosterManager and answer or
 * announce through it. Every other presence goes to Roster's presence cache and, for a roster
 * contact, onto the contact and out as an update. A push is applied to Roster only when it comes
 * from the user's own bare address, and is then acknowledged on the CommandProcessor under its
 * transaction id.
 */
#include "rostermanager.h"

#include "command_library/commandtype.h"
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "translator/sessionidentity.h"

namespace roster {

using object_library::JabberId;

// Null commands and any type other than AVAILABILITY or CHANGE_ROSTER_ITEM are logged and dropped.
void RosterManagerFunctor::operator()(std::shared_ptr<command_library::Command> command)
{
    if (!command) {
        LOG_ENTRY(WARNING) << "operator()" << ": null pointer to Command";
        return;
    }
    switch (command->getType()) {
    case command_library::AVAILABILITY:
        handlePresence(command);
        break;
    case command_library::CHANGE_ROSTER_ITEM:
        handlePush(command);
        break;
    default:
        LOG_ENTRY(WARNING) << "operator()" << ": Unknown command type " << static_cast<int>(command->getType());
    }
}

void RosterManagerFunctor::handlePresence(const std::shared_ptr<command_library::Command>& command)
{
    const auto presenceCommand = std::dynamic_pointer_cast<command_library::AvailabilityCommand>(command);
    if (!presenceCommand) {
        LOG_ENTRY(ERROR) << "operator()" << ": cannot cast Command into AvailabilityCommand";
        return;
    }
    const auto presence = presenceCommand->getAvailabilityData();
    if (!presence) {
        LOG_ENTRY(WARNING) << "operator()" << ": no AvailabilityData for presence";
        return;
    }
    const auto sender = presence->getFromJid();
    if (!sender)
        return;
    const QString type = presence->getType();
    auto* manager = RosterManager::getInstance();
    auto* roster = Roster::getInstance();
    // Contacts are looked up only when the roster is in LOADED_STATE; while it loads, every
    // subscription branch sees no contact, so a 'subscribe' then counts as a stranger's request
    // even from someone in the local copy.
    const auto lookUp = [&]() -> std::shared_ptr<Contact> {
        return roster->getState() == shared::LOADED_STATE ? manager->getContact(sender) : nullptr;
    };

    if (type == QLatin1String("subscribe")) {
        LOG_ENTRY(DEBUG) << "operator()" << ": subscription request received, from JID '" << sender->toString() << "'";
        const auto contact = lookUp();
        // A sender outside the roster is handed to Roster as a request for the user to answer;
        // nothing is sent back here.
        if (!contact) {
            roster->subscriptionRequestReceived(sender);
            return;
        }
        const auto status = contact->getSubscriptionStatus().getValue();
        // A known contact is approved without asking the user: with status NONE or FROM the user
        // also asks back first, while with TO only 'subscribed' goes out.
        if (status == SUBSCRIPTION_NONE || status == SUBSCRIPTION_FROM) {
            LOG_ENTRY(DEBUG) << "operator()" << ": sending automatically the presence 'subscribe' command";
            manager->subscribePresence(sender);
        }
        LOG_ENTRY(DEBUG) << "operator()" << ": sending automatically the presence 'subscribed' command";
        manager->replySubscriptionRequest(sender, true);
        return;
    }
    if (type == QLatin1String("unsubscribe")) {
        const auto contact = lookUp();
        // Only the pending ask is marked; nothing is sent and nothing is announced.
        if (!contact)
            LOG_ENTRY(WARNING) << "operator()" << "could not instantiate contact for jid " << sender->toString()
                               << " for presence unsubscribed";
        else if (contact->getRosterItem())
            contact->setAsk(QStringLiteral("unsubscribe"));
        return;
    }
    if (type == QLatin1String("subscribed")) {
        const auto contact = lookUp();
        if (!contact) {
            LOG_ENTRY(WARNING) << "operator()" << "could not instantiate contact for jid " << sender->toString()
                               << " for presence subscribed";
            return;
        }
        const auto item = contact->getRosterItem();
        // Acceptance is announced only when the user had asked: status TO already, or an ask of
        // 'subscribe' pending.
        if (contact->getSubscriptionStatus().getValue() == SUBSCRIPTION_TO
            || (item && item->getAsk() == QLatin1String("subscribe")))
            manager->fireSubscriptionAccepted(contact);
        else
            LOG_ENTRY(WARNING) << "operator()" << "could not instantiate contact for jid " << sender->toString()
                               << " for presence subscribed";
        // The ask is marked 'subscribed' whether or not acceptance was announced.
        contact->setAsk(QStringLiteral("subscribed"));
        return;
    }
    if (type == QLatin1String("unsubscribed")) {
        const auto contact = lookUp();
        if (!contact) {
            LOG_ENTRY(WARNING) << "operator()" << "could not instantiate contact for jid " << sender->toString()
                               << " for presence unsubscribed";
            return;
        }
        const auto status = contact->getSubscriptionStatus().getValue();
        const auto item = contact->getRosterItem();
        // Removal happens for status TO or NONE, or for a pending 'unsubscribe' ask; a contact
        // with FROM or BOTH and no such ask stays on the roster.
        if (status == SUBSCRIPTION_TO || status == SUBSCRIPTION_NONE
            || (item && item->getAsk() == QLatin1String("unsubscribe")))
            manager->removeContact(sender);
        return;
    }

    // Any other presence type lands here; Roster's presence cache is updated on every path below,
    // the contact and the windows only when the sender is on the roster.
    const auto all = roster->getContacts();
    if (!all) {
        LOG_ENTRY(WARNING) << "operator()" << ": no contacts in roster";
        // Kept for the contact that the coming roster may hold.
        roster->updatePresence(sender, presence, false);
        return;
    }
    const auto contact = all->getItem(sender);
    if (!contact) {
        // A sender not on the roster (yet): its presence waits in the cache
        // for the roster item that may follow.
        roster->updatePresence(sender, presence, false);
        return;
    }
    // The contact takes the presence before the announcement, so listeners read the new value.
    contact->setAvailabilityData(presence);
    roster->updatePresence(sender, presence, false);
    manager->firePresenceUpdated(contact);
}

void RosterManagerFunctor::handlePush(const std::shared_ptr<command_library::Command>& command)
{
    const auto push = std::dynamic_pointer_cast<command_library::ChangeRosterItem>(command);
    if (!push) {
        LOG_ENTRY(ERROR) << "operator()" << ": cannot cast Command into ChangeRosterItem";
        return;
    }
    // Only the user's own account may change the roster: a push from anyone
    // else is neither applied nor acknowledged.
    const auto user = translator::SessionIdentity::currentUser();
    const auto from = push->getFromJid();
    // The sender must be a bare address equal, ignoring case, to the user's own: the user's
    // address with '/desk' appended fails on its resource, the same address in capitals passes.
    // Without a session identity every push fails.
    if (!user || !from || !from->getResource().isEmpty()
        || from->getBareJabberId().compare(user->getBareJabberId(), Qt::CaseInsensitive) != 0) {
        LOG_ENTRY(WARNING) << "operator()" << ": roster push from '" << (from ? from->toString() : QString())
                           << "' ignored: not the user's own account";
        return;
    }
    const auto jid = push->getContactJid();
    // A push without a contact address is dropped and never acknowledged.
    if (!jid) {
        LOG_ENTRY(ERROR) << "operator()" << ": null JabberId in ChangeRosterItem";
        return;
    }
    const auto item = push->getRosterItem();
    // A missing item is only logged; the push is still acknowledged below.
    if (!item) {
        LOG_ENTRY(WARNING) << "operator()" << ": no RosterItemData for ChangeRosterItem for JID '" << jid->toString()
                           << "'";
    } else {
        // Addresses with or without a resource go to processContact and gateways to
        // processGateway; any other kind is logged and still acknowledged.
        switch (jid->getType()) {
        case JabberId::JID_USER_WITH_RESOURCE:
        case JabberId::JID_BARE_USER:
            Roster::getInstance()->processContact(jid, item);
            break;
        case JabberId::JID_GATEWAY:
            Roster::getInstance()->processGateway(jid, item);
            break;
        default:
            LOG_ENTRY(WARNING) << "operator()" << ": JabberId type is neither CONTACT, nor BARE_JID, nor GATEWAY";
        }
    }
    // The answer is a fresh ChangeRosterItem carrying only the push's transaction id; every push
    // that passed the sender and address checks gets one.
    command_processor::CommandProcessor::getInstance()->addCommand(
        std::make_shared<command_library::ChangeRosterItem>(push->getTransactionId()));
}

} // namespace roster
