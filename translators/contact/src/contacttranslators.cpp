/*
 * Registers the contact group with the translator loader. Its callback subscribes one translator
 * class to each of five command kinds: the two invite-a-friend queries, sending an invitation,
 * sending the contact list and the location query. The registration runs the callback only through
 * the loader, so nothing is subscribed until the loader runs the group.
 */
#include "contacttranslators.h"

#include "contact_translators/geolocationtranslator.h"
#include "contact_translators/invitefriendtranslators.h"
#include "contact_translators/sendcontacttranslator.h"
#include "translator/translatormanager.h"

namespace translator {

void registerContactTranslators()
{
    TranslatorLoader::registerGroup(TranslatorLoader::CONTACT_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<InviteFriendLanguagesTranslator>(command_library::INVITE_FRIEND_LANGUAGES);
        loader.subscribeTypedTranslator<InviteFriendMessageTranslator>(command_library::INVITE_FRIEND_MESSAGE);
        loader.subscribeTypedTranslator<SendInviteMessageTranslator>(command_library::SEND_INVITE_FRIEND);
        loader.subscribeTypedTranslator<SendContactTranslator>(command_library::SEND_CONTACT_LIST);
        loader.subscribeTypedTranslator<GetGeoLocationTranslator>(command_library::GET_GEOLOCATION);
    });
}

} // namespace translator
