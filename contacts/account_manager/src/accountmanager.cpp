/*
 * Runs the current user's account startup in two steps and keeps the user's alias and personal
 * message in line with the user's own presences. Step one begins on the first startup call. It
 * creates the current user, registers a functor for AVAILABILITY commands and refreshes the
 * writable profile and the account. Once both have settled, it applies the saved status and
 * nickname and sends the first presence. Step two begins on the next call and refreshes the avatar
 * and phone number. If the avatar is not found, it fetches the vCard photo, saves it as the avatar
 * and, once that save succeeds, empties the vCard photo. Every startup call and every completed
 * step emits notifyStartupSuccess, and failures emit notifyStartupFailure with a per-source error
 * code.
 */
#include "accountmanager.h"

#include "account_manager/currentuserimplementation.h"
#include "account_manager/phonenumber.h"
#include "account_manager/requesttimeout.h"
#include "account_manager/velmoraaccount.h"
#include "account_manager/writableprofile.h"
#include "command_library/avatarcommands.h"
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "privacylist/privacylistmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "translator/sessionidentity.h"
#include "shared_holders/avatarbase.h"

namespace account_manager {

using command_library::Transaction;
using shared::DataContainerStates;

namespace {

// A container has finished its query either way when it is loaded, failed or not found; any other
// state means it is still pending.
bool settled(DataContainerStates state)
{
    return state == shared::LOADED_STATE || state == shared::FAILED_STATE || state == shared::NOT_FOUND_STATE;
}

// Compares bare JIDs without case, so different resources of one account match; false when either
// side is null.
bool sameAccount(const std::shared_ptr<object_library::JabberId>& a, const std::shared_ptr<object_library::JabberId>& b)
{
    return a && b && a->getBareJabberId().compare(b->getBareJabberId(), Qt::CaseInsensitive) == 0;
}

} // namespace

// Function-local static: built on first use, and every later call returns the same object.
AccountManager* AccountManager::getInstance()
{
    static AccountManagerImplementation instance;
    return &instance;
}

void AccountManager::registerLoginSteps()
{
    privacylist::PrivacyListManager::registerLoginStep();
    // Both step numbers resolve to the singleton only when the login sequence asks for them.
    session_manager::LoginSequenceController::registerStepManager(6, [] { return getInstance(); });
    session_manager::LoginSequenceController::registerStepManager(10, [] { return getInstance(); });
    // The name a friend invitation carries.
    translator::SessionIdentity::setDisplayNameProvider([] {
        // An empty name is given while no current user exists yet.
        const auto user = getInstance()->getCurrentUser();
        return user ? user->getName() : QString();
    });
    // The connection is made once, so calling this again does not forward each password change
    // twice.
    static bool relayed = false;
    if (!relayed) {
        relayed = true;
        connect(getInstance(), &AccountManager::notifyPasswordChanged, session_manager::SessionManager::getInstance(),
                &session_manager::SessionManager::onPasswordChanged);
    }
}

AccountManagerImplementation::AccountManagerImplementation() = default;

AccountManagerImplementation::~AccountManagerImplementation() = default;

// Each call starts the step that m_startupStep selects. At 0, step one starts and the value moves
// to 1 at once. At 1, step two starts; checkStepTwoSuccess later sets 2. At 2, nothing starts, but
// success is still emitted.
void AccountManagerImplementation::startup()
{
    // Cleared on every call, so only a vCard fetch begun after this point can hold back step two.
    m_vcardUpgradePending = false;
    if (m_startupStep == 0) {
        LOG_ENTRY(DEBUG) << "AccountManager: Starting Account Manager...Step 1";
        const auto jid = translator::SessionIdentity::currentUser();
        m_currentUser = std::make_shared<CurrentUserImplementation>(jid, jid ? jid->getNode() : QString());
        connect(m_currentUser.get(), &CurrentUser::notifyPasswordChanged, this, &AccountManager::notifyPasswordChanged);

        auto* processor = command_processor::CommandProcessor::getInstance();
        // A functor from an earlier startup is removed first, so only one handles the user's
        // presences after a restart.
        if (m_availabilityFunctor)
            processor->unregisterFunctor(m_availabilityFunctor, command_library::AVAILABILITY,
                                         object_library::JabberId::JID_USER_WITH_RESOURCE);
        m_availabilityFunctor = std::make_shared<AccountManagerFunctor>(m_currentUser);
        processor->registerFunctor(m_availabilityFunctor, command_library::AVAILABILITY,
                                   object_library::JabberId::JID_USER_WITH_RESOURCE);

        // The flags are reset so the checks triggered by the coming answers can complete the step
        // again.
        m_stepOneDone = false;
        m_stepTwoDone = false;
        m_startupStep = 1;
        const auto profile = m_currentUser->getWritableProfile();
        const auto account = m_currentUser->getVelmoraAccount();
        if (profile)
            connect(profile.get(), &shared::DataContainer::notifyStateChanged, this,
                    &AccountManagerImplementation::profile_stateChanged);
        else
            LOG_ENTRY(ERROR) << "startup" << " Current user profile is null";
        if (account)
            connect(account.get(), &shared::DataContainer::notifyStateChanged, this,
                    &AccountManagerImplementation::velmoraAccount_stateChanged);
        else
            LOG_ENTRY(ERROR) << "startup" << " Current user Velmora account is null";
        // Both are connected before either asks: an answer given at once
        // must find the other's signal in place.
        if (profile)
            profile->refresh();
        if (account)
            account->refresh();
    } else if (m_startupStep == 1) {
        LOG_ENTRY(DEBUG) << "AccountManager: Starting Account Manager...Step 2";
        const auto avatar = m_currentUser ? m_currentUser->getAvatar() : nullptr;
        const auto phone = m_currentUser ? m_currentUser->getPhoneNumber() : nullptr;
        if (avatar)
            connect(avatar.get(), &shared::DataContainer::notifyStateChanged, this,
                    &AccountManagerImplementation::avatar_stateChanged);
        if (phone)
            connect(phone.get(), &shared::DataContainer::notifyStateChanged, this,
                    &AccountManagerImplementation::phone_stateChanged);
        // Both connections are made before either refresh, for the same reason as in step one.
        if (avatar)
            avatar->refresh();
        if (phone)
            phone->refresh();
    }
    // Emitted on every call, before any refresh answer arrives; the check methods emit again when
    // a step completes.
    Q_EMIT notifyStartupSuccess();
}

void AccountManagerImplementation::checkStepOneSuccess()
{
    // Both container signals call this, and the flag ensures fields and the first presence are
    // applied only once.
    if (m_stepOneDone || !m_currentUser)
        return;
    const auto account = m_currentUser->getVelmoraAccount();
    const auto profile = m_currentUser->getWritableProfile();
    if (!account || !profile) {
        LOG_ENTRY(WARNING) << "checkStepOneSuccess" << " getVelmoraAccount or getProfile is null for current user";
        return;
    }
    // Whatever the service's queries answer, the user comes online once
    // each has answered, failed or timed out.
    if (!settled(account->getState()) || !settled(profile->getState()))
        return;
    m_stepOneDone = true;
    // Saved status and nickname are used only when the profile actually loaded. A failed or
    // missing profile still lets the user come online.
    if (profile->getState() == shared::LOADED_STATE) {
        const QString message = profile->getField(QStringLiteral("status"));
        if (!message.isEmpty()) {
            m_currentUser->setSavedPersonalMessage(message);
            m_currentUser->emitPersonalMessageUpdated();
        }
        const QString nickname = profile->getField(QStringLiteral("nickname"));
        if (!nickname.isEmpty()) {
            m_currentUser->setSavedAlias(nickname);
            m_currentUser->emitAliasUpdated();
        }
    }
    sendFirstPresence();
    // Once step one is done the state signals are no longer needed, so later profile or account
    // changes don't reach this.
    disconnectStepOneSignals();
    LOG_ENTRY(DEBUG) << "AccountManager: Step 1 completed";
    Q_EMIT notifyStartupSuccess();
}

void AccountManagerImplementation::sendFirstPresence()
{
    const QVariant initial = settings::SettingsManager::getApplicationSetting(settings::InitialAvailability);
    // With no stored setting the presence goes out as it is; otherwise the stored description
    // becomes the presence status.
    if (initial.isNull()) {
        m_currentUser->sendUserPresence();
        return;
    }
    object_library::PresenceStatusEnum status =
        object_library::PresenceStatusEnum::GetEnumFromDescription(initial.toString());
    // A text that names no status is taken for the default, "chat".
    if (status.getValue() == object_library::STATUS_UNKNOWN)
        status = object_library::STATUS_CHAT;
    m_currentUser->setPresenceStatus(status);
}

// Step two needs the avatar loaded or not found, no vCard fetch pending, and the phone number
// loaded. A missing phone holder, or one not loaded, keeps the step open.
void AccountManagerImplementation::checkStepTwoSuccess()
{
    if (m_stepTwoDone || !m_currentUser)
        return;
    // Until the avatar subsystem registers its source there is no avatar
    // holder, and step two ends on the phone number alone.
    const auto avatar = m_currentUser->getAvatar();
    if (avatar && avatar->getState() != shared::LOADED_STATE && avatar->getState() != shared::NOT_FOUND_STATE)
        return;
    if (m_vcardUpgradePending)
        return;
    const auto phone = m_currentUser->getPhoneNumber();
    if (!phone || phone->getState() != shared::LOADED_STATE)
        return;
    m_stepTwoDone = true;
    m_startupStep = 2;
    disconnectStepTwoSignals();
    LOG_ENTRY(DEBUG) << "AccountManager: Step 2 completed";
    Q_EMIT notifyStartupSuccess();
}

// The failure is reported, yet the check still runs: a failed container counts as settled, so step
// one can still complete after this signal.
void AccountManagerImplementation::velmoraAccount_stateChanged(DataContainerStates, DataContainerStates newState)
{
    if (newState == shared::FAILED_STATE) {
        LOG_ENTRY(INFO) << "velmoraAccount_stateChanged" << "AccountManager startup failed.";
        Q_EMIT notifyStartupFailure(error_codes::ACCOUNT_DATA_ERROR);
    }
    checkStepOneSuccess();
}

// As for the account, a failed profile is reported and still lets step one complete through the
// check.
void AccountManagerImplementation::profile_stateChanged(DataContainerStates, DataContainerStates newState)
{
    if (newState == shared::FAILED_STATE) {
        LOG_ENTRY(INFO) << "profile_stateChanged" << "AccountManager startup failed.";
        Q_EMIT notifyStartupFailure(error_codes::PROFILE_ERROR);
    }
    checkStepOneSuccess();
}

// A failure drops both step-two connections before reporting. The recheck that follows cannot
// complete the step while the avatar stays failed. NOT_FOUND marks a vCard fetch as pending, which
// holds step two until vcardavatar_transactionReady clears the flag and rechecks.
void AccountManagerImplementation::avatar_stateChanged(DataContainerStates, DataContainerStates newState)
{
    if (newState == shared::FAILED_STATE) {
        disconnectStepTwoSignals();
        LOG_ENTRY(INFO) << "avatar_stateChanged" << "AccountManager startup failed.";
        Q_EMIT notifyStartupFailure(error_codes::AVATAR_ERROR);
        checkStepTwoSuccess();
        return;
    }
    if (newState == shared::NOT_FOUND_STATE) {
        m_vcardUpgradePending = true;
        upgradeAvatar();
        return;
    }
    checkStepTwoSuccess();
}

// No recheck follows a phone failure, because a phone number that is not loaded can never complete
// step two.
void AccountManagerImplementation::phone_stateChanged(DataContainerStates, DataContainerStates newState)
{
    if (newState == shared::FAILED_STATE) {
        disconnectStepTwoSignals();
        LOG_ENTRY(INFO) << "phone_stateChanged" << "AccountManager startup failed.";
        Q_EMIT notifyStartupFailure(error_codes::PHONE_NUMBER_ERROR);
        return;
    }
    checkStepTwoSuccess();
}

// Qt's disconnect is a no-op when the connection is gone, so shutdown can call this after step one
// has already disconnected.
void AccountManagerImplementation::disconnectStepOneSignals()
{
    if (!m_currentUser)
        return;
    if (const auto account = m_currentUser->getVelmoraAccount())
        disconnect(account.get(), &shared::DataContainer::notifyStateChanged, this,
                   &AccountManagerImplementation::velmoraAccount_stateChanged);
    if (const auto profile = m_currentUser->getWritableProfile())
        disconnect(profile.get(), &shared::DataContainer::notifyStateChanged, this,
                   &AccountManagerImplementation::profile_stateChanged);
}

void AccountManagerImplementation::disconnectStepTwoSignals()
{
    if (!m_currentUser)
        return;
    if (const auto phone = m_currentUser->getPhoneNumber())
        disconnect(phone.get(), &shared::DataContainer::notifyStateChanged, this,
                   &AccountManagerImplementation::phone_stateChanged);
    if (const auto avatar = m_currentUser->getAvatar())
        disconnect(avatar.get(), &shared::DataContainer::notifyStateChanged, this,
                   &AccountManagerImplementation::avatar_stateChanged);
}

// The request's timeout is applied before it is queued; the answer arrives through
// vcardavatar_transactionReady, found there by sender().
void AccountManagerImplementation::upgradeAvatar()
{
    LOG_ENTRY(DEBUG) << "AccountManager: Avatar not found, checking v-card";
    auto request = std::make_shared<command_library::GetAvatar>(m_currentUser->getJabberId(), false);
    RequestTimeout::apply(*request);
    connect(request.get(), &Transaction::notifyResponseReady, this,
            &AccountManagerImplementation::vcardavatar_transactionReady);
    command_processor::CommandProcessor::getInstance()->addCommand(request);
}

// A failed request, a missing photo, an empty photo or a missing user only clears the pending
// flag. With a photo, the other vCard elements are kept for the later vCard rewrite. The photo is
// then saved as the avatar, and the vCard is only emptied once that save reports completion. The
// flag is cleared in every case, so step two can finish whether or not the photo moves.
void AccountManagerImplementation::vcardavatar_transactionReady(Transaction::TransactionResult result)
{
    auto* request = dynamic_cast<command_library::GetAvatar*>(sender());
    if (result == Transaction::TRANSACTION_SUCCESS && request && request->getAvatarData() && m_currentUser) {
        const auto picture = request->getAvatarData();
        if (picture->getData().isEmpty()) {
            LOG_ENTRY(DEBUG) << "AccountManager: Avatar from vcard is empty. Nothing to do here";
        } else {
            LOG_ENTRY(DEBUG) << "AccountManager: Got avatar from V-card";
            m_vcardOtherElements = request->getOtherVCardElements();
            connect(m_currentUser.get(), &CurrentUser::notifyAvatarSaveCompleted, this,
                    &AccountManagerImplementation::movedAvatar_saveCompleted);
            m_currentUser->setAvatar(picture);
            m_currentUser->saveOnlyAvatar();
        }
    }
    m_vcardUpgradePending = false;
    checkStepTwoSuccess();
}

// Disconnects itself first so a later avatar save does not rerun the move. The kept elements are
// taken and cleared before either branch.
void AccountManagerImplementation::movedAvatar_saveCompleted(bool ok)
{
    disconnect(m_currentUser.get(), &CurrentUser::notifyAvatarSaveCompleted, this,
               &AccountManagerImplementation::movedAvatar_saveCompleted);
    const QString otherElements = m_vcardOtherElements;
    m_vcardOtherElements.clear();
    // Until the avatar service holds the picture, the vCard's photo is its
    // only copy: it stays.
    if (!ok) {
        LOG_ENTRY(DEBUG) << "AccountManager: vCard avatar not moved; the vCard keeps its photo";
        return;
    }
    emptyVCardPhoto(otherElements);
}

void AccountManagerImplementation::emptyVCardPhoto(const QString& otherElements)
{
    if (!m_currentUser)
        return;
    LOG_ENTRY(DEBUG) << "AccountManager: vCard avatar moved; emptying the vCard photo";
    // A vCard store replaces the whole vCard, so the rest of it goes along.
    auto store = std::make_shared<command_library::SetAvatar>(
        std::make_shared<object_library::AvatarData>(QByteArray(), QString(),
                                                     object_library::AvatarData::DEFAULT_HEIGHT,
                                                     object_library::AvatarData::DEFAULT_WIDTH, QString()),
        m_currentUser->getJabberId());
    store->setOtherVCardElements(otherElements);
    // Nothing waits for the answer; it is only logged.
    connect(store.get(), &Transaction::notifyResponseReady, this, [](Transaction::TransactionResult result) {
        LOG_ENTRY(DEBUG) << "AccountManager: emptying the vCard photo ended with " << static_cast<int>(result);
    });
    command_processor::CommandProcessor::getInstance()->addCommand(store);
}

// m_startupStep returns to 0 so the next startup begins at step one. The message is logged both
// when there is no functor and when unregistering fails; the pointer is dropped either way.
void AccountManagerImplementation::shutdown()
{
    disconnectStepOneSignals();
    disconnectStepTwoSignals();
    m_startupStep = 0;
    if (!m_availabilityFunctor
        || !command_processor::CommandProcessor::getInstance()->unregisterFunctor(
            m_availabilityFunctor, command_library::AVAILABILITY, object_library::JabberId::JID_USER_WITH_RESOURCE))
        LOG_ENTRY(DEBUG) << "AccountManager: can't unregister availability functor";
    m_availabilityFunctor.reset();
}

AccountManagerFunctor::AccountManagerFunctor(std::shared_ptr<CurrentUser> user)
    : m_currentUser(std::move(user))
{
}

AccountManagerFunctor::~AccountManagerFunctor() = default;

// Acts only on AVAILABILITY commands from the user's own account (bare JID, any resource) that
// carry data and are not unavailable. An empty alias is ignored rather than clearing the user's
// alias. The personal message is copied even when empty, so a presence without one clears it. The
// received values are saved only if something changed.
void AccountManagerFunctor::operator()(std::shared_ptr<command_library::Command> command)
{
    if (!command || command->getType() != command_library::AVAILABILITY || !m_currentUser)
        return;
    const auto presence = std::dynamic_pointer_cast<command_library::AvailabilityCommand>(command);
    // The kind matched but the object is not an AvailabilityCommand; it is logged and ignored.
    if (!presence) {
        logCastError();
        return;
    }
    const auto data = presence->getAvailabilityData();
    if (!sameAccount(presence->getFromJid(), m_currentUser->getJabberId()) || !data
        || data->getType() == QLatin1String("unavailable"))
        return;
    bool changed = false;
    if (!data->getAlias().isEmpty() && data->getAlias() != m_currentUser->getAlias()) {
        m_currentUser->setAlias(data->getAlias());
        LOG_ENTRY(DEBUG) << "AccountManager: Alias updated from current user presence";
        changed = true;
    }
    if (data->getPersonalMessage() != m_currentUser->getPersonalMessage()) {
        m_currentUser->setPersonalMessage(data->getPersonalMessage());
        LOG_ENTRY(DEBUG) << "AccountManager: Personal message updated from current user presence";
        changed = true;
    }
    if (changed)
        m_currentUser->saveReceivedAlias();
}

} // namespace account_manager
