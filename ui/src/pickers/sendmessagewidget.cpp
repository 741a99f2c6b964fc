/*
 * Builds the compose page of the send wizards (recipients frame, file row, message editor, length
 * note) and the controller that gives the page its behaviour. The controller is a child QObject of
 * the page. It keeps the chosen file path, keeps the file name elided to the label's current
 * width, sets the editor's limit from the first text typed, and emits textMessageHasText and
 * filePathHasFile, which the wizard uses to enable its OK button. onWidgetResize runs on each page
 * resize and after the recipients change, and switches the editor between a fixed scrolling height
 * and a layout that grows it.
 */
#include "ui/pickers/sendmessagewidget.h"

#include "ui/cards/recipientswidget.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/pickers/uploadhelper.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "shared_holders/contactbase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

SendMessageWidget::SendMessageWidget(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SendMessageWidgetClass"));
    resize(469, 329);
    setMinimumSize(469, 329);
    setStyleSheet(QString());
    verticalLayout_4 = new QVBoxLayout(this);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(6);
    verticalLayout_4->setContentsMargins(20, 20, 20, 2);

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumHeight(30);
    frame->setMaximumHeight(72);
    gridLayout_4 = new QGridLayout(frame);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    gridLayout_4->setHorizontalSpacing(5);
    gridLayout_4->setVerticalSpacing(0);
    // The recipients widget sits in a frame between 30 and 72 pixels high.
    widgetTo = new RecipientsWidget(frame);
    widgetTo->setObjectName(QStringLiteral("widgetTo"));
    widgetTo->setMinimumSize(395, 20);
    gridLayout_4->addWidget(widgetTo, 0, 0);
    verticalLayout_4->addWidget(frame);

    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setMaximumHeight(20);
    verticalLayout_4->addWidget(lblFile);

    frmFile = new QFrame(this);
    frmFile->setObjectName(QStringLiteral("frmFile"));
    // The file row has a fixed height of 58 pixels; the 47x47 icon scales whatever pixmap
    // setFilePath gives it.
    frmFile->setFixedHeight(58);
    horizontalLayout = new QHBoxLayout(frmFile);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(10, 0, 10, 0);
    lblFileIcon = new QLabel(frmFile);
    lblFileIcon->setObjectName(QStringLiteral("lblFileIcon"));
    lblFileIcon->setFixedSize(47, 47);
    lblFileIcon->setScaledContents(true);
    lblFileIcon->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout->addWidget(lblFileIcon);
    frmFileVertical = new QWidget(frmFile);
    frmFileVertical->setObjectName(QStringLiteral("frmFileVertical"));
    auto* fileLines = new QVBoxLayout(frmFileVertical);
    fileLines->setContentsMargins(0, 0, 0, 0);
    fileLines->setSpacing(0);
    // Together with the matching spacer below, this centres the name and size lines vertically
    // within the row.
    fileLines->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    lblFilename = new QLabel(frmFileVertical);
    lblFilename->setObjectName(QStringLiteral("lblFilename"));
    lblFilename->setMinimumHeight(20);
    lblFilename->setWordWrap(false);
    lblFilename->setTextFormat(Qt::PlainText);
    // The name is elided to the room the layout gives, never the other way.
    lblFilename->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileLines->addWidget(lblFilename);
    lblFileSize = new QLabel(frmFileVertical);
    lblFileSize->setObjectName(QStringLiteral("lblFileSize"));
    lblFileSize->setMinimumHeight(16);
    lblFileSize->setTextFormat(Qt::PlainText);
    fileLines->addWidget(lblFileSize);
    fileLines->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Stretch 1 gives the name column all spare width, so the button keeps its own size.
    horizontalLayout->addWidget(frmFileVertical, 1);
    btnChooseFile = new QPushButton(frmFile);
    btnChooseFile->setObjectName(QStringLiteral("btnChooseFile"));
    btnChooseFile->setFixedHeight(18);
    btnChooseFile->setFlat(true);
    // Keeps the button from becoming the default button when the page sits in a dialog.
    btnChooseFile->setAutoDefault(false);
    horizontalLayout->addWidget(btnChooseFile);
    verticalLayout_4->addWidget(frmFile);

    verticalLayout_message = new QVBoxLayout();
    verticalLayout_message->setObjectName(QStringLiteral("verticalLayout_message"));
    verticalLayout_message->setSpacing(2);
    verticalLayout_message->setContentsMargins(2, 6, 2, 6);
    lblEnterMessage = new QLabel(this);
    lblEnterMessage->setObjectName(QStringLiteral("lblEnterMessage"));
    lblEnterMessage->setWordWrap(true);
    verticalLayout_message->addWidget(lblEnterMessage);
    txtMessageData = new SendMessageTextEdit(this);
    txtMessageData->setObjectName(QStringLiteral("txtMessageData"));
    txtMessageData->setMinimumSize(422, 80);
    txtMessageData->setFocusPolicy(Qt::StrongFocus);
    txtMessageData->setAcceptDrops(false);
    txtMessageData->setProperty("Focused", false);
    // Pasted rich text is inserted as plain text, and drops are refused, so text reaches the
    // editor only by typing or pasting.
    txtMessageData->setAcceptRichText(false);
    verticalLayout_message->addWidget(txtMessageData);
    lblMaxLength = new QLabel(this);
    lblMaxLength->setObjectName(QStringLiteral("lblMaxLength"));
    verticalLayout_message->addWidget(lblMaxLength);
    verticalLayout_4->addLayout(verticalLayout_message);

    // Its size is reset by onWidgetResize whenever the page or the recipients change.
    verticalSpacer = new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_4->addItem(verticalSpacer);

    retranslateUi();
}

