/*
 * Implements the transcript view as a queue of operations. Each edit becomes a list made of an
 * operation name and its data. It is appended to m_pending under a running sequence number and
 * handed to the page as one batch on the next event-loop turn, but only once the page has reported
 * ready. The page's reports come back through the bridge into the private on… slots, which record
 * scroll values, the highest acknowledged number and the answers to inspections. m_topLevel
 * mirrors the classes of the top-level entries, so callers get some answers without waiting for
 * the page. The page is made in the constructor and deleted in the destructor, before the profile
 * is released.
 */
#include "ui/chat/chatbrowserwebview.h"

#include "logging/logmanager.h"
#include "ui/chat/avatarcachenetworkaccessmanager.h"
#include "ui/chat/avatarschemehandler.h"
#include "ui/chat/chatstylinghelper.h"
#include "ui/chat/transcriptpage.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlScheme>

namespace desktop_ui {

namespace {

// A function-local static, so the test override lives for the whole program and starts empty;
// empty means the built-in shell.
QUrl& testShell()
{
    static QUrl address;
    return address;
}

QString readText(const QString& path)
{
    QFile file(path);
    // An unreadable resource is logged and read as empty text, so the script is built without that
    // part instead of failing.
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ENTRY(ERROR) << "ChatBrowserWebView" << " cannot read " << path;
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The page script: the web channel's client, the delivery marks and the
// transcript's own operations, in one world of their own.
QWebEngineScript pageScript()
{
    // Built on the first call only and reused by every later view; video scripts that change
    // afterwards are not picked up.
    static const QString source = readText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n')
                                  + ChatStylingHelper::getInstance()->getVideoScripts() + QLatin1Char('\n')
                                  + readText(QStringLiteral(":/chat/scripts/transcript.js"));
    QWebEngineScript script;
    script.setName(QStringLiteral("transcript"));
    script.setSourceCode(source);
    // The same world the web channel is installed in by the constructor, so this script and the
    // channel share one script context apart from the page's own. It runs after the shell document
    // is parsed, and in the main frame only.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    return script;
}

bool isDeliveryState(int state)
{
    // States 0 to 3 pass; anything else makes the update methods send nothing.
    return state >= 0 && state <= 3;
}

} // namespace

void ChatBrowserWebView::registerAvatarScheme()
{
    const QByteArray name(AvatarSchemeHandler::SCHEME);
    // A scheme already registered under this name has a non-empty name, so a repeated call returns
    // here.
    if (!QWebEngineUrlScheme::schemeByName(name).name().isEmpty())
        return;
    // Path syntax and no flags: a scheme flagged local would be refused to
    // a page from "qrc:".
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl ChatBrowserWebView::shellAddress()
{
    return testShell().isEmpty() ? QUrl(QStringLiteral("qrc:/chat/chatstyles/transcript.html")) : testShell();
}

void ChatBrowserWebView::setShellAddressForTesting(const QUrl& address)
{
    testShell() = address;
}

ChatBrowserWebView::ChatBrowserWebView(QWidget* parent)
    : QWebEngineView(parent)
{
    LOG_ENTRY(MEMORY) << "ChatBrowserWebView";
    // The page has no parent and is deleted by hand in the destructor; the profile taken here is
    // given back there.
    m_page = new TranscriptPage(TranscriptProfile::acquire(), shellAddress(), nullptr);
    m_bridge = new TranscriptBridge(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("transcript"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    m_page->scripts().insert(pageScript());
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                LOG_ENTRY(WARNING) << "renderProcessTerminated" << " status " << int(status) << " code " << code;
            });
    setPage(m_page);

    // WindowShortcut makes the copy key work whenever this view's window is active, not only while
    // the view has focus.
    m_copyShortcut = new QShortcut(QKeySequence(QKeySequence::Copy), this);
    m_copyShortcut->setContext(Qt::WindowShortcut);
    connect(m_copyShortcut, &QShortcut::activated, this, &ChatBrowserWebView::onCopyPressed);

    // The shell loads only after the channel object and the page script are installed.
    m_page->loadShell();
}

ChatBrowserWebView::~ChatBrowserWebView()
{
    LOG_ENTRY(MEMORY) << "~ChatBrowserWebView";
    // The page goes before the profile it uses.
    delete m_page;
    m_page = nullptr;
    TranscriptProfile::release();
}

// ------------------------------------------------------------- operations

void ChatBrowserWebView::send(const QVariantList& operation)
{
    // Every operation is numbered, including those queued before the page is ready. The batch
    // carries the number of its last one. Example: three sends before ready leave m_sequence at 3,
    // and the ready flush emits apply(3, [op1, op2, op3]).
    ++m_sequence;
    m_pending.append(QVariant(operation));
    // Many sends in one event-loop turn queue a single zero-delay flush, so they travel as one
    // batch.
    if (m_ready && !m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &ChatBrowserWebView::flush);
    }
}

void ChatBrowserWebView::flush()
{
    m_flushQueued = false;
    if (!m_ready || m_pending.isEmpty())
        return;
    // The queue is copied and cleared before the emit, so any operation sent while the page
    // handles this batch starts a new one.
    const QVariantList batch = m_pending;
    m_pending.clear();
    Q_EMIT m_bridge->apply(m_sequence, batch);
}

void ChatBrowserWebView::insertTopLevel(const TranscriptEntry& entry, const QString& cls, bool atTheTop)
{
    if (entry.isEmpty())
        return;
    // The mirror records the given class, or the entry's own outer class when none is given. The
    // page receives cls unchanged, where empty means the element keeps its class.
    const QString shown = cls.isEmpty() ? entry.outerClass() : cls;
    if (atTheTop)
        m_topLevel.prepend(shown);
    else
        m_topLevel.append(shown);
    send({QStringLiteral("insertTopLevel"), entry.toVariant(), cls, atTheTop});
}

void ChatBrowserWebView::insertTopLevelElementAtTheBottom(const TranscriptEntry& entry, const QString& cls)
{
    insertTopLevel(entry, cls, false);
}

void ChatBrowserWebView::insertTopLevelElementAtTheTop(const TranscriptEntry& entry, const QString& cls)
{
    insertTopLevel(entry, cls, true);
}

void ChatBrowserWebView::insertChildMessageAtTheBottom(const TranscriptEntry& entry)
{
    if (!entry.isEmpty())
        send({QStringLiteral("insertChild"), entry.toVariant(), false});
}

void ChatBrowserWebView::insertChildMessageAtTheTop(const TranscriptEntry& entry)
{
    if (!entry.isEmpty())
        send({QStringLiteral("insertChild"), entry.toVariant(), true});
}

void ChatBrowserWebView::insertShowMoreButton(const TranscriptEntry& entry)
{
    if (entry.isEmpty())
        return;
    // The show-more entry always goes first in the mirror; the removal below drops the mirror's
    // first item only if it reads "showMore".
    m_topLevel.prepend(entry.outerClass());
    send({QStringLiteral("insertTopLevel"), entry.toVariant(), QString(), true});
}

void ChatBrowserWebView::removeShowMoreButton()
{
    if (!m_topLevel.isEmpty() && m_topLevel.first() == QLatin1String("showMore"))
        m_topLevel.removeFirst();
    send({QStringLiteral("removeShowMore")});
}

bool ChatBrowserWebView::removeOffTheRecordMessages()
{
    const QString offTheRecord = QStringLiteral("offTheRecord");
    // Checked before removing. Example: a mirror of [a, offTheRecord] returns true and leaves [a].
    const bool lastWas = !m_topLevel.isEmpty() && m_topLevel.last() == offTheRecord;
    m_topLevel.removeAll(offTheRecord);
    send({QStringLiteral("removeOffTheRecord")});
    return lastWas;
}

void ChatBrowserWebView::clearChatFlow()
{
    m_topLevel.clear();
    send({QStringLiteral("clear")});
}

// The counter goes 1, 2, 3… over the view's life, so each call sends a value the page has not had
// before.
void ChatBrowserWebView::reloadChatAvatars()
{
    // A new address makes the page fetch the picture again.
    send({QStringLiteral("reloadAvatars"), ++m_avatarReloads});
}

void ChatBrowserWebView::onWallpaperUpdated(bool hasWallpaper)
{
    const QString visible = QStringLiteral("nonimagebubble");
    const QString invisible = QStringLiteral("invisiblenonimagebubble");
    // Swaps the two bubble classes in the mirror. Example: with hasWallpaper true, each
    // "invisiblenonimagebubble" becomes "nonimagebubble", and false does the reverse.
    for (QString& cls : m_topLevel) {
        if (cls == (hasWallpaper ? invisible : visible))
            cls = hasWallpaper ? visible : invisible;
    }
    send({QStringLiteral("wallpaper"), hasWallpaper});
}

void ChatBrowserWebView::setWallpaperPicture(const QString& address)
{
    send({QStringLiteral("wallpaperPicture"), address});
}

void ChatBrowserWebView::updateNotificationState(const QString& id, int state)
{
    // Empty ids and states outside 0 to 3 are dropped without reaching the page.
    if (!id.isEmpty() && isDeliveryState(state))
        send({QStringLiteral("notification"), id, state});
}

void ChatBrowserWebView::updateFileNotificationState(const QString& id, int state)
{
    if (!id.isEmpty() && isDeliveryState(state))
        send({QStringLiteral("fileNotification"), id, state});
}

void ChatBrowserWebView::moveScrollbarPositionToBottom()
{
    send({QStringLiteral("scrollToBottom")});
}

void ChatBrowserWebView::storeScrollbarPosition(const int& offset)
{
    send({QStringLiteral("storeScroll"), offset});
}

void ChatBrowserWebView::restoreScrollbarPosition()
{
    send({QStringLiteral("restoreScroll")});
}

void ChatBrowserWebView::inspect(const QString& selector, std::function<void(const QVariantMap&)> answer)
{
    // Tickets start at 1 and only grow; each callback waits in m_inspections until the page
    // answers with its ticket.
    const int ticket = ++m_nextTicket;
    m_inspections.insert(ticket, std::move(answer));
    send({QStringLiteral("inspect"), ticket, selector});
}

void ChatBrowserWebView::onCopyPressed()
{
    m_page->triggerAction(QWebEnginePage::Copy);
}

void ChatBrowserWebView::contextMenuEvent(QContextMenuEvent* event)
{
    // Only over a selection, and only to copy it.
    if (m_page->selectedText().isEmpty()) {
        // Ignored, so the event goes on to the parent widget when nothing is selected.
        event->ignore();
        return;
    }
    auto* menu = new QMenu(this);
    // The menu frees itself once closed; popup does not block, so this method returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_page->action(QWebEnginePage::Copy));
    menu->popup(event->globalPos());
    event->accept();
}

// ------------------------------------------------------- from the page

void ChatBrowserWebView::onPageReady()
{
    // A second ready report is ignored, so pageReady is emitted once and the queue is never
    // flushed twice for it.
    if (m_ready)
        return;
    m_ready = true;
    LOG_ENTRY(INFO) << "ChatBrowserWebView: the transcript page is ready";
    Q_EMIT pageReady();
    // Sends at once everything queued before the page was ready.
    flush();
}

void ChatBrowserWebView::onApplied(int last, int scrollTop, int scrollMax)
{
    // The scroll values are kept even when the acknowledgement number is rejected below.
    m_scrollTop = scrollTop;
    m_scrollMax = scrollMax;
    // Stale and impossible numbers are dropped. Example: with 5 acknowledged and 8 sent, 5 and 9
    // are ignored, while 7 is accepted and emitted.
    if (last <= m_acknowledged || last > m_sequence)
        return;
    m_acknowledged = last;
    Q_EMIT acknowledged(last);
}

void ChatBrowserWebView::onScrolled(int scrollTop, int scrollMax)
{
    m_scrollTop = scrollTop;
    m_scrollMax = scrollMax;
}

void ChatBrowserWebView::onLinkActivated(const QString& address)
{
    Q_EMIT linkClicked(QUrl(address));
}

void ChatBrowserWebView::onInspected(int ticket, const QVariantMap& description)
{
    // take removes the entry. An unknown or repeated ticket yields an empty function, which is not
    // called.
    const auto answer = m_inspections.take(ticket);
    if (answer)
        answer(description);
}

void ChatBrowserWebView::onPageError(const QString& text)
{
    // The text is dropped; only the count is kept, and tests read it through pageErrorCount.
    Q_UNUSED(text);
    ++m_pageErrors;
}

} // namespace desktop_ui
