/*
 * Wraps one ChatBrowserWebView that fills this widget through a margin-free layout, is its focus
 * proxy, and has its linkClicked, pageReady and acknowledged signals re-emitted as this view's
 * own. Every operation is passed straight to m_view without a check, since it is null only once
 * the destructor has run. The destructor tears the web view down before the rest of this object.
 */
#include "ui/chat/webtranscriptview.h"

#include "ui/chat/chatbrowserwebview.h"

#include <QVBoxLayout>

namespace desktop_ui {

WebTranscriptView::WebTranscriptView(QWidget* parent)
    : TranscriptView(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made a child of this widget, so Qt would also delete it with its parent.
    m_view = new ChatBrowserWebView(this);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_view);
    // Focus given to this view goes to the web view.
    setFocusProxy(m_view);
    // Signal-to-signal connections re-emit the web view's signals as this view's, with the same
    // arguments.
    connect(m_view, &ChatBrowserWebView::linkClicked, this, &TranscriptView::linkClicked);
    connect(m_view, &ChatBrowserWebView::pageReady, this, &TranscriptView::pageReady);
    connect(m_view, &ChatBrowserWebView::acknowledged, this, &TranscriptView::acknowledged);
}

// The web view goes first, while this object is still whole: whatever its
// end sets off (focus, events to filters, the last acknowledgements) meets
// a complete transcript, never one half destroyed.
WebTranscriptView::~WebTranscriptView()
{
    if (m_view) {
        // Cut first, so signals sent while the web view is being destroyed are not re-emitted by a
        // view in its destructor.
        disconnect(m_view, nullptr, this, nullptr);
        // Cleared before the proxy widget is deleted, so focus is never sent on to it.
        setFocusProxy(nullptr);
        delete m_view;
        // Null so the base QWidget destructor finds no web view left to delete.
        m_view = nullptr;
    }
}

QWidget* WebTranscriptView::content()
{
    // The web view, not this widget as in the base class.
    return m_view;
}

void WebTranscriptView::insertTopLevelElementAtTheBottom(const TranscriptEntry& entry, const QString& cls)
{
    m_view->insertTopLevelElementAtTheBottom(entry, cls);
}

void WebTranscriptView::insertTopLevelElementAtTheTop(const TranscriptEntry& entry, const QString& cls)
{
    m_view->insertTopLevelElementAtTheTop(entry, cls);
}

void WebTranscriptView::insertChildMessageAtTheBottom(const TranscriptEntry& entry)
{
    m_view->insertChildMessageAtTheBottom(entry);
}

void WebTranscriptView::insertChildMessageAtTheTop(const TranscriptEntry& entry)
{
    m_view->insertChildMessageAtTheTop(entry);
}

void WebTranscriptView::insertShowMoreButton(const TranscriptEntry& entry)
{
    m_view->insertShowMoreButton(entry);
}

void WebTranscriptView::removeShowMoreButton()
{
    m_view->removeShowMoreButton();
}

bool WebTranscriptView::removeOffTheRecordMessages()
{
    return m_view->removeOffTheRecordMessages();
}

void WebTranscriptView::reloadChatAvatars()
{
    m_view->reloadChatAvatars();
}

void WebTranscriptView::updateNotificationState(const QString& id, int state)
{
    m_view->updateNotificationState(id, state);
}

void WebTranscriptView::updateFileNotificationState(const QString& id, int state)
{
    m_view->updateFileNotificationState(id, state);
}

int WebTranscriptView::getMaxScrollValue() const
{
    return m_view->getMaxScrollValue();
}

int WebTranscriptView::getScrollValue() const
{
    return m_view->getScrollValue();
}

void WebTranscriptView::moveScrollbarPositionToBottom()
{
    m_view->moveScrollbarPositionToBottom();
}

void WebTranscriptView::storeScrollbarPosition(const int& offset)
{
    m_view->storeScrollbarPosition(offset);
}

void WebTranscriptView::restoreScrollbarPosition()
{
    m_view->restoreScrollbarPosition();
}

QStringList WebTranscriptView::topLevelClasses() const
{
    return m_view->topLevelClasses();
}

bool WebTranscriptView::isPageReady() const
{
    return m_view->isPageReady();
}

void WebTranscriptView::clearChatFlow()
{
    m_view->clearChatFlow();
}

void WebTranscriptView::onCopyPressed()
{
    m_view->onCopyPressed();
}

void WebTranscriptView::onWallpaperUpdated(bool hasWallpaper)
{
    m_view->onWallpaperUpdated(hasWallpaper);
}

void WebTranscriptView::setWallpaperPicture(const QString& address)
{
    m_view->setWallpaperPicture(address);
}

} // namespace desktop_ui
