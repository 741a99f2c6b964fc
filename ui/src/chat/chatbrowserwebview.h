// The web view that shows one conversation. It loads a fixed shell page that
// holds no value and whose content security policy lets no script run and
// nothing load but the application's own resources and avatar pictures. The
// page script runs in a world of its own and is driven through a web
// channel: every operation below is sent as data (a typed transcript
// entry, a class, an id and a state), and the page fills the transcript's
// templates with it through text and attribute values only.
//
// Operations made before the page is ready wait, in order. The transcript's
// top-level entries are mirrored here, so the answers the caller needs at
// once (whether the last entry was off the record, the scroll maximum) do
// not wait for the page. The page keeps the bottom in view when entries
// come or the view is resized while the reader is at the bottom, and keeps
// the reader's place when a page of history comes in at the top.
#pragma once

#include "ui/chat/transcriptentry.h"

#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QWebEngineView>

#include <functional>

class QShortcut;
class QWebChannel;

namespace desktop_ui {

class TranscriptBridge;
class TranscriptPage;

class ChatBrowserWebView : public QWebEngineView
{
    Q_OBJECT
public:
    // The "avatar" scheme, registered before any application object is made
    // (registering later has no effect). Idempotent.
    static void registerAvatarScheme();
    // The shell every view loads.
    static QUrl shellAddress();
    // For tests only: views made afterwards load this shell instead.
    static void setShellAddressForTesting(const QUrl& address);

    explicit ChatBrowserWebView(QWidget* parent = nullptr);
    ~ChatBrowserWebView() override;

    // Appends the entry as the last content of the transcript; a non-empty
    // class replaces the class of its outermost element.
    void insertTopLevelElementAtTheBottom(const TranscriptEntry& entry, const QString& cls = QString());
    void insertTopLevelElementAtTheTop(const TranscriptEntry& entry, const QString& cls = QString());
    // Adds the entry as one more row, after a rule, to the last bubble.
    void insertChildMessageAtTheBottom(const TranscriptEntry& entry);
    // Adds the entry as the first row of the first bubble (after the sender
    // line of a group-chat bubble), followed by a rule.
    void insertChildMessageAtTheTop(const TranscriptEntry& entry);
    void insertShowMoreButton(const TranscriptEntry& entry);
    void removeShowMoreButton();
    // Removes every off-the-record entry; whether the last one was.
    bool removeOffTheRecordMessages();
    // Makes the page fetch its avatar pictures again.
    void reloadChatAvatars();
    // The delivery mark of a sent message, and the icon of a file line: for
    // ids of entries the page holds and states 0 to 3 only.
    void updateNotificationState(const QString& id, int state);
    void updateFileNotificationState(const QString& id, int state);

    int getMaxScrollValue() const { return m_scrollMax; }
    int getScrollValue() const { return m_scrollTop; }
    void moveScrollbarPositionToBottom();
    // Stores the scroll position, moved down by the offset.
    void storeScrollbarPosition(const int& offset);
    void restoreScrollbarPosition();

    // The classes of the top-level entries, first to last.
    QStringList topLevelClasses() const { return m_topLevel; }
    bool isPageReady() const { return m_ready; }
    // The number of the last operation sent, and of the last one the page
    // has applied.
    int lastOperation() const { return m_sequence; }
    int lastAcknowledged() const { return m_acknowledged; }
    int pageErrorCount() const { return m_pageErrors; }

    // Reads the document once every earlier operation is applied: its
    // title, address, top-level classes, scroll state and the number of
    // content-policy violations, and a description of each element the
    // selector finds (tag, class, id, text, attributes, shown or not, the
    // natural width of a picture, its place in the view).
    void inspect(const QString& selector, std::function<void(const QVariantMap&)> answer);

public Q_SLOTS:
    void clearChatFlow();
    void onCopyPressed();
    void onWallpaperUpdated(bool hasWallpaper);
    // The wallpaper drawn by the page itself, centred and covering the
    // view: an "avatar:wallpaper_<n>.png" address of a picture stored in an
    // avatar cache; empty for none.
    void setWallpaperPicture(const QString& address);

Q_SIGNALS:
    // A link of the page was clicked; the page stays where it is.
    void linkClicked(const QUrl& link);
    void pageReady();
    // The page has applied the operations up to the numbered one.
    void acknowledged(int last);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TranscriptBridge;

    void send(const QVariantList& operation);
    void flush();
    void onPageReady();
    void onApplied(int last, int scrollTop, int scrollMax);
    void onScrolled(int scrollTop, int scrollMax);
    void onLinkActivated(const QString& address);
    void onInspected(int ticket, const QVariantMap& description);
    void onPageError(const QString& text);
    void insertTopLevel(const TranscriptEntry& entry, const QString& cls, bool atTheTop);

    TranscriptPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    TranscriptBridge* m_bridge = nullptr;
    QShortcut* m_copyShortcut = nullptr;
    QVariantList m_pending;
    bool m_ready = false;
    bool m_flushQueued = false;
    int m_sequence = 0;
    int m_acknowledged = 0;
    int m_pageErrors = 0;
    QStringList m_topLevel;
    int m_scrollTop = 0;
    int m_scrollMax = 0;
    int m_avatarReloads = 0;
    int m_nextTicket = 0;
    QMap<int, std::function<void(const QVariantMap&)>> m_inspections;
};

} // namespace desktop_ui
