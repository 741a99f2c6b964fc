/*
 * Builds the send-contacts message page by hand, with a caption in row 0 and a plain-text editor
 * in row 1. The controller is a child of the page and limits the editor to 1024 characters. It
 * focuses the editor with the cursor at the start, and reports through textMessageHasText whether
 * the trimmed text is non-empty.
 */
#include "ui/pickers/sendcontactwidget.h"

#include "ui/chat/sendmessagetextedit.h"

#include "logging/logmanager.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTextCursor>

namespace desktop_ui {

SendContactWidget::SendContactWidget(QWidget* parent)
    : QWidget(parent)
{
    // Keeps any object name set earlier and names the page only when it has none.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SendContactWidgetClass"));
    resize(447, 256);
    setStyleSheet(QString());
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(16, 20, 16, 16);
    labelEnterMessage = new QLabel(this);
    labelEnterMessage->setObjectName(QStringLiteral("labelEnterMessage"));
    labelEnterMessage->setWordWrap(true);
    labelEnterMessage->setText(QCoreApplication::translate("SendContactWidgetClass", "Type your message"));
    gridLayout->addWidget(labelEnterMessage, 0, 0);
    txtMessageData = new SendMessageTextEdit(this);
    txtMessageData->setObjectName(QStringLiteral("txtMessageData"));
    // Rich text is refused, so pasted formatting is dropped and toPlainText returns what the user
    // sees.
    txtMessageData->setAcceptRichText(false);
    gridLayout->addWidget(txtMessageData, 1, 0);
}

SendContactWidget::~SendContactWidget()
{
    // The editor goes before its controller (a later child): its last
    // signals must not reach it.
    txtMessageData->blockSignals(true);
}

// Parented to the page, so it is deleted with it. With a null page nothing is wired, and
// getMessage returns an empty string.
SendContactWidgetController::SendContactWidgetController(SendContactWidget* page)
    : QObject(page)
    , m_page(page)
{
    LOG_ENTRY(MEMORY) << "SendContactWidgetController";
    if (!page)
        return;
    connect(page->txtMessageData, &QTextEdit::textChanged, this, &SendContactWidgetController::onTextMessageDataChanged);
    page->txtMessageData->setMaximumTextLength(MAXIMUM_MESSAGE_LENGTH);
    page->txtMessageData->setFocus(Qt::OtherFocusReason);
    // Puts the cursor at position 0 so typing starts at the top.
    QTextCursor cursor = page->txtMessageData->textCursor();
    cursor.setPosition(0);
    page->txtMessageData->setTextCursor(cursor);
}

SendContactWidgetController::~SendContactWidgetController()
{
    LOG_ENTRY(MEMORY) << "~SendContactWidgetController";
}

QString SendContactWidgetController::getMessage() const
{
    return m_page ? m_page->txtMessageData->toPlainText() : QString();
}

void SendContactWidgetController::onTextMessageDataChanged()
{
    // Whitespace only counts as no text, so "   " emits false.
    Q_EMIT textMessageHasText(!getMessage().trimmed().isEmpty());
}

} // namespace desktop_ui
