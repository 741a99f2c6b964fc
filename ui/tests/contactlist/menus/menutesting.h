// What the menu tests share: contacts whose capabilities and presence a
// test sets outright, readers of what a menu shows as a user sees it and of
// the windows the opener put up, and an answerer of message boxes.
#pragma once

#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/contactselectionwindowcontroller.h"
#include "ui/pickers/groupselectioncontrollers.h"
#include "ui/pickers/groupwindow.h"
#include "ui/pickers/groupwindowcontroller.h"
#include "ui/pickers/sendcontactsselectioncontroller.h"
#include "../../profiles/profiletesting.h"
#include "ui/pickers/sendmessageselectioncontroller.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace menu_testing {

inline const QString DOMAIN = QStringLiteral("velmora.test");

inline std::shared_ptr<object_library::JabberId> jidOf(const QString& text)
{
    return std::make_shared<object_library::JabberId>(text);
}

// A contact whose capability bits and presence the test chooses; its
// network follows its address's domain as for any contact.
class StateContact : public roster::Contact
{
public:
    StateContact(const QString& jid, const QString& name, unsigned long capabilities, int show,
                 const QList<QString>& groups = {})
        : roster::Contact(jidOf(jid), itemFor(jid, name, groups))
        , m_capabilities(capabilities)
        , m_show(show)
    {
    }
    bool hasCapability(unsigned long capability) const override
    {
        return (m_capabilities & capability) == capability;
    }
    unsigned long getCapabilities() const override { return m_capabilities; }
    int getShowValue() const override { return m_show; }

private:
    static std::shared_ptr<object_library::RosterItemData> itemFor(const QString& jid, const QString& name,
                                                                   const QList<QString>& groups)
    {
        auto item = std::make_shared<object_library::RosterItemData>(jidOf(jid));
        item->setSubscription(QStringLiteral("both"));
        item->setNickname(name);
        item->setGroups(groups);
        return item;
    }
    unsigned long m_capabilities;
    int m_show;
};

// The menu as a user sees it: the visible entries in order, "|" for a
// separator between two entries (a leading, trailing or doubled one is not
// drawn), a disabled entry in parentheses, a submenu as its title followed by
// ">".
inline QStringList shown(const QMenu* menu)
{
    QStringList entries;
    bool separatorPending = false;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            separatorPending = !entries.isEmpty();
            continue;
        }
        if (separatorPending)
            entries << QStringLiteral("|");
        separatorPending = false;
        QString text = action->text();
        if (action->menu())
            text += QStringLiteral(" >");
        entries << (action->isEnabled() ? text : QStringLiteral("(%1)").arg(text));
    }
    return entries;
}

inline QAction* entryNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

inline QStringList dataOf(const QMenu* menu)
{
    QStringList data;
    for (QAction* action : menu->actions())
        data << action->data().toString();
    return data;
}

// The windows the opener put up: "<title>: <bare addresses of the
// selection's contacts>" (only the title for the others), sorted.
inline QStringList openWindows()
{
    QStringList windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || qobject_cast<QMenu*>(widget) || qobject_cast<QMessageBox*>(widget))
            continue;
        QString line = widget->windowTitle();
        // A profile window by what it shows (its title is the name).
        if (auto* profile = qobject_cast<desktop_ui::ProfileMainWindow*>(widget)) {
            windows << QStringLiteral("Profile; ") + profile_testing::describe(profile);
            continue;
        }
        if (auto* selection = widget->findChild<desktop_ui::ContactSelectionWindowController*>()) {
            // The contacts the wizard was opened with; the send-contacts
            // wizard's recipient.
            QList<std::shared_ptr<shared::ContactBase>> contacts = selection->preselected();
            if (auto* sendContacts = qobject_cast<desktop_ui::SendContactsSelectionController*>(selection))
                contacts = sendContacts->recipient() ? QList<std::shared_ptr<shared::ContactBase>>{sendContacts->recipient()}
                                                     : QList<std::shared_ptr<shared::ContactBase>>{};
            QStringList jids;
            for (const auto& contact : contacts)
                jids << (contact && contact->getJabberId() ? contact->getJabberId()->getBareJabberId() : QString());
            line += QStringLiteral(": ") + jids.join(QLatin1Char(','));
        }
        windows << line;
    }
    windows.sort();
    return windows;
}

inline void closeWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Answers the next message box that shows (from inside its own event loop):
// records its text and clicks the button with the given text, or closes it
// with Escape when there is none. Several answers wait in line.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QStringList buttons)
        : m_buttons(std::move(buttons))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QStringList texts;
    QList<Qt::TextFormat> formats;

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || m_answered.contains(box))
                continue;
            m_answered.append(box);
            texts << box->text();
            formats << box->textFormat();
            const QString wanted = m_buttons.isEmpty() ? QString() : m_buttons.takeFirst();
            for (QAbstractButton* button : box->buttons()) {
                if (!wanted.isEmpty() && button->text() == wanted) {
                    button->click();
                    return;
                }
            }
            box->reject();
            return;
        }
    }
    QStringList m_buttons;
    QList<QPointer<QMessageBox>> m_answered;
    QTimer m_timer;
};

} // namespace menu_testing
