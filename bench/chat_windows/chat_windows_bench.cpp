// Twenty one-to-one chat windows opening at once, each on a page of 50 stored
// messages of its partner (the account's own database, as after a sign-in),
// until the last window's transcript has taken its page; beside it, in the
// same run, the baseline: twenty bare web views on one browser profile, each
// showing the same bubbles (the same style sheet and templates) as one static
// page, until the last has loaded.
//
// The summary prints, as multiples of the baseline: the time to the last page
// shown (target at most 2) and the memory per window, of this process and its
// render processes together (target at most 1.5).
//
// A short --benchmark_min_time (as the smoke run under ctest uses) or
// --smoke opens 3 windows.
#include "chatsessions/chathistorymanager.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/simplechatsession.h"
#include "logging/logmanager.h"
#include "object_library/chathistorydata.h"
#include "object_library/jabberid.h"
#include "persistence/chathistorycontainer.h"
#include "object_library/rosteritemdata.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/rostercontainer.h"
#include "persistence/sqlitechathistorycontainer.h"
#include "roster/roster.h"
#include "ui/chat/chatbrowserwebview.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/chatstylinghelper.h"
#include "ui/toolkit/browsermodule.h"
#include "ui/chat/linux/simplechatdialog.h"
#include "ui/chat/linux/simplechatdialogcontroller.h"
#include "ui/chat/webtranscriptview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using desktop_ui::ChatBrowserWebView;
using desktop_ui::ChatStylingHelper;

bool smoke = false;
const int kPage = 50;
const QString kAccount = QStringLiteral("alice@velmora.test");

