// The phone-book manager on the command bus with a stand-in connection and
// the component's answers delivered as the server would, in the orders and
// outcomes the scripted component cannot produce.
#include "fakechannel.h"

#include "command_processor/commandprocessor.h"
#include "media_translators/transfertranslators.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "phonebook/phonebookmanager.h"
#include "service_domains/serviceenums.h"
#include "services_manager/servicesmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using phonebook::PhonebookManager;
using Entry = std::shared_ptr<object_library::PhonebookEntry>;

// The server domain fed to the session identity, the service enums and the disco answer. The
// component address "phonebook.velmora.test" that answer() and startWith() use is written out by
// hand, so it must be changed along with this value.
const QString DOMAIN_NAME = QStringLiteral("velmora.test");

// Each test gets a new FakeChannel, but the processor and the managers are singletons shared
// across tests. TearDown therefore has to shut each of them down and detach the channel, or state
// and connections from one test carry into the next.
class PhonebookOnTheBus : public ::testing::Test
{
protected:
    // The identity providers and the server domain are set before the translators are registered
    // and the processor starts. The user is a fixed full address with a resource.
    void SetUp() override
    {
        const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
        // The second lambda captures the shared pointer, so every call returns the same JabberId
        // object.
        translator::SessionIdentity::setProviders([] { return DOMAIN_NAME; }, [user] { return user; });
        shared::ServiceEnums::getInstance()->setServerDomain(DOMAIN_NAME);
        translator::registerSessionTranslators();
        translator::registerTransferTranslators();
        processor()->setChannel(channel);
        processor()->startup();
    }
    // Every singleton started in SetUp or in a test is stopped here. The providers are cleared
    // last, so no later test sees this test's user.
    void TearDown() override
    {
        manager()->shutdown();
        services_manager::ServicesManager::getInstance()->shutdown();
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator::SessionIdentity::setProviders(nullptr, nullptr);
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }
    static PhonebookManager* manager() { return PhonebookManager::getInstance(); }

