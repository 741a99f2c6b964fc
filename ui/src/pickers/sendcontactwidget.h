// The message page of the send-contacts wizard: a caption and the editor in
// which the user types the text sent with the contacts.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace desktop_ui {

class SendMessageTextEdit;

class SendContactWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SendContactWidget(QWidget* parent);
    ~SendContactWidget() override;

    QGridLayout* gridLayout = nullptr;
    QLabel* labelEnterMessage = nullptr;
    SendMessageTextEdit* txtMessageData = nullptr;
};

class SendContactWidgetController : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAXIMUM_MESSAGE_LENGTH = 1024;

    explicit SendContactWidgetController(SendContactWidget* page);
    ~SendContactWidgetController() override;

    // The typed text as it stands, blanks included.
    QString getMessage() const;

Q_SIGNALS:
    void textMessageHasText(bool hasText);

public Q_SLOTS:
    void onTextMessageDataChanged();

private:
    QPointer<SendContactWidget> m_page;
};

} // namespace desktop_ui
