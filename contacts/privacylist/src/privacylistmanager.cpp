/*
 * Keeps the account's privacy list names and its default list, and activates either the list named
 * "invisible" or the default through SetPrivacyList requests on the command processor. startup()
 * clears this state and queues RequestPrivacyLists, whose answer in onRequestReady fills the names
 * and sets m_enabled. A setInvisibleList() call made before that answer only sets
 * m_invisiblePending. onRequestReady later turns the pending flag into an activation, or into
 * notifyActivationFailed if the names request failed. setDefaultList() cancels the pending flag.
 * Both result slots find their request through sender() and share logResult's logging.
 */
#include "privacylistmanager.h"

#include "command_library/privacylistcommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "session_manager/loginsequencecontroller.h"

namespace privacylist {

using command_library::RequestPrivacyLists;
using command_library::SetPrivacyList;
using command_library::Transaction;

// Matched exactly against the names the server reported.
const QString PrivacyListManager::INVISIBLE_LIST_NAME = QStringLiteral("invisible");

namespace {

// The sender of a result slot as the expected request, or null after the
// log line that tells why.
template <typename T>
T* senderAs(QObject* sender, const char* operation, const char* expected)
{
    // A null sender means the slot was called directly instead of through the request's signal.
    if (!sender) {
        LOG_ENTRY(WARNING) << operation << ": this method is a slot and should not be invoked directly";
        return nullptr;
    }
    // This is null when the sender is some other type, and that null is returned after the error
    // log.
    auto* request = dynamic_cast<T*>(sender);
    if (!request)
        LOG_ENTRY(ERROR) << operation << ":  Could not cast sender into a " << expected;
    return request;
}

// Logs the result as every slot of the manager does; true for a success.
bool logResult(const char* operation, Transaction& transaction, Transaction::TransactionResult result)
{
    // Each of the three known results returns inside the switch. Any other value falls through to
    // the final log and counts as failure.
    switch (result) {
    case Transaction::TRANSACTION_SUCCESS:
        LOG_ENTRY(DEBUG) << operation << ": transaction " << transaction.getTransactionId() << " successful";
        return true;
    case Transaction::TRANSACTION_ERROR:
        LOG_ENTRY(ERROR) << operation << ": error response from transaction " << transaction.getTransactionId();
        return false;
    case Transaction::TRANSACTION_TIMEOUT:
        LOG_ENTRY(WARNING) << operation << ": timeout from transaction " << transaction.getTransactionId();
        return false;
    }
    LOG_ENTRY(ERROR) << operation << ": unknown result " << static_cast<int>(result)
                     << " for transaction:" << transaction.toString();
    return false;
}

} // namespace

PrivacyListManager* PrivacyListManager::getInstance()
{
    // A function-local static built on first use; the private constructor leaves this as the only
    // instance.
    static PrivacyListManager instance;
    return &instance;
}

PrivacyListManager::PrivacyListManager() = default;

void PrivacyListManager::registerLoginStep()
{
    // The factory hands the controller the same singleton on every call.
    session_manager::LoginSequenceController::registerStepManager(4, [] { return getInstance(); });
}

void PrivacyListManager::startup()
{
    // A timeout of zero or less leaves the request's own default in place.
    auto request = std::make_shared<RequestPrivacyLists>();
    if (m_timeout > 0)
        request->setTimeout(m_timeout);
    connect(request.get(), &Transaction::notifyResponseReady, this, &PrivacyListManager::onRequestReady);
    // A new sign-in knows nothing of the lists of the previous one: they may
    // have changed, or belong to another account.
    m_lists.clear();
    m_default.clear();
    m_enabled = false;
    m_invisiblePending = false;
    command_processor::CommandProcessor::getInstance()->addCommand(request);
    // Success is emitted right after queuing, before any answer, so a setInvisibleList() call
    // right after this is kept pending.
    Q_EMIT notifyStartupSuccess();
}

void PrivacyListManager::shutdown()
{
}

void PrivacyListManager::onRequestReady(Transaction::TransactionResult transactionResult)
{
    auto* request = senderAs<RequestPrivacyLists>(sender(), "onRequestReady", "RequestPrivacyLists");
    if (!request)
        return;
    if (!logResult("onRequestReady", *request, transactionResult)) {
        // The pending wish cannot be served once the names request failed, so it is dropped and
        // reported. m_enabled stays false.
        if (m_invisiblePending) {
            m_invisiblePending = false;
            LOG_ENTRY(ERROR) << "onRequestReady" << ": Invisible privacy list not available";
            Q_EMIT notifyActivationFailed(INVISIBLE_LIST_NAME);
        }
        return;
    }
    // The names are stored before sendInvisibleList runs so that it checks the new ones.
    m_default = request->getDefaultPrivacyList();
    m_lists = request->getPrivacyLists();
    m_enabled = true;
    if (m_invisiblePending) {
        m_invisiblePending = false;
        sendInvisibleList();
    }
}

void PrivacyListManager::setInvisibleList()
{
    // Before the names are known the wish is kept for their arrival.
    if (!m_enabled) {
        LOG_ENTRY(DEBUG) << "setInvisibleList" << ": privacy lists not known yet, activation kept for their arrival";
        m_invisiblePending = true;
        return;
    }
    sendInvisibleList();
}

void PrivacyListManager::sendInvisibleList()
{
    // For example, reported lists {"work", "invisible"} lead to activation, while {"work"} leads
    // to the failure signal.
    if (!m_lists.contains(INVISIBLE_LIST_NAME)) {
        LOG_ENTRY(ERROR) << "setInvisibleList" << "Invisible privacy list not available";
        Q_EMIT notifyActivationFailed(INVISIBLE_LIST_NAME);
        return;
    }
    activate(INVISIBLE_LIST_NAME);
}

void PrivacyListManager::setDefaultList()
{
    // Clearing the flag stops a names answer that arrives later from activating the invisible list
    // over this choice.
    m_invisiblePending = false;
    // If no default was reported, m_default is empty and the request declines every list.
    activate(m_default);
}

void PrivacyListManager::activate(const QString& listName)
{
    // Each call makes a new request, so two quick calls send two activations.
    auto request = std::make_shared<SetPrivacyList>(listName);
    if (m_timeout > 0)
        request->setTimeout(m_timeout);
    connect(request.get(), &Transaction::notifyResponseReady, this, &PrivacyListManager::onSetListRequestReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

void PrivacyListManager::onSetListRequestReady(Transaction::TransactionResult transactionResult)
{
    auto* request = senderAs<SetPrivacyList>(sender(), "onSetListRequestReady", "SetPrivacyList");
    if (!request)
        return;
    // The failure carries the request's own list name, which is empty for a declined default.
    if (!logResult("onSetListRequestReady", *request, transactionResult))
        Q_EMIT notifyActivationFailed(request->getListName());
}

} // namespace privacylist
