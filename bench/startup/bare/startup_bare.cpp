// The start-up baseline: a bare Qt widgets program, linking nothing of the
// client. A main window with a tree view shows first; then the same number
// of rows as the client's contact list is filled in and painted. Prints
//   WINDOW <resident MiB> <cpu ms>                once the window is painted,
//   LIST <ms> <resident MiB> <peak MiB> <cpu ms>  once the rows are painted
// (the ms from the first window on; cpu ms: the process's processor time
// since its start, all threads, user and system).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double statmMb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 5000;
    QApplication app(argc, argv);
    QMainWindow window;
    auto* tree = new QTreeView(&window);
    auto* model = new QStandardItemModel(&window);
    tree->setModel(model);
    tree->header()->hide();
    window.setCentralWidget(tree);
    window.resize(320, 560);
    window.show();
    QElapsedTimer fromWindow;
    QTimer::singleShot(0, &app, [&] {
        window.repaint();
        std::printf("WINDOW %.3f %.1f\n", statmMb(), cpuMs());
        std::fflush(stdout);
        fromWindow.start();
        // One group holding every contact, as the client's list has.
        auto* group = new QStandardItem(QStringLiteral("Contacts"));
        QList<QStandardItem*> items;
        items.reserve(rows);
        for (int i = 0; i < rows; ++i)
            items.append(new QStandardItem(QStringLiteral("Contact %1 <contact%1@velmora.test>").arg(i)));
        group->appendRows(items);
        model->appendRow(group);
        tree->expandAll();
        window.repaint();
        std::printf("LIST %.3f %.3f %.3f %.1f\n", double(fromWindow.nsecsElapsed()) / 1e6, statmMb(), peakMb(), cpuMs());
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
