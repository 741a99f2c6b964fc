// The signed-in account. At each sign-in the manager builds the current
// user, loads its data in two start-up steps (account data and profile,
// then avatar and phone number), sends the user's first presence once step
// one's data have each loaded, failed or were not found, moves an avatar
// that exists only in the user's vCard to the avatar service (and, once the
// service holds it, empties the vCard's photo), and follows
// the server's echo of the user's own presence so that a nickname or
// personal message set from another client of the account is taken over.
//
// Each startup() reports success at once; the step's own verdict (success,
// or failures 8 to 11) follows when its data are in.
#pragma once

#include "command_library/transaction.h"
#include "command_processor/processcommandfunctor.h"
#include "shared/manager.h"
#include "shared_holders/datacontainer.h"

#include <memory>

namespace account_manager {

class CurrentUser;

class AccountManager : public shared::Manager
{
    Q_OBJECT
public:
    static AccountManager* getInstance();

    std::shared_ptr<CurrentUser> getCurrentUser() const { return m_currentUser; }

    // Adds the privacy lists (step 4) and this manager (steps 6 and 10) to
    // the login sequence, and hands confirmed new passwords to the session.
    static void registerLoginSteps();

Q_SIGNALS:
    void notifyPasswordChanged(QString password);

protected:
    std::shared_ptr<CurrentUser> m_currentUser;
};

// Takes over the nickname and personal message of the user's own presence
// as the server echoes it, from any resource of the same account.
class AccountManagerFunctor : public command_processor::ProcessCommandFunctor
{
public:
    explicit AccountManagerFunctor(std::shared_ptr<CurrentUser> user);
    ~AccountManagerFunctor() override;
    void operator()(std::shared_ptr<command_library::Command> command) override;

private:
    std::shared_ptr<CurrentUser> m_currentUser;
};

class AccountManagerImplementation : public AccountManager
{
    Q_OBJECT
public:
    AccountManagerImplementation();
    ~AccountManagerImplementation() override;

    void startup() override;
    void shutdown() override;

    int getStartupStep() const { return m_startupStep; }

private Q_SLOTS:
    void velmoraAccount_stateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);
    void profile_stateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);
    void avatar_stateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);
    void phone_stateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);
    void vcardavatar_transactionReady(command_library::Transaction::TransactionResult result);
    void movedAvatar_saveCompleted(bool ok);

private:
    void checkStepOneSuccess();
    void checkStepTwoSuccess();
    void disconnectStepOneSignals();
    void disconnectStepTwoSignals();
    void upgradeAvatar();
    void emptyVCardPhoto(const QString& otherElements);
    void sendFirstPresence();

    int m_startupStep = 0;
    bool m_stepOneDone = false;
    bool m_stepTwoDone = false;
    std::shared_ptr<AccountManagerFunctor> m_availabilityFunctor;
    bool m_vcardUpgradePending = false;
    // What the vCard held beside the photo being moved.
    QString m_vcardOtherElements;
};

} // namespace account_manager
