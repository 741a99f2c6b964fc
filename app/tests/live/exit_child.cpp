// The client's start-up objects, signed in, ended by exit() from inside the
// browser module: a library that ends the process (the web engine does when
// it cannot start) runs the exit handlers and static destructors while the
// session, its managers and their threads are all alive.
//
//   velmora_exit_child [the program's options...]
//
// Runs the start of the program (application, data folder, log, crash
// handler, main window, automatic sign-in through the remembered password),
// waits until the session is established, opens a transcript page from the
// browser module and, when the module reports the page ready, calls
// exit(kExitStatus) from inside that signal. Prints "EXITING" just before.
// Started as the crash reporter (--report), it only writes its arguments to
// <data folder>/reporter-started and ends, so that a crash leaves nothing
// running.
#include "mainhelper.h"

#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/chat/transcriptview.h"
#include "ui/shell/mainwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kExitStatus = 3;

int recordReporterStart(int argc, char** argv)
{
    QFile record(settings::SettingsManager::getVelmoraDirectory() + QStringLiteral("/reporter-started"));
    if (record.open(QIODevice::WriteOnly)) {
        for (int i = 0; i < argc; ++i)
            record.write(QByteArray(argv[i]) + '\n');
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0)
            return recordReporterStart(argc, argv);
    }
    auto* helper = desktop_ui::MainHelper::getInstance();
    helper->initializeApplication(argc, argv);
    if (helper->runOnlyReport())
        return 0;
    desktop_ui::MainWindow* window = helper->prepareApplication();

    desktop_ui::TranscriptView* transcript = nullptr;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (session_manager::SessionManager::getInstance()->getState() != session_manager::SessionManager::ESTABLISHED)
            return;
        poll.stop();
        transcript = desktop_ui::TranscriptView::create(window);
        QObject::connect(transcript, &desktop_ui::TranscriptView::pageReady, [] {
            std::printf("EXITING\n");
            std::fflush(stdout);
            std::exit(kExitStatus);
        });
        transcript->resize(400, 300);
        transcript->show();
    });
    poll.start();
    QCoreApplication::exec();
    // Not reached: the exit above ends the process.
    return 1;
}
