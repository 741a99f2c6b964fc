/*
 * Keeps the hint text and the empty flag in step. setCurrentText, clearText and the two focus
 * handlers swap the hint in or out and set m_empty to match. Each ends in setStyle, so the style
 * sheet sees the change. getText reads the flag, so the hint is never handed back as the user's
 * input.
 */
#include "ui/toolkit/extendedlineedit.h"

#include <QStyle>

namespace desktop_ui {

ExtendedLineEdit::ExtendedLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setStyle();
}

void ExtendedLineEdit::setDefaultText(QString text)
{
    m_defaultText = std::move(text);
}

void ExtendedLineEdit::setCurrentText(QString text)
{
    m_empty = text.isEmpty();
    setText(m_empty ? m_defaultText : text);
    setStyle();
}

void ExtendedLineEdit::clearText()
{
    m_empty = true;
    setText(m_defaultText);
    setStyle();
}

QString ExtendedLineEdit::getText() const
{
    return m_empty ? QString() : text();
}

void ExtendedLineEdit::setStyle()
{
    setProperty("Empty", m_empty);
    // Rules selecting on [Empty="true"] are matched at polish time only; the
    // widget's own style is the style-sheet style where a sheet applies.
    QStyle* current = style();
    current->unpolish(this);
    current->polish(this);
    update();
}

void ExtendedLineEdit::focusInEvent(QFocusEvent* event)
{
    if (m_empty)
        clear();
    m_empty = false;
    setStyle();
    QLineEdit::focusInEvent(event);
}

void ExtendedLineEdit::focusOutEvent(QFocusEvent* event)
{
    // Blanks alone count as nothing typed and bring the hint back.
    if (!text().trimmed().isEmpty()) {
        m_empty = false;
    } else {
        m_empty = true;
        setText(m_defaultText);
    }
    setStyle();
    QLineEdit::focusOutEvent(event);
}

} // namespace desktop_ui
