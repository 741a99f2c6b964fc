/*
 * Builds the one-to-one chat window by hand in the manner of a generated form. setupUi stacks an
 * empty, margin-free frame above the message widget and adds a status bar and a fixed top toolbar.
 * The window's constructor then puts the partner's header into the toolbar inside a holder widget.
 * Closing runs QMainWindow's handling and then emits notifyWindowClosing for the controller.
 */
#include "ui/chat/linux/simplechatdialog.h"

#include "logging/logmanager.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/chat/contactinformationwidget.h"
#include "ui/linux/platform.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

void Ui_SimpleChatDialog::setupUi(QMainWindow* window)
{
    // A name set earlier is kept. The default name matters because the placement watcher and the
    // attention logic match windows by object name.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("SimpleChatDialog"));
    window->resize(510, 332);
    // The width cannot drop below the opening 510, while the height may shrink from 332 to 216.
    window->setMinimumSize(510, 216);
    window->setWindowTitle(QString());
    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    verticalLayout_2 = new QVBoxLayout(centralwidget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    // wdgSendFile gets a zero-margin, zero-spacing layout with no widgets in it here, stacked
    // above the message widget.
    wdgSendFile = new QFrame(centralwidget);
    wdgSendFile->setObjectName(QStringLiteral("wdgSendFile"));
    wdgSendFile->setFrameShape(QFrame::NoFrame);
    wdgSendFile->setFrameShadow(QFrame::Raised);
    wdgSendFile->setLineWidth(0);
    wdgSendFile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout = new QVBoxLayout(wdgSendFile);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->addWidget(wdgSendFile);
    chatDialogMessageWidget = new desktop_ui::ChatDialogMessageWidget(centralwidget);
    chatDialogMessageWidget->setObjectName(QStringLiteral("chatDialogMessageWidget"));
    // Only the message widget expands vertically, so extra height goes to the conversation.
    chatDialogMessageWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_2->addWidget(chatDialogMessageWidget);
    window->setCentralWidget(centralwidget);
    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    QFont font = statusbar->font();
    font.setPointSize(11);
    statusbar->setFont(font);
    // A size grip in the status bar lets the user resize from the corner.
    statusbar->setSizeGripEnabled(true);
    window->setStatusBar(statusbar);
    toolBar = new QToolBar(window);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setWindowTitle(QString());
    // Neither movable nor floatable, so the header stays fixed at the top.
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    window->addToolBar(Qt::TopToolBarArea, toolBar);
}

namespace desktop_ui {

SimpleChatDialog::SimpleChatDialog(QWidget* parent) : QMainWindow(parent)
{
    LOG_ENTRY(MEMORY) << "SimpleChatDialog";
    setupUi(this);
    // Closing does not delete the window, so it outlives a close and can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Platform::getInstance()->resetWindowIcon(this);
    Platform::getInstance()->setWindowShortcuts(this);

    // The holder has no parent until addWidget below hands it to the toolbar.
    m_holder = new QWidget();
    m_holder->setObjectName(QStringLiteral("toolBarHolder"));
    auto* layout = new QHBoxLayout(m_holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new StaticOtherContactInformationWidget(this);
    layout->addWidget(m_header);
    // Expanding width with fixed height lets the header stretch across the toolbar.
    m_holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The chat buttons come from the header, so chatToolbar and header refer to the same widgets.
    m_buttons = m_header->buttonWidget;
    toolBar->addWidget(m_holder);
}

SimpleChatDialog::~SimpleChatDialog()
{
    LOG_ENTRY(MEMORY) << "~SimpleChatDialog";
}

void SimpleChatDialog::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Emitted after the base handling, whether or not the close event was accepted.
    Q_EMIT notifyWindowClosing();
}

} // namespace desktop_ui
