// The message editor of the send wizards (the chat input's editor): a text
// edit that keeps at most a set number of characters, 2048 until set. Typed
// text beyond it is cut after each key press, pasted text at the limit.
// Only what the wizards use so far; the chat panel's work completes it.
#pragma once

#include <QTextEdit>

namespace desktop_ui {

class SendMessageTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_MAXIMUM_TEXT_LENGTH = 2048;

    explicit SendMessageTextEdit(QWidget* parent);

    void setMaximumTextLength(int length);
    int maximumTextLength() const { return m_maximum; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void cutToLength();

    int m_maximum = DEFAULT_MAXIMUM_TEXT_LENGTH;
};

} // namespace desktop_ui
