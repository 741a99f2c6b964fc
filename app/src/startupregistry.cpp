#include "startupregistry.h"

#include "account_manager/accountmanager.h"
#include "avatar/avatarmanager.h"
#include "calling/callingtranslators.h"
#include "calling/callmanagerimplementation.h"
#include "chatsessions/chatroommanager.h"
#include "chatsessions/chatsessionmanager.h"
#include "chat_translators/chatmessagetranslator.h"
#include "chat_translators/normalmessagetranslator.h"
#include "contact_manager/contactmanager.h"
#include "contact_translators/contacttranslators.h"
#include "filestore_manager/filestoremanager.h"
#include "geolocation/geolocationmanager.h"
#include "httpqueue/httpqueuemanager.h"
#include "ibb/transfermanager.h"
#include "media_translators/filestoretranslators.h"
#include "messaging/messagemanager.h"
#include "media_translators/transfertranslators.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanager.h"
#include "persistence/sqlitechathistoryexporter.h"
#include "phonebook/phonebookmanager.h"
#include "privacylist/privacylisttranslators.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "translator/sessionidentity.h"
#include "velmora_out/velmoraoutmanager.h"
#include "velmora_out/velmoraouttranslator.h"
#include "welkin/welkintranslators.h"

#include <QDesktopServices>
#include <QUrl>

namespace desktop_ui {

void registerComponents()
{
    // Who is signed in, for the translators.
    translator::SessionIdentity::setProviders(
        [] { return session_manager::SessionManager::getInstance()->getServerDomain(); },
        [] { return session_manager::SessionManager::getInstance()->getJabberId(); });

    // Translator groups.
    translator::registerSessionTranslators();
    translator::registerRosterPresenceTranslators();
    translator::registerPrivacyListTranslators();
    translator::registerChatTranslators();
    translator::registerNormalMessageTranslators();
    translator::registerContactTranslators();
    translator::registerTransferTranslators();
    translator::registerFilestoreTranslators();
    translator::registerWelkinTranslators();
    translator::registerVelmoraOutTranslators();
    translator::registerCallingTranslators();
    ibb::TransferManager::registerTranslators();

    // Login steps, by the managers that serve them.
    session_manager::LoginSequenceController::clearStepManagers();
    // Local storage opens the signed-in account's database.
    auto* storage = persistence::PersistenceManager::getInstance();
    storage->setAccountJidProvider([] {
        const auto jid = session_manager::SessionManager::getInstance()->getJabberId();
        return jid ? jid->getBareJabberId() : QString();
    });
    session_manager::LoginSequenceController::registerStepManager(0, [storage] { return storage; });
    services_manager::ServicesManager::registerLoginStep();
    // The HTTP queue (2) sends the avatars' downloads and the release check;
    // until it starts, what they queue waits.
    session_manager::LoginSequenceController::registerStepManager(
        2, [] { return httpqueue::HttpQueueManager::getInstance(); });
    avatar::AvatarManager::registerLoginStep();
    ibb::TransferManager::registerLoginStep();
    // The roster's steps bring profiles (2) and gateways (3) along, the
    // account's the privacy list (4).
    roster::RosterManager::registerLoginSteps();
    account_manager::AccountManager::registerLoginSteps();
    velmora_out::VelmoraOutManager::registerLoginStep();
    filestore_manager::FilestoreManager::registerLoginStep();
    // Chat history (7) and one-to-one sessions (8), the rooms, normal
    // messages and contact lists (11), the phone book (12).
    chatsessions::ChatSessionManager::registerLoginStep();
    chatsessions::ChatroomManager::registerLoginStep();
    messaging::MessageManager::registerLoginStep();
    contact_manager::ContactManager::registerLoginStep();
    phonebook::PhonebookManager::registerLoginStep();
    // The phone starts after the STUN test of step 9.
    calling::CallManagerImplementation::registerLoginStep();
    geolocation::GeoLocationManager::registerTranslators();

    // A finished chat-history export opens in the desktop's own viewer.
    persistence::SQLiteChatHistoryExporter::setPageOpener([](const QUrl& page) {
        if (page.isLocalFile())
            QDesktopServices::openUrl(page);
    });
}

} // namespace desktop_ui
