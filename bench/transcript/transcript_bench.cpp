// A conversation of 10,000 messages (alternating senders, each with a link
// and emoticons) styled by ChatStylingHelper and put into a transcript page
// through the view's bridge, until the page has acknowledged the last one;
// beside it, in the same run, the baseline: a bare web view with the same
// style sheet taking the same messages as HTML fragments, one
// insertAdjacentHTML script per message. Messages go in chunks of 100, each
// waited for.
//
// The summary prints, as multiples of the baseline: the time (target at
// most 2) and the memory per message, of this process and its render
// processes together (target at most 1.5); the time of the last 1,000
// messages as a multiple of the first 1,000 (target at most 1.5); and
// processMessage on a text of 2,048 characters as a multiple of
// QString::toHtmlEscaped on it, in processor time (target at most 20).
//
// A short --benchmark_min_time (as the smoke run under ctest uses) or
// --smoke sends 200 messages and compares the first and last 10% of them.
#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/simplechatsession.h"
#include "logging/logmanager.h"
#include "object_library/chathistorydata.h"
#include "object_library/jabberid.h"
#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "ui/chat/chatbrowserwebview.h"
#include "ui/chat/webtranscriptview.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/chatstylinghelper.h"
#include "ui/toolkit/browsermodule.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using desktop_ui::ChatBrowserWebView;
using desktop_ui::ChatDialogMessageWidgetController;
using desktop_ui::ChatStylingHelper;
using desktop_ui::TranscriptEntry;

bool smoke = false;
const int kChunk = 100;
double processMessageNanos = 0;
double escapeNanos = 0;

// Runs the event loop until the condition holds (at most a minute).
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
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
// (the browser's helpers, among them the render processes, which are forked
// from a helper and carry its command line).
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
// has ended since (the render process of a page gone) does not count.
long grownSince(const QMap<long, long>& before)
{
    long grown = 0;
    const QMap<long, long> now = browserAndRenderersKib();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        grown += it.value() - before.value(it.key(), 0);
    return grown;
}

std::shared_ptr<chatsessions::ChatRoomMember> member(const QString& jid, const QString& nickname)
{
    return std::make_shared<chatsessions::ChatRoomMember>(std::make_shared<object_library::JabberId>(jid), nickname,
                                                          nullptr, nullptr, chatsessions::ChatRoomMember::ACTIVE,
                                                          nullptr);
}

QByteArray picture(const QColor& colour)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString messageText(int i)
{
    return QStringLiteral("Message %1: have a look at http://example.com/items/%1?from=chat :) and www.example.org "
                          "before five <3 ;)")
        .arg(i);
}

// The conversation: alternating senders, every message a new bubble.
struct Conversation
{
    std::shared_ptr<chatsessions::ChatRoomMember> bob = member(QStringLiteral("bob@velmora.test/desk"), QStringLiteral("Bob"));
    std::shared_ptr<chatsessions::ChatRoomMember> me = member(QStringLiteral("me@velmora.test/desk"), QStringLiteral("Me"));
    ChatDialogMessageWidgetController controller{std::make_shared<chatsessions::SimpleChatSession>(bob, QStringLiteral("desk"))};

    TranscriptEntry entry(int i)
    {
        const bool incoming = i % 2 == 0;
        return ChatStylingHelper::getInstance()->getSytledChatMessage(
            messageText(i), QDateTime::currentDateTime(), incoming ? bob : me, incoming, true, controller,
            incoming ? QString() : QStringLiteral("r%1").arg(i));
    }
};

// The entry as the HTML fragment of its template, every value escaped.
QString fragmentOf(const TranscriptEntry& entry)
{
    QString html = ChatStylingHelper::getInstance()->getTemplate(entry.templateName());
    const auto values = entry.values();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        html.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), desktop_ui::htmlOf(it.value()));
    return html;
}

struct FillResult
{
    double totalMs = 0;
    double firstMs = 0;
    double lastMs = 0;
    long memoryKib = 0;
    bool complete = false;
};

