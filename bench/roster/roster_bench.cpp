// How fast the roster answers, each figure beside a baseline in the same run:
//   - 10,000 getContactByJidString over a 5,000-contact roster, against the
//     same lookups in a plain QHash;
//   - a 5,000-item roster loaded from the local copy;
//   - the requests a roster load sends (profile requests counted apart),
//     and the memory over 10 sign-in/out cycles of the roster;
//   - 100,000 presences of 5,000 contacts x 2 resources, each parsed into a
//     stanza, translated and routed by the roster's own receiver, against
//     the bare parse of the same stanzas.
#include "command_library/commandtype.h"
#include "command_processor/commandprocessor.h"
#include "fakechannel.h"
#include "roster_presence/translatorgroups.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/rostercontainer.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "roster_presence/availabilitytranslator.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppstanza.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int CONTACTS = 5000;
constexpr int LOOKUPS = 10000;
constexpr int PRESENCES = 100000;

QString contactJid(int i)
{
    return QStringLiteral("user%1@velmora.test").arg(i);
}

struct Seeded {
    Seeded()
    {
        auto* storage = static_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        storage->setDataFolderProvider([this] { return folder.path(); });
        storage->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
        storage->startup();
        persistence::RosterItemList items;
        for (int i = 0; i < CONTACTS; ++i) {
            auto item = std::make_shared<object_library::RosterItemData>(
                std::make_shared<object_library::JabberId>(contactJid(i)));
            item->setSubscription(QStringLiteral("both"));
            item->setNickname(QStringLiteral("User %1").arg(i % 1000));  // ties on purpose
            item->setGroups({QStringLiteral("Group %1").arg(i % 20)});
            items.append(item);
        }
        storage->getRosterContainer()->saveRoster(items);
    }
    QTemporaryDir folder;
};

Seeded& seeded()
{
    static Seeded instance;
    return instance;
}

void loadRoster()
{
    seeded();
    roster::Roster::getInstance()->initialize();
    roster::Roster::getInstance()->loadFromPersistence();
}

void BM_LoadFromLocalCopy(benchmark::State& state)
{
    for (auto _ : state)
        loadRoster();
    state.SetItemsProcessed(state.iterations() * CONTACTS);
}
BENCHMARK(BM_LoadFromLocalCopy)->Unit(benchmark::kMillisecond);

void BM_GetContactByJidString(benchmark::State& state)
{
    loadRoster();
    auto* manager = roster::RosterManager::getInstance();
    for (auto _ : state) {
        for (int i = 0; i < LOOKUPS; ++i)
            benchmark::DoNotOptimize(manager->getContactByJidString(contactJid(i % CONTACTS)));
    }
    state.SetItemsProcessed(state.iterations() * LOOKUPS);
}
BENCHMARK(BM_GetContactByJidString)->Unit(benchmark::kMillisecond);

void BM_QHashLookupBaseline(benchmark::State& state)
{
    QHash<QString, std::shared_ptr<int>> index;
    for (int i = 0; i < CONTACTS; ++i)
        index.insert(contactJid(i), std::make_shared<int>(i));
    for (auto _ : state) {
        for (int i = 0; i < LOOKUPS; ++i)
            benchmark::DoNotOptimize(index.value(object_library::JabberId(contactJid(i % CONTACTS)).getFriendlyJid()));
    }
    state.SetItemsProcessed(state.iterations() * LOOKUPS);
}
BENCHMARK(BM_QHashLookupBaseline)->Unit(benchmark::kMillisecond);

QStringList presenceStanzas()
{
    QStringList stanzas;
    stanzas.reserve(PRESENCES);
    for (int i = 0; i < PRESENCES; ++i)
        stanzas << QStringLiteral("<presence from='%1/r%2' to='alice@velmora.test/desk'><show>away</show>"
                                  "<priority>%3</priority><status>busy %4</status></presence>")
                       .arg(contactJid(i % CONTACTS))
                       .arg((i / CONTACTS) % 2)
                       .arg(i % 7)
                       .arg(i);
    return stanzas;
}

