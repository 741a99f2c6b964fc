// The contact tree with 5,000 contacts in 50 groups (10,000 contact rows with
// "All"), the roster loaded through the roster manager from a canned roster
// result over the command bus's fake channel, shown through the controller's
// proxy in an offscreen view. Three phases, each beside a baseline in the
// same run, a plain QStandardItemModel holding the same tree and role strings
// behind a QSortFilterProxyModel set up the same way, with the group "All"
// open as the contact list opens it, doing the same:
//   - fill: from the session's establishment to the sorted tree;
//   - filter: the search texts "b", "bo", "bob", then none;
//   - presence storm: one presence change for each contact.
// Each step ends with the view painted (its viewport grabbed offscreen), on
// both sides: our rows through the contact list's delegate, the baseline's
// through Qt's own.
// Printed at the end: each phase's time against its baseline (target: within
// 2x), the heap taken per contact by the tree against the baseline's (within
// 3x), and the 5,000-contact time against the 1,000-contact time (under 7x).
// CONTACT_TREE_CONTACTS=<n> runs one size only (the smoke run takes 200).
#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanager.h"
#include "persistence/persistencemanagerimplementation.h"
#include "profile/profilemanager.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "session_manager/sessionmanager.h"
#include "ui/contactlist/contactitem.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistmodel.h"
#include "ui/contactlist/contactlisttreeview.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QPixmap>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Contact i goes into "Group <i mod 50>", so contact 77 goes into Group 27.
constexpr int GROUPS = 50;
// The account signed in on the bus, also given to storage as its account JID.
const QString USER = QStringLiteral("alice@velmora.test/desk");

using desktop_ui::ContactListController;

QString contactJid(int i)
{
    return QStringLiteral("user%1@velmora.test").arg(i);
}

// The machine is shared with other builds: the figures are the thread's CPU
// time, which the neighbours' load leaves alone.
class CpuTimer
{
public:
    // seconds counts from the last start.
    void start() { m_start = now(); }
    double seconds() const { return now() - m_start; }

private:
    static double now()
    {
        timespec spec{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
        return spec.tv_sec + spec.tv_nsec / 1e9;
    }
    double m_start = 0;
};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Alice signed in on the command bus; the roster of n contacts answered.
class RosterOnFakeChannel
{
public:
    // The user is signed in and the translators registered before the channel is set and the
    // processor started. Storage gets its folder and account providers before its own startup.
    // folder is a member, so its path exists before the body runs and lasts as long as this
    // object.
    RosterOnFakeChannel()
    {
        translator_testing::signIn(USER);
        translator::registerRosterPresenceTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        auto* storage = static_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        storage->setDataFolderProvider([this] { return folder.path(); });
        storage->setAccountJidProvider([] { return USER; });
        storage->startup();
        profile::ProfileManager::getInstance()->startup();
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }

