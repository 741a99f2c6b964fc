/*
 * Creates each preview window together with a controller that the window owns as its QObject
 * parent, and records the window in m_windows under the message's file-data key, so a second
 * request for the same key brings the existing window forward. A window's closing signal removes
 * its entry, along with any entries whose window is already gone, and schedules the window for
 * deletion. A session end closes every window and empties the map. The entries are QPointer, so a
 * window destroyed elsewhere reads as null instead of dangling.
 */
#include "ui/messages/messagepreviewwidgetmanager.h"

#include "filestore_manager/filestorefile.h"
#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "ui/linux/platform.h"
#include "ui/messages/messagepreviewwidget.h"
#include "ui/messages/messagepreviewwidgetcontroller.h"

#include <QCoreApplication>

namespace desktop_ui {

MessagePreviewWidgetManager* MessagePreviewWidgetManager::getInstance()
{
    // Function-local static: built on the first call and destroyed during static destruction,
    // which is why the destructor checks for the application object.
    static MessagePreviewWidgetManager instance;
    return &instance;
}

MessagePreviewWidgetManager::MessagePreviewWidgetManager()
{
    LOG_ENTRY(MEMORY) << "MessagePreviewWidgetManager()";
}

MessagePreviewWidgetManager::~MessagePreviewWidgetManager()
{
    // Windows still open at process exit go while the application is there
    // to take them; after it, they are left to the process's end.
    if (!QCoreApplication::instance())
        return;
    // An entry whose window is already gone yields a null pointer here, and deleting null does
    // nothing.
    for (const auto& window : std::as_const(m_windows))
        delete window.data();
}

void MessagePreviewWidgetManager::OpenMessagePreviewWindow(std::shared_ptr<filestore_manager::FilestoreFile> file)
{
    if (!file || !file->getFileData())
        return;
    const QString key = file->getFileData()->getKey();
    if (MessagePreviewWidget* open = windowOf(key)) {
        Platform::getInstance()->Focus(open);
        return;
    }
    auto* window = new MessagePreviewWidget(nullptr);
    // The window is both the controller's parent and the widget it fills, so deleting the window
    // also deletes the controller and its download.
    auto* controller = new MessagePreviewWidgetController(window, window);
    connect(window, &MessagePreviewWidget::notifyWindowClosing, this,
            &MessagePreviewWidgetManager::onMessagePreviewClosed);
    // The window is registered before previewMessage runs, so windowOf finds it from this point
    // on.
    m_windows.insert(key, window);
    controller->previewMessage(file);
}

MessagePreviewWidget* MessagePreviewWidgetManager::windowOf(const QString& key) const
{
    // A missing key gives a default, null QPointer, so an unknown key and a destroyed window both
    // come back as null.
    return m_windows.value(key).data();
}

QList<MessagePreviewWidget*> MessagePreviewWidgetManager::windows() const
{
    QList<MessagePreviewWidget*> open;
    for (const auto& window : m_windows) {
        if (window)
            open.append(window.data());
    }
    return open;
}

void MessagePreviewWidgetManager::onMessagePreviewClosed(MessagePreviewWidget* window)
{
    if (!window)
        return;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // Stale entries are pruned in the same pass, so the map does not keep keys for windows
        // that no longer exist.
        if (it.value() == window || !it.value())
            it = m_windows.erase(it);
        else
            ++it;
    }
    // A closed preview is never shown again: it goes, and its download with it.
    window->deleteLater();
}

void MessagePreviewWidgetManager::onSessionEnded(error_codes::SessionEndedCause)
{
    // The values are copied first, so the loop does not rely on m_windows staying unchanged while
    // windows close.
    const auto open = m_windows.values();
    for (const auto& window : open) {
        if (window)
            window->close();
    }
    // Cleared regardless of whether each closing window reported back, so no key survives the
    // session.
    m_windows.clear();
}

} // namespace desktop_ui
