// The export of one conversation to a web page.
#include "storagetestsupport.h"

#include "persistence/sqlitechathistorycontainer.h"
#include "persistence/sqlitechathistoryexporter.h"

#include "object_library/filestorefiledata.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace storage_test;
using object_library::ChatHistoryData;
using persistence::ChatHistoryExportControl;
using persistence::SQLiteChatHistoryExporter;

namespace {

const QString kExportAnn = QStringLiteral("ann@velmora.test");

// Each test starts its own account store with fixed wording for system rows and file rows, and
// swaps the page opener for one that only records the URL, so an export's last step can be counted
// without opening anything. In the wording, %0 and %1 take the contact's display name and %2 the
// file name, except in the sent-file line, where %1 is the file name.
class ChatHistoryExporter : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(account.start());
        store().setTemplates("Chat history with %0", "%1 is online again",
                             "%1 is offline and will receive your messages later", "You have sent the file %1",
                             "%1 sent you the file %2", "Chat history will be saved",
                             "Chat history will not be saved");
        // The lambda captures this, which is why TearDown clears the opener again: no later export
        // can reach a fixture that is gone.
        SQLiteChatHistoryExporter::setPageOpener([this](const QUrl& url) { opened << url; });
    }
    void TearDown() override { SQLiteChatHistoryExporter::setPageOpener(nullptr); }

    persistence::ChatHistoryContainer& store() { return *account.manager().getChatHistoryContainer(); }

    // Runs one export to its end, with its follow-up on this thread.
    QString exportPage(const QString& contact, const QString& contactName = "Ann")
    {
        store().exportChatHistory(contact, QDir::tempPath() + "/" + contact + ".html", "Me", contactName);
        QThreadPool::globalInstance()->waitForDone();
        test_support::processEventsFor(20);
        return QString::fromUtf8(test_support::readFile(SQLiteChatHistoryExporter::pagePath(contact + ".html")));
    }

    Account account;
    QList<QUrl> opened;
    const QDateTime t0 = QDateTime(QDate(2024, 3, 1), QTime(10, 5, 0));
};

// Seven rows are stored. Six belong to ann, spread over three days from t0, and one belongs to bob
// on the first day. The page should hold one table per day and only ann's rows.
TEST_F(ChatHistoryExporter, WritesOneTablePerDayAndOpensThePage)
{
    auto* history = account.manager().getChatHistoryContainer();
    history->saveChatMessage("first\nsecond line", t0, kExportAnn, true, "", object_library::NOTIFICATION_STATE_WAITING);
    history->saveChatMessage("hi", t0.addSecs(60), kExportAnn, false, "", object_library::NOTIFICATION_STATE_WAITING);
    history->saveSystemMessage("", t0.addDays(1), kExportAnn, ChatHistoryData::CONTACT_OFFLINE_ENTRY);
    history->saveSystemMessage("", t0.addDays(1), kExportAnn, ChatHistoryData::CONTACT_ONLINE_ENTRY);
    history->saveSystemMessage("", t0.addDays(2), kExportAnn, ChatHistoryData::RECORDING_ON_ENTRY);
    history->saveSystemMessage("", t0.addDays(2), kExportAnn, ChatHistoryData::RECORDING_OFF_ENTRY);
    history->saveSystemMessage("", t0, "bob@velmora.test", ChatHistoryData::RECORDING_OFF_ENTRY);

    const QString page = exportPage(kExportAnn);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("<title>Chat history with Ann</title>"));
    EXPECT_TRUE(page.endsWith("</body></html>"));
    // The days t0, t0 + 1 and t0 + 2 give three captions, each closed once.
    EXPECT_EQ(page.count("<table><caption>"), 3);
    EXPECT_EQ(page.count("</table></div>"), 3);
    // An outgoing message gets class 'out' and the name "Me", and a newline in its text becomes
    // <br>. An incoming one gets class 'in' and the contact's display name.
    EXPECT_TRUE(page.contains("<tr class='out'><td class='time'>10:05</td><td class='name'>Me</td>"
                              "<td>first<br>second line</td></tr>"));
    EXPECT_TRUE(page.contains("<tr class='in'><td class='time'>10:06</td><td class='name'>Ann</td><td>hi</td></tr>"));
    // System rows read in gray under "Me", with the contact's display name put into the wording.
    EXPECT_TRUE(page.contains("<td class='name'>Me</td><td><span style='color:gray;'>Ann is offline and will "
                              "receive your messages later</span>"));
    EXPECT_TRUE(page.contains("Ann is online again"));
    EXPECT_TRUE(page.contains("Chat history will be saved"));
    EXPECT_TRUE(page.contains("Chat history will not be saved"));
    // Two messages and four system rows make six table rows for ann.
    EXPECT_EQ(page.count("<tr "), 6);  // bob's row is not there

    const QString path = SQLiteChatHistoryExporter::pagePath(kExportAnn + ".html");
    // Exactly one page opens, given as a file URL of the path inside the export folder.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(path));
}

