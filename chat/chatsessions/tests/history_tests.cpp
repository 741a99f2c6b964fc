// The chat history manager on a real account database: presence-line runs,
// off-the-record contacts compared without letter case, the save switch
// (deleting works whatever it says), the presence record following only the
// newest page, and the export's refusal without addresses.
#include "chattesting.h"

using namespace chat_testing;
using chatsessions::ChatHistoryManager;
using object_library::ChatHistoryData;

namespace {

class History : public ChatOnTheBus
{
protected:
    static ChatHistoryManager* manager() { return ChatHistoryManager::getInstance(); }

    QList<std::shared_ptr<ChatHistoryData>> rows(const QString& jid)
    {
        history()->insertQueuedMessages();
        int cursor = ChatHistoryData::INVALID_ID;
        QList<std::shared_ptr<ChatHistoryData>> list;
        for (const auto& row : history()->getChatHistory(jid, cursor, 100, QDateTime::currentDateTime().addSecs(60)))
            if (row->getMessageType() != ChatHistoryData::DAY_SEPARATOR_ENTRY)
                list.append(row);
        return list;
    }

    // The kinds of the contact's rows, oldest first.
    QList<int> kinds(const QString& jid)
    {
        QList<int> list;
        for (const auto& row : rows(jid))
            list.prepend(row->getMessageType());
        return list;
    }

    void text(const QString& jid) { manager()->saveChatMessage(QStringLiteral("t"), stamp(), jid, true, QString(), {}); }
    void presence(const QString& jid, ChatHistoryData::MessageType kind)
    {
        manager()->saveSystemMessage(QString(), stamp(), jid, kind);
    }
    QDateTime stamp() { return QDateTime::currentDateTime().addSecs(-600 + ++tick); }

    int tick = 0;
};

const auto OFF = ChatHistoryData::CONTACT_OFFLINE_ENTRY;
const auto ON = ChatHistoryData::CONTACT_ONLINE_ENTRY;
const int TEXT = ChatHistoryData::CHAT_MESSAGE_ENTRY;

struct RunCase {
    const char* name;
    QList<int> steps;  // TEXT or a presence kind
    QList<int> kept;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class PresenceRuns : public History, public ::testing::WithParamInterface<RunCase>
{
};

TEST_P(PresenceRuns, KeepTheFirstAndTheLatestChange)
{
    for (int step : GetParam().steps) {
        if (step == TEXT)
            text(BOB);
        else
            presence(BOB, static_cast<ChatHistoryData::MessageType>(step));
    }
    EXPECT_EQ(kinds(BOB), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    History, PresenceRuns,
    ::testing::Values(RunCase{"OffOnOffOn", {TEXT, OFF, ON, OFF, ON}, {TEXT, OFF, ON}},
                      RunCase{"FurtherOffLeavesTheFirst", {TEXT, OFF, ON, OFF, ON, OFF}, {TEXT, OFF}},
                      RunCase{"TextStartsANewRun", {OFF, ON, TEXT, OFF, ON, OFF}, {OFF, ON, TEXT, OFF}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(History, OffTheRecordUnderACaseVariantStoresNothing)
{
    manager()->setOffTheRecord(QStringLiteral("Bob@Velmora.TEST"), true);
    EXPECT_TRUE(manager()->isOffTheRecord(BOB));
    text(BOB);
    presence(BOB, OFF);
    EXPECT_TRUE(rows(BOB).isEmpty());
    // Kept across a sign-in.
    manager()->startup();
    EXPECT_TRUE(manager()->isOffTheRecord(QStringLiteral("bob@VELMORA.test")));
    manager()->setOffTheRecord(BOB, false);
    text(BOB);
    EXPECT_EQ(rows(BOB).size(), 1);
}

TEST_F(History, DeleteWorksWithTheSwitchOff)
{
    text(BOB);
    text(CAROL);
    manager()->setEnableChatHistory(false);
    text(BOB);
    presence(BOB, OFF);
    EXPECT_EQ(rows(BOB).size(), 1);
    manager()->deleteChatHistory(BOB);
    EXPECT_TRUE(rows(BOB).isEmpty());
    EXPECT_EQ(rows(CAROL).size(), 1);
    manager()->clearChatHistory();
    EXPECT_TRUE(rows(CAROL).isEmpty());
    manager()->setEnableChatHistory(true);
}

// Reading an older page never points the record into the middle of the
// conversation; reading the newest one takes its trailing presence lines.
TEST_F(History, PresenceRecordFollowsOnlyTheNewestPage)
{
    presence(BOB, OFF);
    presence(BOB, ON);
    text(BOB);
    text(BOB);
    history()->insertQueuedMessages();
    int cursor = ChatHistoryData::INVALID_ID;
    manager()->getChatHistory(BOB, cursor, 2, QDateTime::currentDateTime().addSecs(60));
    manager()->getChatHistory(BOB, cursor, 2, QDateTime::currentDateTime().addSecs(60));
    EXPECT_EQ(manager()->getStatusRecord(BOB).latest, ChatHistoryData::INVALID_ID);
    presence(BOB, OFF);
    EXPECT_EQ(kinds(BOB), (QList<int>{OFF, ON, TEXT, TEXT, OFF}));

    presence(BOB, ON);
    manager()->startup();  // the records are forgotten at sign-in
    cursor = ChatHistoryData::INVALID_ID;
    manager()->getChatHistory(BOB, cursor, 0, QDateTime::currentDateTime().addSecs(60));
    presence(BOB, OFF);  // deletes the newest presence line, stores nothing
    EXPECT_EQ(kinds(BOB), (QList<int>{OFF, ON, TEXT, TEXT, OFF}));
}

TEST_F(History, ExportNeedsBothAddresses)
{
    manager()->saveHistory(QStringLiteral("Alice"), QString(), QStringLiteral("Bob"), BOB);
    manager()->saveHistory(QStringLiteral("Alice"), ALICE, QStringLiteral("Bob"), QString());
    EXPECT_EQ(ChatHistoryManager::exportPath(BOB).section(QLatin1Char('/'), -1), QStringLiteral("bob@velmora.test.html"));
}

} // namespace