// Runs the event loop until the condition holds (at most two minutes).
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > (smoke ? 30000 : 120000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Resident memory in KiB of a process.
long residentKib(long pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

long parentOf(long pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int end = int(text.lastIndexOf(')'));
    const QList<QByteArray> fields = text.mid(end + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() : 0;
}

// Resident memory by process: this one and every process started below it
// (the browser's helpers, the render processes among them).
QMap<long, long> browserAndRenderersKib()
{
    const long self = QCoreApplication::applicationPid();
    QMap<long, long> resident{{self, residentKib(self)}};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number || pid == self)
            continue;
        for (long up = parentOf(pid); up > 1; up = parentOf(up)) {
            if (up == self) {
                resident.insert(pid, residentKib(pid));
                break;
            }
        }
    }
    return resident;
}

// What the processes alive now have grown by since `before`; a process that
// has ended since does not count.
long grownSince(const QMap<long, long>& before)
{
    long grown = 0;
    const QMap<long, long> now = browserAndRenderersKib();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        grown += it.value() - before.value(it.key(), 0);
    return grown;
}

QString partner(int i)
{
    return QStringLiteral("friend%1@velmora.test").arg(i);
}

QString messageText(int i)
{
    return QStringLiteral("Message %1: have a look at http://example.com/items/%1?from=chat :) and www.example.org "
                          "before five <3 ;)")
        .arg(i);
}

// The messages of a partner's page, oldest first: runs of three in each
// direction, a minute apart, yesterday.
struct StoredMessage
{
    QString text;
    QDateTime time;
    bool outgoing;
};

std::vector<StoredMessage> pageOf()
{
    std::vector<StoredMessage> page;
    const QDateTime first(QDate::currentDate().addDays(-1), QTime(9, 0));
    for (int i = 0; i < kPage; ++i)
        page.push_back({messageText(i), first.addSecs(60 * i), (i / 3) % 2 == 1});
    return page;
}

struct Result
{
    double ms = 0;
    long memoryKib = 0;
    bool complete = false;
};

persistence::PersistenceManagerImplementation* storage()
{
    return dynamic_cast<persistence::PersistenceManagerImplementation*>(persistence::PersistenceManager::getInstance());
}

// The account's database with a page of history for every partner.
bool openStorage(const QString& folder, int windows)
{
    if (!storage())
        return false;
    storage()->setDataFolderProvider([folder] { return folder; });
    storage()->setAccountJidProvider([] { return kAccount; });
    storage()->startup();
    chatsessions::ChatHistoryManager::getInstance()->startup();
    chatsessions::ChatHistoryManager::getInstance()->setChatHistoryPageSize(kPage);
    auto* history = persistence::PersistenceManager::getInstance()->getChatHistoryContainer();
    if (!history)
        return false;
    // The partners are alice's contacts, as the roster a sign-in brings.
    roster::Roster::getInstance()->initialize();
    QList<std::shared_ptr<object_library::RosterItemData>> items;
    for (int w = 0; w < windows; ++w) {
        auto item = std::make_shared<object_library::RosterItemData>(std::make_shared<object_library::JabberId>(partner(w)));
        item->setSubscription(QStringLiteral("both"));
        item->setNickname(QStringLiteral("friend%1").arg(w));
        items << item;
    }
    persistence::PersistenceManager::getInstance()->getRosterContainer()->saveRoster(items);
    if (!roster::Roster::getInstance()->loadFromPersistence())
        return false;
    for (int w = 0; w < windows; ++w) {
        int n = 0;
        for (const StoredMessage& m : pageOf())
            history->saveChatMessage(m.text, m.time.toUTC(), partner(w), m.outgoing,
                                     QStringLiteral("m%1-%2").arg(w).arg(++n),
                                     object_library::NOTIFICATION_STATE_CONFIRMED_BY_RECIPIENT);
    }
    // Written now, as the history of earlier sessions would lie on disk.
    auto* sqlite = dynamic_cast<persistence::SQLiteChatHistoryContainer*>(history);
    return !sqlite || sqlite->insertQueuedMessages();
}

// Our windows: made as the registry makes them, shown, until every
// transcript has taken what the window gave it.
Result openWindows(int windows)
{
    Result result;
    struct Window
    {
        desktop_ui::SimpleChatDialog* dialog = nullptr;
        desktop_ui::SimpleChatDialogController* controller = nullptr;
    };
    std::vector<Window> opened;
    const QMap<long, long> before = browserAndRenderersKib();
    const auto start = std::chrono::steady_clock::now();
    for (int w = 0; w < windows; ++w) {
        Window window;
        window.dialog = new desktop_ui::SimpleChatDialog(nullptr);
        window.controller = new desktop_ui::SimpleChatDialogController(
            window.dialog, std::make_shared<object_library::JabberId>(partner(w)), false);
        window.dialog->show();
        opened.push_back(window);
    }
    // A window's page is shown when its document holds every message of the
    // page: the views are asked in turn, each once its last answer came.
    std::vector<int> rows(opened.size(), -1);
    std::vector<bool> asking(opened.size(), false);
    auto shown = [&] {
        bool all = true;
        for (size_t i = 0; i < opened.size(); ++i) {
            if (rows[i] >= kPage)
                continue;
            all = false;
            auto* web = qobject_cast<desktop_ui::WebTranscriptView*>(opened[i].dialog->chatDialogMessageWidget->webChatTranscript);
            ChatBrowserWebView* view = web ? web->webView() : nullptr;
            if (!view)
                continue;
            if (asking[i] || !view->isPageReady())
                continue;
            asking[i] = true;
            view->page()->runJavaScript(QStringLiteral("document.querySelectorAll('.chatmessage .text').length"),
                                        [&rows, &asking, i](const QVariant& count) {
                                            rows[i] = count.toInt();
                                            asking[i] = false;
                                        });
        }
        return all;
    };
    result.complete = waitFor(shown);
    // The answers still on their way must not outlive what they write to.
    waitFor([&] { return std::none_of(asking.begin(), asking.end(), [](bool a) { return a; }); });
    for (size_t i = 0; i < opened.size(); ++i) {
        if (rows[i] < kPage)
            std::printf("  %s shows %d of %d messages\n", qPrintable(partner(int(i))), rows[i], kPage);
    }
    result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Let the render processes settle on what they hold.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    result.memoryKib = grownSince(before);
    for (const Window& window : opened) {
        window.dialog->hide();
        delete window.controller;
        delete window.dialog;
    }
    return result;
}

// The same bubbles as one static page: the transcript's style sheet and the
// page's own entries, built by the styling helper.
QString staticPage()
{
    auto* styling = ChatStylingHelper::getInstance();
    auto bob = std::make_shared<chatsessions::ChatRoomMember>(
        std::make_shared<object_library::JabberId>(QStringLiteral("stranger@velmora.test")), QStringLiteral("stranger"), nullptr, nullptr,
        chatsessions::ChatRoomMember::ACTIVE, nullptr);
    auto me = std::make_shared<chatsessions::ChatRoomMember>(
        std::make_shared<object_library::JabberId>(kAccount + QStringLiteral("/desk")), QStringLiteral("alice"), nullptr,
        nullptr, chatsessions::ChatRoomMember::ACTIVE, nullptr);
    desktop_ui::ChatDialogMessageWidgetController controller{
        std::make_shared<chatsessions::SimpleChatSession>(bob, QStringLiteral("desk"))};
    QString body;
    bool previousOutgoing = false;
    bool first = true;
    QString open;
    for (const StoredMessage& m : pageOf()) {
        const bool newBubble = first || m.outgoing != previousOutgoing;
        const auto entry = styling->getSytledChatMessage(m.text, m.time, m.outgoing ? me : bob, !m.outgoing, newBubble,
                                                         controller, QString());
        QString html = styling->getTemplate(entry.templateName());
        const auto values = entry.values();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            html.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), desktop_ui::htmlOf(it.value()));
        body += html;
        previousOutgoing = m.outgoing;
        first = false;
    }
    return QStringLiteral("<html><head><style>") + styling->getStyleSheet() + QStringLiteral("</style></head><body>")
           + body + QStringLiteral("</body></html>");
}

