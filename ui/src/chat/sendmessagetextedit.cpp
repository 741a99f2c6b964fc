/*
 * Implements the chat input box as a QTextEdit with extra behaviour. It caps the text length by
 * trimming just-inserted characters, turns dropped or pasted local files into notifyDropFile, and
 * passes dragged tabs and tab shortcuts to the enclosing tab window. It also reports focus changes
 * and the start and end of drags. onContentsChange, hooked to the document in the constructor,
 * does the trimming after each edit. canInsertFromMimeData and insertFromMimeData decide how
 * pasted and dropped data are routed.
 */
#include "ui/chat/sendmessagetextedit.h"

#include "ui/chat/prettytabwidget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace desktop_ui {

namespace {

// Dragged tabs are recognised by PrettyTabWidget's own MIME format; a null source is not a tab.
bool isDraggedTab(const QMimeData* source)
{
    return source && source->hasFormat(QString::fromLatin1(PrettyTabWidget::MIME_FORMAT));
}

} // namespace

SendMessageTextEdit::SendMessageTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptDrops(true);
    // The box filters its own events so the tab shortcuts are caught before QTextEdit handles the
    // keys.
    installEventFilter(this);
    connect(document(), &QTextDocument::contentsChange, this, &SendMessageTextEdit::onContentsChange);
}

void SendMessageTextEdit::setMaximumTextLength(int length)
{
    // Negative lengths become 0, and then any inserted text is trimmed away.
    m_maximumTextLength = qMax(0, length);
}

// Returns false for a null source, an empty URL list, or a list with any non-local URL. A mix of
// local and remote addresses therefore counts as non-file data.
bool SendMessageTextEdit::holdsLocalFiles(const QMimeData* source)
{
    if (!source || !source->hasUrls())
        return false;
    const QList<QUrl> urls = source->urls();
    if (urls.isEmpty())
        return false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return false;
    }
    return true;
}

PrettyTabWidget* SendMessageTextEdit::tabWindow() const
{
    // A box without a parent widget reports no tab window. Otherwise only a PrettyTabWidget as the
    // top-level window counts.
    return parentWidget() ? qobject_cast<PrettyTabWidget*>(window()) : nullptr;
}

int SendMessageTextEdit::plainTextLength() const
{
    // The document counts the closing paragraph separator as well.
    return qMax(0, document()->characterCount() - 1);
}

// Removes only the characters an edit added beyond the limit, taken from the end of the added
// span. For example, with a limit of 2048, 2040 characters present and 20 pasted at position 100,
// the length is 2060 and the excess 12. That gives end 120 and start 108, so the last 12 pasted
// characters go. m_cutting makes change notices raised by the removal itself return at once.
void SendMessageTextEdit::onContentsChange(int position, int /*removed*/, int added)
{
    if (m_cutting || added <= 0)
        return;
    const int excess = plainTextLength() - m_maximumTextLength;
    if (excess <= 0)
        return;
    // Only what this edit inserted goes, from its end.
    const int end = qMin(position + added, plainTextLength());
    // start never goes below position, so text that was there before the edit is never removed.
    const int start = qMax(position, end - excess);
    if (start >= end)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_cutting = true;
    cursor.removeSelectedText();
    m_cutting = false;
}

bool SendMessageTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Control+Tab and Control+Backtab switch tabs, while Control+F4 and Escape close the current
    // tab. A handled key returns true and never reaches the text. Outside a tab window, every key
    // is left to QTextEdit.
    if (watched == this && event->type() == QEvent::KeyPress) {
        if (PrettyTabWidget* window = tabWindow()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() & Qt::ControlModifier) {
                switch (key->key()) {
                case Qt::Key_Tab:
                    window->activateNextTab();
                    return true;
                case Qt::Key_Backtab:
                    window->activatePreviousTab();
                    return true;
                case Qt::Key_F4:
                    window->closeCurrentTab();
                    return true;
                default:
                    break;
                }
            } else if (key->key() == Qt::Key_Escape) {
                window->closeCurrentTab();
                return true;
            }
        }
    }
    return QTextEdit::eventFilter(watched, event);
}

void SendMessageTextEdit::focusInEvent(QFocusEvent* event)
{
    Q_EMIT notifyFocused();
    QTextEdit::focusInEvent(event);
}

void SendMessageTextEdit::focusOutEvent(QFocusEvent* event)
{
    Q_EMIT notifyUnfocused();
    QTextEdit::focusOutEvent(event);
}

// Dragged tabs go to the tab window, or are ignored without one. Any other drag is accepted as a
// copy, and the caret is hidden with width 0 until the drag leaves or drops.
void SendMessageTextEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (isDraggedTab(event->mimeData())) {
        if (PrettyTabWidget* window = tabWindow())
            window->tryDragEnterEvent(event);
        else
            event->ignore();
        return;
    }
    QTextEdit::dragEnterEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setCursorWidth(0);
    Q_EMIT notifyDragStarted();
}

void SendMessageTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (isDraggedTab(event->mimeData())) {
        if (PrettyTabWidget* window = tabWindow())
            window->tryDragMoveEvent(event);
        else
            event->ignore();
        return;
    }
    QTextEdit::dragMoveEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// The tab window is told about every leave, because dragEnterEvent may have handed it a dragged
// tab.
void SendMessageTextEdit::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (PrettyTabWidget* window = tabWindow())
        window->tryDragLeaveEvent(event);
    QTextEdit::dragLeaveEvent(event);
    setCursorWidth(1);
    Q_EMIT notifyDragEnded();
}

void SendMessageTextEdit::dropEvent(QDropEvent* event)
{
    if (isDraggedTab(event->mimeData())) {
        if (PrettyTabWidget* window = tabWindow())
            window->tryDropEvent(event);
        else
            event->ignore();
        return;
    }
    QTextEdit::dropEvent(event);
    setCursorWidth(1);
    Q_EMIT notifyDragEnded();
}

// Files and data without text always count as insertable so insertFromMimeData can hand them on.
// Text counts only when it fits whole within the limit.
bool SendMessageTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    if (!source || isDraggedTab(source))
        return false;
    if (holdsLocalFiles(source) || !source->hasText())
        return true;
    return plainTextLength() + source->text().size() <= m_maximumTextLength;
}

void SendMessageTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || isDraggedTab(source))
        return;
    // Such data is never inserted: receivers of notifyDropFile decide what to do with it.
    if (holdsLocalFiles(source) || !source->hasText()) {
        Q_EMIT notifyDropFile(source);
        return;
    }
    if (plainTextLength() + source->text().size() <= m_maximumTextLength) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // What does not fit is cut from the inserted text's end as it goes in.
    textCursor().insertText(source->text());
    ensureCursorVisible();
}

} // namespace desktop_ui
