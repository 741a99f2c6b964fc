// What the chat-session tests share: alice signed in on a fake channel with
// a real account database in a throw-away folder, the chat translators
// registered as at start-up, both chat managers started, and helpers to
// deliver stanzas from peers and read what alice sent.
#pragma once

#include "../../../translators/roster_presence/tests/stanzatesting.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuserimplementation.h"
#include "chat_translators/chatmessagetranslator.h"
#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatsessionmanager.h"
#include "chatsessions/notificationidgenerator.h"
#include "chatsessions/notificationtimeoutcache.h"
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "persistence/chathistorycontainer.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/sqlitechathistorycontainer.h"
#include "service_domains/serviceenums.h"
#include "testsupport.h"
#include "translator/errorcommandtranslator.h"
#include "translator/translatormanager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace chat_testing {

// ALICE includes a resource, while BOB and CAROL are bare addresses.
inline const QString ALICE = QStringLiteral("alice@velmora.test/desk");
inline const QString BOB = QStringLiteral("bob@velmora.test");
inline const QString CAROL = QStringLiteral("carol@velmora.test");

// The account manager keeps its user for its subclasses only.
struct AccountAccess : account_manager::AccountManager {
    static void setCurrentUser(std::shared_ptr<account_manager::CurrentUser> user)
    {
        // A pointer to member taken through the derived class reaches the protected m_currentUser
        // of the singleton.
        account_manager::AccountManager::getInstance()->*(&AccountAccess::m_currentUser) = std::move(user);
    }
};

class ChatOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder has to exist before storage is pointed at it.
        ASSERT_TRUE(folder.isValid());
        translator_testing::signIn(ALICE);
        shared::ServiceEnums::getInstance()->setServerDomain(QStringLiteral("velmora.test"));
        translator::registerChatTranslators();
        // The fake channel is set before startup, so every stanza goes through it.
        processor()->setChannel(channel);
        processor()->startup();
        // Both providers are set before storage()->startup, which reads them.
        storage()->setDataFolderProvider([this] { return folder.path(); });
        storage()->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
        storage()->startup();
        history()->setFlushInterval(20);
        const auto jid = std::make_shared<object_library::JabberId>(ALICE);
        AccountAccess::setCurrentUser(
            std::make_shared<account_manager::CurrentUserImplementation>(jid, QStringLiteral("Alice")));
        // Set before manager()->startup, so caches made during a test get a 60000 ms wait and a 20
        // ms tick.
        chatsessions::NotificationTimeoutCache::setDefaultIntervals(60000, 20);
        chatsessions::ChatHistoryManager::getInstance()->startup();
        manager()->startup();
    }

    // Shuts down in roughly the reverse order of SetUp, and restores the cache defaults and the
    // signed-in user so the next test starts clean.
    void TearDown() override
    {
        manager()->shutdown();
        chatsessions::ChatHistoryManager::getInstance()->shutdown();
        chatsessions::NotificationTimeoutCache::setDefaultIntervals(0, 0);
        AccountAccess::setCurrentUser(nullptr);
        processor()->shutdown();
        processor()->setChannel(nullptr);
        storage()->shutdown();
        translator_testing::signIn(QString());
    }

    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }
    static chatsessions::ChatSessionManager* manager() { return chatsessions::ChatSessionManager::getInstance(); }
    static persistence::PersistenceManagerImplementation* storage()
    {
        return static_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
    }
    static persistence::SQLiteChatHistoryContainer* history()
    {
        return static_cast<persistence::SQLiteChatHistoryContainer*>(storage()->getChatHistoryContainer());
    }

    void deliver(const QString& xml) { channel->deliver(xml); }

    // A stanza from a peer to alice: <message from=... to=alice ...>inner</message>.
    void fromPeer(const QString& from, const QString& attributes, const QString& inner)
    {
        // The four arguments fill %1 to %4: sender, ALICE, extra attributes, inner content.
        deliver(QStringLiteral("<message from='%1' to='%2' %3>%4</message>").arg(from, ALICE, attributes, inner));
    }

    // The sent stanzas read back as documents.
    QList<QDomElement> sentMessages() const
    {
        QList<QDomElement> list;
        for (const auto& stanza : channel->sent) {
            const QDomDocument document = translator_testing::readBack(stanza);
            // Only message elements are kept; other sent stanzas are skipped.
            if (document.documentElement().tagName() == QLatin1String("message"))
                list.append(document.documentElement());
        }
        return list;
    }

    // QTemporaryDir removes its folder when the fixture is destroyed.
    QTemporaryDir folder;
    // Each test gets a fresh channel, so sent starts empty.
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

} // namespace chat_testing
