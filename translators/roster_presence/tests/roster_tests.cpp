// The roster request and answer, roster sets, pushes with their sender
// checks and acknowledgement, and the item reader and writer.
#include "command_library/rostercommands.h"
#include "object_library/rosteritemdata.h"
#include "roster_presence/changerosteritemtranslator.h"
#include "roster_presence/getrostertranslator.h"
#include "roster_presence/rosterhelper.h"
#include "stanzatesting.h"
#include "testsupport.h"

using namespace translator_testing;
using command_library::ChangeRosterItem;
using command_library::GetRoster;
using command_library::Transaction;
using object_library::JabberId;
using object_library::RosterItemData;
using translator::ChangeRosterItemTranslator;
using translator::GetRosterTranslator;
using translator::ReceivedRosterPush;

namespace {

// Wraps an address string in the shared pointer that the roster types take.
std::shared_ptr<JabberId> rosterJid(const QString& text)
{
    return std::make_shared<JabberId>(text);
}

class RosterRequest : public SignedInTest
{
protected:
    GetRosterTranslator translator;
};

// The expected request names the signed-in user's full address as its sender.
TEST_F(RosterRequest, AsksForTheRosterFromTheSignedInUser)
{
    const auto request = std::make_shared<GetRoster>();
    EXPECT_TRUE(producesXml(translator.translateCommand(request),
                            "<iq xmlns='jabber:client' type='get' id='" + request->getTransactionId()
                                + "' from='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'/></iq>"));
}

// A profile fetch keeps an empty from, but a roster request with nobody signed in leaves the
// attribute out.
TEST_F(RosterRequest, WithoutASignedInUserThereIsNoFrom)
{
    signIn(QString());
    const auto request = std::make_shared<GetRoster>();
    EXPECT_TRUE(producesXml(translator.translateCommand(request),
                            "<iq xmlns='jabber:client' type='get' id='" + request->getTransactionId()
                                + "'><query xmlns='jabber:iq:roster'/></iq>"));
}

// A command of another type gives a null stanza.
TEST_F(RosterRequest, OtherCommandsAreDeclined)
{
    EXPECT_EQ(translator.translateCommand(std::make_shared<command_library::RosterHash>()), nullptr);
}

// One row of the roster answer table. name labels the case, and signedInAs is the sign-in before
// reading, empty for nobody. xml is the answer, result is the expected outcome, and contacts lists
// the expected contact addresses in order.
struct AnswerCase {
    const char* name;
    QString signedInAs;
    QString xml;
    Transaction::TransactionResult result;
    QStringList contacts;
};

// Lets the test framework print a row by its name alone instead of a byte dump.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Two items that the accepted answers are expected to yield, in this order.
const QString ITEMS = QStringLiteral(
    "<query xmlns='jabber:iq:roster'><item jid='bob@velmora.test' subscription='both'/>"
    "<item jid='carol@velmora.test' name='Carol' subscription='to'/></query>");

// Accepted senders are none, the server domain and the own bare address, matched without regard to
// case; another user or another own resource is refused. A missing to is taken as this connection.
// A to for another own resource passes, but one for another user does not. Every refused answer
// leaves the roster empty. Items nested below the query are still found, and an item without a jid
// is skipped while its neighbours are kept.
const AnswerCase answerCases[] = {
    {"WithoutFrom", "alice@velmora.test/desk", "<iq type='result' to='alice@velmora.test/desk'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_SUCCESS, {"bob@velmora.test", "carol@velmora.test"}},
    {"FromTheServerDomain", "alice@velmora.test/desk",
     "<iq type='result' from='velmora.test' to='alice@velmora.test/desk'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_SUCCESS, {"bob@velmora.test", "carol@velmora.test"}},
    {"FromTheOwnBareAddress", "alice@velmora.test/desk",
     "<iq type='result' from='alice@velmora.test' to='alice@velmora.test/desk'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_SUCCESS, {"bob@velmora.test", "carol@velmora.test"}},
    {"MixedCaseSignInMatchesTheServersStamp", "Alice@Velmora.Test/desk",
     "<iq type='result' from='alice@velmora.test' to='alice@velmora.test/desk'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_SUCCESS, {"bob@velmora.test", "carol@velmora.test"}},
    {"MixedCaseServerDomain", "Alice@Velmora.Test/desk",
     "<iq type='result' from='velmora.test' to='alice@velmora.test/other'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_SUCCESS, {"bob@velmora.test", "carol@velmora.test"}},
    {"FromAnotherUserIsRefused", "alice@velmora.test/desk",
     "<iq type='result' from='mallory@velmora.test' to='alice@velmora.test/desk'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_ERROR, {}},
    {"FromAnotherResourceIsRefused", "alice@velmora.test/desk",
     "<iq type='result' from='alice@velmora.test/phone' to='alice@velmora.test/desk'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_ERROR, {}},
    {"WithoutToIsForThisConnection", "alice@velmora.test/desk", "<iq type='result'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_SUCCESS, {"bob@velmora.test", "carol@velmora.test"}},
    {"ToAnotherUserIsRefused", "alice@velmora.test/desk", "<iq type='result' to='bob@velmora.test'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_ERROR, {}},
    {"NoIqElementIsRefused", "alice@velmora.test/desk", "<message to='alice@velmora.test'>" + ITEMS + "</message>",
     Transaction::TRANSACTION_ERROR, {}},
    {"NobodySignedInRefuses", "", "<iq type='result' to='alice@velmora.test/desk'>" + ITEMS + "</iq>",
     Transaction::TRANSACTION_ERROR, {}},
    {"EmptyQuerySucceedsEmpty", "alice@velmora.test/desk",
     "<iq type='result' to='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'/></iq>",
     Transaction::TRANSACTION_SUCCESS, {}},
    {"DeeperItemsAreRead", "alice@velmora.test/desk",
     "<iq type='result' to='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'><x><item jid='dan@v.test'/>"
     "</x></query></iq>",
     Transaction::TRANSACTION_SUCCESS, {"dan@v.test"}},
    {"ItemWithoutJidIsSkipped", "alice@velmora.test/desk",
     "<iq type='result' to='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'><item jid='a@v.test'/>"
     "<item name='nobody'/><item jid='c@v.test'/></query></iq>",
     Transaction::TRANSACTION_SUCCESS, {"a@v.test", "c@v.test"}},
};

// Clears the sign-in each row sets, so later tests start with nobody signed in.
class RosterAnswer : public ::testing::TestWithParam<AnswerCase>
{
protected:
    void TearDown() override { signIn(QString()); }
};

// Reads the answer with a fresh translator, then compares both the outcome and the contact list
// gathered from the request.
TEST_P(RosterAnswer, IsCheckedAndRead)
{
    const AnswerCase& c = GetParam();
    signIn(c.signedInAs);
    const auto request = std::make_shared<GetRoster>();
    GetRosterTranslator translator;
    EXPECT_EQ(translator.translateResult(request, stanzaFrom(c.xml)), c.result);
    QStringList contacts;
    for (const auto& item : request->getRosterItems())
        contacts.append(item->getContactJid()->toString());
    EXPECT_EQ(contacts, c.contacts);
}

// Rows are named after their name field, so each name must be unique and made only of letters,
// digits and underscores, as test names require.
INSTANTIATE_TEST_SUITE_P(Table, RosterAnswer, ::testing::ValuesIn(answerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An error answer fails and leaves the parsed condition on the request. A missing stanza or a
// command of another type also fails.
TEST_F(RosterRequest, ErrorAnswerCarriesItsDescription)
{
    const auto request = std::make_shared<GetRoster>();
    EXPECT_EQ(translator.translateResult(
                  request, stanzaFrom("<iq type='error' to='alice@velmora.test/desk'><error type='cancel'>"
                                      "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")),
              Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(request->getError());
    EXPECT_EQ(request->getError()->getCondition().getValue(), command_library::SERVICE_UNAVAILABLE);
    EXPECT_EQ(translator.translateResult(request, nullptr), Transaction::TRANSACTION_ERROR);
    EXPECT_EQ(translator.translateResult(std::make_shared<command_library::RosterHash>(),
                                         stanzaFrom("<iq type='result'/>")),
              Transaction::TRANSACTION_ERROR);
}

// An empty name still counts as a given nickname. Traced over the groups: ' Friends ' is trimmed,
// the empty group and the one holding an element are dropped, and the duplicate Work is kept.
TEST(RosterItemReader, ReadsEveryPartOfAnItem)
{
    const QDomDocument document = parse(
        "<item jid='bob@velmora.test' name='' subscription='none' ask='subscribe'>"
        "<group> Friends </group><group/><group>Work</group><group>Work</group><group><b/>x</group></item>");
    const auto item = translator::RosterHelper::getInstance()->fromDomToRosterItemData(document.documentElement());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getContactJid()->toString(), "bob@velmora.test");
    EXPECT_TRUE(item->isNicknameGiven());
    EXPECT_EQ(item->getNickname(), "");
    EXPECT_EQ(item->getSubscription(), "none");
    EXPECT_EQ(item->getAsk(), "subscribe");
    EXPECT_TRUE(item->isGroupsGiven());
    EXPECT_EQ(item->getGroups(), (QList<QString>{"Friends", "Work", "Work"}));
}

// An item without a jid gives null, and so does a node that is not an element. A present but empty
// jid is accepted. In that case nickname and subscription count as not given, while groups count
// as given even though there are none.
TEST(RosterItemReader, AnItemWithoutJidOrNoElementIsRefused)
{
    const auto* helper = translator::RosterHelper::getInstance();
    EXPECT_EQ(helper->fromDomToRosterItemData(parse("<item name='x'/>").documentElement()), nullptr);
    EXPECT_EQ(helper->fromDomToRosterItemData(parse("<item>text</item>").documentElement().firstChild()), nullptr);
    const auto bare = helper->fromDomToRosterItemData(parse("<item jid=''/>").documentElement());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->isNicknameGiven());
    EXPECT_FALSE(bare->isSubscriptionGiven());
    EXPECT_TRUE(bare->isGroupsGiven());
}

class RosterSet : public SignedInTest
{
protected:
    ChangeRosterItemTranslator translator;
};

// The writer mirrors the reader only in part. The empty name is written because it was given, and
// the groups go out exactly as set: untrimmed, with the empty one and the duplicate. The
// subscription was never set, so it is left out.
TEST_F(RosterSet, WritesOnlyTheGivenParts)
{
    auto item = std::make_shared<RosterItemData>(rosterJid("bob@velmora.test"));
    item->setNickname("");
    item->setGroups({" Friends ", "", "Friends"});
    const auto change = std::make_shared<ChangeRosterItem>(item, item->getContactJid(), ChangeRosterItem::ADD_CONTACT);
    EXPECT_TRUE(producesXml(translator.translateCommand(change),
                            "<iq xmlns='jabber:client' type='set' id='" + change->getTransactionId()
                                + "' from='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'>"
                                  "<item jid='bob@velmora.test' name=''><group> Friends </group><group/>"
                                  "<group>Friends</group></item></query></iq>"));
}

// Only the jid and subscription='remove' appear, since nothing else was set on the item.
TEST_F(RosterSet, RemovalCarriesOnlyTheSubscription)
{
    auto item = std::make_shared<RosterItemData>(rosterJid("bob@velmora.test"));
    item->setSubscription("remove");
    const auto change = std::make_shared<ChangeRosterItem>(item, item->getContactJid(), ChangeRosterItem::REMOVE_CONTACT);
    EXPECT_TRUE(producesXml(translator.translateCommand(change),
                            "<iq xmlns='jabber:client' type='set' id='" + change->getTransactionId()
                                + "' from='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'>"
                                  "<item jid='bob@velmora.test' subscription='remove'/></query></iq>"));
}

// The written stanza must pass xmllint. Reading its first item back must return the nickname and
// the one group unchanged.
TEST_F(RosterSet, HostileNamesReadBackUnchanged)
{
    auto item = std::make_shared<RosterItemData>(rosterJid("bob@velmora.test"));
    item->setNickname(HOSTILE);
    item->setGroups({HOSTILE});
    const auto change = std::make_shared<ChangeRosterItem>(item, item->getContactJid(), ChangeRosterItem::RENAME_CONTACT);
    const auto stanza = translator.translateCommand(change);
    ASSERT_TRUE(stanza);
    EXPECT_EQ(xmllintComplaint(stanza->toString()), QString());
    const auto back = translator::RosterHelper::getInstance()->fromDomToRosterItemData(
        readBack(stanza).elementsByTagName("item").at(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getNickname(), HOSTILE);
    EXPECT_EQ(back->getGroups(), QList<QString>{HOSTILE});
}

// A change with no item, or a command of another type, gives a null stanza.
TEST_F(RosterSet, WithoutItemOrWithAnotherCommandNothingIsSent)
{
    EXPECT_EQ(translator.translateCommand(
                  std::make_shared<ChangeRosterItem>(nullptr, nullptr, ChangeRosterItem::ADD_CONTACT)),
              nullptr);
    EXPECT_EQ(translator.translateCommand(std::make_shared<GetRoster>()), nullptr);
}

// A ChangeRosterItem made from an id string alone becomes a bare result iq with that id. It is
// addressed to the signed-in user's server domain and carries neither a from nor a payload.
TEST_F(RosterSet, AcknowledgementGoesToTheServerDomain)
{
    const auto acknowledgement = std::make_shared<ChangeRosterItem>(QString("push-7"));
    EXPECT_TRUE(producesXml(translator.translateCommand(acknowledgement),
                            "<iq type='result' to='velmora.test' id='push-7'/>"));
}

// Any result reply succeeds, whatever it holds. An error reply fails and leaves its condition on
// the change, and a missing stanza also fails.
TEST_F(RosterSet, ResultIsSuccessUnlessError)
{
    const auto change = std::make_shared<ChangeRosterItem>(std::make_shared<RosterItemData>(rosterJid("b@v.test")),
                                                           rosterJid("b@v.test"), ChangeRosterItem::ADD_CONTACT);
    EXPECT_EQ(translator.translateResult(change, stanzaFrom("<iq type='result'><anything/></iq>")),
              Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(translator.translateResult(change, stanzaFrom("<iq type='error'><error type='modify'>"
                                                            "<not-acceptable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                                            "</error></iq>")),
              Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(change->getError());
    EXPECT_EQ(change->getError()->getCondition().getValue(), command_library::NOT_ACCEPTABLE);
    EXPECT_EQ(translator.translateResult(change, nullptr), Transaction::TRANSACTION_ERROR);
}

// One row of the push table. taken says whether a command should come out, and sender is the from
// address that command is then expected to carry.
struct PushCase {
    const char* name;
    QString signedInAs;
    QString xml;
    bool taken;
    QString sender;
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

// A push for bob with one group, used by every row that should be taken.
const QString PUSH_ITEM = QStringLiteral(
    "<query xmlns='jabber:iq:roster'><item jid='bob@velmora.test' subscription='both'><group>Friends</group></item>"
    "</query>");

// A push is taken only if all of these hold: it is an iq of type set, addressed to no one or to
// this account, from no one or from the own bare address, with an item that has a jid, while
// someone is signed in. Unlike a roster answer, a push from the server domain or from another own
// resource is refused. With no from, the sender is filled in as the signed-in bare address.
const PushCase pushCases[] = {
    {"WithoutFromIsTakenAsTheOwnAccount", "alice@velmora.test/desk",
     "<iq type='set' id='p1' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>", true, "alice@velmora.test"},
    {"FromTheOwnBareAddress", "alice@velmora.test/desk",
     "<iq type='set' id='p1' from='alice@velmora.test' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>", true,
     "alice@velmora.test"},
    {"MixedCaseSignIn", "Alice@Velmora.Test/desk",
     "<iq type='set' id='p1' from='alice@velmora.test' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>", true,
     "alice@velmora.test"},
    {"ForgedByAnotherUserIsIgnored", "alice@velmora.test/desk",
     "<iq type='set' id='p1' from='mallory@velmora.test' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>", false,
     ""},
    {"ForgedByAnotherUsersResourceIsIgnored", "alice@velmora.test/desk",
     "<iq type='set' id='p1' from='mallory@velmora.test/x' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>",
     false, ""},
    {"FromTheServerDomainIsNoPush", "alice@velmora.test/desk",
     "<iq type='set' id='p1' from='velmora.test' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>", false, ""},
    {"FromAnotherOwnResourceIsNoPush", "alice@velmora.test/desk",
     "<iq type='set' id='p1' from='alice@velmora.test/phone' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>",
     false, ""},
    {"WithoutToIsForThisConnection", "alice@velmora.test/desk", "<iq type='set' id='p1'>" + PUSH_ITEM + "</iq>",
     true, "alice@velmora.test"},
    {"ToSomeoneElseIsIgnored", "alice@velmora.test/desk",
     "<iq type='set' id='p1' to='bob@velmora.test'>" + PUSH_ITEM + "</iq>", false, ""},
    {"GetIsNoPush", "alice@velmora.test/desk",
     "<iq type='get' id='p1' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>", false, ""},
    {"ResultIsNoPush", "alice@velmora.test/desk",
     "<iq type='result' id='p1' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>", false, ""},
    {"WithoutTypeIsNoPush", "alice@velmora.test/desk", "<iq id='p1' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>",
     false, ""},
    {"WithoutItemIsNoPush", "alice@velmora.test/desk",
     "<iq type='set' id='p1' to='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'/></iq>", false, ""},
    {"ItemWithoutJidIsNoPush", "alice@velmora.test/desk",
     "<iq type='set' id='p1' to='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'><item name='x'/></query>"
     "</iq>",
     false, ""},
    {"NotAnIq", "alice@velmora.test/desk", "<message type='set' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</message>",
     false, ""},
    {"NobodySignedIn", "", "<iq type='set' id='p1' to='alice@velmora.test/desk'>" + PUSH_ITEM + "</iq>", false, ""},
};

// Clears the sign-in each row sets.
class RosterPush : public ::testing::TestWithParam<PushCase>
{
protected:
    void TearDown() override { signIn(QString()); }
};

// A taken push becomes a SERVER_PUSH change keyed by the stanza id p1, for bob with the single
// group Friends.
TEST_P(RosterPush, IsTakenOnlyFromTheOwnAccount)
{
    const PushCase& c = GetParam();
    signIn(c.signedInAs);
    ChangeRosterItemTranslator translator;
    const auto command = translator.translateXmppStanza(command_library::CHANGE_ROSTER_ITEM, stanzaFrom(c.xml));
    if (!c.taken) {
        EXPECT_EQ(command, nullptr);
        return;
    }
    const auto push = std::dynamic_pointer_cast<ChangeRosterItem>(command);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->getChangeType(), ChangeRosterItem::SERVER_PUSH);
    EXPECT_EQ(push->getTransactionId(), "p1");
    EXPECT_EQ(push->getContactJid()->toString(), "bob@velmora.test");
    EXPECT_EQ(push->getRosterItem()->getGroups(), QList<QString>{"Friends"});
    ASSERT_TRUE(push->getFromJid());
    EXPECT_EQ(push->getFromJid()->toString(), c.sender);
}

INSTANTIATE_TEST_SUITE_P(Table, RosterPush, ::testing::ValuesIn(pushCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the first item of a push is read, together with its subscription, so a removal in first
// place is what the command carries.
TEST_F(RosterSet, PushWithTwoItemsUsesTheFirst)
{
    const auto push = std::dynamic_pointer_cast<ChangeRosterItem>(translator.translateXmppStanza(
        command_library::CHANGE_ROSTER_ITEM,
        stanzaFrom("<iq type='set' id='p2' to='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'>"
                   "<item jid='one@v.test' subscription='remove'/><item jid='two@v.test'/></query></iq>")));
    ASSERT_TRUE(push);
    EXPECT_EQ(push->getContactJid()->toString(), "one@v.test");
    EXPECT_EQ(push->getRosterItem()->getSubscription(), "remove");
}

// A push without an id still gets a non-empty transaction id. The acknowledgement built from that
// id goes back under the same id.
TEST_F(RosterSet, PushWithoutIdIsAcknowledgedUnderItsOwnId)
{
    const auto push = std::dynamic_pointer_cast<ChangeRosterItem>(translator.translateXmppStanza(
        command_library::CHANGE_ROSTER_ITEM,
        stanzaFrom("<iq type='set' to='alice@velmora.test/desk'><query xmlns='jabber:iq:roster'>"
                   "<item jid='one@v.test'/></query></iq>")));
    ASSERT_TRUE(push);
    EXPECT_FALSE(push->getTransactionId().isEmpty());
    const auto acknowledgement = std::make_shared<ChangeRosterItem>(push->getTransactionId());
    EXPECT_TRUE(producesXml(translator.translateCommand(acknowledgement),
                            "<iq type='result' to='velmora.test' id='" + push->getTransactionId() + "'/>"));
}

} // namespace
