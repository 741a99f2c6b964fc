/*
 * Adds a loader group for calling that, when the group loads, subscribes five typed translators to
 * their command types: the Jingle error, request and result translators, the conference call
 * translator and the relay channel request translator.
 */
#include "calling/callingtranslators.h"

#include "calling/conferencecalltranslator.h"
#include "calling/jingleanswertranslators.h"
#include "calling/jinglerequesttranslator.h"
#include "calling/relaychanneltranslator.h"
#include "translator/translatormanager.h"

namespace translator {

void registerCallingTranslators()
{
    // Subscription is deferred to the lambda, so nothing is subscribed until the loader runs the
    // CALLING_GROUP.
    TranslatorLoader::registerGroup(TranslatorLoader::CALLING_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<JingleErrorTranslator>(command_library::JINGLE_ERROR);
        loader.subscribeTypedTranslator<JingleRequestTranslator>(command_library::JINGLE_REQUEST);
        loader.subscribeTypedTranslator<JingleResultTranslator>(command_library::JINGLE_RESULT);
        loader.subscribeTypedTranslator<ConferenceCallTranslator>(command_library::CONFERENCE_CALL);
        loader.subscribeTypedTranslator<RelayChannelRequestTranslator>(command_library::RELAY_CHANNEL_REQUEST);
    });
}

} // namespace translator
