// The window that previews one file-store message: who sent it to whom and
// when, the attachment with download, open and show-in-folder, the message
// text, and Reply, Chat and Call.
#pragma once

#include <QMainWindow>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace desktop_ui {
class AvatarWidget;
class RecipientsWidget;
}

// Holds a pointer to each widget and layout of the preview window; each stays null until setupUi
// fills it.
class Ui_MessagePreviewWidgetClass
{
public:
    QWidget* centralWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmHeader = nullptr;
    QHBoxLayout* headerLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblFromText = nullptr;
    QWidget* wdgSender = nullptr;
    QLabel* lblUsernameFrom = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblCommunityIcon = nullptr;
    QLabel* lblToText = nullptr;
    // Shows the recipients on the TO row.
    desktop_ui::RecipientsWidget* wdgFrom = nullptr;
    QLabel* lblReceivedText = nullptr;
    QLabel* lblDateTime = nullptr;
    desktop_ui::AvatarWidget* wdgAvatar = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QFrame* frmAttachment = nullptr;
    QLabel* lblFileIcon = nullptr;
    QLabel* lblFilename = nullptr;
    QLabel* lblFileSize = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblFileStatus = nullptr;
    QPushButton* btnFileDownload = nullptr;
    QPushButton* btnFileCancel = nullptr;
    QPushButton* btnFileOpen = nullptr;
    QPushButton* btnFileOpenFolder = nullptr;
    QLabel* lblContents = nullptr;
    QFrame* frmMessageButtons = nullptr;
    QPushButton* btnReply = nullptr;
    QPushButton* btnForward = nullptr;
    QPushButton* btnChat = nullptr;
    QPushButton* btnCall = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

namespace Ui {
// Empty subclass that gives the generated class the Ui namespace name that MessagePreviewWidget
// inherits from.
class MessagePreviewWidgetClass : public Ui_MessagePreviewWidgetClass
{
};
} // namespace Ui

namespace desktop_ui {

// Inherits the widget pointers directly, so the controller reaches them as members such as
// lblContents.
class MessagePreviewWidget : public QMainWindow, public Ui::MessagePreviewWidgetClass
{
    Q_OBJECT
public:
    explicit MessagePreviewWidget(QWidget* parent);
    using QMainWindow::resize;

Q_SIGNALS:
    // This parameterless signal hides QMainWindow::resize(int, int); the using declaration above
    // keeps both callable, and connections pick the signal with qOverload<>.
    void resize();
    // Carries the closing window so a listener can tell which preview closed.
    void notifyWindowClosing(desktop_ui::MessagePreviewWidget* window);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace desktop_ui
