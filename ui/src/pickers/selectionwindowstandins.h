// Stand-ins for the send-file-or-message wizard and the message preview
// until they are built: the operations the window opener uses. The other
// selection wizards and the group windows are real; their headers come in
// here for the opener.
#pragma once

#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/contactselectionwindowcontroller.h"
#include "ui/pickers/groupselectioncontrollers.h"
#include "ui/pickers/groupwindow.h"
#include "ui/pickers/groupwindowcontroller.h"
#include "ui/pickers/sendcontactsselectioncontroller.h"
#include "ui/pickers/sendmessageselectioncontroller.h"

#include <QList>

#include <memory>

namespace filestore_manager {
class FilestoreFile;
}
namespace roster {
class Contact;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

using ContactList = QList<std::shared_ptr<shared::ContactBase>>;

class MessagePreviewWidgetManager : public QObject
{
    Q_OBJECT
public:
    static MessagePreviewWidgetManager* getInstance();
    void OpenMessagePreviewWindow(std::shared_ptr<filestore_manager::FilestoreFile> file);
    int openedCount() const { return m_opened; }

private:
    int m_opened = 0;
};

} // namespace desktop_ui
