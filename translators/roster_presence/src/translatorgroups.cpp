/*
 * Registers the roster and presence translators with the translator loader in five feature groups:
 * account, profile, roster, search and gateway. Each group is a lambda that, given the loader,
 * subscribes one translator type per command identifier. The lambdas capture nothing and work only
 * through the loader they receive.
 */
#include "translatorgroups.h"

#include "accounttranslators.h"
#include "availabilitytranslator.h"
#include "changerosteritemtranslator.h"
#include "gatewaytranslators.h"
#include "gatewayusersettingstranslators.h"
#include "getlastseentranslator.h"
#include "getnotifiablerostertranslator.h"
#include "getrostertranslator.h"
#include "profiletranslators.h"
#include "rosterhashtranslator.h"
#include "searchtranslator.h"
#include "translator/translatormanager.h"

namespace translator {

using namespace command_library;

// Each registerGroup call pairs a group identifier with its subscription lambda.
void registerRosterPresenceTranslators()
{
    TranslatorLoader::registerGroup(TranslatorLoader::ACCOUNT_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<GetRegistrationSettingsTranslator>(GET_REGISTRATION_SETTINGS);
        loader.subscribeTypedTranslator<SetRegistrationSettingsTranslator>(SET_REGISTRATION_SETTINGS);
        loader.subscribeTypedTranslator<GetPhoneNumberTranslator>(GET_PHONE_NUMBER);
        loader.subscribeTypedTranslator<SetPhoneNumberTranslator>(SET_PHONE_NUMBER);
        loader.subscribeTypedTranslator<CorrectPhoneNumberTranslator>(CORRECT_PHONE_NUMBER);
    });
    TranslatorLoader::registerGroup(TranslatorLoader::PROFILE_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<GetProfileTranslator>(GET_PROFILE);
        loader.subscribeTypedTranslator<SetProfileTranslator>(SET_PROFILE);
    });
    TranslatorLoader::registerGroup(TranslatorLoader::ROSTER_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<AvailabilityTranslator>(AVAILABILITY);
        loader.subscribeTypedTranslator<GetRosterTranslator>(GET_ROSTER);
        loader.subscribeTypedTranslator<ChangeRosterItemTranslator>(CHANGE_ROSTER_ITEM);
        loader.subscribeTypedTranslator<GetNotifiableRosterTranslator>(GET_NOTIFIABLE_ROSTER);
        loader.subscribeTypedTranslator<RosterHashTranslator>(ROSTER_HASH);
        loader.subscribeTypedTranslator<GetLastSeenTranslator>(GET_LAST_SEEN);
    });
    TranslatorLoader::registerGroup(TranslatorLoader::SEARCH_GROUP, [](TranslatorLoader& loader) {
        // The search group holds only SearchTranslator, for the SEARCH command.
        loader.subscribeTypedTranslator<SearchTranslator>(SEARCH);
    });
    TranslatorLoader::registerGroup(TranslatorLoader::GATEWAY_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<GatewayRegistrationTranslator>(GATEWAY_REGISTRATION);
        loader.subscribeTypedTranslator<GatewayUnregistrationTranslator>(GATEWAY_UNREGISTRATION);
        // The same translator and command are also subscribed in the account group.
        loader.subscribeTypedTranslator<GetRegistrationSettingsTranslator>(GET_REGISTRATION_SETTINGS);
        loader.subscribeTypedTranslator<GetGatewayUserSettingsTranslator>(GET_GATEWAY_USER_SETTINGS);
        loader.subscribeTypedTranslator<SetGatewayUserSettingsTranslator>(SET_GATEWAY_USER_SETTINGS);
        loader.subscribeTypedTranslator<GatewayUrlRequestTranslator>(GATEWAY_URL_REQUEST);
    });
}

} // namespace translator
