/*
 * Builds the preview window's widgets in code and gives them translated texts. setupUi lays out a
 * header with sender, recipients, date and avatar, then a scroll area holding the attachment row
 * and the message text, then a bottom bar of buttons, and ends by calling retranslateUi.
 * MessagePreviewWidget runs setupUi on itself, adjusts fonts, hides the forward button and the
 * status label, and passes resize and close on as signals. retranslateUi runs again on every
 * language change, so the captions follow the current language. Each widget and layout is created
 * with a parent, so Qt frees them together with the window.
 */
#include "ui/messages/messagepreviewwidget.h"

#include "ui/cards/recipientswidget.h"
#include "ui/toolkit/avatarwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A point size of 11 and right alignment make the captions in column 0 line up against their
// values in column 1.
QLabel* captionLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setProperty("style", QStringLiteral("smallFont"));
    return label;
}

// A height of 0 or less leaves the button's height free; the attachment buttons pass 18 to match
// the file status label.
QPushButton* flatButton(QWidget* parent, const char* name, int height)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    if (height > 0)
        button->setFixedHeight(height);
    return button;
}

// Plain text keeps sender names, file names and dates from being read as markup.
QLabel* outsideTextLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void Ui_MessagePreviewWidgetClass::setupUi(QMainWindow* window)
{
    window->setObjectName(QStringLiteral("MessagePreviewWidgetClass"));
    // The start size is also the minimum, so the window can grow but never shrink below 455 by
    // 350.
    window->resize(455, 350);
    window->setMinimumSize(455, 350);
    window->setUnifiedTitleAndToolBarOnMac(true);
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);

    frmHeader = new QFrame(centralWidget);
    frmHeader->setObjectName(QStringLiteral("frmHeader"));
    frmHeader->setFrameShape(QFrame::StyledPanel);
    frmHeader->setFrameShadow(QFrame::Raised);
    // The header is capped at 130 pixels, so extra height goes to the scroll area.
    frmHeader->setMaximumHeight(130);
    // Strong focus lets the controller park keyboard focus on the header frame.
    frmHeader->setFocusPolicy(Qt::StrongFocus);
    headerLayout = new QHBoxLayout(frmHeader);
    gridLayout = new QGridLayout();
    gridLayout->setHorizontalSpacing(6);
    // The grid has three rows, FROM, TO and RECEIVED, with the captions in column 0 and their
    // values in column 1.
    lblFromText = captionLabel(frmHeader, "lblFromText");
    gridLayout->addWidget(lblFromText, 0, 0);
    wdgSender = new QWidget(frmHeader);
    wdgSender->setObjectName(QStringLiteral("wdgSender"));
    wdgSender->setMinimumSize(10, 10);
    auto* senderRow = new QHBoxLayout(wdgSender);
    senderRow->setContentsMargins(0, 0, 0, 0);
    lblUsernameFrom = outsideTextLabel(wdgSender, "lblUsernameFrom");
    senderRow->addWidget(lblUsernameFrom);
    lblStatus = outsideTextLabel(wdgSender, "lblStatus");
    senderRow->addWidget(lblStatus);
    senderRow->addStretch();
    lblCommunityIcon = new QLabel(wdgSender);
    lblCommunityIcon->setObjectName(QStringLiteral("lblCommunityIcon"));
    senderRow->addWidget(lblCommunityIcon);
    gridLayout->addWidget(wdgSender, 0, 1);
    // The TO caption sits above a stretch, so it stays at the top when the recipients widget grows
    // taller.
    auto* toColumn = new QVBoxLayout();
    lblToText = captionLabel(frmHeader, "lblToText");
    toColumn->addWidget(lblToText);
    toColumn->addStretch();
    gridLayout->addLayout(toColumn, 1, 0);
    wdgFrom = new desktop_ui::RecipientsWidget(frmHeader);
    wdgFrom->setObjectName(QStringLiteral("wdgFrom"));
    gridLayout->addWidget(wdgFrom, 1, 1);
    lblReceivedText = captionLabel(frmHeader, "lblReceivedText");
    gridLayout->addWidget(lblReceivedText, 2, 0);
    lblDateTime = outsideTextLabel(frmHeader, "lblDateTime");
    gridLayout->addWidget(lblDateTime, 2, 1);
    // Stretch 1 gives the grid all spare width, while the avatar column stays at the avatar's
    // fixed 60 pixels.
    headerLayout->addLayout(gridLayout, 1);
    auto* avatarColumn = new QVBoxLayout();
    wdgAvatar = new desktop_ui::AvatarWidget(frmHeader);
    wdgAvatar->setObjectName(QStringLiteral("wdgAvatar"));
    wdgAvatar->setFixedSize(60, 60);
    avatarColumn->addWidget(wdgAvatar);
    avatarColumn->addStretch();
    headerLayout->addLayout(avatarColumn);
    verticalLayout->addWidget(frmHeader);

    scrollArea = new QScrollArea(centralWidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // With the horizontal bar off and the contents resizable, text wraps to the window's width
    // instead of scrolling sideways.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* contentsLayout = new QVBoxLayout(scrollAreaWidgetContents);
    contentsLayout->setContentsMargins(12, 10, 12, 12);
    contentsLayout->setSpacing(12);
    frmAttachment = new QFrame(scrollAreaWidgetContents);
    frmAttachment->setObjectName(QStringLiteral("frmAttachment"));
    frmAttachment->setMinimumWidth(427);
    auto* attachmentRow = new QHBoxLayout(frmAttachment);
    attachmentRow->setContentsMargins(0, 0, 0, 0);
    lblFileIcon = new QLabel(frmAttachment);
    lblFileIcon->setObjectName(QStringLiteral("lblFileIcon"));
    lblFileIcon->setFixedSize(47, 47);
    // Scaled contents stretch any type icon to the fixed 47 by 47 box.
    lblFileIcon->setScaledContents(true);
    attachmentRow->addWidget(lblFileIcon, 0, Qt::AlignTop);
    auto* attachmentColumn = new QVBoxLayout();
    attachmentColumn->setSpacing(2);
    lblFilename = outsideTextLabel(frmAttachment, "lblFilename");
    lblFilename->setFixedHeight(16);
    attachmentColumn->addWidget(lblFilename);
    lblFileSize = outsideTextLabel(frmAttachment, "lblFileSize");
    lblFileSize->setFixedHeight(15);
    attachmentColumn->addWidget(lblFileSize);
    auto* actionRow = new QHBoxLayout();
    actionRow->setSpacing(6);
    lblProgress = new QLabel(frmAttachment);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    actionRow->addWidget(lblProgress);
    lblFileStatus = outsideTextLabel(frmAttachment, "lblFileStatus");
    lblFileStatus->setFixedHeight(18);
    actionRow->addWidget(lblFileStatus);
    btnFileDownload = flatButton(frmAttachment, "btnFileDownload", 18);
    btnFileCancel = flatButton(frmAttachment, "btnFileCancel", 18);
    btnFileOpen = flatButton(frmAttachment, "btnFileOpen", 18);
    btnFileOpenFolder = flatButton(frmAttachment, "btnFileOpenFolder", 18);
    // The order of this list is the left-to-right order of the buttons.
    for (QPushButton* button : {btnFileDownload, btnFileCancel, btnFileOpen, btnFileOpenFolder})
        actionRow->addWidget(button);
    actionRow->addStretch();
    attachmentColumn->addLayout(actionRow);
    attachmentRow->addLayout(attachmentColumn, 1);
    contentsLayout->addWidget(frmAttachment);
    lblContents = new QLabel(scrollAreaWidgetContents);
    lblContents->setObjectName(QStringLiteral("lblContents"));
    // Rich text because the controller fills this label with text whose web addresses have been
    // turned into links.
    lblContents->setTextFormat(Qt::RichText);
    lblContents->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblContents->setWordWrap(true);
    // Links go through the window's own handler, which opens only web and
    // mail addresses.
    lblContents->setOpenExternalLinks(false);
    lblContents->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                         | Qt::LinksAccessibleByMouse);
    // Stretch 1 lets the message text take the free height below the attachment row.
    contentsLayout->addWidget(lblContents, 1);
    scrollArea->setWidget(scrollAreaWidgetContents);
    // The scroll area takes all the height left between the header and the button bar.
    verticalLayout->addWidget(scrollArea, 1);

    frmMessageButtons = new QFrame(centralWidget);
    frmMessageButtons->setObjectName(QStringLiteral("frmMessageButtons"));
    frmMessageButtons->setFrameShape(QFrame::StyledPanel);
    frmMessageButtons->setFrameShadow(QFrame::Raised);
    frmMessageButtons->setMinimumHeight(36);
    auto* buttonRow = new QHBoxLayout(frmMessageButtons);
    buttonRow->setContentsMargins(9, 4, 10, 4);
    btnReply = flatButton(frmMessageButtons, "btnReply", 0);
    btnForward = flatButton(frmMessageButtons, "btnForward", 0);
    btnChat = flatButton(frmMessageButtons, "btnChat", 0);
    btnCall = flatButton(frmMessageButtons, "btnCall", 0);
    buttonRow->addWidget(btnReply);
    buttonRow->addWidget(btnForward);
    // The stretch keeps Reply and Forward at the left and Chat and Call at the right.
    buttonRow->addStretch();
    buttonRow->addWidget(btnChat);
    buttonRow->addWidget(btnCall);
    verticalLayout->addWidget(frmMessageButtons);

    window->setCentralWidget(centralWidget);
    // Called last, once every label and button it sets exists.
    retranslateUi(window);
}

