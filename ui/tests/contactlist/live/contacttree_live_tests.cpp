// Alice's contact tree against the fixture's Prosody, with slixmpp as her
// setup session, bob and carol: the rows after sign-in, bob away with his
// status text, his removal, a new group, and the list emptied and filled.
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "object_library/availabilitydata.h"
#include "media_translators/transfertranslators.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "object_library/rosteritemdata.h"
#include "liveclient.h"
#include "liveroster.h"
#include "peers.h"
#include "phonebook/phonebookmanager.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testsupport.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/contactlist/contactlistitembase.h"
#include "ui/contactlist/contactlistmodel.h"
#include "ui/contactlist/contactlisttreeview.h"
#include "xmpp_connection/xmppconnection.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using desktop_ui::ContactListController;

// The bare account name made into a full JID on the fixture's server by the peers helper.
QString jid(const QString& user)
{
    return peers::prosody().jid(user);
}

ContactListController* controller()
{
    return ContactListController::getInstance();
}

// The source model behind the controller's proxy; most checks read its rows before any sorting or
// filtering.
desktop_ui::ContactListModel* model()
{
    return controller()->getModel();
}

// One name per top-level row, in model order, with an empty string for any row that isn't a
// GroupItemBase, so list positions match model rows.
QStringList topLevelNames()
{
    QStringList names;
    for (int row = 0; row < model()->rowCount(); ++row) {
        auto* group = dynamic_cast<desktop_ui::GroupItemBase*>(model()->getItem(model()->index(row, 0)).get());
        names << (group ? group->getName() : QString());
    }
    return names;
}

// For an unknown name, indexOf gives -1 and index(-1, 0) is invalid; the check that Family is gone
// relies on this.
QModelIndex groupNamed(const QString& name)
{
    return model()->index(topLevelNames().indexOf(name), 0);
}

// Sorted, so comparisons don't depend on the order in which rows were inserted.
QStringList childNames(const QModelIndex& group)
{
    QStringList names;
    for (int row = 0; row < model()->rowCount(group); ++row)
        names << model()->index(row, 0, group).data(desktop_ui::NAME_ROLE).toString();
    names.sort();
    return names;
}

// Returns an invalid index when no child has the name.
QModelIndex childNamed(const QModelIndex& group, const QString& name)
{
    for (int row = 0; row < model()->rowCount(group); ++row) {
        if (model()->index(row, 0, group).data(desktop_ui::NAME_ROLE).toString() == name)
            return model()->index(row, 0, group);
    }
    return QModelIndex();
}

// Used only in failure messages.
std::string filterOf(const QModelIndex& index)
{
    return index.data(desktop_ui::FILTER_ROLE).toString().toStdString();
}

// Drives the scripted peer process one line at a time: a command is written with a newline and
// counts as done once the process has printed "DONE " followed by the same line. Everything read
// so far is kept in m_all, so a marker that arrived during an earlier wait still counts.
class Peer
{
public:
    bool start()
    {
        // Started in serve mode with the server's environment file; the peer must print READY
        // within 120 s.
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/contactlist/live/contact-tree-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve")});
        return waitFor("READY", 120000);
    }
    bool command(const QString& line)
    {
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        return waitFor(("DONE " + line).toUtf8(), 60000);
    }
    bool waitFor(const QByteArray& text, int timeoutMs)
    {
        // Output is appended on every poll, so the search covers all output since start, not just
        // the latest chunk.
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.contains(text); }, timeoutMs);
    }
    // Drains pending output first so a failure message shows everything the peer printed.
    std::string output()
    {
        m_all += m_peer.output();
        return m_all.toStdString();
    }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

class ContactTreeLive : public ::testing::Test
{
protected:
    // Order matters: the client is prepared for the server, the controller is bound to the view
    // before the testers attach to its model and proxy, and sign-in is registered last.
    void SetUp() override
    {
        ASSERT_TRUE(peers::prepareClientForProsody());

        view.resize(300, 600);
        controller()->initialize(&view);
        // In Fatal mode the testers stop on the first breach of the item-model rules, so every
        // insert and removal in the source model and the proxy is checked while the case runs.
        modelTester = std::make_unique<QAbstractItemModelTester>(
            model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        proxyTester = std::make_unique<QAbstractItemModelTester>(
            controller()->getProxy(), QAbstractItemModelTester::FailureReportingMode::Fatal);

        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        session = session_manager::SessionManager::getInstance();
    }

    void TearDown() override
    {
        // The testers are released only after sign-out and step cleanup, so the model's emptying
        // is checked as well.
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
        proxyTester.reset();
        modelTester.reset();
    }

    // Returns false if sign-in did not complete; becoming available is what lets contacts'
    // presence arrive.
    bool signIn()
    {
        if (!peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("tree")))
            return false;
        peers::becomeAvailable();
        return true;
    }

    QTemporaryDir folder;
    desktop_ui::ContactListTreeView view;
    session_manager::SessionManager* session = nullptr;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
};