TEST_F(ChatHistoryExporter, PagesGoIntoAFolderNoOtherUserCanEnter)
{
    const QString folder = SQLiteChatHistoryExporter::exportFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    // None of the group or other permission bits may be set on the folder.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(SQLiteChatHistoryExporter::pagePath("/elsewhere/../x@y.html")).absolutePath(), folder);
    EXPECT_TRUE(SQLiteChatHistoryExporter::pagePath("/somewhere/..").isEmpty());
}

TEST_F(ChatHistoryExporter, StoredTextNeverBecomesMarkup)
{
    auto* history = account.manager().getChatHistoryContainer();
    // The quotes in the contact must reach the lookup as a plain value, because its rows are still
    // expected on the page.
    const QString contact = "x' OR '1'='1@velmora.test";
    history->saveChatMessage("<script>alert('x')</script> & \"q\"", t0, contact, false, "",
                             object_library::NOTIFICATION_STATE_WAITING);
    auto file = std::make_shared<object_library::FilestoreFileData>("<img src=x onerror=alert(1)>.png", 5);
    file->setReceived(true);
    file->setSender(contact);
    file->setTimestamp(t0.addSecs(1));
    file->setTags("file");
    history->saveFile(file);
    history->saveSystemMessage("", t0.addSecs(2), contact, ChatHistoryData::CONTACT_ONLINE_ENTRY);

    // The display name carries markup too, so escaping has to hold in the title, in the wording of
    // system rows and in the wording of file rows.
    const QString page = exportPage(contact, "<b>Mallory</b>");
    ASSERT_FALSE(page.isEmpty());
    EXPECT_FALSE(page.contains("<script"));
    EXPECT_FALSE(page.contains("<img"));
    EXPECT_FALSE(page.contains("<b>"));
    EXPECT_TRUE(page.contains("&lt;script&gt;alert('x')&lt;/script&gt; &amp; &quot;q&quot;"));
    // The whole file name shows, as text.
    EXPECT_TRUE(page.contains(
        "&lt;b&gt;Mallory&lt;/b&gt; sent you the file &lt;img src=x onerror=alert(1)&gt;.png"));
    EXPECT_TRUE(page.contains("&lt;b&gt;Mallory&lt;/b&gt; is online again"));
    EXPECT_TRUE(page.contains("<title>Chat history with &lt;b&gt;Mallory&lt;/b&gt;</title>"));
}

TEST_F(ChatHistoryExporter, SentFileReadsAsSent)
{
    // A sent file shows only the last part of its path, report.pdf, under "Me".
    auto file = std::make_shared<object_library::FilestoreFileData>("/home/me/report.pdf", 5);
    file->setReceived(false);
    file->setRecipient(kExportAnn);
    file->setTimestamp(t0);
    file->setTags("file");
    account.manager().getChatHistoryContainer()->saveFile(file);
    account.manager().getChatHistoryContainer()->saveSystemMessage("", t0, kExportAnn, ChatHistoryData::TEXT_ENTRY);
    const QString page = exportPage(kExportAnn);
    EXPECT_TRUE(page.contains("<tr class='out'><td class='time'>10:05</td><td class='name'>Me</td><td><span "
                              "style='color:gray;'>You have sent the file report.pdf</span></td></tr>"));
}

// With no rows, the page still gets its head and an empty body, and no table.
TEST_F(ChatHistoryExporter, AContactWithoutRowsGivesTheFrameOnly)
{
    const QString page = exportPage("nobody@velmora.test");
    EXPECT_TRUE(page.contains("<title>Chat history with Ann</title></head><body></body></html>"));
    EXPECT_FALSE(page.contains("<table>"));
}

