// The transcript view of the browser module: a ChatBrowserWebView filling
// the panel's place, every operation passed on to it.
#pragma once

#include "ui/chat/transcriptview.h"

namespace desktop_ui {

// A forward declaration keeps the web view's header out of every file that includes this one.
class ChatBrowserWebView;

class WebTranscriptView : public TranscriptView
{
    Q_OBJECT
public:
    explicit WebTranscriptView(QWidget* parent = nullptr);
    ~WebTranscriptView() override;

    // The owned child; callers must not delete it.
    ChatBrowserWebView* webView() const { return m_view; }
    QWidget* content() override;

    // Default arguments are bound by static type, so a call through TranscriptView uses the base
    // class's default and one through this class uses this one.
    void insertTopLevelElementAtTheBottom(const TranscriptEntry& entry, const QString& cls = QString()) override;
    void insertTopLevelElementAtTheTop(const TranscriptEntry& entry, const QString& cls = QString()) override;
    void insertChildMessageAtTheBottom(const TranscriptEntry& entry) override;
    void insertChildMessageAtTheTop(const TranscriptEntry& entry) override;
    void insertShowMoreButton(const TranscriptEntry& entry) override;
    void removeShowMoreButton() override;
    bool removeOffTheRecordMessages() override;
    void reloadChatAvatars() override;
    void updateNotificationState(const QString& id, int state) override;
    void updateFileNotificationState(const QString& id, int state) override;

    int getMaxScrollValue() const override;
    int getScrollValue() const override;
    void moveScrollbarPositionToBottom() override;
    void storeScrollbarPosition(const int& offset) override;
    void restoreScrollbarPosition() override;

    QStringList topLevelClasses() const override;
    bool isPageReady() const override;

public Q_SLOTS:
    void clearChatFlow() override;
    void onCopyPressed() override;
    void onWallpaperUpdated(bool hasWallpaper) override;
    void setWallpaperPicture(const QString& address) override;

private:
    // Set in the constructor and deleted explicitly by the destructor, which then nulls it.
    ChatBrowserWebView* m_view = nullptr;
};

} // namespace desktop_ui