TEST_F(ContactTreeLive, RowsFollowAlicesRosterFromSignInToAnEmptyListAndBack)
{
    Peer peer;
    ASSERT_TRUE(peer.start()) << peer.output();
    ASSERT_TRUE(signIn());
    // Row 0 the phone book, row 1 All; the groups in the order the roster
    // gave them (by name when it was loaded before the session was
    // established, else as they arrived). Shown sorted, the empty phone book
    // hidden.
    QStringList names = topLevelNames();
    // ASSERT before mid(), so a wrong count stops here with every name printed, instead of
    // comparing shifted slices.
    ASSERT_EQ(names.size(), 4) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(names.mid(0, 2), (QStringList{QStringLiteral("Phone Numbers"), QStringLiteral("All")}));
    names = names.mid(2);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Family"), QStringLiteral("Work")}));
    QStringList shown;
    // Proxy rows are read through GROUP_NAME_ROLE; the expected list puts All after the named
    // groups.
    for (int row = 0; row < controller()->getProxy()->rowCount(); ++row)
        shown << controller()->getProxy()->index(row, 0).data(desktop_ui::GROUP_NAME_ROLE).toString();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Family"), QStringLiteral("Work"), QStringLiteral("All")}));
    const QModelIndex all = model()->getGroupAllIndex();
    EXPECT_EQ(childNames(all), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dave")}));

    // Bob's presence arrives once alice is available.
    const QModelIndex bob = childNamed(groupNamed(QStringLiteral("Family")), QStringLiteral("Bob"));
    // Polled for up to 15 s; on timeout the last presence seen is printed.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return bob.data(desktop_ui::PRESENCE_ROLE).toString() == QLatin1String("away"); }, 15000))
        << bob.data(desktop_ui::PRESENCE_ROLE).toString().toStdString();
    EXPECT_EQ(bob.data(desktop_ui::PERSONAL_MESSAGE_ROLE).toString(), QStringLiteral("Out for a walk"));
    EXPECT_EQ(bob.data(desktop_ui::STATUS_IMAGE_ROLE).toString(), QStringLiteral("away-normal.png"));
    // The filter text starts with a bracketed prefix followed by the name; Bob and Dave expect
    // [O|C], Carol [F|C].
    EXPECT_TRUE(bob.data(desktop_ui::FILTER_ROLE).toString().startsWith(QStringLiteral("[O|C]Bob ")));
    // Family counts 1 online with Bob away.
    EXPECT_EQ(groupNamed(QStringLiteral("Family")).data(desktop_ui::GROUP_ONLINE_COUNT_ROLE).toInt(), 1);
    const QModelIndex carol = childNamed(groupNamed(QStringLiteral("Work")), QStringLiteral("Carol"));
    // On failure, Carol's subscription and show value are printed next to her filter text, to show
    // what her prefix came from.
    EXPECT_TRUE(carol.data(desktop_ui::FILTER_ROLE).toString().startsWith(QStringLiteral("[F|C]Carol ")))
        << filterOf(carol) << " " << [] {
               const auto contact = roster::RosterManager::getInstance()->getContact(jid(QStringLiteral("carol")));
               return contact && contact->getRosterItem()
                          ? (contact->getRosterItem()->getSubscription() + QLatin1Char(' ')
                             + QString::number(contact->getShowValue()))
                                .toStdString()
                          : std::string("no contact");
           }();
    const QModelIndex dave = childNamed(all, QStringLiteral("Dave"));
    // Dave sends no presence, so his row stays "unknown".
    EXPECT_EQ(dave.data(desktop_ui::PRESENCE_ROLE).toString(), QStringLiteral("unknown"));
    EXPECT_TRUE(dave.data(desktop_ui::FILTER_ROLE).toString().startsWith(QStringLiteral("[O|C]Dave "))) << filterOf(dave);

    // Bob leaves alice's roster: his rows go from All and Family, Family goes,
    // Work moves up.
    ASSERT_TRUE(peer.command(QStringLiteral("remove bob"))) << peer.output();
    // Removal reaches the model asynchronously, so the checks wait until All has two children.
    ASSERT_TRUE(test_support::waitUntil([&] { return childNames(model()->getGroupAllIndex()).size() == 2; }, 10000));
    EXPECT_EQ(childNames(model()->getGroupAllIndex()), (QStringList{QStringLiteral("Carol"), QStringLiteral("Dave")}));
    EXPECT_EQ(topLevelNames(), (QStringList{QStringLiteral("Phone Numbers"), QStringLiteral("All"),
                                            QStringLiteral("Work")}));
    EXPECT_FALSE(groupNamed(QStringLiteral("Family")).isValid());
    // Each item's own row number must follow its model row after the removal: Work moves from 3 to
    // 2, and the All children are renumbered 0 and 1.
    EXPECT_EQ(model()->getItem(groupNamed(QStringLiteral("Work")))->getRow(), 2);
    for (int row = 0; row < model()->rowCount(model()->getGroupAllIndex()); ++row)
        EXPECT_EQ(model()->getItem(model()->index(row, 0, model()->getGroupAllIndex()))->getRow(), row);

    // A roster set puts carol into a new group as well.
    ASSERT_TRUE(peer.command(QStringLiteral("set carol Work Choir"))) << peer.output();
    ASSERT_TRUE(test_support::waitUntil([&] { return groupNamed(QStringLiteral("Choir")).isValid(); }, 10000));
    EXPECT_EQ(childNames(groupNamed(QStringLiteral("Choir"))), QStringList{QStringLiteral("Carol")});

    // The last contacts go: the list is empty; a new one fills it again.
    QSignalSpy empty(controller(), &ContactListController::notifyEmptyContactList);
    QSignalSpy notEmpty(controller(), &ContactListController::notifyNotEmptyContactList);
    ASSERT_TRUE(peer.command(QStringLiteral("remove carol")));
    ASSERT_TRUE(peer.command(QStringLiteral("remove dave")));
    // The empty signal is awaited only after both removals have been confirmed by the peer.
    ASSERT_TRUE(test_support::waitUntil([&] { return empty.count() > 0; }, 10000));
    EXPECT_EQ(model()->rowCount(model()->getGroupAllIndex()), 0);
    // A contact added to the emptied list fires the not-empty signal, and All then has exactly one
    // child.
    ASSERT_TRUE(peer.command(QStringLiteral("set erin Friends")));
    EXPECT_TRUE(test_support::waitUntil([&] { return notEmpty.count() > 0; }, 10000));
    EXPECT_EQ(childNames(model()->getGroupAllIndex()).size(), 1);

    // Signing out clears the model, which the model testers check as rows go.
    session->signOut();
    EXPECT_TRUE(test_support::waitUntil([] { return model()->isEmpty(); }, 10000));
}

// The phone-book row (row 0) has no entries while the service holds no
// book for alice; the first entry added fills it and opens it in the view.
TEST_F(ContactTreeLive, TheFirstPhoneBookEntryExpandsThePhoneBookRow)
{
    Peer peer;
    ASSERT_TRUE(peer.start()) << peer.output();
    // A phone-book component runs beside the peer; its translators and login step are registered
    // before sign-in so the phone book starts with the session.
    peers::Component phonebookService;
    ASSERT_TRUE(phonebookService.start(QStringLiteral("phonebook_service.py"), QStringLiteral("phonebook")));
    translator::registerTransferTranslators();
    phonebook::PhonebookManager::registerLoginStep();
    auto* phonebooks = phonebook::PhonebookManager::getInstance();
    // Created before sign-in so the startup signal cannot be missed.
    QSignalSpy started(phonebooks, &phonebook::PhonebookManager::notifyStartupSuccess);
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(test_support::waitUntil([&] { return started.count() > 0; }, 15000)) << "the phone book did not start";
    // The service holds no book for alice: nothing to load.
    test_support::waitPeriod(200);
    // The view is shown before the entry is added, so the expansion checked below is done on a
    // visible view.
    view.show();

    const QModelIndex phoneRow = model()->getGroupPhonebookIndex();
    ASSERT_EQ(topLevelNames().value(0), QStringLiteral("Phone Numbers"));
    EXPECT_EQ(model()->rowCount(phoneRow), 0);
    // An empty phone book has no proxy row at all.
    EXPECT_FALSE(controller()->getProxy()->mapFromSource(phoneRow).isValid()) << "an empty phone book is hidden";

    auto entry = std::make_shared<object_library::PhonebookEntry>(QStringLiteral("Ann"), QStringLiteral("Doe"));
    entry->addPhonebookNumber(std::make_shared<object_library::PhonebookNumber>(1, QStringLiteral("+15550001")));
    QSignalSpy added(phonebooks, &phonebook::PhonebookManager::notifyPhonebookEntryAdded);
    phonebooks->addPhonebookEntry(entry);
    ASSERT_TRUE(test_support::waitUntil([&] { return added.count() > 0; }, 10000));
    // Both the manager's signal and the model row are awaited, in that order.
    ASSERT_TRUE(test_support::waitUntil([&] { return model()->rowCount(phoneRow) == 1; }, 10000));
    EXPECT_EQ(model()->getItem(model()->index(0, 0, phoneRow))->getRow(), 0);
    // Mapped again from a fresh source index after the insert, rather than reusing one taken while
    // the row was hidden.
    const QModelIndex shownRow = controller()->getProxy()->mapFromSource(model()->getGroupPhonebookIndex());
    ASSERT_TRUE(shownRow.isValid()) << "the phone book with an entry is shown";
    EXPECT_EQ(controller()->getProxy()->rowCount(shownRow), 1);
    EXPECT_TRUE(view.isExpanded(shownRow));

    // Emptied again for the next case: the service keeps alice's book.
    QSignalSpy removed(phonebooks, &phonebook::PhonebookManager::notifyPhonebookEntryRemoved);
    // The entry is removed so that the next case again finds an empty book on the service.
    phonebooks->removePhonebookEntry(entry);
    EXPECT_TRUE(test_support::waitUntil([&] { return removed.count() > 0; }, 10000));
    session->signOut();
    EXPECT_TRUE(test_support::waitUntil([] { return model()->isEmpty(); }, 10000));
}

} // namespace
