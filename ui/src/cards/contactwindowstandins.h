// A stand-in for the profile windows until they are built: a plain window
// with the operations the window opener uses. The
// windows of the contact cards that are built are included from here for
// the opener.
#pragma once

#include "ui/cards/addcontactwindow.h"
#include "ui/cards/confirmfrienddialog.h"
#include "ui/cards/getlocationdialog.h"
#include "ui/cards/receivecontactsdialog.h"
#include "ui/toolkit/standinwindow.h"

#include <QMap>
#include <QStringList>

class QLabel;

#include <memory>

namespace object_library {
class JabberId;
class PhonebookEntry;
}
namespace roster {
class Contact;
}
namespace shared {
class ContactBase;
}

namespace desktop_ui {

// The registry of profile windows, one per contact or entry.
class ProfileWindowController : public QObject
{
    Q_OBJECT
public:
    static ProfileWindowController* getInstance();
    virtual void ShowNewProfileWindow(const QString& number);
    virtual void ShowProfileWindow(std::shared_ptr<object_library::JabberId> jid);
    virtual void ShowProfileWindow(std::shared_ptr<object_library::PhonebookEntry> entry, bool editable);
    // What the last request showed ("new:", "jid:", "entry:" with its detail).
    QString lastShown() const { return m_lastShown; }

private:
    void show(const QString& what);
    QPointer<StandInWindow> m_window;
    QString m_lastShown;
};

} // namespace desktop_ui