// 20,000 flushed rows give the export enough work that ending the session right after starting it
// stops the export partway.
TEST_F(ChatHistoryExporter, EndingTheSessionStopsTheExportAndOpensNothing)
{
    auto* history = account.manager().getChatHistoryContainer();
    for (int i = 0; i < 20000; ++i)
        history->saveChatMessage(QString("message %1").arg(i), t0.addSecs(i), kExportAnn, true, "",
                                 object_library::NOTIFICATION_STATE_WAITING);
    ASSERT_TRUE(static_cast<persistence::SQLiteChatHistoryContainer*>(history)->insertQueuedMessages());

    history->exportChatHistory(kExportAnn, QDir::tempPath() + "/" + kExportAnn + ".html", "Me", "Ann");
    // The session ends before the pool has finished the export.
    ChatHistoryExportControl::getInstance()->onSessionEnded(error_codes::SIGNED_OUT);
    QThreadPool::globalInstance()->waitForDone();
    test_support::processEventsFor(20);
    // The follow-up has run and the task is gone: a later session end meets
    // no deleted object.
    ChatHistoryExportControl::getInstance()->onSessionEnded(error_codes::CONNECTION_LOST);

    const QString page =
        QString::fromUtf8(test_support::readFile(SQLiteChatHistoryExporter::pagePath(kExportAnn + ".html")));
    // A stopped export opens nothing, yet the page it wrote is still closed properly and holds
    // fewer rows than were stored.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(page.endsWith("</body></html>"));
    EXPECT_LT(page.count("<tr "), 20000);

    // A new export writes the page anew and opens it.
    const QString again = exportPage(kExportAnn);
    EXPECT_EQ(again.count("<tr "), 20000);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ChatHistoryExporter, ReadsThroughItsOwnConnectionWhileTheStoreWrites)
{
    auto* history = static_cast<persistence::SQLiteChatHistoryContainer*>(account.manager().getChatHistoryContainer());
    history->saveChatMessage("stored", t0, kExportAnn, true, "", object_library::NOTIFICATION_STATE_WAITING);
    ASSERT_TRUE(history->insertQueuedMessages());
    // The target here is a relative file name. The export still lands in the export folder and is
    // opened once.
    history->exportChatHistory(kExportAnn, kExportAnn + ".html", "Me", "Ann");
    for (int i = 0; i < 50; ++i) {
        history->saveChatMessage("more", t0.addSecs(i + 1), kExportAnn, true, "", object_library::NOTIFICATION_STATE_WAITING);
        history->insertQueuedMessages();
    }
    QThreadPool::globalInstance()->waitForDone();
    test_support::processEventsFor(20);
    EXPECT_EQ(opened.size(), 1);
    // Each of the 50 saves plus the first stored row must be either in the table or still queued,
    // so any flush that failed during the export still shows up in this count.
    EXPECT_EQ(history->queuedCount() + readValue(account.databasePath(), "SELECT count(*) FROM chathistory").toInt(), 51);
}

// The export reads 100,000 rows. Flushes run while it reads and must all succeed without waiting,
// and the page must show only the rows stored before the export began.
TEST_F(ChatHistoryExporter, FlushesCompleteWhileALongExportReads)
{
    auto* history = static_cast<persistence::SQLiteChatHistoryContainer*>(account.manager().getChatHistoryContainer());
    const int exported = 100000;
    for (int i = 0; i < exported; ++i)
        history->saveChatMessage(QString("message %1").arg(i), t0.addSecs(i), kExportAnn, i % 2 == 0, "",
                                 object_library::NOTIFICATION_STATE_WAITING);
    ASSERT_TRUE(history->insertQueuedMessages());

    QThreadPool* pool = QThreadPool::globalInstance();
    // An idle pool at this point means that, from now on, an active thread can only be this
    // export.
    ASSERT_EQ(pool->activeThreadCount(), 0);
    const QString page = SQLiteChatHistoryExporter::pagePath(kExportAnn + ".html");
    // The old page is removed first, so a page with bytes in it proves this export has started
    // reading.
    QFile::remove(page);
    history->exportChatHistory(kExportAnn, kExportAnn + ".html", "Me", "Ann");
    // Rows reach the page once the export reads them.
    ASSERT_TRUE(test_support::waitUntil([&] { return QFileInfo(page).size() > 0; }, 10000));

    // Each flush writes while the export holds its read: none waits for it.
    int flushedDuringExport = 0;
    int saved = 0;
    // Flushes continue until the export thread ends. Only flushes that finish while it is still
    // active count toward flushedDuringExport.
    while (pool->activeThreadCount() > 0) {
        history->saveChatMessage(QString("during the export %1").arg(saved++), t0.addSecs(exported + saved), kExportAnn,
                                 true, "", object_library::NOTIFICATION_STATE_WAITING);
        if (!history->insertQueuedMessages()) {
            ADD_FAILURE() << "flush " << saved << " failed while the export read";
            break;
        }
        if (pool->activeThreadCount() > 0)
            ++flushedDuringExport;
    }
    pool->waitForDone();
    EXPECT_GT(flushedDuringExport, 0);
    EXPECT_EQ(history->queuedCount(), 0);
    // After the loop, every saved row is in the table and none is left queued.
    EXPECT_EQ(readValue(account.databasePath(), "SELECT count(*) FROM chathistory").toInt(), exported + saved);

    // The page shows the history as it stood when the export began.
    test_support::processEventsFor(20);
    ASSERT_EQ(opened.size(), 1);
    const QString written = QString::fromUtf8(test_support::readFile(page));
    // Exactly the 100,000 earlier rows are on the page, and none of the rows flushed during the
    // export appear.
    EXPECT_EQ(written.count("<tr "), exported);
    EXPECT_FALSE(written.contains("during the export"));
    EXPECT_TRUE(written.endsWith("</body></html>"));
}

TEST_F(ChatHistoryExporter, NoDatabaseWritesNoPage)
{
    // A manager with no account started has no database, so its export must write no page and open
    // nothing.
    persistence::PersistenceManagerImplementation fresh;
    fresh.getChatHistoryContainer()->exportChatHistory(kExportAnn, "fresh.html", "Me", "Ann");
    QThreadPool::globalInstance()->waitForDone();
    test_support::waitPeriod(20);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(test_support::readFile(SQLiteChatHistoryExporter::pagePath("fresh.html")).isEmpty());
}

} // namespace
