#include "ui/pickers/selectionwindowstandins.h"

#include "roster/contact.h"

namespace desktop_ui {

MessagePreviewWidgetManager* MessagePreviewWidgetManager::getInstance()
{
    static MessagePreviewWidgetManager instance;
    return &instance;
}

void MessagePreviewWidgetManager::OpenMessagePreviewWindow(std::shared_ptr<filestore_manager::FilestoreFile> file)
{
    if (file)
        ++m_opened;
}

} // namespace desktop_ui