// Sends `count` messages in chunks through `sendChunk`, which returns once
// the page has taken the chunk.
FillResult fill(int count, const std::function<bool(int, int)>& sendChunk)
{
    FillResult result;
    const int edge = smoke ? count / 10 : 1000;
    const QMap<long, long> before = browserAndRenderersKib();
    std::vector<double> chunkMs;
    for (int from = 0; from < count; from += kChunk) {
        const auto start = std::chrono::steady_clock::now();
        if (!sendChunk(from, std::min(count, from + kChunk)))
            return result;
        chunkMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    result.memoryKib = grownSince(before);
    const int edgeChunks = std::max(1, edge / kChunk);
    for (size_t i = 0; i < chunkMs.size(); ++i) {
        result.totalMs += chunkMs[i];
        if (int(i) < edgeChunks)
            result.firstMs += chunkMs[i];
        if (i >= chunkMs.size() - size_t(edgeChunks))
            result.lastMs += chunkMs[i];
    }
    result.complete = true;
    return result;
}

FillResult fillTranscript(int count)
{
    Conversation conversation;
    desktop_ui::AvatarCacheNetworkAccessManager avatars(nullptr);
    avatars.addAvatar(ChatStylingHelper::avatarKey(QStringLiteral("bob@velmora.test")), picture(Qt::blue));
    avatars.addAvatar(ChatStylingHelper::avatarKey(QStringLiteral("me@velmora.test")), picture(Qt::red));
    ChatBrowserWebView view;
    view.resize(560, 580);
    view.show();
    if (!waitFor([&] { return view.isPageReady(); }))
        return FillResult();
    return fill(count, [&](int from, int to) {
        for (int i = from; i < to; ++i)
            view.insertTopLevelElementAtTheBottom(conversation.entry(i));
        return waitFor([&] { return view.lastAcknowledged() == view.lastOperation(); });
    });
}

FillResult fillBaseline(int count)
{
    Conversation conversation;
    // Readied as the client readies it before its first profile.
    desktop_ui::BrowserModule::prepareWebEngine();
    auto* profile = new QWebEngineProfile();
    auto* page = new QWebEnginePage(profile);
    FillResult result;
    {
        QWebEngineView view;
        view.setPage(page);
        view.resize(560, 580);
        view.show();
        bool loaded = false;
        QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        page->setHtml(QStringLiteral("<html><head><style>") + ChatStylingHelper::getInstance()->getStyleSheet()
                          + QStringLiteral("</style></head><body></body></html>"),
                      QUrl(QStringLiteral("qrc:/")));
        if (waitFor([&] { return loaded; })) {
            result = fill(count, [&](int from, int to) {
                for (int i = from; i < to; ++i) {
                    const QString fragment =
                        QString::fromUtf8(QJsonDocument(QJsonArray{fragmentOf(conversation.entry(i))}).toJson(QJsonDocument::Compact));
                    page->runJavaScript(QStringLiteral("document.body.insertAdjacentHTML('beforeend', %1[0]);").arg(fragment));
                }
                bool done = false;
                page->runJavaScript(QStringLiteral("window.scrollTo(0, document.body.scrollHeight); 1"),
                                    [&](const QVariant&) { done = true; });
                return waitFor([&] { return done; });
            });
        }
    }
    delete page;
    delete profile;
    return result;
}


// The panel phase: the same number of live messages through the panel's
// controller from two alternating senders, the day changing half way, then
// pages of stored history put above them.
struct PanelResult
{
    FillResult live;
    double historyMs = 0;
    bool historyComplete = false;
};

PanelResult fillPanel(int count, int pages, int pageSize)
{
    PanelResult result;
    auto bob = member(QStringLiteral("bob@velmora.test/desk"), QStringLiteral("Bob"));
    auto carol = member(QStringLiteral("carol@velmora.test/desk"), QStringLiteral("Carol"));
    desktop_ui::ChatDialogMessageWidget panel;
    auto* controller = new ChatDialogMessageWidgetController(
        &panel, std::make_shared<chatsessions::SimpleChatSession>(bob, QStringLiteral("desk")), 2048);
    controller->setAvatarResource(QStringLiteral("bob@velmora.test"), picture(Qt::blue));
    controller->setAvatarResource(QStringLiteral("carol@velmora.test"), picture(Qt::red));
    const QDate first = QDate::currentDate().addDays(-1);
    int received = 0;
    controller->setTodayProvider([&] { return received < count / 2 ? first : first.addDays(1); });
    panel.resize(560, 640);
    panel.show();
    ChatBrowserWebView& view = *qobject_cast<desktop_ui::WebTranscriptView*>(panel.webChatTranscript)->webView();
    if (!waitFor([&] { return view.isPageReady(); }))
        return result;
    result.live = fill(count, [&](int from, int to) {
        for (int i = from; i < to; ++i, ++received)
            controller->messageReceived(messageText(i), QDateTime::currentDateTime(), i % 2 == 0 ? bob : carol);
        return waitFor([&] { return view.lastAcknowledged() == view.lastOperation(); });
    });
    if (!result.live.complete)
        return result;
    // Newest first, both directions in runs of three.
    QList<QList<std::shared_ptr<object_library::ChatHistoryData>>> stored;
    const QDateTime oldest = QDateTime(first.addDays(-30), QTime(8, 0));
    for (int page = 0; page < pages; ++page) {
        QList<std::shared_ptr<object_library::ChatHistoryData>> rows;
        for (int i = 0; i < pageSize; ++i) {
            const int n = (pages - page) * pageSize - i;
            rows << std::make_shared<object_library::ChatHistoryData>(
                QStringLiteral("bob@velmora.test"), messageText(n), oldest.addSecs(60 * n),
                object_library::ChatHistoryData::CHAT_MESSAGE_ENTRY, (n / 3) % 2 == 0,
                n, QString(), object_library::NOTIFICATION_STATE_WAITING);
        }
        stored << rows;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int page = 0; page < pages; ++page) {
        controller->insertChatHistory(stored.at(page), (pages - page - 1) * pageSize, page == 0);
        if (!waitFor([&] { return view.lastAcknowledged() == view.lastOperation(); }))
            return result;
    }
    result.historyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.historyComplete = true;
    return result;
}

// ------------------------------------------------------------ markup

QString longText()
{
    QString text;
    for (int i = 0; text.size() < 2048; ++i)
        text += messageText(i) + QLatin1Char(' ');
    return text.left(2048);
}

// This thread's processor time in nanoseconds: on a shared machine it does
// not count the time the thread waited for a core.
double threadNanos()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

double nanosPerCall(benchmark::State& state, const std::function<void()>& call)
{
    const double start = threadNanos();
    for (auto _ : state)
        call();
    const double nanos = threadNanos() - start;
    state.SetItemsProcessed(state.iterations());
    return state.iterations() > 0 ? nanos / double(state.iterations()) : 0;
}

void BM_ProcessMessage(benchmark::State& state)
{
    const QString text = longText();
    auto* helper = ChatStylingHelper::getInstance();
    processMessageNanos = nanosPerCall(state, [&] { benchmark::DoNotOptimize(helper->processMessage(text)); });
}

void BM_ToHtmlEscaped(benchmark::State& state)
{
    const QString text = longText();
    escapeNanos = nanosPerCall(state, [&] { benchmark::DoNotOptimize(text.toHtmlEscaped()); });
}

double ratio(double own, double base)
{
    return base > 0 ? own / base : 0;
}

void printSummary()
{
    const int count = smoke ? 200 : 10000;
    const int edge = smoke ? count / 10 : 1000;
    // The baseline first, so that neither run profits from a page the other
    // warmed; each starts from a fresh view.
    const FillResult base = fillBaseline(count);
    const FillResult own = fillTranscript(count);
    const int pages = smoke ? 4 : 200;
    const PanelResult panel = fillPanel(count, pages, 50);
    std::printf("\ntranscript summary%s (%d messages, chunks of %d)\n", smoke ? " (smoke run)" : "", count, kChunk);
    if (!own.complete || !base.complete) {
        std::printf("  a page did not take its messages (transcript %s, baseline %s)\n", own.complete ? "ok" : "failed",
                    base.complete ? "ok" : "failed");
        return;
    }
    std::printf("  time: transcript %.0f ms (%.1f us a message), baseline %.0f ms, ratio %.2f (target <= 2)\n",
                own.totalMs, own.totalMs * 1000 / count, base.totalMs, ratio(own.totalMs, base.totalMs));
    std::printf("  memory: transcript %.2f KiB a message, baseline %.2f KiB, ratio %.2f (target <= 1.5)\n",
                double(own.memoryKib) / count, double(base.memoryKib) / count,
                ratio(double(own.memoryKib), double(base.memoryKib)));
    std::printf("  last %d against first %d: transcript %.0f ms / %.0f ms, ratio %.2f (target <= 1.5); "
                "baseline ratio %.2f\n",
                edge, edge, own.lastMs, own.firstMs, ratio(own.lastMs, own.firstMs), ratio(base.lastMs, base.firstMs));
    if (!panel.live.complete || !panel.historyComplete) {
        std::printf("  the panel did not take its messages (live %s, history %s)\n",
                    panel.live.complete ? "ok" : "failed", panel.historyComplete ? "ok" : "failed");
    } else {
        std::printf("  panel: %d live messages from two senders across a day change %.0f ms (%.1f us a message), "
                    "page phase %.0f ms, ratio %.2f (target <= 1.3); memory %.2f KiB a message\n",
                    count, panel.live.totalMs, panel.live.totalMs * 1000 / count, own.totalMs,
                    ratio(panel.live.totalMs, own.totalMs), double(panel.live.memoryKib) / count);
        std::printf("  panel history: %d pages of 50 in %.0f ms (%.1f ms a page)\n", pages, panel.historyMs,
                    panel.historyMs / pages);
    }
    std::printf("  processMessage on 2048 characters: %.1f us, toHtmlEscaped %.1f us (processor time), ratio %.1f "
                "(target <= 20)\n",
                processMessageNanos / 1000, escapeNanos / 1000, ratio(processMessageNanos, escapeNanos));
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
    benchmark::RegisterBenchmark("ProcessMessage2048", BM_ProcessMessage)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ToHtmlEscaped2048", BM_ToHtmlEscaped)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