SendMessageWidget::~SendMessageWidget()
{
    // The editor goes before its controller (a later child): its last
    // signals must not reach it.
    txtMessageData->blockSignals(true);
}

void SendMessageWidget::retranslateUi()
{
    lblFile->setText(QCoreApplication::translate("SendMessageWidgetClass", "File:"));
    btnChooseFile->setText(QCoreApplication::translate("SendMessageWidgetClass", "Choose file..."));
    lblEnterMessage->setText(QCoreApplication::translate("SendMessageWidgetClass", "Message:"));
    lblMaxLength->setText(
        QCoreApplication::translate("SendMessageWidgetClass", "Text message can not contain more than 5000 characters"));
}

void SendMessageWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The controller listens to this signal and lays the page out again.
    Q_EMIT widgetResize();
}

void SendMessageWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

SendMessageWidgetController::SendMessageWidgetController(SendMessageWidget* page)
    : QObject(page)
    , m_page(page)
{
    LOG_ENTRY(MEMORY) << "SendMessageWidgetController()";
    if (!page) {
        LOG_ENTRY(ERROR) << "SendMessageWidgetController" << ": page is null";
        return;
    }
    // This starting limit holds only until the first non-empty edit, when onTextMessageDataChanged
    // replaces it.
    page->txtMessageData->setMaximumTextLength(INITIAL_MAXIMUM_TEXT_LENGTH);
    connect(page->txtMessageData, &QTextEdit::textChanged, this, &SendMessageWidgetController::onTextMessageDataChanged);
    connect(page->btnChooseFile, &QPushButton::clicked, this, &SendMessageWidgetController::onChooseFile);
    connect(page, &SendMessageWidget::widgetResize, this, &SendMessageWidgetController::onWidgetResize);
    // The name label gets its width from the layout after the page's own
    // resize: the name is elided again whenever that width changes.
    page->lblFilename->installEventFilter(this);
}

bool SendMessageWidgetController::eventFilter(QObject* watched, QEvent* event)
{
    // Only a resize of the name label with a file chosen elides the name again; the event still
    // passes on, so the label handles it as usual.
    if (event->type() == QEvent::Resize && m_page && watched == m_page->lblFilename && !m_filePath.isEmpty())
        DisplayToolKit::getInstance()->cutStringToWidgetLength(QFileInfo(m_filePath).fileName(), m_page->lblFilename);
    return QObject::eventFilter(watched, event);
}

SendMessageWidgetController::~SendMessageWidgetController()
{
    LOG_ENTRY(MEMORY) << "~SendMessageWidgetController()";
}

