// The filter field of the contact list and the file-store messages: a line
// edit with a magnifier, a placeholder and a clear button. Every change of
// the text is reported at once; the Down arrow hands over to the list.
#pragma once

#include <QLineEdit>

namespace desktop_ui {

class SearchFieldWrapper : public QLineEdit
{
    Q_OBJECT
public:
    explicit SearchFieldWrapper(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Always empty: the placeholder is never part of the text.
    QString getEmptyText() const { return QString(); }
    void clearText() { setText(QString()); }

    void raiseFilterChanged();
    void raiseFindNext();
    void raiseCursorDownPressed();

Q_SIGNALS:
    void filterChanged(QString text);
    void findNext();
    void cursorDownPressed();

public Q_SLOTS:
    // Emits filterChanged once, as typing does.
    void setText(const QString& text);
    void clear();
    // Caret after the last character, nothing selected.
    void deselect();
    void setDefaultText(QString text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace desktop_ui
