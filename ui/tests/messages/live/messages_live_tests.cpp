// The messages pane and its previews on a real session: alice signed in on
// the fixture's Prosody, the file store played by the scripted component at
// "saf.<domain>". The list fills from the store, read marks change one row
// and the unread count, a deletion the store accepts removes only its row
// and closes only its preview, one it refuses keeps its row, a notice adds
// a row on top, and signing out empties the list and closes the previews.
#include "chat_translators/chatmessagetranslator.h"
#include "filestore_manager/filestorefile.h"
#include "filestore_manager/filestoremanager.h"
#include "logging/logmanager.h"
#include "media_translators/filestoretranslators.h"
#include "object_library/filestorefiledata.h"
#include "liveclient.h"
#include "peers.h"
#include "persistence/persistencemanagerimplementation.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"
#include "ui/messages/linux/messagescontainerwidgetcontroller.h"
#include "ui/messages/messagepreviewwidget.h"
#include "ui/messages/messagepreviewwidgetmanager.h"
#include "ui/messages/messagescontainertablemodel.h"
#include "ui/messages/messagescontainerwidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using filestore_manager::FilestoreManager;
using Model = desktop_ui::MessagesContainerTableModel;
using desktop_ui::MessagePreviewWidgetManager;

namespace {

// Each test signs alice in on the fixture's Prosody, opens the messages pane with its controller
// and, in TearDown, deletes the pane and signs out again, so no session or window carries over
// into the next test.
class MessagesLive : public ::testing::Test
{
protected:
    // Runs once for the suite: a plain TCP connect to the fixture's client port decides `running`,
    // so SetUp can fail every test at once with a clear message instead of each one waiting out a
    // sign-in timeout.
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        QTcpSocket probe;
        probe.connectToHost(peers::prosody().host, static_cast<quint16>(peers::prosody().c2sPort));
        // True only when peers reports a valid fixture and the connection completes within the
        // scaled two-second wait.
        running = peers::prosody().valid && probe.waitForConnected(test_support::scaled(2000));
    }

