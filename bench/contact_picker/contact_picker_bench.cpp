// The create-group window's contact picker (every contact offered, presence
// icons drawn per network) on a roster of 5,000 contacts, in an offscreen
// window. Two phases, each beside a baseline in the same run, a bare
// QListWidget with the same rows (name, key, presence icon) updated through a
// QHash from key to row:
//   - fill: the picker's initialize against filling the bare list;
//   - presence storm: one presence change for each contact.
// Printed at the end: each phase's time against its baseline (target: within
// 3x), the heap taken per contact by the picker against the baseline's, and
// the 5,000-contact time against the 1,000-contact time (under 7x).
// CONTACT_PICKER_CONTACTS=<n> runs one size only (the smoke run takes 200).
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/rostermanager.h"
#include "service_domains/serviceenums.h"
#include "shared_holders/contactbase.h"
#include "ui/pickers/contactselectionwidget.h"
#include "ui/pickers/contactselectionwidgetcontroller.h"
#include "ui/pickers/groupwindow.h"
#include "ui/pickers/groupwindowcontroller.h"
#include "ui/toolkit/imagegenerator.h"

#include <QApplication>
#include <QHash>
#include <QListWidget>
#include <QMap>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

using ContactPtr = std::shared_ptr<shared::ContactBase>;

// The machine is shared with other builds: the figures are the thread's CPU
// time, which the neighbours' load leaves alone.
double cpuNow()
{
    // The thread's CPU clock in seconds: 2 s and 500,000,000 ns give 2.5.
    timespec spec{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return spec.tv_sec + spec.tv_nsec / 1e9;
}

size_t heapInUse()
{
    // Bytes that glibc's malloc reports as allocated and in use. The fill benchmarks take
    // differences of it.
    return mallinfo2().uordblks;
}

QList<ContactPtr> makeContacts(int count)
{
    QList<ContactPtr> contacts;
    contacts.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString bare = QStringLiteral("user%1@velmora.test").arg(i, 5, 10, QLatin1Char('0'));
        auto contact = std::make_shared<shared::ContactBase>(std::make_shared<object_library::JabberId>(bare),
                                                             QStringLiteral("User %1").arg(i));
        contacts.append(contact);
    }
    return contacts;
}

// Every contact's presence once: away on even rounds, online on odd ones.
void storm(const QList<ContactPtr>& contacts, int round)
{
    // Alternating the show makes each round change every contact's presence, rather than repeat
    // the previous one.
    const auto show = round % 2 == 0 ? object_library::STATUS_AWAY : object_library::STATUS_CHAT;
    for (const auto& contact : contacts) {
        // The presence comes from a full JID: the bare JID with the resource /phone.
        auto from = std::make_shared<object_library::JabberId>(contact->getJabberId()->getBareJabberId()
                                                               + QStringLiteral("/phone"));
        auto presence = std::make_shared<object_library::AvailabilityData>(show, QString(), 0, 0, QString());
        presence->setFromJid(from);
        // Each change goes through the contact, whose notifyPresenceUpdated signal the baseline
        // listens to.
        contact->updatePresence(from, presence);
    }
}

