// Asks a contact's client where it is (the location query to the contact's
// first resource that offers the location capability) and reports the
// answer, tagged with the address asked, to every listener. Any number of
// requests may be outstanding; the manager keeps none of them.
#pragma once

#include "command_library/transaction.h"

#include <QObject>

#include <memory>

namespace object_library {
class JabberId;
}

namespace shared {
class ContactBase;
}

namespace geolocation {

class GeoLocationManager : public QObject
{
    Q_OBJECT
public:
    static GeoLocationManager* getInstance();
    // Registers the contact translators, the location query among them.
    static void registerTranslators();

    // Starts one request. A contact that is not in the roster, or none of
    // whose resources offers the location capability, is answered at once
    // (queued) with notifyResponseError("", its bare address); nothing is
    // sent then.
    void getGeoLocation(std::shared_ptr<shared::ContactBase> contact);

    // For tests: the wait for an answer (15000 ms by default).
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

Q_SIGNALS:
    // An answer (TRANSACTION_SUCCESS) or a time-out (TRANSACTION_TIMEOUT,
    // both coordinates 0.0).
    void notifyResponseReady(command_library::Transaction::TransactionResult result,
                             std::shared_ptr<object_library::JabberId> jid, double latitude, double longitude);
    // An error answer with its code (empty when it gave none), or an answer
    // that held no position.
    void notifyResponseError(QString code, std::shared_ptr<object_library::JabberId> jid);

public Q_SLOTS:
    void onResponseReady(command_library::Transaction::TransactionResult result);

private:
    GeoLocationManager();

    int m_timeout;
};

} // namespace geolocation
