// Keeps the open message preview windows, one per message, so that asking
// again for an open message brings its window forward instead of opening a
// second one; closes them all when the session ends. The only place where
// preview windows are made.
#pragma once

#include "ui/toolkit/sessionmanagerlistener.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>

namespace filestore_manager {
class FilestoreFile;
}

namespace desktop_ui {

class MessagePreviewWidget;

class MessagePreviewWidgetManager : public SessionManagerListener
{
    Q_OBJECT
public:
    static MessagePreviewWidgetManager* getInstance();

    void OpenMessagePreviewWindow(std::shared_ptr<filestore_manager::FilestoreFile> file);
    // The open window of a message key, null when there is none.
    MessagePreviewWidget* windowOf(const QString& key) const;
    int openCount() const { return int(m_windows.size()); }
    QList<MessagePreviewWidget*> windows() const;

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onMessagePreviewClosed(desktop_ui::MessagePreviewWidget* window);

private:
    MessagePreviewWidgetManager();
    ~MessagePreviewWidgetManager() override;

    QMap<QString, QPointer<MessagePreviewWidget>> m_windows;
};

} // namespace desktop_ui