Result openBaseline(int windows)
{
    Result result;
    const QString html = staticPage();
    // Readied as the client readies it before its first profile.
    desktop_ui::BrowserModule::prepareWebEngine();
    auto* profile = new QWebEngineProfile();
    std::vector<QWebEngineView*> views;
    int loaded = 0;
    const QMap<long, long> before = browserAndRenderersKib();
    const auto start = std::chrono::steady_clock::now();
    for (int w = 0; w < windows; ++w) {
        auto* view = new QWebEngineView();
        auto* page = new QWebEnginePage(profile, view);
        view->setPage(page);
        QObject::connect(page, &QWebEnginePage::loadFinished, [&loaded](bool ok) { loaded += ok ? 1 : 0; });
        view->resize(560, 580);
        view->show();
        page->setHtml(html, QUrl(QStringLiteral("qrc:/")));
        views.push_back(view);
    }
    result.complete = waitFor([&] { return loaded == windows; });
    result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    result.memoryKib = grownSince(before);
    for (QWebEngineView* view : views)
        delete view;
    delete profile;
    return result;
}

double ratio(double own, double base)
{
    return base > 0 ? own / base : 0;
}

// False when a window or a baseline view did not show its page.
bool printSummary()
{
    const int windows = smoke ? 3 : 20;
    QTemporaryDir folder;
    if (!folder.isValid() || !openStorage(folder.path(), windows)) {
        std::printf("\nchat windows summary: the account's database did not open\n");
        return false;
    }
    // The baseline first, so that neither run profits from a page the other
    // warmed.
    const Result base = openBaseline(windows);
    const Result own = openWindows(windows);
    chatsessions::ChatHistoryManager::getInstance()->shutdown();
    storage()->shutdown();
    std::printf("\nchat windows summary%s (%d windows, pages of %d messages)\n", smoke ? " (smoke run)" : "", windows,
                kPage);
    if (!own.complete || !base.complete) {
        std::printf("  a window did not show its page (windows %s, baseline %s)\n", own.complete ? "ok" : "failed",
                    base.complete ? "ok" : "failed");
        return false;
    }
    std::printf("  time to the last page shown: windows %.0f ms, baseline %.0f ms, ratio %.2f (target <= 2)\n", own.ms,
                base.ms, ratio(own.ms, base.ms));
    std::printf("  memory: windows %.0f KiB a window, baseline %.0f KiB a window, ratio %.2f (target <= 1.5)\n",
                double(own.memoryKib) / windows, double(base.memoryKib) / windows,
                ratio(double(own.memoryKib), double(base.memoryKib)));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0)
            smoke = smoke || std::atof(argv[i] + 21) < 0.1;
    }
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") != 0)
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ChatBrowserWebView::registerAvatarScheme();
    QApplication app(argc, argv);
    logging::LogManager::getInstance()->setCurrentLevel(logging::ERROR);
    benchmark::Initialize(&count, args.data());
    return printSummary() ? 0 : 1;
}