    // Starting the services manager must send exactly one request, the disco#items query. The
    // reply reuses that request's stanza id so the processor can match it, and lists one item per
    // given address. The sent list is cleared before and after, so index 0 in a test is the first
    // request made by the phone-book manager.
    void discover(const QStringList& items)
    {
        channel->sent.clear();
        services_manager::ServicesManager::getInstance()->startup();
        ASSERT_EQ(channel->sent.size(), 1);
        QString list;
        for (const QString& item : items)
            list += QStringLiteral("<item jid='%1'/>").arg(item);
        channel->deliver(QStringLiteral("<iq type='result' id='%1' from='%2'><query "
                                        "xmlns='http://jabber.org/protocol/disco#items'>%3</query></iq>")
                             .arg(channel->sent.first()->getStanzaId(), DOMAIN_NAME, list));
        channel->sent.clear();
    }
    QDomElement sent(int index) const { return channel->sent.at(index)->getStanza()->documentElement(); }
    // Gives the first child's tag and namespace joined by a space, e.g. "phonebookcheck
    // velmora:phonebook". Tests use it to tell a fetch ("velmora:phonebook") from a merge
    // ("velmora:phonebook#merge").
    QString payloadName(int index) const
    {
        const QDomElement child = sent(index).firstChildElement();
        return child.tagName() + QLatin1Char(' ') + child.attribute(QStringLiteral("xmlns"));
    }
    // Replies to the request at that index using its stanza id. With error set, the reply is a
    // cancel/not-allowed error and the payload is ignored. An empty payload gives a bare result.
    void answer(int index, const QString& payload, bool error = false)
    {
        const auto request = channel->sent.at(index);
        channel->deliver(error ? QStringLiteral("<iq type='error' id='%1' from='phonebook.velmora.test'><error "
                                                "type='cancel'><not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                                "</error></iq>")
                                     .arg(request->getStanzaId())
                               : QStringLiteral("<iq type='result' id='%1' from='phonebook.velmora.test'>%2</iq>")
                                     .arg(request->getStanzaId(), payload));
    }
    // Signs in with the component present and answers its check.
    void startWith(bool stored)
    {
        // Because the component appears in disco, startup's only request is the check. The
        // "available" flag in its answer decides whether a fetch follows.
        discover({QStringLiteral("phonebook.velmora.test")});
        QSignalSpy success(manager(), &PhonebookManager::notifyStartupSuccess);
        manager()->startup();
        ASSERT_EQ(channel->sent.size(), 1);
        EXPECT_EQ(payloadName(0), QStringLiteral("phonebookcheck velmora:phonebook"));
        answer(0, QStringLiteral("<phonebookcheck xmlns='velmora:phonebook'><available>%1</available>"
                                 "<count>1</count></phonebookcheck>")
                      .arg(stored ? QStringLiteral("true") : QStringLiteral("false")));
        ASSERT_EQ(success.count(), 1);
        ASSERT_TRUE(manager()->isStarted());
    }
    // Every entry's last name is "Doe"; only the first name varies. No guid or luid is set, which
    // the no-guid tests rely on.
    static Entry entry(const char* first)
    {
        return std::make_shared<object_library::PhonebookEntry>(QString::fromUtf8(first), QStringLiteral("Doe"));
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

// The disco answer lists only an unrelated service, so the phone-book startup fails and no book
// exists. Each operation is then refused through its own failure signal, and nothing reaches the
// channel.
TEST_F(PhonebookOnTheBus, WithoutTheComponentEveryOperationFailsAtOnce)
{
    discover({QStringLiteral("avatar.velmora.test")});
    QSignalSpy failure(manager(), &PhonebookManager::notifyStartupFailure);
    manager()->startup();
    ASSERT_EQ(failure.count(), 1);
    // This is the first argument of the first emission.
    EXPECT_EQ(failure.at(0).at(0).value<error_codes::SignInError>(), error_codes::PHONEBOOK_ERROR);
    EXPECT_FALSE(manager()->getPhonebook());
    QSignalSpy addFailed(manager(), &PhonebookManager::notifyPhonebookEntryAddFailed);
    QSignalSpy updateFailed(manager(), &PhonebookManager::notifyPhonebookEntryUpdateFailed);
    QSignalSpy removeFailed(manager(), &PhonebookManager::notifyPhonebookEntryRemoveFailed);
    const Entry e = entry("Ann");
    e->setGuid(QStringLiteral("g1"));
    manager()->addPhonebookEntry(e);
    manager()->updatePhonebookEntry(e);
    manager()->removePhonebookEntry(e);
    // The sum only proves three failures in total across the three signals.
    EXPECT_EQ(addFailed.count() + updateFailed.count() + removeFailed.count(), 3);
    EXPECT_TRUE(e->getLuid().isEmpty());  // a refused add uses no number
    EXPECT_TRUE(channel->sent.isEmpty());
}

// With available=true, the check's answer leads to a second request that fetches the book. The
// fetch's answer fills the book and marks it LOADED_STATE.
TEST_F(PhonebookOnTheBus, AStoredBookIsFetchedAfterStartupSucceeded)
{
    startWith(true);
    // Index 0 is the check and index 1 is the fetch.
    ASSERT_EQ(channel->sent.size(), 2);
    EXPECT_EQ(payloadName(1), QStringLiteral("phonebook velmora:phonebook"));
    answer(1, QStringLiteral("<phonebook xmlns='velmora:phonebook'><entry guid='g1'><firstname>Ann</firstname>"
                             "<number type='1'>+155501</number></entry></phonebook>"));
    const auto book = manager()->getPhonebook();
    EXPECT_EQ(book->getState(), shared::LOADED_STATE);
    ASSERT_EQ(book->getEntries().size(), 1);
    EXPECT_EQ(book->getEntries().first()->getGuid(), QStringLiteral("g1"));
}

// Without a stored book, the first add creates the book holding just that entry. The second add is
// held until the creation is answered and then goes out as a merge. Each answer links its guid to
// a local entry through the luid the manager gave that entry.
TEST_F(PhonebookOnTheBus, TwoQuickAddsWithoutAStoredBookKeepBothEntries)
{
    startWith(false);
    ASSERT_EQ(channel->sent.size(), 1);  // no fetch without a stored book
    QSignalSpy added(manager(), &PhonebookManager::notifyPhonebookEntryAdded);
    const Entry first = entry("Ann");
    const Entry second = entry("Ben");
    manager()->addPhonebookEntry(first);
    manager()->addPhonebookEntry(second);
    ASSERT_EQ(channel->sent.size(), 2);  // the second waits for the creation
    EXPECT_EQ(payloadName(1), QStringLiteral("phonebook velmora:phonebook"));
    EXPECT_EQ(sent(1).elementsByTagName(QStringLiteral("entry")).size(), 1);
    // The answer names the entry by the luid the manager set on first, and the manager copies guid
    // "g1" onto it.
    answer(1, QStringLiteral("<phonebook xmlns='velmora:phonebook'><entry guid='g1' luid='%1'/></phonebook>")
                  .arg(first->getLuid()));
    EXPECT_EQ(first->getGuid(), QStringLiteral("g1"));
    ASSERT_EQ(channel->sent.size(), 3);
    EXPECT_EQ(payloadName(2), QStringLiteral("phonebook velmora:phonebook#merge"));
    answer(2, QStringLiteral("<phonebook xmlns='velmora:phonebook#merge'><entry guid='g2' luid='%1'/></phonebook>")
                  .arg(second->getLuid()));
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(manager()->getPhonebook()->getEntries(), (QList<Entry>{first, second}));
    EXPECT_TRUE(manager()->getPhonebook()->isAvailable());
    // Luids are handed out in sequence: if first got 5, second got 6.
    EXPECT_EQ(second->getLuid().toInt(), first->getLuid().toInt() + 1);
}

// The failed creation reports only the first entry's add. Since there is still no book, the
// waiting second add goes out as a new creation rather than a merge. An empty answer to it counts
// as success.
TEST_F(PhonebookOnTheBus, AFailedCreationLetsTheWaitingAddCreateTheBook)
{
    startWith(false);
    QSignalSpy added(manager(), &PhonebookManager::notifyPhonebookEntryAdded);
    QSignalSpy failed(manager(), &PhonebookManager::notifyPhonebookEntryAddFailed);
    const Entry first = entry("Ann");
    const Entry second = entry("Ben");
    manager()->addPhonebookEntry(first);
    manager()->addPhonebookEntry(second);
    // This is an error reply, so the payload is ignored.
    answer(1, QString(), true);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).value<Entry>(), first);
    ASSERT_EQ(channel->sent.size(), 3);
    EXPECT_EQ(payloadName(2), QStringLiteral("phonebook velmora:phonebook"));  // a creation again
    answer(2, QStringLiteral("<phonebook xmlns='velmora:phonebook'/>"));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(manager()->getPhonebook()->getEntries(), QList<Entry>{second});
}

// One case of the table: name becomes the test-name suffix, and update picks update over remove.
struct NoGuidRow {
    const char* name;
    bool update;
};

class PhonebookWithoutGuid : public PhonebookOnTheBus, public ::testing::WithParamInterface<NoGuidRow>
{
};

// entry() sets no guid, so the operation must fail at once without any request.
TEST_P(PhonebookWithoutGuid, IsRefusedWithoutTraffic)
{
    startWith(false);
    const int before = channel->sent.size();
    QSignalSpy updateFailed(manager(), &PhonebookManager::notifyPhonebookEntryUpdateFailed);
    QSignalSpy removeFailed(manager(), &PhonebookManager::notifyPhonebookEntryRemoveFailed);
    const Entry e = entry("Ann");
    if (GetParam().update)
        manager()->updatePhonebookEntry(e);
    else
        manager()->removePhonebookEntry(e);
    EXPECT_EQ(channel->sent.size(), before);
    EXPECT_EQ((GetParam().update ? updateFailed : removeFailed).count(), 1);
}

// This produces Table/PhonebookWithoutGuid.IsRefusedWithoutTraffic/Update and .../Delete.
INSTANTIATE_TEST_SUITE_P(Table, PhonebookWithoutGuid,
                         ::testing::Values(NoGuidRow{"Update", true}, NoGuidRow{"Delete", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fetch, the removal and the add are all sent before shutdown, and their answers arrive after
// it.
TEST_F(PhonebookOnTheBus, AnAnswerAfterShutdownChangesNothing)
{
    startWith(true);
    const Entry e = entry("Ann");
    e->setGuid(QStringLiteral("g1"));
    manager()->removePhonebookEntry(e);
    manager()->addPhonebookEntry(entry("Ben"));
    // Requests so far are 0 check, 1 fetch, 2 removal, 3 add, so removal is 4 - 2 = 2.
    const int removal = channel->sent.size() - 2;
    manager()->shutdown();
    // The spies are created after shutdown, so they count only what the late answers cause.
    QSignalSpy removed(manager(), &PhonebookManager::notifyPhonebookEntryRemoved);
    QSignalSpy added(manager(), &PhonebookManager::notifyPhonebookEntryAdded);
    QSignalSpy addFailed(manager(), &PhonebookManager::notifyPhonebookEntryAddFailed);
    answer(1, QStringLiteral("<phonebook xmlns='velmora:phonebook'/>"));
    answer(removal, QString());
    answer(removal + 1, QString());
    EXPECT_EQ(removed.count() + added.count() + addFailed.count(), 0);
    EXPECT_FALSE(manager()->getPhonebook());
}

// The fetch at index 1 is never answered, so the book lists no entries while the update and
// removal run.
TEST_F(PhonebookOnTheBus, UpdateAndDeleteNameTheEntryByItsGuid)
{
    startWith(true);
    const Entry e = entry("Ann");
    e->setGuid(QStringLiteral("g-7"));
    QSignalSpy updated(manager(), &PhonebookManager::notifyPhonebookEntryUpdated);
    QSignalSpy removed(manager(), &PhonebookManager::notifyPhonebookEntryRemoved);
    manager()->updatePhonebookEntry(e);
    // The last request sent is the update; its first "entry" element must carry the guid.
    EXPECT_EQ(sent(channel->sent.size() - 1).elementsByTagName(QStringLiteral("entry")).at(0).toElement().attribute(
                  QStringLiteral("guid")),
              QStringLiteral("g-7"));
    // An empty result answers the update.
    answer(channel->sent.size() - 1, QString());
    manager()->removePhonebookEntry(e);
    EXPECT_EQ(sent(channel->sent.size() - 1).elementsByTagName(QStringLiteral("entry")).at(0).toElement().attribute(
                  QStringLiteral("guid")),
              QStringLiteral("g-7"));
    answer(channel->sent.size() - 1, QString());
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(removed.count(), 1);  // also for an entry not in the list
}

} // namespace
