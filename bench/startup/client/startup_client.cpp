// The client's side of the start-up benchmark: a program of its own, linking
// what the client's program links (its start-up library) and nothing of the
// benchmark, started by startup_bench once per measurement:
//   startup_client USER PASSWORD ROWS [client options...]
// runs the client's start-up offscreen, signs in as USER through the sign-in
// screen and ends once the contact page with ROWS contacts is painted. It
// prints "WINDOW <resident MiB> <processor ms>" when the main window is shown,
// "LIST <ms from the sign-in> <resident MiB> <peak MiB> <processor ms>
// <web engine loaded> <ms from the window>" when the list is painted, and
// "SETTLED <peak MiB> <processor ms>" once what the sign-in leaves for after
// the list (the roster's local copy, the contacts' profile requests) is done.
#include "mainhelper.h"
#include "selffigures.h"
#include "profile/profilemanager.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "ui/contactlist/contactlisttreeview.h"
#include "session_manager/sessionmanager.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistmodel.h"
#include "ui/shell/linux/signinstackcontroller.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/signinstack.h"

#include <QApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Whether the web engine's libraries are mapped into this process.
bool webEngineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Calls back with every widget about to be painted.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::function<void(QWidget*)> paint)
        : m_paint(std::move(paint))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            m_paint(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QWidget*)> m_paint;
};

// Child: the client's start-up; signs in as the named account through the
// sign-in screen and ends once the contact page with `rows` contacts is
// painted.
int runClient(int argc, char** argv, const QString& user, const QString& password, int rows)
{
    auto* helper = desktop_ui::MainHelper::getInstance();
    helper->initializeApplication(argc, argv);
    helper->runOnlyReport();
    // As the program does (runVelmora): the release checks are asked for
    // before the window.
    helper->checkUpdates();
    desktop_ui::MainWindow* window = helper->prepareApplication();
    window->repaint();
    printf("WINDOW %.3f %.1f\n", startup_figures::residentMb(), startup_figures::cpuMs());
    fflush(stdout);
    // For a profile of the start alone.
    if (qEnvironmentVariableIsSet("VELMORA_STARTUP_WINDOW_ONLY"))
        return 0;
    QElapsedTimer fromSignIn;
    QElapsedTimer fromWindow;
    fromWindow.start();
    auto* controller = desktop_ui::MainWindowController::getInstance();
    // The list counts as filled when the contact tree paints with all the
    // rows on the contact page; the figures are read at that paint, before
    // anything the client leaves for after it. The group of all contacts
    // is the largest one.
    const auto listFilled = [&] {
        auto* model = desktop_ui::ContactListController::getInstance()->getModel();
        if (!model || !window->maincontainer
            || window->stackedWidget->currentWidget() != static_cast<QWidget*>(window->maincontainer))
            return false;
        int contacts = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            contacts = std::max(contacts, model->rowCount(model->index(row, 0)));
        return contacts >= rows;
    };
    bool painted = false;
    PaintWatch watch([&](QWidget* widget) {
        auto* view = desktop_ui::ContactListController::getInstance()->getView();
        if (painted || !view || widget != view->viewport() || !listFilled())
            return;
        painted = true;
        printf("LIST %.3f %.3f %.3f %.1f %d %.3f\n", double(fromSignIn.nsecsElapsed()) / 1e6,
               startup_figures::residentMb(), startup_figures::peakMb(), startup_figures::cpuMs(),
               webEngineLoaded() ? 1 : 0, double(fromWindow.nsecsElapsed()) / 1e6);
        fflush(stdout);
        // For a look at where the memory is: the mappings as they stand.
        const QString smaps = qEnvironmentVariable("VELMORA_STARTUP_SMAPS");
        if (!smaps.isEmpty()) {
            QFile in(QStringLiteral("/proc/self/smaps"));
            QFile out(smaps);
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                out.write(in.readAll());
        }
    });
    qApp->installEventFilter(&watch);
    // After the list: the sign-in's work left for then (the roster's local
    // copy, the contacts' profile requests) is done before the peak memory
    // is read again and the run ends.
    QTimer settle;
    settle.setInterval(5);
    QElapsedTimer settling;
    QObject::connect(&settle, &QTimer::timeout, [&] {
        if (!painted)
            return;
        if (!settling.isValid())
            settling.start();
        const bool pending = roster::Roster::getInstance()->localCopyPending()
                             || profile::ProfileManager::getInstance()->pendingRefreshCount() > 0;
        if (pending && settling.elapsed() < 20000)
            return;
        settle.stop();
        printf("SETTLED %.3f %.1f\n", startup_figures::peakMb(), startup_figures::cpuMs());
        fflush(stdout);
        QCoreApplication::exit(0);
    });
    // For a look at where the sign-in's time goes: each phase's ms from the
    // sign-in start on standard error.
    if (qEnvironmentVariableIsSet("VELMORA_STARTUP_PHASES")) {
        auto* session = session_manager::SessionManager::getInstance();
        const auto phase = [&fromSignIn](const char* name) {
            std::fprintf(stderr, "PHASE %s %.1f ms cpu %.1f\n", name, double(fromSignIn.nsecsElapsed()) / 1e6,
                         startup_figures::cpuMs());
        };
        QObject::connect(session, &session_manager::SessionManager::notifySessionEstablished,
                         [phase] { phase("session"); });
        QObject::connect(roster::RosterManager::getInstance(), &roster::RosterManager::notifyStartupSuccess,
                         [phase] { phase("roster"); });
        QObject::connect(session, &session_manager::SessionManager::notifyLoginSequenceEnded,
                         [phase] { phase("sequence-ended"); });
    }
    QTimer::singleShot(0, [&] {
        desktop_ui::SignInStack* screen = window->signinstack;
        screen->signinLineUsername->setText(user);
        screen->signinLinePassword->setText(password);
        fromSignIn.start();
        controller->getSignInController()->signIn();
        settle.start();
    });
    QApplication::exec();
    auto* session = session_manager::SessionManager::getInstance();
    if (session->getState() != session_manager::SessionManager::ENDED)
        session->signOut();
    desktop_ui::MainWindowController::destroyInstance();
    delete window;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup_client USER PASSWORD ROWS [client options...]\n");
        return 2;
    }
    // For a look at the start: the processor time the program's loading
    // took before its own code runs.
    if (qEnvironmentVariableIsSet("VELMORA_STARTUP_PHASES"))
        std::fprintf(stderr, "PHASE main %.1f cpu\n", startup_figures::cpuMs());
    const QString user = QString::fromLocal8Bit(argv[1]);
    const QString password = QString::fromLocal8Bit(argv[2]);
    const int rows = std::atoi(argv[3]);
    return runClient(argc, argv, user, password, rows);
}
