/*
 * Keeps the editor within its character limit after the base class has already applied a key press
 * or a paste, by deleting everything past the limit; a negative limit turns the cut off.
 */
#include "ui/pickers/sendmessagetextedit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace desktop_ui {

SendMessageTextEdit::SendMessageTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
}

void SendMessageTextEdit::setMaximumTextLength(int length)
{
    m_maximum = length;
}

void SendMessageTextEdit::keyPressEvent(QKeyEvent* event)
{
    QTextEdit::keyPressEvent(event);
    cutToLength();
}

void SendMessageTextEdit::insertFromMimeData(const QMimeData* source)
{
    QTextEdit::insertFromMimeData(source);
    cutToLength();
}

void SendMessageTextEdit::cutToLength()
{
    if (m_maximum < 0)
        return;
    // The document's character count includes the closing paragraph mark.
    const int length = document()->characterCount() - 1;
    if (length <= m_maximum)
        return;
    QTextCursor cursor(document());
    // Example: with limit 5 and 8 characters, the selection spans positions 5 to 8, the last three
    // characters are removed, and the cursor goes to the end.
    cursor.setPosition(m_maximum);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    moveCursor(QTextCursor::End);
}

} // namespace desktop_ui
