// The start-up baseline: a bare Qt widgets program, linking nothing of the
// client. A main window with a tree view shows first; then the same number
// of rows as the client's contact list is filled in and painted. Prints
//   WINDOW <resident MiB> <cpu ms>                once the window is painted,
//   LIST <ms> <resident MiB> <peak MiB> <cpu ms>  once the rows are painted
// (the ms from the first window on; cpu ms: the process's processor time
// since its start, all threads, user and system).
#include "selffigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>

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
        std::printf("WINDOW %.3f %.1f\n", startup_figures::residentMb(), startup_figures::cpuMs());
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
        std::printf("LIST %.3f %.3f %.3f %.1f\n", double(fromWindow.nsecsElapsed()) / 1e6, startup_figures::residentMb(),
                    startup_figures::peakMb(), startup_figures::cpuMs());
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
