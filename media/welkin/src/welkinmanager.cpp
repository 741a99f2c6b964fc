/*
 * Sends the two web-page address requests through the command processor and turns each finished
 * transaction into one of two signals per kind. A request method builds the transaction, gives it
 * the manager's time-out when one is set, connects the transaction's response signal to the
 * matching slot and queues it. The slot recovers the request from the signal's sender. Success and
 * time-out go out as the ready signal with the request's address; every other outcome goes out as
 * the error signal with the transaction's error code or "Unknown". All callers share the single
 * instance, so they also share its time-out setting.
 */
#include "welkinmanager.h"

#include "command_library/welkincommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "welkintranslators.h"

namespace welkin {

using command_library::Transaction;

namespace {

// Sent as the error text when there is no request to read or it carries no error description.
const QString UNKNOWN = QStringLiteral("Unknown");

// The error code text attached to the transaction, or "Unknown".
QString errorText(const command_library::Transaction& request)
{
    const auto error = request.getError();
    return error ? error->getCode() : UNKNOWN;
}

} // namespace

WelkinManager* WelkinManager::getInstance()
{
    // A function-local static is built on the first call and kept until the program ends, so every
    // caller gets the same object and the same time-out.
    static WelkinManager instance;
    return &instance;
}

void WelkinManager::registerTranslators()
{
    translator::registerWelkinTranslators();
}

void WelkinManager::requestAvatarShopUrl()
{
    auto request = std::make_shared<command_library::AvatarShopUrlRequest>();
    // With the default 0, or a negative value, the request keeps whatever time-out it was created
    // with.
    if (m_timeoutMs > 0)
        request->setTimeout(m_timeoutMs);
    // The connection is made before the command is queued, so a response emitted while the
    // processor takes the command still reaches the slot.
    connect(request.get(), &Transaction::notifyResponseReady, this, &WelkinManager::onRequestAvatarShopUrlReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void WelkinManager::requestWelkinHomeUrl()
{
    auto request = std::make_shared<command_library::WelkinHomeUrlRequest>();
    if (m_timeoutMs > 0)
        request->setTimeout(m_timeoutMs);
    connect(request.get(), &Transaction::notifyResponseReady, this, &WelkinManager::onRequestWelkinHomeUrlReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void WelkinManager::onRequestAvatarShopUrlReady(Transaction::TransactionResult result)
{
    // sender() is null when the slot is called directly rather than through the transaction's
    // signal, and the cast fails for any other sender; both cases end as an "Unknown" error.
    const auto* request = qobject_cast<command_library::AvatarShopUrlRequest*>(sender());
    if (!request) {
        LOG_ENTRY(ERROR) << "onRequestAvatarShopUrlReady" << " Cannot dynamic cast to  AvatarShopUrlRequest *";
        Q_EMIT notifyRequestAvatarShopUrlError(UNKNOWN);
        return;
    }
    // A time-out also counts as ready and carries whatever address the request holds, so the
    // caller tells the two apart by the result.
    if (result == Transaction::TRANSACTION_SUCCESS || result == Transaction::TRANSACTION_TIMEOUT) {
        Q_EMIT notifyRequestAvatarShopUrlReady(result, request->getUrl());
        return;
    }
    Q_EMIT notifyRequestAvatarShopUrlError(errorText(*request));
}

// Same path as the avatar shop slot, for the home page request and its own pair of signals.
void WelkinManager::onRequestWelkinHomeUrlReady(Transaction::TransactionResult result)
{
    const auto* request = qobject_cast<command_library::WelkinHomeUrlRequest*>(sender());
    if (!request) {
        LOG_ENTRY(ERROR) << "onRequestWelkinHomeUrlReady" << " Cannot dynamic cast to WelkinHomeUrlRequest *";
        Q_EMIT notifyRequestWelkinHomeUrlError(UNKNOWN);
        return;
    }
    if (result == Transaction::TRANSACTION_SUCCESS || result == Transaction::TRANSACTION_TIMEOUT) {
        Q_EMIT notifyRequestWelkinHomeUrlReady(result, request->getUrl());
        return;
    }
    Q_EMIT notifyRequestWelkinHomeUrlError(errorText(*request));
}

} // namespace welkin
