// The context menu of the messages list: Open and Reply for one message,
// the read marks, and Delete; it closes itself when the session ends.
#pragma once

#include "ui/toolkit/safemessagebox.h"

#include <QList>

#include <memory>

namespace filestore_manager {
class FilestoreFile;
}

namespace desktop_ui {

class MessagesContainerWidgetControllerBase;

class MessagesListContextMenu : public SafeMenu
{
    Q_OBJECT
public:
    using FilePtr = std::shared_ptr<filestore_manager::FilestoreFile>;

    MessagesListContextMenu(QWidget* parent, MessagesContainerWidgetControllerBase* controller,
                            QList<FilePtr> files);
    ~MessagesListContextMenu() override;

public Q_SLOTS:
    void onOpenClicked();
    void onReplyClicked();

private:
    MessagesContainerWidgetControllerBase* m_controller = nullptr;
    QList<FilePtr> m_files;
};

} // namespace desktop_ui
