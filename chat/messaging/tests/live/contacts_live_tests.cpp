// The contact group's stories against the fixture's Prosody: the friend
// invitation requests answered by the scripted "invite." component (and its
// error), contacts shared with bob and received from him, and bob's
// position asked through the contact-location manager on a resource whose
// name needs escaping.
#include "messaginglive.h"

#include "command_library/contactcommands.h"
#include "roster/contact.h"
#include "testsupport.h"

using namespace messaging_live;
using command_library::Transaction;

namespace {

// Quotes, angle brackets and an ampersand check that the name reaches the invitation component
// unchanged.
const QString DISPLAY_NAME = QStringLiteral("Alice & <Co> \"A'\"");

class ContactsLive : public MessagingLive
{
protected:
    void SetUp() override
    {
        MessagingLive::SetUp();
        // The invitation takes its sender name from this provider; it is checked as fromName
        // below.
        translator::SessionIdentity::setDisplayNameProvider([] { return DISPLAY_NAME; });
    }
    std::shared_ptr<object_library::JabberId> alice() const
    {
        // Alice's address with resource desk; the location test expects queries from exactly this
        // address.
        return std::make_shared<object_library::JabberId>(jid(QStringLiteral("alice")) + QStringLiteral("/desk"));
    }
};

TEST_F(ContactsLive, TheInviteComponentGivesLanguagesTextAndSendsThenRefuses)
{
    peers::Component invite;
    // A scripted component named invite that logs each query it reads as one JSON line.
    ASSERT_TRUE(invite.start(QStringLiteral("invite_service.py"), QStringLiteral("invite")));
    ASSERT_TRUE(signIn());

    const auto languages = std::make_shared<command_library::InviteFriendLanguages>(alice());
    ASSERT_EQ(outcome(languages), Transaction::TRANSACTION_SUCCESS);
    // The languages as a code-to-name map, as the scripted component answers them.
    const QMap<QString, QString> expected = {{"deu", "Deutsch"}, {"eng", "English"}, {"fin", "Suomi"}};
    EXPECT_EQ(languages->getLanguages(), expected);

    const auto text = std::make_shared<command_library::InviteFriendMessage>(alice(), QStringLiteral("fin"));
    ASSERT_EQ(outcome(text), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(text->getMessage(), QStringLiteral("Join me on Velmora: <https://velmora.test/join?a=1&b=2> 'now'"));

    // Characters that need escaping in XML must arrive at the component as typed.
    const QString address = QStringLiteral("bob&co<x>'@mail.test");
    const auto send = std::make_shared<command_library::SendInviteFriend>(nullptr, address, QStringLiteral("eng"));
    ASSERT_EQ(outcome(send), Transaction::TRANSACTION_SUCCESS);

    // What the component read: the requests from alice (the server stamps
    // her full address) to "invite.<domain>", the values unchanged.
    QList<QJsonObject> queries;
    // Each log line is a JSON event; only the query events count here.
    for (const QByteArray& line : invite.lines()) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value("event").toString() == QLatin1String("query"))
            queries.append(event);
    }
    // Three queries in the order they were sent: languages, text, send.
    ASSERT_EQ(queries.size(), 3);
    EXPECT_EQ(queries.at(0).value("kind").toString(), QStringLiteral("languages"));
    EXPECT_EQ(queries.at(1).value("kind").toString(), QStringLiteral("text"));
    EXPECT_EQ(queries.at(2).value("kind").toString(), QStringLiteral("send"));
    for (const auto& query : queries) {
        EXPECT_EQ(query.value("to").toString(), peers::prosody().componentDomain(QStringLiteral("invite")));
        // Compared by bare address, because the server stamps alice's full address on what she
        // sends.
        EXPECT_EQ(object_library::JabberId(query.value("from").toString()).getBareJabberId(), jid(QStringLiteral("alice")));
    }
    const QJsonObject sent = queries.at(2).value("attributes").toObject();
    EXPECT_EQ(sent.value("emailAddress").toString(), address);
    EXPECT_EQ(sent.value("fromName").toString(), DISPLAY_NAME);
    EXPECT_EQ(sent.value("iso_639_3_code").toString(), QStringLiteral("eng"));
    EXPECT_EQ(sent.value("type").toString(), QStringLiteral("email"));