    // Loading the same size again does nothing. Another size restarts the roster manager and
    // answers the requests its startup sends.
    void load(int contacts)
    {
        if (contacts == m_loaded)
            return;
        auto* manager = roster::RosterManager::getInstance();
        manager->shutdown();
        // sent is cleared between shutdown and startup, so answer sees only the requests of this
        // startup.
        channel->sent.clear();
        manager->startup();
        // The hash carries the contact count, as h1000 for 1,000, so each size answers with its
        // own hash.
        answer(QStringLiteral("/protocols/rosterhash"), [&](const QString& ns) {
            return QStringLiteral("<query xmlns='%1'><hash>h%2</hash></query>").arg(ns).arg(contacts);
        });
        QString items;
        // Every seventh contact (0, 7, 14 and on) is named "bob <i>" for the filter phase, and
        // every eleventh has subscription none. Contact 77 is both: "bob 77", subscription none,
        // Group 27.
        for (int i = 0; i < contacts; ++i)
            items += QStringLiteral("<item jid='%1' name='%2' subscription='%3'><group>Group %4</group></item>")
                         .arg(contactJid(i), i % 7 == 0 ? QStringLiteral("bob %1").arg(i) : QStringLiteral("User %1").arg(i),
                              i % 11 == 0 ? QStringLiteral("none") : QStringLiteral("both"))
                         .arg(i % GROUPS);
        answer(QStringLiteral("jabber:iq:roster"),
               [&](const QString&) { return QStringLiteral("<query xmlns='jabber:iq:roster'>%1</query>").arg(items); });
        // A roster that did not load in full stops the program with 1, rather than measuring a
        // smaller tree.
        const auto all = roster::Roster::getInstance()->getContacts();
        if (!all || all->count() != contacts) {
            std::fprintf(stderr, "the roster of %d contacts did not load\n", contacts);
            std::exit(1);
        }
        m_loaded = contacts;
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();

private:
    template <typename Content>
    void answer(const QString& nsEnd, Content content)
    {
        // Walks the sent requests newest first and answers only the first whose query namespace
        // ends with nsEnd, with an iq result carrying that request's id. With no such request
        // nothing is delivered, and load's count check catches that.
        for (int i = channel->sent.size() - 1; i >= 0; --i) {
            const auto& request = channel->sent.at(i);
            const QString ns = request->getStanza()->documentElement().firstChildElement().attribute(
                QStringLiteral("xmlns"));
            if (!ns.endsWith(nsEnd))
                continue;
            channel->deliver(QStringLiteral("<iq type='result' id='%1'>%2</iq>").arg(request->getStanzaId(), content(ns)));
            return;
        }
    }

    QTemporaryDir folder;
    // -1 makes the first load always run, since any size asked for is above 0.
    int m_loaded = -1;
};

RosterOnFakeChannel& bus()
{
    static RosterOnFakeChannel instance;
    return instance;
}

// With a search text, a filter string passes if it starts with [O|P] or [O|A], or starts with
// [x|C] and contains the text anywhere. With no text, any string starting with [x|y] passes. "bob"
// gives ^(\[O\|P\]|\[O\|A\]|\[.\|C\].*bob.*); a group row marked [O|G] matches only the empty
// pattern.
QString filterPattern(const QString& search)
{
    // The search is escaped, so a text such as "a.b" matches only literally.
    if (!search.isEmpty())
        return QStringLiteral("^(\\[O\\|P\\]|\\[O\\|A\\]|\\[.\\|C\\].*") + QRegularExpression::escape(search)
               + QStringLiteral(".*)");
    return QStringLiteral("^\\[.\\|.\\]");
}

// The same proxy and view settings as the controller's.
void setUpProxy(QSortFilterProxyModel& proxy, QTreeView& view)
{
    view.setModel(&proxy);
    proxy.setSortRole(desktop_ui::SORT_ROLE);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    // Dynamic sorting and filtering re-sort and re-filter rows whose roles change, which is what
    // the presence storm does on the baseline.
    proxy.setDynamicSortFilter(true);
    proxy.sort(0, Qt::AscendingOrder);
    proxy.setFilterRole(desktop_ui::FILTER_ROLE);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Starts with the empty-search pattern, the same one applyFilter sets for an empty text.
    proxy.setFilterRegularExpression(QRegularExpression(filterPattern(QString()), QRegularExpression::CaseInsensitiveOption));
}

// ---- the tree ------------------------------------------------------------------

std::unique_ptr<desktop_ui::ContactListTreeView>& treeViewHolder()
{
    // Held in a static so main can destroy the view before the application goes.
    static std::unique_ptr<desktop_ui::ContactListTreeView> view;
    return view;
}

// Made on first use, sized, and handed to the controller.
desktop_ui::ContactListTreeView& treeView()
{
    auto& view = treeViewHolder();
    if (!view) {
        view = std::make_unique<desktop_ui::ContactListTreeView>();
        view->resize(300, 800);
        ContactListController::getInstance()->initialize(view.get());
    }
    return *view;
}

// Paints what the view shows now, as the screen would.
void paint(QTreeView& view)
{
    // Grabbing renders the viewport into a pixmap, which forces a paint of the visible rows. The
    // cache key keeps the paint from being optimised away.
    const QPixmap shot = view.viewport()->grab();
    benchmark::DoNotOptimize(shot.cacheKey());
}

void establish()
{
    // The tree fills from this signal. Laying out and painting right after it puts the cost of the
    // sorted, drawn tree into the fill figure.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEstablished();
    treeView().doItemsLayout();
    paint(treeView());
}

void end()
{
    // Ends the session after each fill or phase, so the next establish builds the tree again.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SIGNED_OUT);
}

// Presence changes for every contact: away and back on alternate rounds.
QList<std::pair<std::shared_ptr<object_library::JabberId>, std::shared_ptr<object_library::AvailabilityData>>>
presences(int contacts, int round)
{
    // Built fresh each round: each contact's full JID with resource /phone, and a presence with
    // status text "busy", away on even rounds and online on odd ones.
    QList<std::pair<std::shared_ptr<object_library::JabberId>, std::shared_ptr<object_library::AvailabilityData>>> list;
    for (int i = 0; i < contacts; ++i) {
        auto from = std::make_shared<object_library::JabberId>(contactJid(i) + QStringLiteral("/phone"));
        auto presence = std::make_shared<object_library::AvailabilityData>(
            round % 2 == 0 ? object_library::STATUS_AWAY : object_library::STATUS_CHAT, QStringLiteral("busy"), 0, 0,
            QString());
        presence->setFromJid(from);
        list.append({from, presence});
    }
    return list;
}

void storm(int contacts, int round)
{
    auto* roster = roster::Roster::getInstance();
    // Contacts are looked up by the full sender JID, and a sender with no contact is skipped. A
    // roster without contacts makes the round do nothing.
    const auto all = roster->getContacts();
    if (!all)
        return;
    for (const auto& [from, presence] : presences(contacts, round)) {
        if (const auto contact = all->getItem(from)) {
            // The contact takes the presence first, then the roster is told of it.
            contact->setAvailabilityData(presence);
            roster->updatePresence(from, presence, false);
        }
    }
}

void filterRound(const std::function<void(const QString&)>& apply)
{
    // Narrows the search step by step and then clears it, so each round ends on the full tree and
    // the next round begins from it.
    for (const QString& text : {QStringLiteral("b"), QStringLiteral("bo"), QStringLiteral("bob"), QString()})
        apply(text);
}

// ---- the baseline ----------------------------------------------------------------

// A straightforward QStandardItemModel of the same tree, updated by presence.
class Baseline : public QObject
{
public:
    // The view gets the proxy first, then the proxy gets its source model; the view is given the
    // tree's size.
    Baseline()
    {
        setUpProxy(proxy, view);
        proxy.setSourceModel(&model);
        view.resize(300, 800);
    }

