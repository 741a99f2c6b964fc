// A line edit that shows a hint ("First name") while it holds no text of the
// user's, and tells the style sheet through the property "Empty" whether the
// hint is shown, so forms can grey it.
#pragma once

#include <QLineEdit>

namespace desktop_ui {

class ExtendedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ExtendedLineEdit(QWidget* parent = nullptr);

    // Shown from the next clearText, setCurrentText("") or focus loss with
    // nothing but blanks typed.
    void setDefaultText(QString text);
    QString defaultText() const { return m_defaultText; }

    void setCurrentText(QString text);
    void clearText();
    // "" while the hint is shown, else the text as typed (blanks kept).
    QString getText() const;
    bool isEmptyShown() const { return m_empty; }

    // Publishes the empty flag as the property "Empty" and polishes again.
    void setStyle();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_defaultText;
    bool m_empty = true;
};

} // namespace desktop_ui