    // Switches the component to refusing every request with item-not-found.
    invite.peer().process().write("mode error item-not-found\n");
    // Waits for the component to echo the mode, so that the next request is not answered in the
    // old mode.
    ASSERT_FALSE(invite.waitForLine("\"mode\"").isEmpty());
    const auto refused = std::make_shared<command_library::InviteFriendLanguages>(alice());
    ASSERT_EQ(outcome(refused), Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(refused->getError());
    EXPECT_EQ(refused->getError()->getCondition(), command_library::ErrorConditionEnum(command_library::ITEM_NOT_FOUND));
    EXPECT_EQ(refused->getError()->getText(), QStringLiteral("invitations are off"));
    // Sending an invitation is refused in the same mode.
    const auto refusedSend = std::make_shared<command_library::SendInviteFriend>(nullptr, address, QStringLiteral("eng"));
    EXPECT_EQ(outcome(refusedSend), Transaction::TRANSACTION_ERROR);
}

TEST_F(ContactsLive, AlicesContactsReachBobAsItems)
{
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.output().toStdString();
    ASSERT_TRUE(signIn());
    QMap<QString, QString> contacts;
    contacts.insert(jid(QStringLiteral("carol")), QStringLiteral("Carol <the \"best\"> & 'only'"));
    // A contact on another domain travels just like one on the fixture's domain.
    contacts.insert(QStringLiteral("dave@elsewhere.test"), QStringLiteral("Dave"));
    command_processor::CommandProcessor::getInstance()->addCommand(std::make_shared<command_library::SendContacts>(
        alice(), std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob"))), contacts,
        QStringLiteral("two <friends> & more")));
    // Waits for bob's first message that carries items, passing over any other message.
    const QJsonObject message = bob.waitForEvent(QStringLiteral("message"), [](const QJsonObject& event) {
        return !event.value("items").toArray().isEmpty();
    });
    ASSERT_FALSE(message.isEmpty()) << bob.output().toStdString();
    // Only the start is compared, since the server adds alice's resource.
    EXPECT_TRUE(message.value("from").toString().startsWith(jid(QStringLiteral("alice"))));
    EXPECT_EQ(message.value("body").toString(), QStringLiteral("two <friends> & more"));
    QMap<QString, QString> received;
    for (const auto& item : message.value("items").toArray()) {
        EXPECT_EQ(item.toObject().value("action").toString(), QStringLiteral("add"));
        received.insert(item.toObject().value("jid").toString(), item.toObject().value("name").toString());
    }
    // Every contact arrives once, as an addition, with its name as sent.
    EXPECT_EQ(received, contacts);
}

TEST_F(ContactsLive, BobsItemsGiveHisAdditionsAndAnErrorBounceNothing)
{
    UserPeer bob;
    ASSERT_TRUE(bob.start(QStringLiteral("bob"))) << bob.output().toStdString();
    ASSERT_TRUE(signIn());
    const auto received = catchKind(command_library::SEND_CONTACT_LIST);
    const QString to = jid(QStringLiteral("alice")) + QStringLiteral("/desk");
    // Four items: add, delete, modify and one without an action. Only the addition and the item
    // without an action are expected back, with the name's entities decoded.
    ASSERT_TRUE(bob.command(
        QStringLiteral("send <message to='%1'><body>mine &amp; yours</body><x xmlns='http://jabber.org/protocol/rosterx'>"
                       "<item jid='carol@velmora.test' name='Carol &lt;C&gt;' action='add'/>"
                       "<item jid='old@velmora.test' name='Old' action='delete'/>"
                       "<item jid='moved@velmora.test' name='Moved' action='modify'/>"
                       "<item jid='dave@velmora.test' name='Dave'/></x></message>")
            .arg(to)));
    ASSERT_TRUE(test_support::waitUntil([&] { return !received->commands.isEmpty(); }, 10000));
    const auto contacts = std::dynamic_pointer_cast<command_library::SendContacts>(received->commands.first());
    ASSERT_TRUE(contacts);
    const QMap<QString, QString> expected = {{"carol@velmora.test", "Carol <C>"}, {"dave@velmora.test", "Dave"}};
    EXPECT_EQ(contacts->getContacts(), expected);
    EXPECT_EQ(contacts->getMessage(), QStringLiteral("mine & yours"));
    EXPECT_EQ(contacts->getFromJid()->getBareJabberId(), jid(QStringLiteral("bob")));

    // The same payload as an error bounce offers nothing.
    ASSERT_TRUE(bob.command(
        QStringLiteral("send <message to='%1' type='error'><x xmlns='http://jabber.org/protocol/rosterx'>"
                       "<item jid='eve@velmora.test' name='Eve' action='add'/></x><error type='cancel'>"
                       "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>")
            .arg(to)));
    // A marker message behind it: once it has arrived, so has the bounce.
    ASSERT_TRUE(bob.command(
        QStringLiteral("send <message to='%1'><x xmlns='http://jabber.org/protocol/rosterx'>"
                       "<item jid='marker@velmora.test' name='Marker'/></x></message>")
            .arg(to)));
    // Two commands are expected, the first message and the marker; the extra 200 ms lets a late
    // third one be counted.
    ASSERT_TRUE(test_support::waitUntil([&] { return received->commands.size() >= 2; }, 10000));
    test_support::waitPeriod(200);
    ASSERT_EQ(received->commands.size(), 2);
    // The second command is the marker, so the bounce in between gave nothing.
    EXPECT_TRUE(std::dynamic_pointer_cast<command_library::SendContacts>(received->commands.at(1))
                    ->getContacts()
                    .contains(QStringLiteral("marker@velmora.test")));
}

// ---- location -------------------------------------------------------------

const QString ODD_RESOURCE = QStringLiteral("it's<odd>");

// Location tests with bob as a live peer on a resource whose name holds a quote and angle
// brackets.
class LocationLive : public ContactsLive
{
protected:
    // Bob befriended with alice, online on the odd resource with the
    // location capability, answering as the mode says.
    void startBob(const QString& mode)
    {
        // bob starts on the odd resource, already alice's friend and announcing the location
        // extension, and answers location queries as mode says.
        ASSERT_TRUE(bob.start(QStringLiteral("bob"), {QStringLiteral("--resource"), ODD_RESOURCE,
                                                      QStringLiteral("--befriend"), QStringLiteral("alice"),
                                                      QStringLiteral("--ext"), QStringLiteral("voice-v1 gps-v1"),
                                                      QStringLiteral("--geoloc"), mode}))
            << bob.output().toStdString();
        ASSERT_TRUE(signIn());
        const auto bobJid = std::make_shared<object_library::JabberId>(jid(QStringLiteral("bob")));
        // A query needs a locatable resource in the roster, which exists only once bob's presence
        // and its capabilities have been processed.
        ASSERT_TRUE(test_support::waitUntil(
            [&] {
                const auto contact = roster::RosterManager::getInstance()->getContact(bobJid);
                return contact && contact->getLocatableResourceJid();
            },
            15000))
            << bob.output().toStdString();
        contact = roster::RosterManager::getInstance()->getContact(bobJid);
    }
    static geolocation::GeoLocationManager* locations() { return geolocation::GeoLocationManager::getInstance(); }
    void TearDown() override
    {
        // The manager outlives the test, so the timeout changed by the silent-peer test goes back
        // to the default.
        locations()->setTimeout(command_library::GetGeoLocation::TIMEOUT);
        ContactsLive::TearDown();
    }

