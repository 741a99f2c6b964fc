// The messages pane on 10,000 file-store messages, in an offscreen window.
// Three phases, each beside a baseline in the same run: a QStandardItemModel
// holding the same roles as plain values, behind the same proxy (sorted on
// the sort key, filtered on the search string), shown by a list view with
// the default delegate:
//   - fill: a full synchronisation (addItems, sort, filter, first layout);
//   - search: a search typed letter by letter;
//   - read marks: 1,000 read-status announcements from the file store.
// Printed at the end: each phase's time against its baseline (target:
// within 3x), the heap taken per message by the pane against the
// baseline's, and the pane's heap after each of 10 synchronisations (flat).
// MESSAGES_PANE_MESSAGES=<n> runs another size (the smoke run takes 200).
#include "filestore_manager/filestorefile.h"
#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "service_domains/serviceenums.h"
#include "ui/messages/linux/messagescontainerwidgetcontroller.h"
#include "ui/messages/messagescontainertablemodel.h"
#include "ui/messages/messagescontainerwidget.h"
#include "ui/toolkit/searchfieldwrapper.h"

#include <QApplication>
#include <QHash>
#include <QListView>
#include <QMap>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

using FilePtr = std::shared_ptr<filestore_manager::FilestoreFile>;
using Model = desktop_ui::MessagesContainerTableModel;

double cpuNow()
{
    timespec now{};
    // This is CPU time of the calling thread only. Waiting and work in other threads are left out.
    // For example, 2 s plus 500,000,000 ns gives 2.5.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

size_t heapInUse()
{
    // This is glibc's count of bytes currently allocated through malloc.
    return mallinfo2().uordblks;
}

const char* const KINDS[] = {"image", "video", "audio", "voicemessage", "message", "other"};

// The files are deterministic. For example, i = 7 gives "file00007.bin", received false (every
// 7th), tag "video" (7 % 6 = 1), unread (7 % 3 = 1), sender user7 and recipient user8. Senders
// cycle over 500 users, and timestamps are 3700 s apart.
QList<FilePtr> makeFiles(int count)
{
    QList<FilePtr> files;
    files.reserve(count);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        auto data = std::make_shared<object_library::FilestoreFileData>(
            QStringLiteral("file%1.bin").arg(i, 5, 10, QLatin1Char('0')), 1000 + i);
        data->setReceived(i % 7 != 0);
        data->setTags(QString::fromLatin1(KINDS[i % 6]));
        data->setDescription(QStringLiteral("Message number %1 about things").arg(i));
        data->setSender(QStringLiteral("user%1@velmora.test").arg(i % 500));
        data->setRecipient(QStringLiteral("user%1@velmora.test").arg((i + 1) % 500));
        data->setTimestamp(start.addSecs(qint64(i) * 3700));
        data->setRead(i % 3 == 0);
        files.append(std::make_shared<filestore_manager::FilestoreFile>(data, QString(), QString()));
    }
    return files;
}

struct Figure {
    double seconds = 0;
    int runs = 0;
    // The mean is 0 for a name that never ran, which report turns into a 0 ratio.
    double mean() const { return runs ? seconds / runs : 0; }
};
QMap<QString, Figure>& figures()
{
    // Function-local statics collect results across all the benchmarks for report() to read after
    // the runs.
    static QMap<QString, Figure> map;
    return map;
}
QMap<QString, double>& memory()
{
    static QMap<QString, double> map;
    return map;
}
QList<double>& heapAfterSync()
{
    static QList<double> list;
    return list;
}
int g_count = 10000;

template <typename Before, typename Work>
void measured(benchmark::State& state, const QString& name, Before before, Work work)
{
    for (auto _ : state) {
        before();
        const double start = cpuNow();
        work();
        QCoreApplication::processEvents();
        const double seconds = cpuNow() - start;
        state.SetIterationTime(seconds);
        figures()[name].seconds += seconds;
        figures()[name].runs += 1;
    }
}

// The pane with its controller, shown.
struct Pane {
    Pane()
        : view(new desktop_ui::MessagesContainerWidget(nullptr))
        , controller(new desktop_ui::MessagesContainerWidgetController(view.get()))
    {
        // The same size as the baseline's list gives both the same number of visible rows to lay
        // out.
        view->resize(338, 600);
        view->show();
    }
    void sync(const QList<FilePtr>& files)
    {
        // The model and delegate are cleared first, so every sync starts empty. The forced layout
        // and synchronous repaint put the first layout and paint inside the timed region.
        controller->sourceModel()->clear();
        controller->delegate()->clear();
        controller->sourceModel()->addItems(files);
        controller->onRowCountModified();
        view->tableMessages->doItemsLayout();
        view->tableMessages->viewport()->repaint();
    }
    std::unique_ptr<desktop_ui::MessagesContainerWidget> view;
    desktop_ui::MessagesContainerWidgetController* controller;
};

