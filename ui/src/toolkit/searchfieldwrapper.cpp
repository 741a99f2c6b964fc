/*
 * A line edit that reports its text through filterChanged and hands the Down key to the list
 * through cursorDownPressed. setText and clear emit filterChanged themselves, while typing reaches
 * it through textEdited.
 */
#include "ui/toolkit/searchfieldwrapper.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>


namespace desktop_ui {

SearchFieldWrapper::SearchFieldWrapper(QWidget* parent)
    : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    // The theme's magnifier comes first, and the bundled picture is used when the theme has none.
    QIcon magnifier = QIcon::fromTheme(QStringLiteral("edit-find"));
    if (magnifier.isNull())
        magnifier = QIcon(QStringLiteral(":/controls/search.png"));
    addAction(magnifier, QLineEdit::LeadingPosition);
    // textEdited covers typing, deleting and the clear button, never a
    // programmatic change: setText reports those itself, so each change is
    // reported once.
    connect(this, &QLineEdit::textEdited, this, [this]() { raiseFilterChanged(); });
}

QSize SearchFieldWrapper::sizeHint() const
{
    // A fixed hint, whatever the font or text.
    return QSize(100, 30);
}

void SearchFieldWrapper::raiseFilterChanged()
{
    Q_EMIT filterChanged(text());
}

void SearchFieldWrapper::raiseFindNext()
{
    Q_EMIT findNext();
}

void SearchFieldWrapper::raiseCursorDownPressed()
{
    Q_EMIT cursorDownPressed();
}

void SearchFieldWrapper::setText(const QString& text)
{
    QLineEdit::setText(text);
    // Emitted even when the text did not change.
    Q_EMIT filterChanged(text);
}

void SearchFieldWrapper::clear()
{
    // Goes through setText, so clearing is reported as a filter change.
    setText(QString());
}

void SearchFieldWrapper::deselect()
{
    setFocus(Qt::OtherFocusReason);
    QLineEdit::deselect();
    setCursorPosition(int(text().size()));
}

void SearchFieldWrapper::setDefaultText(QString text)
{
    setPlaceholderText(text);
}

void SearchFieldWrapper::keyPressEvent(QKeyEvent* event)
{
    // Down is consumed and never passed on to QLineEdit.
    if (event->key() == Qt::Key_Down) {
        event->accept();
        raiseCursorDownPressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace desktop_ui
