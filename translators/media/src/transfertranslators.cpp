/*
 * Registers three translator groups with the translator loader: avatars, the phone book and the
 * version check. Each group is a hook that subscribes one translator class per command type. The
 * lambdas do nothing until the loader calls them with itself, so this function only hands over the
 * hooks.
 */
#include "transfertranslators.h"

#include "avatarservice.h"
#include "avatartranslators.h"
#include "checkversiontranslator.h"
#include "phonebooktranslators.h"
#include "translator/translatormanager.h"
#include "velmoraavatartranslators.h"

namespace translator {

using namespace command_library;

void registerTransferTranslators()
{
    // Six avatar command types, including the upload address request and the notice that the
    // current user's avatar changed.
    TranslatorLoader::registerGroup(TranslatorLoader::AVATAR_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<GetAvatarTranslator>(GET_AVATAR);
        loader.subscribeTypedTranslator<SetAvatarTranslator>(SET_AVATAR);
        loader.subscribeTypedTranslator<GetVelmoraAvatarTranslator>(GET_VELMORA_AVATAR);
        loader.subscribeTypedTranslator<RemoveVelmoraAvatarTranslator>(REMOVE_VELMORA_AVATAR);
        loader.subscribeTypedTranslator<HttpAvatarUploadURLTranslator>(GET_AVATAR_UPLOAD_URL);
        loader.subscribeTypedTranslator<CurrentUserAvatarChangedCommandTranslator>(CURRENTUSER_AVATAR_CHANGED);
    });
    // The five phone-book command types, each paired with its translator class.
    TranslatorLoader::registerGroup(TranslatorLoader::PHONEBOOK_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<GetPhonebookTranslator>(GET_PHONEBOOK);
        loader.subscribeTypedTranslator<SetPhonebookTranslator>(SET_PHONEBOOK);
        loader.subscribeTypedTranslator<UpdatePhoneEntryTranslator>(UPDATE_PHONE_ENTRY);
        loader.subscribeTypedTranslator<DeletePhoneEntryTranslator>(DELETE_PHONE_ENTRY);
        loader.subscribeTypedTranslator<CheckPhonebookAvailabilityTranslator>(CHECK_PHONEBOOK_AVAILABILITY);
    });
    TranslatorLoader::registerGroup(TranslatorLoader::CHECK_VERSION_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<CheckVersionTranslator>(CHECK_VERSION);
    });
}

} // namespace translator
