/*
 * Sends a location query to one resource of a roster contact through the command processor, and
 * turns the outcome into one of two signals. getGeoLocation looks the contact up in the roster,
 * builds a GetGeoLocation command with the current timeout, connects that command's response
 * signal to onResponseReady and queues it. onResponseReady finds the command again through
 * sender(). The singleton keeps only the timeout, so requests share no state and may overlap.
 */
#include "geolocationmanager.h"

#include "command_library/contactcommands.h"
#include "command_processor/commandprocessor.h"
#include "contact_translators/contacttranslators.h"
#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"

#include <QMetaObject>

namespace geolocation {

using command_library::GetGeoLocation;
using command_library::Transaction;

GeoLocationManager* GeoLocationManager::getInstance()
{
    static GeoLocationManager instance;
    return &instance;
}

void GeoLocationManager::registerTranslators()
{
    translator::registerContactTranslators();
}

GeoLocationManager::GeoLocationManager() : m_timeout(GetGeoLocation::TIMEOUT)
{
    // Registered so these types can travel through queued signal connections, as the no-resource
    // error below does.
    qRegisterMetaType<Transaction::TransactionResult>("command_library::Transaction::TransactionResult");
    qRegisterMetaType<std::shared_ptr<object_library::JabberId>>("std::shared_ptr<object_library::JabberId>");
}

void GeoLocationManager::getGeoLocation(std::shared_ptr<shared::ContactBase> contact)
{
    if (!contact)
        return;
    const auto asked = contact->getJabberId();
    const auto rosterContact = asked ? roster::RosterManager::getInstance()->getContact(asked) : nullptr;
    const auto resource = rosterContact ? rosterContact->getLocatableResourceJid() : nullptr;
    if (!resource) {
        // Nobody to ask: the listener still hears about its request.
        const auto bare = asked ? std::make_shared<object_library::JabberId>(asked->getBareJabberId()) : asked;
        QMetaObject::invokeMethod(
            this, [this, bare] { Q_EMIT notifyResponseError(QString(), bare); }, Qt::QueuedConnection);
        return;
    }
    const auto request = std::make_shared<GetGeoLocation>(resource);
    request->setTimeout(m_timeout);
    connect(request.get(), &Transaction::notifyResponseReady, this, &GeoLocationManager::onResponseReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void GeoLocationManager::onResponseReady(Transaction::TransactionResult result)
{
    // When this is called directly rather than by a command's signal, sender() is not a
    // GetGeoLocation and nothing is emitted.
    auto* request = dynamic_cast<GetGeoLocation*>(sender());
    if (!request)
        return;
    // A time-out is reported like an answer, through notifyResponseReady, with whatever
    // coordinates the command holds.
    if (result == Transaction::TRANSACTION_SUCCESS || result == Transaction::TRANSACTION_TIMEOUT) {
        Q_EMIT notifyResponseReady(result, request->getJabberId(), request->getLatitude(), request->getLongitude());
        return;
    }
    const auto error = request->getError();
    Q_EMIT notifyResponseError(error ? error->getCode() : QString(), request->getJabberId());
}

} // namespace geolocation