    void SetUp() override
    {
        // Checked before anything is set up, so a missing server stops the test with one readable
        // reason.
        ASSERT_TRUE(running) << "the prosody fixture is not running";
        ASSERT_TRUE(sandbox.isValid());
        peers::pointClientAtProsody();
        // Received files go under the per-test sandbox, and the folder is made before it is handed
        // to the settings.
        const QString received = sandbox.filePath(QStringLiteral("home/Downloads"));
        QDir().mkpath(received);
        settings::SettingsManager::setBehaviorSetting(settings::PathToReceivedFiles, received);
        // The data folder and account providers exist only on the implementation class, so the
        // singleton is cast down; a null result stops the test before startup is called.
        auto* persistence = dynamic_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        ASSERT_TRUE(persistence);
        const QString data = sandbox.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        // The lambda captures the folder path by value, so the provider stays valid after SetUp
        // returns.
        persistence->setDataFolderProvider([data] { return data; });
        persistence->setAccountJidProvider([] { return peers::prosody().jid(QStringLiteral("alice")); });
        persistence->startup();
        translator::registerSessionTranslators();
        translator::registerFilestoreTranslators();
        translator::registerChatTranslators();
        // Cleared here and again in TearDown, so no login step manager left from an earlier test
        // takes part in this sign-in.
        session_manager::LoginSequenceController::clearStepManagers();
        session = session_manager::SessionManager::getInstance();
        // The resource is "desk", and the notice the test later writes to the store is addressed
        // to alice's "/desk" resource, so the two must agree.
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("desk"), 20000));
        // The availability check is forced to true here and reset to null in TearDown, so it does
        // not leak into later tests.
        manager()->setServiceAvailableCheck([] { return true; });
        // The pane has no parent and is deleted in TearDown; the controller is built on it and is
        // not deleted separately.
        view = new desktop_ui::MessagesContainerWidget(nullptr);
        controller = new desktop_ui::MessagesContainerWidgetController(view);
        view->show();
    }

    // Teardown order: the pane goes first, then the file-store manager shuts down, the scripted
    // component stops and the session signs out. Posted deferred deletes are flushed before
    // persistence shuts down.
    void TearDown() override
    {
        delete view;
        manager()->shutdown();
        store.stop();
        peers::signOutAndWait(session);
        // Objects released with deleteLater during sign-out are destroyed now, not in some later
        // test's event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session_manager::LoginSequenceController::clearStepManagers();
        persistence::PersistenceManager::getInstance()->shutdown();
        manager()->setServiceAvailableCheck(nullptr);
    }

    static FilestoreManager* manager() { return FilestoreManager::getInstance(); }

    // Builds one stored file entry for the component's --files list; each entry has bob as its
    // sender and the same fixed URL.
    static QJsonObject stored(const QString& name, int size, const QString& date, const QString& desc,
                              const QString& tags)
    {
        return QJsonObject{{QStringLiteral("name"), name},
                           {QStringLiteral("size"), size},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("sender"), peers::prosody().jid(QStringLiteral("bob"))},
                           {QStringLiteral("desc"), desc},
                           {QStringLiteral("tags"), tags},
                           {QStringLiteral("url"), QStringLiteral("https://127.0.0.1:1/none")}};
    }

    // Writes the entries to stored.json in the sandbox, starts filestore_store.py as the "saf"
    // component with "--files <path>" followed by any extra options, then starts the manager and
    // waits up to ten seconds for the first list change. If that wait times out, the component's
    // standard error is printed.
    void startStore(const QJsonArray& files, const QStringList& options = {})
    {
        const QString filesJson = sandbox.filePath(QStringLiteral("stored.json"));
        QFile out(filesJson);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(files).toJson());
        out.close();
        ASSERT_TRUE(store.start(QStringLiteral("filestore_store.py"), QStringLiteral("saf"),
                                QStringList{QStringLiteral("--files"), filesJson} + options));
        // The spy is made before startup is called, so a list change emitted during startup is
        // still counted.
        QSignalSpy changed(manager(), &FilestoreManager::notifyListChanged);
        manager()->startup();
        ASSERT_TRUE(test_support::waitUntil([&] { return changed.count() > 0; }, 10000))
            << store.peer().process().readAllStandardError().constData();
    }

    // Descriptions in the proxy's order, which is the order the pane shows the rows in.
    QStringList descriptions() const
    {
        QStringList texts;
        auto* proxy = controller->proxyModel();
        for (int row = 0; row < proxy->rowCount(); ++row)
            texts << proxy->index(row, 0).data(Model::DescriptionRole).toString();
        return texts;
    }

    // Gives -1 for a description that is not listed; the cast narrows the list's index type to
    // int.
    int rowOf(const QString& description) const { return int(descriptions().indexOf(description)); }

    // Sets both the current index and the selection. An unlisted description gives row -1 and
    // therefore an invalid index.
    void select(const QString& description)
    {
        const QModelIndex index = controller->proxyModel()->index(rowOf(description), 0);
        view->tableMessages->setCurrentIndex(index);
        view->tableMessages->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }

    // The proxy row is mapped back to a source row, because itemAt on the source model takes
    // source rows; the file it returns is what the preview manager and keyOf expect.
    std::shared_ptr<filestore_manager::FilestoreFile> fileOf(const QString& description)
    {
        const QModelIndex proxied = controller->proxyModel()->index(rowOf(description), 0);
        return controller->sourceModel()->itemAt(controller->proxyModel()->mapToSource(proxied).row());
    }

    // Deletes the selected messages, answering "Delete" to the question.
    void deleteSelected()
    {
        // The question box may block inside onDeleteClicked, so the answer comes from a repeating
        // timer running in that box's event loop. It clicks "Delete" only in a visible QMessageBox
        // whose text starts with "Do you really", which leaves the error box untouched.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() || !box->text().startsWith(QLatin1String("Do you really")))
                    continue;
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == QLatin1String("Delete"))
                        button->click();
                }
            }
        });
        // A 20 ms repeating interval; the timer is local, so it stops when deleteSelected returns.
        answer.start(20);
        controller->onDeleteClicked();
    }

    // Static and set once in SetUpTestSuite, then read by every test's SetUp.
    static bool running;
    session_manager::SessionManager* session = nullptr;
    peers::Component store;
    // A fresh temporary directory for each test, removed together with the fixture.
    QTemporaryDir sandbox;
    desktop_ui::MessagesContainerWidget* view = nullptr;
    desktop_ui::MessagesContainerWidgetController* controller = nullptr;
};

bool MessagesLive::running = false;