    // Builds a phonebook row, then one group row per roster group with a row for each member. A
    // contact in several groups, such as its own group and All, gets one row in each, and all of
    // them are kept in m_rows for its presence updates.
    void fill()
    {
        const auto groups = roster::RosterManager::getInstance()->getRoster()->getGroups();
        QList<QStandardItem*> rows;
        QList<QList<QStandardItem*>> children;
        auto* phonebook = new QStandardItem;
        phonebook->setData(desktop_ui::GROUP_ITEM_TYPE, desktop_ui::TYPE_ROLE);
        // Sort keys put the phonebook first with "0", ordinary groups next with "1" and the group
        // All last with "2". "Group 3" sorts as "1group 3".
        phonebook->setData(QStringLiteral("0"), desktop_ui::SORT_ROLE);
        rows << phonebook;
        children << QList<QStandardItem*>();
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            const bool isAll = it.key() == QLatin1String(roster::RosterManager::ALL_GROUP_NAME);
            auto* group = new QStandardItem;
            group->setData(desktop_ui::GROUP_ITEM_TYPE, desktop_ui::TYPE_ROLE);
            group->setData(it.key(), desktop_ui::GROUP_NAME_ROLE);
            group->setData(QLatin1String(isAll ? "2" : "1") + it.key().toLower(), desktop_ui::SORT_ROLE);
            // All is marked [O|A] and kept by every search pattern; the other groups, marked
            // [O|G], are kept only by the empty one.
            group->setData(QLatin1String(isAll ? "[O|A]" : "[O|G]"), desktop_ui::FILTER_ROLE);
            QList<QStandardItem*> members;
            for (const auto& contact : it.value()->getContacts()) {
                auto* row = new QStandardItem;
                write(row, *contact);
                members << row;
                m_rows[contact.get()] << row;
            }
            children << members;
            rows << group;
        }
        // The group rows go into the model before their children: rows
        // appended to an item outside a model stay detached from it in Qt 6.4
        // (their later setData reaches neither proxy nor view), which would
        // leave the baseline's presence changes unannounced.
        model.invisibleRootItem()->appendRows(rows);
        for (int i = 0; i < rows.size(); ++i)
            rows.at(i)->appendRows(children.at(i));
        openAllGroup();
        view.doItemsLayout();
        paint(view);
    }
    // m_rows holds pointers into the model, so it is emptied with it; model.clear deletes every
    // row.
    void clear()
    {
        m_rows.clear();
        model.clear();
    }
    // Each contact's raw pointer is captured, and each connection is kept so disconnectRoster
    // removes exactly these.
    void connectRoster()
    {
        for (const auto& contact : roster::Roster::getInstance()->getContacts()->getContacts()) {
            m_connections << connect(contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                                     [this, raw = contact.get()] { onPresence(raw); });
        }
    }
    void disconnectRoster()
    {
        for (const auto& connection : std::as_const(m_connections))
            disconnect(connection);
        m_connections.clear();
    }
    // The text is trimmed first, so "bob " searches as "bob"; an empty text restores the full
    // tree.
    void applyFilter(const QString& text)
    {
        proxy.setFilterRegularExpression(
            QRegularExpression(filterPattern(text.trimmed()), QRegularExpression::CaseInsensitiveOption));
        openAllGroup();
    }
    // The group "All" open, as the contact list shows it after filling and
    // after each filter: both views then paint contact rows, not only the
    // group rows.
    void openAllGroup()
    {
        // Looks only at top-level proxy rows and opens the first one named All.
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QModelIndex index = proxy.index(row, 0);
            if (index.data(desktop_ui::GROUP_NAME_ROLE).toString()
                == QLatin1String(roster::RosterManager::ALL_GROUP_NAME)) {
                view.expand(index);
                return;
            }
        }
    }

    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTreeView view;

private:
    // The roles the tree's contact rows keep, written the plain way.
    static void write(QStandardItem* row, roster::Contact& contact)
    {
        // Type, name and JID are written once; everything a presence changes goes through
        // writePresence.
        row->setData(desktop_ui::CONTACT_ITEM_TYPE, desktop_ui::TYPE_ROLE);
        row->setData(contact.getName(), desktop_ui::NAME_ROLE);
        row->setData(contact.getJabberId()->toString(), desktop_ui::JID_ROLE);
        writePresence(row, contact);
    }
    static void writePresence(QStandardItem* row, roster::Contact& contact)
    {
        // Offline picks the images: "none" for the status image and velmoraoffline.png. Otherwise
        // the status image is the show description followed by -normal.png, with velmorachat.png.
        const bool offline = contact.getShowValue() == object_library::STATUS_OFFLINE;
        row->setData(contact.getPresenceDescription(), desktop_ui::PRESENCE_ROLE);
        row->setData(desktop_ui::ContactItem::filterString(contact), desktop_ui::FILTER_ROLE);
        row->setData(desktop_ui::ContactItem::sortString(contact, roster::SORT_BY_NAME), desktop_ui::SORT_ROLE);
        row->setData(offline ? QStringLiteral("none") : contact.getShowDescription() + QStringLiteral("-normal.png"),
                     desktop_ui::STATUS_IMAGE_ROLE);
        row->setData(QStringLiteral("velmora") + QLatin1String(offline ? "offline" : "chat") + QStringLiteral(".png"),
                     desktop_ui::GATEWAY_IMAGE_ROLE);
        row->setData(contact.getMainDevice() == 1, desktop_ui::MOBILE_ROLE);
        row->setData(contact.isNotifiable(), desktop_ui::NOTIFIABLE_ROLE);
        const QString message = contact.getPersonalMessage();
        // An empty personal message is stored as a null QVariant, not as an empty string.
        row->setData(message.isEmpty() ? QVariant() : QVariant(message), desktop_ui::PERSONAL_MESSAGE_ROLE);
    }
    // A presence changes the contact's rows and its groups' online counts.
    void onPresence(roster::Contact* contact)
    {
        // Every row of the contact is rewritten, and each row's group has its online count read
        // and written back one higher. One change therefore touches as many groups as the contact
        // has rows.
        for (QStandardItem* row : m_rows.value(contact)) {
            writePresence(row, *contact);
            if (QStandardItem* group = row->parent())
                group->setData(group->data(desktop_ui::GROUP_ONLINE_COUNT_ROLE).toInt() + 1,
                               desktop_ui::GROUP_ONLINE_COUNT_ROLE);
        }
    }

