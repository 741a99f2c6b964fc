// The transcript of a conversation as the chat panel sees it. The page that
// shows it is a web view, and the web engine's libraries are large and slow
// to load: they sit in the browser module (BrowserModule), loaded the first
// time a transcript or a web window is made, so that the program starts
// without them. This is what the panel and its controller call; the browser
// module's view carries it out (see ChatBrowserWebView for the meaning of
// each operation).
#pragma once

#include "ui/chat/transcriptentry.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace desktop_ui {

class TranscriptView : public QWidget
{
    Q_OBJECT
public:
    // A view from the browser module; a blank one, after a WARNING, when
    // the module cannot be loaded.
    static TranscriptView* create(QWidget* parent);

    explicit TranscriptView(QWidget* parent = nullptr);
    ~TranscriptView() override;

    // The widget that shows the page (and whose focus proxy takes the
    // keys and drops while the page has the focus); this view itself when
    // there is no page.
    virtual QWidget* content() { return this; }

    virtual void insertTopLevelElementAtTheBottom(const TranscriptEntry& entry, const QString& cls = QString()) = 0;
    virtual void insertTopLevelElementAtTheTop(const TranscriptEntry& entry, const QString& cls = QString()) = 0;
    virtual void insertChildMessageAtTheBottom(const TranscriptEntry& entry) = 0;
    virtual void insertChildMessageAtTheTop(const TranscriptEntry& entry) = 0;
    virtual void insertShowMoreButton(const TranscriptEntry& entry) = 0;
    virtual void removeShowMoreButton() = 0;
    virtual bool removeOffTheRecordMessages() = 0;
    virtual void reloadChatAvatars() = 0;
    virtual void updateNotificationState(const QString& id, int state) = 0;
    virtual void updateFileNotificationState(const QString& id, int state) = 0;

    virtual int getMaxScrollValue() const = 0;
    virtual int getScrollValue() const = 0;
    virtual void moveScrollbarPositionToBottom() = 0;
    virtual void storeScrollbarPosition(const int& offset) = 0;
    virtual void restoreScrollbarPosition() = 0;

    virtual QStringList topLevelClasses() const = 0;
    virtual bool isPageReady() const = 0;

public Q_SLOTS:
    virtual void clearChatFlow() = 0;
    virtual void onCopyPressed() = 0;
    virtual void onWallpaperUpdated(bool hasWallpaper) = 0;
    virtual void setWallpaperPicture(const QString& address) = 0;

Q_SIGNALS:
    void linkClicked(const QUrl& link);
    void pageReady();
    void acknowledged(int last);
};

} // namespace desktop_ui