TEST_F(MessagesLive, ThePaneFollowsTheStore)
{
    // bob's two text messages are both stored as "message.txt".
    startStore({stored(QStringLiteral("message.txt"), 5, QStringLiteral("2026-12-01T10:15:00.000Z"),
                       QStringLiteral("first"), QStringLiteral("message")),
                stored(QStringLiteral("message.txt"), 6, QStringLiteral("2026-12-02T11:15:00.000Z"),
                       QStringLiteral("second"), QStringLiteral("message")),
                stored(QStringLiteral("beach.jpg"), 700, QStringLiteral("2026-11-30T09:00:00.000Z"),
                       QStringLiteral("Holiday"), QStringLiteral("image"))},
               {QStringLiteral("--refuse"), QStringLiteral("beach.jpg")});
    // Rows are newest first, so "second" sorts above "first" and the earlier picture comes last.
    // Both "message.txt" entries are listed, which shows that rows are not identified by file name
    // alone.
    ASSERT_EQ(descriptions(), (QStringList{"second", "first", "Holiday"}));
    // Once the list has loaded, the stack shows the message page and the progress label is hidden.
    EXPECT_EQ(view->stkMessages->currentWidget(), view->pageMessages);
    EXPECT_FALSE(view->lblProgress->isVisible());

    // Both open, each in its own preview.
    auto* registry = MessagePreviewWidgetManager::getInstance();
    registry->OpenMessagePreviewWindow(fileOf(QStringLiteral("first")));
    registry->OpenMessagePreviewWindow(fileOf(QStringLiteral("second")));
    // Two previews are open even though both files have the same stored name.
    ASSERT_EQ(registry->openCount(), 2);
    // QPointer goes null when the preview is destroyed; the end of the test relies on this to see
    // the preview close.
    QPointer<desktop_ui::MessagePreviewWidget> firstPreview = registry->windowOf(Model::keyOf(fileOf("first")));
    QPointer<desktop_ui::MessagePreviewWidget> secondPreview = registry->windowOf(Model::keyOf(fileOf("second")));
    ASSERT_TRUE(firstPreview && secondPreview);

    // Marking one unread changes its row alone and the count.
    QSignalSpy changed(controller->sourceModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy count(manager(), &FilestoreManager::notifyUnreadCountChanged);
    select(QStringLiteral("first"));
    controller->onMarkUnreadClicked();
    // Exactly one dataChanged, so marking touched only the selected row.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(controller->proxyModel()->index(rowOf("first"), 0).data(Model::ReadRole).toBool());
    EXPECT_TRUE(controller->proxyModel()->index(rowOf("second"), 0).data(Model::ReadRole).toBool());
    ASSERT_EQ(count.count(), 1);
    // The unread count reported after marking "first" unread. switchReadStatus toggles the same
    // selected row back to read, so the next report is one lower; for example, 3 becomes 2.
    const int unread = count.last().at(0).toInt();
    controller->switchReadStatus();
    ASSERT_EQ(count.count(), 2);
    EXPECT_EQ(count.last().at(0).toInt(), unread - 1);

    // The store deletes "second": only its row and its preview go.
    select(QStringLiteral("second"));
    QSignalSpy deleted(manager(), &FilestoreManager::notifyFilesDeleted);
    // The component removes "second" and the manager reports notifyFilesDeleted once the reply
    // arrives.
    deleteSelected();
    ASSERT_TRUE(test_support::waitUntil([&] { return deleted.count() > 0; }, 10000));
    // "first" keeps its row although it shares "message.txt" with the deleted file, so removal
    // goes by key and not by name.
    EXPECT_EQ(descriptions(), (QStringList{"first", "Holiday"}));
    EXPECT_TRUE(firstPreview && firstPreview->isVisible());
    // Only the deleted file's preview closed; the "first" preview is still open and shown.
    EXPECT_EQ(registry->openCount(), 1);

    // The store refuses to delete the picture: its row stays, and says so.
    select(QStringLiteral("Holiday"));
    QSignalSpy failed(manager(), &FilestoreManager::notifyErrorDeleting);
    // The component was started with "--refuse beach.jpg", so this deletion is refused and the
    // manager reports notifyErrorDeleting.
    deleteSelected();
    ASSERT_TRUE(test_support::waitUntil([&] { return failed.count() > 0; }, 10000));
    // A refused deletion leaves the list unchanged.
    EXPECT_EQ(descriptions(), (QStringList{"first", "Holiday"}));
    ASSERT_NE(controller->errorBox(), nullptr);
    EXPECT_EQ(controller->errorBox()->text(), QStringLiteral("The message could not be deleted."));

    // A notice from the store adds its message on top.
    QSignalSpy arrived(manager(), &FilestoreManager::notifyNewFilesArrived);
    // A JSON order to the scripted component: it names alice's "/desk" session, an id, no receipt,
    // and the new file, whose date is taken from the current time.
    const QJsonObject order{
        {QStringLiteral("to"), peers::prosody().jid(QStringLiteral("alice")) + QStringLiteral("/desk")},
        {QStringLiteral("id"), QStringLiteral("n-1")},
        {QStringLiteral("receipt"), false},
        {QStringLiteral("file"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("note.txt")},
                     {QStringLiteral("size"), 5},
                     {QStringLiteral("desc"), QStringLiteral("fresh")},
                     {QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                     {QStringLiteral("sender"), peers::prosody().jid(QStringLiteral("bob"))}}}};
    // Written compact, with a trailing newline, so the whole order is one line on the component's
    // standard input.
    store.peer().process().write(QJsonDocument(order).toJson(QJsonDocument::Compact) + '\n');
    ASSERT_TRUE(test_support::waitUntil([&] { return arrived.count() > 0; }, 10000));
    // Dated now, the notice is newer than every stored file, so it sorts to row 0.
    EXPECT_EQ(descriptions().value(0), QStringLiteral("fresh"));
    EXPECT_EQ(descriptions().size(), 3);

    // Signing out empties the list and closes the previews, deleting nothing.
    const int held = int(manager()->list().size());
    peers::signOutAndWait(session);
    EXPECT_EQ(controller->sourceModel()->rowCount(), 0);
    EXPECT_EQ(registry->openCount(), 0);
    // Still one deletion, the one from earlier, so signing out deleted nothing from the store.
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(int(manager()->list().size()), held);
    // Closed previews are freed with deferred deletes, and only after this flush does the QPointer
    // read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstPreview.isNull());
}

} // namespace
