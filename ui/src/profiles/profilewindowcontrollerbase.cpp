#include "ui/profiles/profilewindowcontrollerbase.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "ui/linux/platform.h"
#include "ui/profiles/linux/profilemainwindowcontroller.h"
#include "ui/profiles/profilemainwindow.h"

#include <QMutexLocker>

namespace desktop_ui {

ProfileWindowControllerBase::ProfileWindowControllerBase()
{
    LOG_ENTRY(MEMORY) << "ProfileWindowControllerBase";
}

ProfileWindowControllerBase::~ProfileWindowControllerBase()
{
    LOG_ENTRY(MEMORY) << "~ProfileWindowControllerBase";
}

QString ProfileWindowControllerBase::keyOf(const std::shared_ptr<object_library::PhonebookEntry>& entry)
{
    if (!entry)
        return QString();
    if (!entry->getGuid().isEmpty())
        return entry->getGuid();
    // Unsaved entries have no global id yet: each is its own window.
    return QStringLiteral("unsaved:%1").arg(reinterpret_cast<quintptr>(entry.get()), 0, 16);
}

ProfileMainWindow* ProfileWindowControllerBase::window(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return m_windows.value(key).data();
}

int ProfileWindowControllerBase::count() const
{
    QMutexLocker locker(&m_mutex);
    int open = 0;
    for (const auto& window : m_windows)
        if (window)
            ++open;
    return open;
}

QList<QPointer<ProfileMainWindow>> ProfileWindowControllerBase::openingOrder() const
{
    QMutexLocker locker(&m_mutex);
    return m_order;
}

void ProfileWindowControllerBase::rememberOpening(ProfileMainWindow* window)
{
    QMutexLocker locker(&m_mutex);
    m_order.append(window);
}

ProfileMainWindow* ProfileWindowControllerBase::showWindow(
    const QString& key, const std::function<void(ProfileMainWindow*)>& makeController)
{
    QMutexLocker locker(&m_mutex);
    QPointer<ProfileMainWindow> window = m_windows.value(key);
    if (!window) {
        window = new ProfileMainWindow(nullptr);
        makeController(window);
        connect(window.data(), &ProfileMainWindow::notifyClose, this, &ProfileWindowControllerBase::onClose);
        // A window may go without a close event (deleted by its owner):
        // it is forgotten then too.
        connect(window.data(), &ProfileMainWindow::notifyDestroying, this, &ProfileWindowControllerBase::onWindowDestroyed);
        m_windows.insert(key, window);
        setInitialWinPosition(window);
    }
    givefocus(window);
    return window;
}

void ProfileWindowControllerBase::ShowProfileWindow(std::shared_ptr<object_library::JabberId> jid)
{
    LOG_ENTRY(INFO) << "ShowProfileWindow";
    if (!jid)
        return;
    showWindow(jid->toString(), [jid](ProfileMainWindow* window) {
        new ProfileMainWindowController(window, jid, QString(), true);
    });
}

void ProfileWindowControllerBase::ShowProfileWindow(std::shared_ptr<object_library::PhonebookEntry> entry, bool edit)
{
    LOG_ENTRY(INFO) << "ShowProfileWindow";
    if (!entry)
        return;
    showWindow(keyOf(entry), [entry, edit](ProfileMainWindow* window) {
        new ProfileMainWindowController(window, entry, edit);
    });
}

void ProfileWindowControllerBase::ShowNewProfileWindow(const QString& number)
{
    if (m_newContact) {
        m_newContact->focusAndFlash();
        return;
    }
    auto* window = new ProfileMainWindow(nullptr);
    m_newContact = new ProfileMainWindowController(window, number);
    connect(m_newContact.data(), &QObject::destroyed, this,
            &ProfileWindowControllerBase::onNewPhoneContactWindowDestroyed);
    givefocus(window);
}

void ProfileWindowControllerBase::givefocus(QWidget* widget)
{
    if (!widget)
        return;
    widget->setVisible(true);
    if (widget->windowState() != Qt::WindowActive && widget->windowState() != Qt::WindowFullScreen)
        widget->setWindowState(Qt::WindowActive);
    Platform::getInstance()->Focus(widget);
    widget->activateWindow();
    widget->raise();
}

void ProfileWindowControllerBase::onClose()
{
    QMutexLocker locker(&m_mutex);
    auto* closing = qobject_cast<ProfileMainWindow*>(sender());
    if (!closing)
        return;
    m_order.removeAll(QPointer<ProfileMainWindow>(closing));
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it.value() == closing) {
            m_windows.erase(it);
            break;
        }
    }
}

void ProfileWindowControllerBase::onWindowDestroyed()
{
    QMutexLocker locker(&m_mutex);
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (!it.value() || it.value() == sender())
            it = m_windows.erase(it);
        else
            ++it;
    }
    m_order.removeIf([this](const QPointer<ProfileMainWindow>& window) { return !window || window == sender(); });
}

void ProfileWindowControllerBase::onNewPhoneContactWindowDestroyed()
{
    m_newContact = nullptr;
}

void ProfileWindowControllerBase::onSessionEnded(error_codes::SessionEndedCause)
{
    QList<QPointer<ProfileMainWindow>> windows;
    {
        QMutexLocker locker(&m_mutex);
        windows = m_windows.values();
        m_windows.clear();
        m_order.clear();
    }
    for (const auto& window : windows) {
        if (!window)
            continue;
        disconnect(window.data(), &ProfileMainWindow::notifyClose, this, &ProfileWindowControllerBase::onClose);
        window->close();
    }
    if (m_newContact)
        m_newContact->close();
}

} // namespace desktop_ui