    // A member rather than a local, so bob stays online for the whole test after startBob returns.
    UserPeer bob;
    std::shared_ptr<roster::Contact> contact;
};

TEST_F(LocationLive, BobsPositionComesBackFromHisOddResource)
{
    // A mode that answers with latitude 52.37 and longitude 4.89.
    startBob(QStringLiteral("52.37 4.89"));
    QSignalSpy ready(locations(), &geolocation::GeoLocationManager::notifyResponseReady);
    locations()->getGeoLocation(contact);
    ASSERT_TRUE(test_support::waitUntil([&] { return ready.count() > 0; }, 10000)) << bob.output().toStdString();
    EXPECT_EQ(ready.first().at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_SUCCESS);
    // The reported address carries the resource unescaped, exactly as bob was started on it.
    EXPECT_EQ(ready.first().at(1).value<std::shared_ptr<object_library::JabberId>>()->toString(),
              jid(QStringLiteral("bob")) + QLatin1Char('/') + ODD_RESOURCE);
    EXPECT_DOUBLE_EQ(ready.first().at(2).toDouble(), 52.37);
    EXPECT_DOUBLE_EQ(ready.first().at(3).toDouble(), 4.89);

    // The query bob read: well-formed, to his odd resource, from alice's.
    const QJsonObject query = bob.waitForEvent(QStringLiteral("geoloc"), [](const QJsonObject&) { return true; });
    ASSERT_FALSE(query.isEmpty());
    EXPECT_EQ(query.value("to").toString(), jid(QStringLiteral("bob")) + QLatin1Char('/') + ODD_RESOURCE);
    // The query comes from alice's desk resource, as built by alice().
    EXPECT_EQ(query.value("from").toString(), jid(QStringLiteral("alice")) + QStringLiteral("/desk"));
}

TEST_F(LocationLive, AnAnswerWithoutLongitudeIsAnError)
{
    // bob answers with a latitude only.
    startBob(QStringLiteral("lat 52.37"));
    QSignalSpy ready(locations(), &geolocation::GeoLocationManager::notifyResponseReady);
    QSignalSpy failed(locations(), &geolocation::GeoLocationManager::notifyResponseError);
    locations()->getGeoLocation(contact);
    ASSERT_TRUE(test_support::waitUntil([&] { return failed.count() > 0; }, 10000)) << bob.output().toStdString();
    // A missing longitude gives an error without a code, never a ready signal.
    EXPECT_EQ(failed.first().at(0).toString(), QString());
    EXPECT_EQ(ready.count(), 0);

    // Switches bob to error answers, which must arrive with code 501.
    ASSERT_TRUE(bob.command(QStringLiteral("geoloc error")));
    locations()->getGeoLocation(contact);
    ASSERT_TRUE(test_support::waitUntil([&] { return failed.count() > 1; }, 10000));
    EXPECT_EQ(failed.at(1).at(0).toString(), QStringLiteral("501"));
}

TEST_F(LocationLive, ASilentPeerTimesOut)
{
    startBob(QStringLiteral("silent"));
    // 500 ms instead of the default, so the time-out comes well within the 10-second wait.
    locations()->setTimeout(500);
    QSignalSpy ready(locations(), &geolocation::GeoLocationManager::notifyResponseReady);
    locations()->getGeoLocation(contact);
    ASSERT_TRUE(test_support::waitUntil([&] { return ready.count() > 0; }, 10000));
    EXPECT_EQ(ready.first().at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_TIMEOUT);
    // bob did receive the query, so the time-out comes from his silence rather than from a query
    // never sent.
    EXPECT_FALSE(bob.waitForEvent(QStringLiteral("geoloc"), [](const QJsonObject&) { return true; }).isEmpty());
}

} // namespace