    // Maps each contact to its rows; filled by fill and emptied by clear.
    QHash<const roster::Contact*, QList<QStandardItem*>> m_rows;
    QList<QMetaObject::Connection> m_connections;
};

std::unique_ptr<Baseline>& baselineHolder()
{
    static std::unique_ptr<Baseline> instance;
    return instance;
}

Baseline& baseline()
{
    // Made on first use; main destroys it before the application.
    if (!baselineHolder())
        baselineHolder() = std::make_unique<Baseline>();
    return *baselineHolder();
}

// ---- figures -----------------------------------------------------------------------

struct Figure {
    double seconds = 0;
    double fastest = 0;
    int runs = 0;
    double mean() const { return runs ? seconds / runs : 0; }
    void add(double run)
    {
        seconds += run;
        // The first run sets fastest, and later runs keep the minimum. Runs of 12, 9 and 11 ms
        // give fastest 9 and a mean of about 10.67.
        fastest = runs ? std::min(fastest, run) : run;
        runs += 1;
    }
};
QMap<QString, Figure>& figures()
{
    static QMap<QString, Figure> map;
    return map;
}
QMap<QString, double>& memoryPerContact()
{
    static QMap<QString, double> map;
    return map;
}

QString key(const char* phase, const char* who, int contacts)
{
    // key("storm", "tree", 5000) gives "storm/tree/5000", the same scheme the figures and the
    // memory map share.
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(phase), QLatin1String(who)).arg(contacts);
}

