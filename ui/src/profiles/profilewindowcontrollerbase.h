// The registry of profile windows: one per contact (by its address with or
// without resource), one per phone-book entry (by its global id, or by the
// entry itself while it has none) and at most one for a new phone contact.
// A second request raises the open window; the end of the session closes
// them all.
#pragma once

#include "ui/profiles/profilemainwindowcontrollerbase.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>

#include <functional>

#include <memory>

namespace object_library {
class JabberId;
class PhonebookEntry;
}

namespace desktop_ui {

class ProfileMainWindow;
class ProfileMainWindowControllerBase;

class ProfileWindowControllerBase : public SessionManagerListener
{
    Q_OBJECT
public:
    ProfileWindowControllerBase();
    ~ProfileWindowControllerBase() override;

    virtual void ShowNewProfileWindow(const QString& number);
    virtual void ShowProfileWindow(std::shared_ptr<object_library::JabberId> jid);
    virtual void ShowProfileWindow(std::shared_ptr<object_library::PhonebookEntry> entry, bool edit);
    virtual void setInitialWinPosition(ProfileMainWindow* window) = 0;

    void givefocus(QWidget* widget);

    // The key under which an entry's window is kept.
    static QString keyOf(const std::shared_ptr<object_library::PhonebookEntry>& entry);
    ProfileMainWindow* window(const QString& key) const;
    int count() const;
    ProfileMainWindowControllerBase* newContactController() const { return m_newContact.data(); }

public Q_SLOTS:
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onClose();
    void onNewPhoneContactWindowDestroyed();

protected:
    QList<QPointer<ProfileMainWindow>> openingOrder() const;
    void rememberOpening(ProfileMainWindow* window);

private:
    ProfileMainWindow* showWindow(const QString& key, const std::function<void(ProfileMainWindow*)>& makeController);
    void onWindowDestroyed();

    mutable QRecursiveMutex m_mutex;
    QMap<QString, QPointer<ProfileMainWindow>> m_windows;
    QList<QPointer<ProfileMainWindow>> m_order;
    QPointer<ProfileMainWindowControllerBase> m_newContact;
};

} // namespace desktop_ui