// The same rows as plain values in a standard model.
struct Baseline {
    Baseline()
    {
        // The proxy is set up like the pane's: filtered on the search string, sorted descending on
        // the sort key, and dynamic so inserted rows are placed as they arrive.
        proxy.setSourceModel(&model);
        proxy.setFilterRole(Model::SearchStringRole);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy.setSortRole(Model::SortKeyRole);
        proxy.sort(0, Qt::DescendingOrder);
        proxy.setDynamicSortFilter(true);
        proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^\\[R\\|.\\].*"),
                                                            QRegularExpression::CaseInsensitiveOption));
        list.setModel(&proxy);
        list.setAlternatingRowColors(true);
        list.resize(338, 600);
        list.show();
    }
    void sync(const QList<FilePtr>& files, Model& roles)
    {
        model.clear();
        rows.clear();
        QList<QStandardItem*> items;
        items.reserve(files.size());
        for (int row = 0; row < files.size(); ++row) {
            auto* item = new QStandardItem;
            const QModelIndex source = roles.index(row, 0);
            // Every role from SearchStringRole through FileKeyRole is copied, in their numeric
            // order, as plain values.
            for (int role = Model::SearchStringRole; role <= Model::FileKeyRole; ++role)
                item->setData(source.data(role), role);
            // FromOrToRole becomes the display text, because the default delegate draws only that
            // role.
            item->setData(source.data(Model::FromOrToRole), Qt::DisplayRole);
            // Items are indexed by file key so the read phase can find a row without searching.
            // The model owns the items.
            rows.insert(source.data(Model::FileKeyRole).toString(), item);
            items.append(item);
        }
        // All rows are appended in one call, which is a single insertion for the proxy to handle.
        model.invisibleRootItem()->appendRows(items);
        list.doItemsLayout();
        list.viewport()->repaint();
    }
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QListView list;
    QHash<QString, QStandardItem*> rows;
};

// Typed a prefix at a time, this gives 9 searches, from "n" to "number 12".
const QString TYPED = QStringLiteral("number 12");

void paneFill(benchmark::State& state)
{
    const auto files = makeFiles(g_count);
    Pane pane;
    size_t before = 0;
    measured(
        state, QStringLiteral("fill/pane"),
        [&] {
            pane.controller->sourceModel()->clear();
            // The heap is sampled after the clear, so the figure covers what one sync allocates.
            before = heapInUse();
        },
        [&] { pane.sync(files); });
    // The heap is read after the last run. For example, a 25,000,000-byte rise over 10,000
    // messages gives 2,500 bytes per message.
    memory()[QStringLiteral("pane")] = double(heapInUse() - before) / g_count;
    heapAfterSync().clear();
    // Ten further untimed syncs record the heap after each, so growth between repeated
    // synchronisations can be seen.
    for (int i = 0; i < 10; ++i) {
        pane.sync(files);
        QCoreApplication::processEvents();
        heapAfterSync().append(double(heapInUse()));
    }
}

void baselineFill(benchmark::State& state)
{
    const auto files = makeFiles(g_count);
    Model roles(nullptr);
    // The role values are computed once by the pane's model, outside the timing. The baseline is
    // timed only on copying them and on layout.
    roles.addItems(files);
    Baseline baseline;
    size_t before = 0;
    measured(
        state, QStringLiteral("fill/baseline"),
        [&] {
            baseline.model.clear();
            before = heapInUse();
        },
        [&] { baseline.sync(files, roles); });
    memory()[QStringLiteral("baseline")] = double(heapInUse() - before) / g_count;
}

void paneSearch(benchmark::State& state)
{
    const auto files = makeFiles(g_count);
    Pane pane;
    pane.sync(files);
    measured(
        state, QStringLiteral("search/pane"), [&] { pane.view->searchField->setText(QString()); },
        [&] {
            for (int n = 1; n <= TYPED.size(); ++n)
                pane.view->searchField->setText(TYPED.left(n));
        });
}

