// The message input box of a chat panel. It holds at most its maximum text
// length (2048 at first): whatever an edit inserts beyond it is cut from the
// inserted text at once, so keys that insert nothing (Shift, arrows, End,
// Copy, Backspace, Delete) never remove a character and a paste keeps its
// first characters up to the limit. Dropped or pasted local files are not
// inserted: the box hands them on (notifyDropFile). Inside a tab window,
// Control+Tab, Control+Backtab, Control+F4 and Escape work the tabs.
#pragma once

#include <QString>
#include <QTextEdit>

class QMimeData;

namespace desktop_ui {

class PrettyTabWidget;

class SendMessageTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit SendMessageTextEdit(QWidget* parent = nullptr);

    static const int DEFAULT_MAXIMUM_TEXT_LENGTH = 2048;

    void setMaximumTextLength(int length);
    int maximumTextLength() const { return m_maximumTextLength; }

    // Whether dropped or pasted data are files rather than text: one or
    // more addresses, every one a local file (file managers add a text
    // form beside them).
    static bool holdsLocalFiles(const QMimeData* source);

Q_SIGNALS:
    void notifyFocused();
    void notifyUnfocused();
    void notifyDropFile(const QMimeData* source);
    void notifyDragStarted();
    void notifyDragEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The tab window the box is in, if any.
    PrettyTabWidget* tabWindow() const;
    int plainTextLength() const;
    void onContentsChange(int position, int removed, int added);

    int m_maximumTextLength = DEFAULT_MAXIMUM_TEXT_LENGTH;
    bool m_cutting = false;
};

} // namespace desktop_ui
