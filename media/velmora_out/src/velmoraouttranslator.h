// Writes every paid-call query as an "iq" to "voutservice.<server domain>"
// with a "query" in the query's own namespace, and reads the component's
// reply into the request that asked: the currency and the whole amount of a
// rate or the balance, the refill address, or the error code. An amount that
// is not a whole number is an error, never a zero.
#pragma once

#include "command_library/velmoraoutcommands.h"
#include "translator/translatorbase.h"

#include <QDomDocument>
#include <QString>

#include <memory>

namespace translator {

// Installs the paid-call group (kind 69).
void registerVelmoraOutTranslators();

class VelmoraOutTranslator : public TranslatorBase
{
public:
    using VelmoraOutCommandPtr = std::shared_ptr<command_library::VelmoraOutCommand>;
    using DocumentPtr = std::shared_ptr<QDomDocument>;

    static const QString NS_SEND_SMS;
    static const QString NS_CALL_RATE;
    static const QString NS_SMS_RATE;
    static const QString NS_ACCOUNT_BALANCE;
    static const QString NS_REFILL_URL;

    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

    // "voutservice." followed by the session's server domain.
    QString getServiceDomain() const;

    DocumentPtr generateSendSMS(const VelmoraOutCommandPtr& command) const;
    DocumentPtr generateCallRateRequest(const VelmoraOutCommandPtr& command) const;
    DocumentPtr generateSMSRateRequest(const VelmoraOutCommandPtr& command) const;
    DocumentPtr generateAccountBalanceRequest(const VelmoraOutCommandPtr& command) const;
    DocumentPtr generateRefillURLRequest(const VelmoraOutCommandPtr& command) const;

    bool validReturnedPointers(const VelmoraOutCommandPtr& command, const StanzaPtr& reply) const;
    void parseErrorResponse(const VelmoraOutCommandPtr& command, const StanzaPtr& reply) const;
    // False when the amount is not a whole number.
    bool parseAmount(const VelmoraOutCommandPtr& command, const StanzaPtr& reply) const;
    void parseURL(const VelmoraOutCommandPtr& command, const StanzaPtr& reply) const;

private:
    DocumentPtr createQuery(const VelmoraOutCommandPtr& command, const QString& type, const QString& ns,
                            const QList<QPair<QString, QString>>& children) const;
};

} // namespace translator