// Times only work, with no before step and no event processing. Each run's CPU time is reported as
// manual time and added to the phase's figure.
template <typename Work>
void measured(benchmark::State& state, const QString& name, Work work)
{
    for (auto _ : state) {
        CpuTimer timer;
        timer.start();
        work();
        const double seconds = timer.seconds();
        state.SetIterationTime(seconds);
        figures()[name].add(seconds);
    }
}

// The roster is loaded and the view made before the loop, so neither is timed. Each iteration
// times one establish, then ends the session outside the timing for the next one.
void BM_Fill_Tree(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    bus().load(n);
    treeView();
    for (auto _ : state) {
        // The heap is read before the timer starts. The difference per contact is overwritten each
        // iteration, so the last iteration's value is reported.
        const size_t before = heapInUse();
        CpuTimer timer;
        timer.start();
        establish();
        const double seconds = timer.seconds();
        state.SetIterationTime(seconds);
        figures()[key("fill", "tree", n)].add(seconds);
        memoryPerContact()[key("memory", "tree", n)] = double(heapInUse() - before) / n;
        end();
    }
    state.counters["contacts"] = n;
}

void BM_Fill_Baseline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    bus().load(n);
    for (auto _ : state) {
        const size_t before = heapInUse();
        CpuTimer timer;
        timer.start();
        baseline().fill();
        const double seconds = timer.seconds();
        state.SetIterationTime(seconds);
        figures()[key("fill", "baseline", n)].add(seconds);
        memoryPerContact()[key("memory", "baseline", n)] = double(heapInUse() - before) / n;
        // Cleared after every run, so the next fill starts on an empty model, as end does for the
        // tree.
        baseline().clear();
    }
    state.counters["contacts"] = n;
}

void BM_Filter_Tree(benchmark::State& state)
{
    // The tree is filled once, untimed. Each measured run applies the four search steps, the empty
    // one through removeFilter, and paints after each step.
    const int n = static_cast<int>(state.range(0));
    bus().load(n);
    establish();
    auto* controller = ContactListController::getInstance();
    measured(state, key("filter", "tree", n), [&] {
        filterRound([&](const QString& text) {
            if (text.isEmpty())
                controller->removeFilter();
            else
                controller->applyFilter(text);
            paint(treeView());
        });
    });
    end();
}

void BM_Filter_Baseline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    bus().load(n);
    baseline().fill();
    measured(state, key("filter", "baseline", n), [&] {
        filterRound([&](const QString& text) {
            baseline().applyFilter(text);
            baseline().view.scrollToTop();
            paint(baseline().view);
        });
    });
    // After the runs the model is emptied for the next phase.
    baseline().clear();
}

void BM_PresenceStorm_Tree(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    bus().load(n);
    // Filled once outside the timing. Each run changes every contact's presence and paints once at
    // the end.
    establish();
    int round = 0;
    measured(state, key("storm", "tree", n), [&] {
        storm(n, round++);
        paint(treeView());
    });
    end();
}