// A bare list with the same rows, a presence change found by a hash lookup.
class Baseline : public QObject
{
public:
    // A fixed size for the bare list, which the benchmarks show offscreen.
    Baseline() { list.resize(300, 400); }
    // For each contact: one row with the name, the bare JID under Qt::UserRole and the presence
    // icon. The row goes into the list and into the hash under that JID, and the contact's
    // presence signal is connected with this object as context.
    void fill(const QList<ContactPtr>& contacts)
    {
        for (const auto& contact : contacts) {
            const QString key = contact->getJabberId()->getBareJabberId();
            auto* row = new QListWidgetItem(contact->getName());
            row->setData(Qt::UserRole, key);
            row->setIcon(icon(*contact));
            list.addItem(row);
            rows.insert(key, row);
            connections << connect(contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                                   [this](const shared::ContactBase& changed) { onPresence(changed); });
        }
    }
    // Disconnects first, so a presence change after clearing cannot reach rows that list.clear has
    // deleted. The hash holds pointers to those rows, so it is emptied along with them.
    void clear()
    {
        for (const auto& connection : std::as_const(connections))
            disconnect(connection);
        connections.clear();
        rows.clear();
        list.clear();
    }
    // Icons are cached under the gateway description, a newline and the show description, so the
    // image generator runs once per distinct pair. The newline keeps "ab" plus "c" apart from "a"
    // plus "bc".
    QIcon icon(const shared::ContactBase& contact)
    {
        const QString gateway = contact.getGateway().getDescription();
        const QString show = contact.getShowDescription();
        const QString key = gateway + QLatin1Char('\n') + show;
        auto found = icons.constFind(key);
        if (found != icons.constEnd())
            return found.value();
        return icons[key] = desktop_ui::ImageGenerator::getInstance()->GetPresenceIcon(gateway, show);
    }
    void onPresence(const shared::ContactBase& contact)
    {
        // Counted even when no row matches, so baselineStorm can check that the changes arrived at
        // all.
        ++changes;
        // value gives a null pointer for a JID not in the hash, and such a change sets no icon.
        if (QListWidgetItem* row = rows.value(contact.getJabberId()->getBareJabberId()))
            row->setIcon(icon(contact));
    }

    QListWidget list;
    QHash<QString, QListWidgetItem*> rows;
    QHash<QString, QIcon> icons;
    QList<QMetaObject::Connection> connections;
    int changes = 0;
};

// Seconds summed over runs. mean is 0 when nothing ran, and report prints that as a zero figure.
struct Figure {
    double seconds = 0;
    int runs = 0;
    double mean() const { return runs ? seconds / runs : 0; }
};
// Function-local statics, filled during the run and read by report after the benchmarks end.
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
// key("fill", "picker", 1000) gives "fill/picker/1000".
QString key(const char* phase, const char* who, int contacts)
{
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(phase), QLatin1String(who)).arg(contacts);
}

// The create-group window, built once per size, with its picker.
struct PickerWindow {
    // The window is shown, so the picker fills a visible window as it would on screen.
    PickerWindow()
        : window(new desktop_ui::GroupWindow(nullptr))
        , controller(new desktop_ui::CreateGroupController(window.get(), {}))
    {
        window->show();
    }
    std::unique_ptr<desktop_ui::GroupWindow> window;
    desktop_ui::CreateGroupController* controller;
    desktop_ui::ContactSelectionWidgetController* picker() const { return controller->pickerController(); }
};

// before runs outside the clock. work, and the events it posted, are timed in thread CPU time,
// reported as the iteration's manual time and added to the phase's figure.
template <typename Before, typename Work>
void measured(benchmark::State& state, const QString& name, Before before, Work work)
{
    for (auto _ : state) {
        before();
        const double start = cpuNow();
        work();
        // Processing pending events inside the timing also counts work that the step only queued.
        QCoreApplication::processEvents();
        const double seconds = cpuNow() - start;
        state.SetIterationTime(seconds);
        figures()[name].seconds += seconds;
        figures()[name].runs += 1;
    }
}

void pickerFill(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto contacts = makeContacts(count);
    PickerWindow window;
    size_t heapBefore = 0;
    measured(
        state, key("fill", "picker", count),
        [&] {
            // Each run starts from an empty picker. The heap is read after the cleanup, so the
            // difference counts only what initialize takes.
            window.picker()->cleanup();
            heapBefore = heapInUse();
        },
        [&] { window.picker()->initialize(contacts, {}, true, 0); });
    // heapBefore is taken anew each iteration, so only the last iteration's difference is kept.
    // For example, 10,000,000 bytes over 5,000 contacts gives 2,000 bytes per contact.
    memoryPerContact()[key("memory", "picker", count)] = double(heapInUse() - heapBefore) / count;
}