void Ui_MessagePreviewWidgetClass::retranslateUi(QMainWindow*)
{
    // The controller translates in the same context, so the window and its controller share one
    // set of translations.
    auto tr = [](const char* text) { return QCoreApplication::translate("MessagePreviewWidgetClass", text); };
    lblFromText->setText(tr("FROM:"));
    lblStatus->setText(tr("Status"));
    lblCommunityIcon->setText(tr("Icon"));
    lblToText->setText(tr("TO:"));
    lblReceivedText->setText(tr("RECEIVED:"));
    // Texts such as Date Time, Filename and FileSize show only until the controller fills these
    // labels for a message.
    lblDateTime->setText(tr("Date Time"));
    lblFilename->setText(tr("Filename"));
    lblFileSize->setText(tr("FileSize"));
    btnFileDownload->setText(tr("Download"));
    btnFileCancel->setText(tr("Cancel"));
    btnFileOpen->setText(tr("Open"));
    btnFileOpenFolder->setText(tr("Show in Folder"));
    btnReply->setText(tr("Reply"));
    btnForward->setText(tr("Forward"));
    btnChat->setText(tr("Chat"));
    btnCall->setText(tr("Call"));
}

namespace desktop_ui {

MessagePreviewWidget::MessagePreviewWidget(QWidget* parent)
    : QMainWindow(parent)
{
    setupUi(this);
    QFont dateFont = lblDateTime->font();
    // Capitalize starts each word of the date and the sender name with a capital letter, while the
    // captions below get AllUppercase.
    dateFont.setCapitalization(QFont::Capitalize);
    lblDateTime->setFont(dateFont);
    lblUsernameFrom->setFont(dateFont);
    QFont captionFont = lblFromText->font();
    captionFont.setCapitalization(QFont::AllUppercase);
    for (QLabel* caption : {lblFromText, lblToText, lblReceivedText})
        caption->setFont(captionFont);
    // Forward stays hidden; the status label is shown by the controller once it has a status to
    // put in it.
    btnForward->hide();
    lblStatus->hide();
}

void MessagePreviewWidget::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Emits the parameterless signal only after the base class has handled the resize, so
    // listeners see the new size.
    Q_EMIT resize();
}

void MessagePreviewWidget::closeEvent(QCloseEvent* event)
{
    // The close is always accepted; listeners are told afterwards and get the window itself.
    event->accept();
    Q_EMIT notifyWindowClosing(this);
}

void MessagePreviewWidget::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only a language change reruns retranslateUi; other change events just go to the base class.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
}

} // namespace desktop_ui
