/*
 * Chooses the transcript implementation: the browser module's view when BrowserModule::instance()
 * returns a module, otherwise a local blank view. The blank view does nothing for each operation
 * and answers each query with zero, an empty list or false, so callers always get a TranscriptView
 * and need no null check.
 */
#include "ui/chat/transcriptview.h"

#include "ui/toolkit/browsermodule.h"

namespace desktop_ui {

namespace {

// What the panel shows when the browser module is missing: nothing, and
// every operation is dropped.
class BlankTranscriptView : public TranscriptView
{
public:
    using TranscriptView::TranscriptView;

    void insertTopLevelElementAtTheBottom(const TranscriptEntry&, const QString&) override {}
    void insertTopLevelElementAtTheTop(const TranscriptEntry&, const QString&) override {}
    void insertChildMessageAtTheBottom(const TranscriptEntry&) override {}
    void insertChildMessageAtTheTop(const TranscriptEntry&) override {}
    void insertShowMoreButton(const TranscriptEntry&) override {}
    void removeShowMoreButton() override {}
    // Nothing is ever removed, so false.
    bool removeOffTheRecordMessages() override { return false; }
    void reloadChatAvatars() override {}
    void updateNotificationState(const QString&, int) override {}
    void updateFileNotificationState(const QString&, int) override {}
    int getMaxScrollValue() const override { return 0; }
    int getScrollValue() const override { return 0; }
    void moveScrollbarPositionToBottom() override {}
    void storeScrollbarPosition(const int&) override {}
    void restoreScrollbarPosition() override {}
    QStringList topLevelClasses() const override { return QStringList(); }
    // Never ready, and this view never emits pageReady.
    bool isPageReady() const override { return false; }
    void clearChatFlow() override {}
    void onCopyPressed() override {}
    void onWallpaperUpdated(bool) override {}
    void setWallpaperPicture(const QString&) override {}
};

} // namespace

TranscriptView* TranscriptView::create(QWidget* parent)
{
    if (BrowserModule* module = BrowserModule::instance())
        return module->createTranscriptView(parent);
    return new BlankTranscriptView(parent);
}

TranscriptView::TranscriptView(QWidget* parent)
    : QWidget(parent)
{
}

// Defined here, out of line.
TranscriptView::~TranscriptView() = default;

} // namespace desktop_ui
