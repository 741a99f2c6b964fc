// The small window-modal sheet that shows the sign-up's progress with a
// Cancel button.
#pragma once

#include <QWidget>

// Declares the progress sheet. Ui_ProgressDialog holds raw pointers to the widgets its setupUi
// creates, each null until then. ProgressDialog owns one such struct and the spinner movie,
// exposes both, and offers text and button setters plus the cancelled signal fired by the button.
class QLabel;
class QMovie;
class QPushButton;

namespace desktop_ui {

class Ui_ProgressDialog
{
public:
    QWidget* verticalLayoutWidget = nullptr;
    QLabel* labelVelmoraLogo = nullptr;
    QWidget* horizontalLayoutWidget = nullptr;
    QLabel* labelProgressMovie = nullptr;
    QLabel* labelProgressText = nullptr;
    QWidget* widget = nullptr;
    QPushButton* buttonCancel = nullptr;

    void setupUi(QWidget* dialog);
    void retranslateUi(QWidget* dialog);
};

class ProgressDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent);
    ~ProgressDialog() override;

    // true starts the spinner and false stops it; calls that match the current state do nothing.
    void progess(bool running);
    void setText(const QString& text);
    void disableButton(bool disable);
    void setButtonText(const QString& text);

    // Gives callers direct access to the widgets, bypassing the setters.
    Ui_ProgressDialog* ui() const { return m_ui; }
    QMovie* movie() const { return m_movie; }

Q_SIGNALS:
    void cancelled();

private:
    // Created in the constructor and deleted in the destructor.
    Ui_ProgressDialog* m_ui;
    QMovie* m_movie = nullptr;
};

} // namespace desktop_ui
