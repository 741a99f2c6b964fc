// How fast the roster answers, each figure beside a baseline in the same run:
//   - 10,000 getContactByJidString over a 5,000-contact roster, against the
//     same lookups in a plain QHash;
//   - a 5,000-item roster loaded from the local copy;
//   - presences of 5,000 contacts x 2 resources routed to their contacts,
//     against the bare parse of the same stanzas.
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/rostercontainer.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int CONTACTS = 5000;
constexpr int LOOKUPS = 10000;
constexpr int PRESENCES = 10000;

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
    for (int i = 0; i < PRESENCES; ++i)
        stanzas << QStringLiteral("<presence from='%1/r%2'><show>away</show><priority>%3</priority>"
                                  "<status>busy %4</status></presence>")
                       .arg(contactJid(i % CONTACTS))
                       .arg(i % 2)
                       .arg(i % 7)
                       .arg(i);
    return stanzas;
}

void BM_RoutePresences(benchmark::State& state)
{
    loadRoster();
    const QStringList stanzas = presenceStanzas();
    auto* roster = roster::Roster::getInstance();
    const auto all = roster->getContacts();
    for (auto _ : state) {
        for (const QString& text : stanzas) {
            QDomDocument document;
            document.setContent(text);
            const QDomElement root = document.documentElement();
            auto from = std::make_shared<object_library::JabberId>(root.attribute(QStringLiteral("from")));
            auto presence = std::make_shared<object_library::AvailabilityData>(
                root.firstChildElement(QStringLiteral("show")).text(),
                root.firstChildElement(QStringLiteral("status")).text(), 0,
                root.firstChildElement(QStringLiteral("priority")).text().toInt(), QString());
            presence->setFromJid(from);
            if (const auto contact = all->getItem(from)) {
                contact->setAvailabilityData(presence);
                roster->updatePresence(from, presence, false);
            }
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
