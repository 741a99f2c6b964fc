// What the contact-tree tests share: alice's roster on the command bus (as
// the roster tests drive it), the tree's controller with one offscreen view
// for the whole program, model testers on model and proxy, a phone book fed
// by the test, and readers of what the view's proxy shows.
#pragma once

#include "rostertesting.h"

#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "session_manager/sessionmanager.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistitembase.h"
#include "ui/contactlist/contactlistmodel.h"
#include "ui/contactlist/contactlisttreeview.h"
#include "ui/contactlist/phonebookfeed.h"

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

namespace contact_tree_testing {

using desktop_ui::ContactListController;
using desktop_ui::ContactListModel;

// A phone book the test fills and changes.
class TestPhonebook : public desktop_ui::PhonebookFeed
{
    Q_OBJECT
public:
    bool isStarted() const override { return started; }
    bool hasPhonebook() const override { return present; }
    shared::DataContainerStates getPhonebookState() const override { return state; }
    QList<EntryPtr> getEntries() const override { return entries; }

    void start()
    {
        started = true;
        Q_EMIT notifyStartupSuccess();
    }
    void load(const QList<EntryPtr>& loaded)
    {
        entries = loaded;
        const auto old = state;
        state = shared::LOADED_STATE;
        Q_EMIT notifyPhonebookStateChanged(old, state);
    }
    void refresh()
    {
        const auto old = state;
        state = shared::REFRESHING_STATE;
        Q_EMIT notifyPhonebookStateChanged(old, state);
    }
    void add(const EntryPtr& entry)
    {
        entries.append(entry);
        Q_EMIT notifyPhonebookEntryAdded(entry);
    }
    void remove(const EntryPtr& entry)
    {
        entries.removeAll(entry);
        Q_EMIT notifyPhonebookEntryRemoved(entry);
    }

    bool started = false;
    bool present = true;
    shared::DataContainerStates state = shared::INITIAL_STATE;
    QList<EntryPtr> entries;
};

inline std::shared_ptr<object_library::PhonebookEntry> entry(const QString& first, const QString& last,
                                                             const QStringList& numbers)
{
    auto made = std::make_shared<object_library::PhonebookEntry>(first, last);
    for (const QString& number : numbers)
        made->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(
            object_library::PhonebookNumber::MOBILE, number));
    return made;
}

inline ContactListController* controller()
{
    return ContactListController::getInstance();
}

inline ContactListModel* model()
{
    return controller()->getModel();
}

inline QSortFilterProxyModel* proxy()
{
    return controller()->getProxy();
}

// The one view of the program, given to the controller once.
inline desktop_ui::ContactListTreeView* view()
{
    static desktop_ui::ContactListTreeView* shared = [] {
        auto* made = new desktop_ui::ContactListTreeView;
        made->resize(300, 600);
        controller()->initialize(made);
        return made;
    }();
    return shared;
}

inline QModelIndex groupNamed(const QString& name)
{
    for (int row = 0; row < model()->rowCount(); ++row) {
        const auto item = model()->getItem(model()->index(row, 0));
        auto* group = dynamic_cast<desktop_ui::GroupItemBase*>(item.get());
        if (group && group->getName() == name)
            return model()->index(row, 0);
    }
    return QModelIndex();
}

// The names of the model's top-level rows in row order.
inline QStringList topLevelNames()
{
    QStringList names;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const auto item = model()->getItem(model()->index(row, 0));
        auto* group = dynamic_cast<desktop_ui::GroupItemBase*>(item.get());
        names << (group ? group->getName() : QStringLiteral("?"));
    }
    return names;
}

inline QStringList childNames(const QModelIndex& parent)
{
    QStringList names;
    for (int row = 0; row < model()->rowCount(parent); ++row)
        names << model()->index(row, 0, parent).data(desktop_ui::NAME_ROLE).toString();
    return names;
}

// What the view's proxy shows: the top-level rows by their shown names.
inline QStringList shownGroups()
{
    QStringList names;
    for (int row = 0; row < proxy()->rowCount(); ++row)
        names << proxy()->index(row, 0).data(desktop_ui::GROUP_NAME_ROLE).toString();
    return names;
}

// The children the proxy shows under a source group row, in shown order.
inline QStringList shownUnder(const QModelIndex& sourceGroup)
{
    QStringList names;
    const QModelIndex group = proxy()->mapFromSource(sourceGroup);
    if (!group.isValid())
        return names;
    for (int row = 0; row < proxy()->rowCount(group); ++row)
        names << proxy()->index(row, 0, group).data(desktop_ui::NAME_ROLE).toString();
    return names;
}

class ContactTreeOnTheBus : public roster_testing::RosterOnTheBus
{
protected:
    void SetUp() override
    {
        // The controller's model makes the session manager, which sets the
        // session's identity: before alice signs in on the bus.
        view();
        RosterOnTheBus::SetUp();
        desktop_ui::PhonebookFeed::setInstance(&phonebook);
        modelTester = std::make_unique<QAbstractItemModelTester>(
            model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        proxyTester = std::make_unique<QAbstractItemModelTester>(
            proxy(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        signOut();
        proxyTester.reset();
        modelTester.reset();
        controller()->removeFilter();
        controller()->setOfflineContactsHidden(false, false);
        desktop_ui::PhonebookFeed::setInstance(nullptr);
        RosterOnTheBus::TearDown();
    }
    static session_manager::SessionManager* session() { return session_manager::SessionManager::getInstance(); }

    // The roster arrives, then the session is established.
    void signInWith(const QString& items)
    {
        loadRoster(items);
        Q_EMIT session()->notifySessionEstablished();
    }
    void signOut()
    {
        if (!model()->isEmpty())
            Q_EMIT session()->notifySessionEnded(error_codes::SIGNED_OUT);
        manager()->shutdown();
    }

    TestPhonebook phonebook;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
};

} // namespace contact_tree_testing