void signedIn()
{
    static const auto user = std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk"));
    translator::SessionIdentity::setProviders([] { return user->getDomain(); }, [] { return user; });
}

// What the connection and the command processor do with each presence: the
// stanza parsed, translated into a command and handed to the roster's
// receiver, which updates the contact and announces it.
void BM_RoutePresences(benchmark::State& state)
{
    loadRoster();
    signedIn();
    const QStringList stanzas = presenceStanzas();
    translator::AvailabilityTranslator translator;
    roster::RosterManagerFunctor receiver;
    for (auto _ : state) {
        for (const QString& text : stanzas) {
            const auto stanza = std::make_shared<xmpp_connection::XMPPStanza>(text);
            receiver(translator.translateXmppStanza(command_library::AVAILABILITY, stanza));
        }
    }
    state.SetItemsProcessed(state.iterations() * PRESENCES);
}
BENCHMARK(BM_RoutePresences)->Unit(benchmark::kMillisecond);

void BM_BareParseBaseline(benchmark::State& state)
{
    const QStringList stanzas = presenceStanzas();
    for (auto _ : state) {
        for (const QString& text : stanzas) {
            QDomDocument document;
            document.setContent(text);
            benchmark::DoNotOptimize(document.documentElement().attribute(QStringLiteral("from")));
        }
    }
    state.SetItemsProcessed(state.iterations() * PRESENCES);
}
BENCHMARK(BM_BareParseBaseline)->Unit(benchmark::kMillisecond);

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// A roster load on a recording connection: what it sends, and how many of
// those are profile requests.
void reportRequestsAtLoad()
{
    signedIn();
    translator::registerRosterPresenceTranslators();
    auto channel = std::make_shared<FakeChannel>();
    auto* processor = command_processor::CommandProcessor::getInstance();
    processor->setChannel(channel);
    processor->startup();
    loadRoster();
    int profiles = 0;
    for (const auto& stanza : channel->sent) {
        const QDomElement root = stanza->getStanza()->documentElement();
        if (root.firstChildElement(QStringLiteral("profile")).attribute(QStringLiteral("xmlns"))
            == QLatin1String("http://jabber.org/protocol/profile"))
            ++profiles;
    }
    std::printf("\nRoster load of %d contacts: %lld requests sent, %d of them profile requests\n", CONTACTS,
                static_cast<long long>(channel->sent.size()), profiles);
    processor->shutdown();
    processor->setChannel(nullptr);
}

// Ten sign-ins and sign-outs of the roster, each loading the local copy and
// taking presences of every contact and of as many strangers: the resident
// size after each, which stays flat after the first.
void reportMemoryOverCycles()
{
    signedIn();
    const QStringList contacts = presenceStanzas().mid(0, 2 * CONTACTS);
    QStringList strangers;
    for (int i = 0; i < CONTACTS; ++i)
        strangers << QStringLiteral("<presence from='stranger%1@velmora.test/r' to='alice@velmora.test/desk'/>").arg(i);
    translator::AvailabilityTranslator translator;
    roster::RosterManagerFunctor receiver;
    std::printf("Resident KiB after each of 10 sign-in/out cycles:");
    for (int cycle = 0; cycle < 10; ++cycle) {
        loadRoster();
        for (const QStringList* list : std::initializer_list<const QStringList*>{&contacts, &strangers}) {
            for (const QString& text : *list)
                receiver(translator.translateXmppStanza(command_library::AVAILABILITY,
                                                         std::make_shared<xmpp_connection::XMPPStanza>(text)));
        }
        roster::Roster::getInstance()->initialize();
        std::printf(" %ld", residentKiB());
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportRequestsAtLoad();
    reportMemoryOverCycles();
    return 0;
}
