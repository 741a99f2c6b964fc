#include "calling/callingtranslators.h"

#include "calling/jingleanswertranslators.h"
#include "calling/jinglerequesttranslator.h"
#include "translator/translatormanager.h"

namespace translator {

void registerCallingTranslators()
{
    TranslatorLoader::registerGroup(TranslatorLoader::CALLING_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<JingleErrorTranslator>(command_library::JINGLE_ERROR);
        loader.subscribeTypedTranslator<JingleRequestTranslator>(command_library::JINGLE_REQUEST);
        loader.subscribeTypedTranslator<JingleResultTranslator>(command_library::JINGLE_RESULT);
    });
}

} // namespace translator
