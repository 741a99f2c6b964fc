/*
 * Builds the group chat window in code and gives it its start-up behaviour. setupUi fills a
 * QMainWindow with a chat message panel as the central widget, a status bar, a participant list
 * inside a dock on the right edge and a top toolbar, and keeps a pointer to each in its public
 * fields. GroupChatDialog inherits those fields, so its controllers reach the widgets straight
 * through the window. Its constructor sets window flags, delete-on-close and the icon before
 * building, then adds shortcuts and hides the participant dock.
 */
#include "ui/chat/groupchatdialog.h"

#include "logging/logmanager.h"
#include "ui/chat/chatdialogmessagewidget.h"
#include "ui/linux/platform.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QGridLayout>
#include <QListWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

void Ui_GroupChatDialogClass::setupUi(QMainWindow* window)
{
    // Only a window that has no name yet is named, so a name the caller already set is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("GroupChatDialogClass"));
    window->resize(577, 428);
    window->setMinimumSize(510, 332);
    window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    // The central widget's minimum height is larger than the window's own minimum height of 332.
    centralwidget->setMinimumHeight(340);
    verticalLayout = new QVBoxLayout(centralwidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    chatDialogMessageWidget = new desktop_ui::ChatDialogMessageWidget(centralwidget);
    chatDialogMessageWidget->setObjectName(QStringLiteral("chatDialogMessageWidget"));
    chatDialogMessageWidget->setMinimumSize(510, 216);
    verticalLayout->addWidget(chatDialogMessageWidget);
    window->setCentralWidget(centralwidget);

    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);

    participantDockWidget = new QDockWidget(window);
    participantDockWidget->setObjectName(QStringLiteral("participantDockWidget"));
    // Created without a parent; setWidget on the dock reparents it below.
    dockWidgetContents = new QWidget();
    dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    gridLayout = new QGridLayout(dockWidgetContents);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    groupChatContactList = new QListWidget(dockWidgetContents);
    groupChatContactList->setObjectName(QStringLiteral("groupChatContactList"));
    // The participant list fills the dock's only grid cell with no margins.
    gridLayout->addWidget(groupChatContactList, 0, 0);
    participantDockWidget->setWidget(dockWidgetContents);
    window->addDockWidget(Qt::RightDockWidgetArea, participantDockWidget);

    toolBar = new QToolBar(window);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMinimumSize(0, 0);
    toolBar->setWindowTitle(QString());
    window->addToolBar(Qt::TopToolBarArea, toolBar);

    // The title is looked up under the "GroupChatDialogClass" translation context, which the
    // controller also uses for its own texts.
    window->setWindowTitle(QCoreApplication::translate("GroupChatDialogClass", "Group chat"));
}

namespace desktop_ui {

GroupChatDialog::GroupChatDialog(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags())
{
    setWindowFlags(Qt::Window);
    // The window deletes itself on close; the controller, made its child in initGroupChatDialog,
    // is deleted with it.
    setAttribute(Qt::WA_DeleteOnClose, true);
    Platform::getInstance()->resetWindowIcon(this);
    // The widgets are built after the icon reset, and the shortcuts are set only once the built
    // window exists.
    setupUi(this);
    Platform::getInstance()->setWindowShortcuts(this);
    // The participant dock starts hidden, whatever setupUi left.
    participantDockWidget->hide();
}

GroupChatDialog::~GroupChatDialog() = default;

} // namespace desktop_ui