QString SendMessageWidgetController::getMessage() const
{
    if (!m_page || !m_page->txtMessageData)
        return QString();
    return m_page->txtMessageData->toPlainText();
}

void SendMessageWidgetController::onTextMessageDataChanged()
{
    if (!m_page)
        return;
    const QString text = getMessage();
    // Example: if the first non-empty text is 3 UTF-16 units taking 6 bytes of UTF-8, the limit
    // becomes TEXT_LIMIT_BYTES / 2; the product is formed in qsizetype before the division.
    if (m_firstEdit) {
        const QByteArray bytes = text.toUtf8();
        if (!bytes.isEmpty()) {
            // Room for about as many bytes whatever script the user writes in.
            m_page->txtMessageData->setMaximumTextLength(int(qsizetype(text.size()) * TEXT_LIMIT_BYTES / bytes.size()));
            m_firstEdit = false;
        }
    }
    // A text of only whitespace counts as empty, while a chosen file is enough on its own.
    Q_EMIT textMessageHasText(!m_filePath.isEmpty() || !text.trimmed().isEmpty());
}

void SendMessageWidgetController::onChooseFile()
{
    // An empty result leaves the current file unchanged, since setFilePath ignores blank paths.
    setFilePath(DisplayToolKit::getInstance()->openAnyFileDialog(
        QCoreApplication::translate("SendMessageWidgetClass", "Select a file to send")));
}

void SendMessageWidgetController::setFilePath(QString const& path)
{
    const QString trimmed = path.trimmed();
    // A blank path keeps any earlier file and emits nothing.
    if (trimmed.isEmpty())
        return;
    m_filePath = trimmed;
    if (m_page) {
        const QFileInfo file(m_filePath);
        // Shows the size, the elided name and an icon chosen by the file's suffix.
        m_page->lblFileSize->setText(UploadHelper::getStringSize(file.size()));
        DisplayToolKit::getInstance()->cutStringToWidgetLength(file.fileName(), m_page->lblFilename);
        m_page->lblFileIcon->setPixmap(ImageGenerator::getInstance()->GetFileTypePixmap(file.suffix(), QStringLiteral("128")));
    }
    // setFilePath only ever emits true.
    Q_EMIT filePathHasFile(true);
}

void SendMessageWidgetController::initToContacts(QList<std::shared_ptr<shared::ContactBase>> contacts)
{
    if (!m_page) {
        LOG_ENTRY(ERROR) << "initToContacts" << ": page is null";
        return;
    }
    QList<std::shared_ptr<object_library::JabberId>> jids;
    // Null contacts and contacts without a Jabber id are skipped.
    for (const auto& contact : contacts) {
        if (contact && contact->getJabberId())
            jids.append(contact->getJabberId());
    }
    m_page->widgetTo->initToContacts(jids, true);
    m_page->widgetTo->checkContactsHeight();
    // The recipients widget may have changed its height, so the page is laid out again.
    onWidgetResize();
    m_page->updateGeometry();
}

void SendMessageWidgetController::onWidgetResize()
{
    if (!m_page)
        return;
    if (!m_filePath.isEmpty())
        DisplayToolKit::getInstance()->cutStringToWidgetLength(QFileInfo(m_filePath).fileName(), m_page->lblFilename);
    SendMessageTextEdit* text = m_page->txtMessageData;
    // When the recipients widget asks for height, the editor is fixed at the scrolling height and
    // the spacer collapses; otherwise the spacer takes the editor's extra height plus 45, e.g. an
    // editor 120 high with minimum 80 gives 85.
    if (m_page->widgetTo->minimumHeight() > 0) {
        text->setFixedHeight(SCROLLING_TEXT_HEIGHT);
        m_page->verticalSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        m_page->verticalSpacer->changeSize(0, text->height() - text->minimumHeight() + 45, QSizePolicy::Minimum,
                                           QSizePolicy::Fixed);
        text->setMaximumHeight(MAXIMUM_TEXT_HEIGHT);
    }
    // A spacer's new size takes effect only after the layout is invalidated.
    m_page->verticalLayout_4->invalidate();
}

} // namespace desktop_ui