void baselineFill(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto contacts = makeContacts(count);
    Baseline baseline;
    baseline.list.show();
    size_t heapBefore = 0;
    measured(
        state, key("fill", "baseline", count),
        [&] {
            // Same shape as the picker side: the bare list is emptied and disconnected before each
            // run.
            baseline.clear();
            heapBefore = heapInUse();
        },
        [&] { baseline.fill(contacts); });
    memoryPerContact()[key("memory", "baseline", count)] = double(heapInUse() - heapBefore) / count;
}

void pickerStorm(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto contacts = makeContacts(count);
    PickerWindow window;
    // Filled once, outside the timing; only the storms are measured.
    window.picker()->initialize(contacts, {}, true, 0);
    int round = 0;
    measured(
        state, key("presence", "picker", count), [] {}, [&] { storm(contacts, round++); });
}

void baselineStorm(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto contacts = makeContacts(count);
    Baseline baseline;
    baseline.list.show();
    baseline.fill(contacts);
    int round = 0;
    measured(
        state, key("presence", "baseline", count), [] {}, [&] { storm(contacts, round++); });
    // One round gives one change per contact. Fewer than count means the signals did not reach the
    // baseline, and the run is reported as an error.
    if (baseline.changes < count)
        state.SkipWithError("the presence changes did not arrive");
}

void report(const QList<int>& sizes)
{
    std::printf("\ncontact picker (CPU time per run, picker against the bare list with a hash lookup):\n");
    for (int size : sizes) {
        for (const char* phase : {"fill", "presence"}) {
            // A phase that did not run reads as a default Figure, with mean 0.
            const double picker = figures().value(key(phase, "picker", size)).mean();
            const double baseline = figures().value(key(phase, "baseline", size)).mean();
            // The ratio prints as 0 when the baseline has no figure, rather than dividing by zero.
            std::printf("  %-9s %5d contacts: picker %8.3f ms, baseline %8.3f ms, ratio %.2f (target <= 3)\n", phase,
                        size, picker * 1000, baseline * 1000, baseline > 0 ? picker / baseline : 0.0);
        }
        std::printf("  memory    %5d contacts: picker %.0f bytes per contact, baseline %.0f bytes per contact\n", size,
                    memoryPerContact().value(key("memory", "picker", size)),
                    memoryPerContact().value(key("memory", "baseline", size)));
    }
    // Printed only when both default sizes ran; a single size set through CONTACT_PICKER_CONTACTS
    // skips the growth line.
    if (sizes.contains(1000) && sizes.contains(5000)) {
        for (const char* phase : {"fill", "presence"}) {
            const double small = figures().value(key(phase, "picker", 1000)).mean();
            const double large = figures().value(key(phase, "picker", 5000)).mean();
            std::printf("  %-9s 5,000 against 1,000 contacts: %.2fx (target < 7)\n", phase,
                        small > 0 ? large / small : 0.0);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Keeps a platform the caller chose, and otherwise uses offscreen. It has to be set before
    // QApplication is made.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The server domain is set before any contact or window exists.
    shared::ServiceEnums::getInstance()->setServerDomain(QStringLiteral("velmora.test"));
    QList<int> sizes{1000, 5000};
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, which keeps both
    // default sizes.
    if (const int only = qEnvironmentVariableIntValue("CONTACT_PICKER_CONTACTS"); only > 0)
        sizes = {only};
    for (int size : sizes) {
        // Manual time: the figures are the CPU times that measured passes in, not wall time.
        benchmark::RegisterBenchmark("fill/picker", pickerFill)->Arg(size)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("fill/baseline", baselineFill)->Arg(size)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("presence/picker", pickerStorm)->Arg(size)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("presence/baseline", baselineStorm)->Arg(size)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed after Shutdown, from the figures the benchmarks gathered.
    report(sizes);
    return 0;
}