void baselineSearch(benchmark::State& state)
{
    const auto files = makeFiles(g_count);
    Model roles(nullptr);
    roles.addItems(files);
    Baseline baseline;
    baseline.sync(files, roles);
    auto filter = [&](const QString& pattern) {
        baseline.proxy.setFilterRegularExpression(
            QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    };
    measured(
        state, QStringLiteral("search/baseline"), [&] { filter(QStringLiteral("^\\[R\\|.\\].*")); },
        [&] {
            for (int n = 1; n <= TYPED.size(); ++n)
                filter(QStringLiteral("^\\[R\\|.\\].*") + QRegularExpression::escape(TYPED.left(n))
                       + QStringLiteral(".*"));
        });
}

const int ANNOUNCEMENTS = 1000;

void paneRead(benchmark::State& state)
{
    const auto files = makeFiles(g_count);
    Pane pane;
    pane.sync(files);
    bool read = false;
    measured(
        state, QStringLiteral("read/pane"), [] {},
        [&] {
            // Toggling the value each run makes every announcement a real change.
            read = !read;
            for (int i = 0; i < ANNOUNCEMENTS; ++i) {
                // With 10,000 messages, 7i for i below 1,000 gives 1,000 distinct rows. With 200,
                // 7 and 200 share no factor, so each row is announced 5 times.
                const FilePtr& file = files.at((i * 7) % files.size());
                file->getFileData()->setRead(read);
                // The controller's handler is called directly, as the file store's read-changed
                // signal would call it.
                pane.controller->onFilestoreManager_FileReadChanged(file);
            }
        });
}

void baselineRead(benchmark::State& state)
{
    const auto files = makeFiles(g_count);
    Model roles(nullptr);
    roles.addItems(files);
    Baseline baseline;
    baseline.sync(files, roles);
    bool read = false;
    measured(
        state, QStringLiteral("read/baseline"), [] {},
        [&] {
            read = !read;
            for (int i = 0; i < ANNOUNCEMENTS; ++i) {
                const FilePtr& file = files.at((i * 7) % files.size());
                // A key with no item is skipped.
                if (QStandardItem* item = baseline.rows.value(Model::keyOf(file)))
                    item->setData(read, Model::ReadRole);
                // update() only schedules a repaint. The painting happens in the processEvents
                // that measured() times.
                baseline.list.viewport()->update();
            }
        });
}

void report()
{
    std::printf("\nmessages pane, %d messages (CPU time per run, pane against a standard model, same proxy, "
                "default delegate):\n",
                g_count);
    for (const char* phase : {"fill", "search", "read"}) {
        const double pane = figures().value(QStringLiteral("%1/pane").arg(QLatin1String(phase))).mean();
        const double baseline = figures().value(QStringLiteral("%1/baseline").arg(QLatin1String(phase))).mean();
        std::printf("  %-7s pane %9.3f ms, baseline %9.3f ms, ratio %.2f (target <= 3)\n", phase, pane * 1000,
                    baseline * 1000, baseline > 0 ? pane / baseline : 0.0);
    }
    std::printf("  memory  pane %.0f bytes per message, baseline %.0f bytes per message\n",
                memory().value(QStringLiteral("pane")), memory().value(QStringLiteral("baseline")));
    if (!heapAfterSync().isEmpty()) {
        std::printf("  heap after each of 10 synchronisations (KiB):");
        for (double heap : heapAfterSync())
            std::printf(" %.0f", heap / 1024);
        // Growth is the last sample minus the first, per message. For example, 400,000 bytes over
        // 10,000 messages prints 40.
        const double growth = heapAfterSync().last() - heapAfterSync().first();
        std::printf("\n  growth from the first to the last: %.0f bytes per message (target: flat)\n",
                    growth / g_count);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // An existing QT_QPA_PLATFORM is kept. It must be set before QApplication, which picks the
    // platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    shared::ServiceEnums::getInstance()->setServerDomain(QStringLiteral("velmora.test"));
    // Signed out, the roster has no contacts to look names up in and says so
    // on every look-up; the figures leave that log out.
    logging::LogManager::getInstance()->setCurrentLevel(logging::FATAL);
    // Only a positive value replaces the default. An unset or non-numeric variable reads as 0 and
    // leaves 10,000.
    if (const int only = qEnvironmentVariableIntValue("MESSAGES_PANE_MESSAGES"); only > 0)
        g_count = only;
    // Each phase registers the pane before its baseline. Registration comes before Initialize so
    // that a benchmark filter can select among these names.
    benchmark::RegisterBenchmark("fill/pane", paneFill)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fill/baseline", baselineFill)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search/pane", paneSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search/baseline", baselineSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/pane", paneRead)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/baseline", baselineRead)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary is printed after all benchmarks, from the figures the static maps collected.
    report();
    return 0;
}