void BM_PresenceStorm_Baseline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    bus().load(n);
    baseline().fill();
    // Connected only after the fill, so the rows exist when the changes arrive; disconnected
    // before clear, so no change can reach deleted rows.
    baseline().connectRoster();
    int round = 0;
    measured(state, key("storm", "baseline", n), [&] {
        storm(n, round++);
        paint(baseline().view);
    });
    baseline().disconnectRoster();
    baseline().clear();
}

QList<int> sizes()
{
    // An unset, 0 or non-numeric value gives both default sizes.
    const int only = qEnvironmentVariableIntValue("CONTACT_TREE_CONTACTS");
    return only > 0 ? QList<int>{only} : QList<int>{1000, 5000};
}

void registerAll()
{
    // For each size, the three phases run in order, tree before baseline, with a fixed iteration
    // count: five for fill and filter, three for the presence storm.
    struct Phase {
        const char* name;
        void (*run)(benchmark::State&);
        int iterations;
    };
    const Phase phases[] = {
        {"Fill/Tree", BM_Fill_Tree, 5},         {"Fill/Baseline", BM_Fill_Baseline, 5},
        {"Filter/Tree", BM_Filter_Tree, 5},     {"Filter/Baseline", BM_Filter_Baseline, 5},
        {"PresenceStorm/Tree", BM_PresenceStorm_Tree, 3}, {"PresenceStorm/Baseline", BM_PresenceStorm_Baseline, 3},
    };
    for (const int n : sizes()) {
        for (const Phase& phase : phases) {
            benchmark::RegisterBenchmark(phase.name, phase.run)
                ->Arg(n)
                ->Iterations(phase.iterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Phases missing a run on either side are left out. The memory line needs a baseline figure above
// 0.
void printRatios()
{
    std::printf("\ncontact tree against its baseline (targets: time within 2x, memory within 3x, 5,000 under 7x 1,000)\n");
    for (const int n : sizes()) {
        for (const char* phase : {"fill", "filter", "storm"}) {
            const Figure tree = figures().value(key(phase, "tree", n));
            const Figure base = figures().value(key(phase, "baseline", n));
            if (!tree.runs || !base.runs)
                continue;
            std::printf("  %-6s %5d contacts: tree %8.2f ms, baseline %8.2f ms (CPU), ratio %.2f\n", phase, n,
                        tree.mean() * 1e3, base.mean() * 1e3, tree.mean() / base.mean());
        }
        const double tree = memoryPerContact().value(key("memory", "tree", n));
        const double base = memoryPerContact().value(key("memory", "baseline", n));
        if (base > 0)
            std::printf("  memory %5d contacts: tree %.0f bytes per contact, baseline %.0f, ratio %.2f\n", n, tree,
                        base, tree / base);
    }
    // Two sizes come only from the defaults, 1,000 and 5,000.
    if (sizes().size() == 2) {
        // Growth from 1,000 to 5,000 contacts, on the mean and on the fastest
        // run of each (the 1,000-contact runs last milliseconds, so a busy
        // machine moves their mean most), the baseline's beside it.
        for (const char* phase : {"fill", "filter", "storm"}) {
            const Figure smallTree = figures().value(key(phase, "tree", 1000));
            const Figure largeTree = figures().value(key(phase, "tree", 5000));
            const Figure smallBase = figures().value(key(phase, "baseline", 1000));
            const Figure largeBase = figures().value(key(phase, "baseline", 5000));
            // The guard covers only the small runs, since the growth figures are divided by them.
            if (smallTree.runs && smallBase.runs && smallTree.fastest > 0 && smallBase.fastest > 0)
                std::printf("  %-6s 5,000 against 1,000 contacts: tree %.2fx (fastest runs %.2fx), baseline %.2fx "
                            "(fastest runs %.2fx)\n",
                            phase, largeTree.mean() / smallTree.mean(), largeTree.fastest / smallTree.fastest,
                            largeBase.mean() / smallBase.mean(), largeBase.fastest / smallBase.fastest);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Keeps a platform the caller set, and otherwise uses offscreen, before QApplication chooses
    // one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The controller's model makes the session manager, which sets the
    // session's identity: before alice signs in on the bus.
    treeView();
    bus();
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    // The widgets are destroyed while app still exists; as statics they would otherwise outlive
    // it.
    baselineHolder().reset();
    treeViewHolder().reset();
    return 0;
}
