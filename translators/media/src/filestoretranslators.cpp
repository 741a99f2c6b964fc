#include "filestoretranslators.h"

#include "translator/translatormanager.h"
#include "uploadtranslators.h"

namespace translator {

using namespace command_library;

void registerFilestoreTranslators()
{
    TranslatorLoader::registerGroup(TranslatorLoader::FILESTORE_GROUP, [](TranslatorLoader& loader) {
        loader.subscribeTypedTranslator<StartUploadTranslator>(START_UPLOAD_SESSION);
        loader.subscribeTypedTranslator<OpenUploadTranslator>(OPEN_UPLOAD);
        loader.subscribeTypedTranslator<CloseUploadTranslator>(CLOSE_UPLOAD);
        loader.subscribeTypedTranslator<SendDataTranslator>(SEND_DATA);
    });
}

} // namespace translator
