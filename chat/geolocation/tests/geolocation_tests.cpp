// The contact-location manager on the command bus: the query goes to the
// contact's first resource with the location capability, and its answer,
// error answer or silence comes back as one signal carrying the address
// asked; contacts with nobody to ask are answered without a query.
#include "rostertesting.h"

#include "geolocation/geolocationmanager.h"
#include "object_library/jabberid.h"
#include "shared_holders/contactbase.h"
#include "testsupport.h"

using command_library::Transaction;
using geolocation::GeoLocationManager;

namespace {

// Capabilities whose extension list names the location feature; a resource announcing them counts
// as locatable.
const QString GPS = QStringLiteral("<c xmlns='http://jabber.org/protocol/caps' node='velmora:caps' ver='1' "
                                   "ext='voice-v1 gps-v1'/>");
// The same capabilities without the location extension, so a resource announcing them is never
// asked.
const QString NO_GPS = QStringLiteral("<c xmlns='http://jabber.org/protocol/caps' node='velmora:caps' ver='1' "
                                      "ext='voice-v1'/>");

// Signs in a roster of three contacts: bob with one locatable resource out of two, carol with one
// whose name needs escaping, and dave with none.
class ContactLocation : public roster_testing::RosterOnTheBus
{
protected:
    void SetUp() override
    {
        RosterOnTheBus::SetUp();
        GeoLocationManager::registerTranslators();
        // The manager is a singleton that outlives each test, so the timeout is set back here and
        // in TearDown; otherwise the 50 ms of the silent-contact test would carry over.
        locations()->setTimeout(15000);
        loadRoster(QStringLiteral("<item jid='bob@velmora.test' subscription='both'/>"
                                  "<item jid='carol@velmora.test' subscription='both'/>"
                                  "<item jid='dave@velmora.test' subscription='both'/>"));
        // Bob's first resource by name lacks the capability; "phone" has it.
        presence(QStringLiteral("bob@velmora.test/desk"), QString(), NO_GPS);
        presence(QStringLiteral("bob@velmora.test/phone"), QString(), GPS);
        // The resource is written here in XML-escaped form; the manager reports it unescaped, as
        // the two-request test expects.
        presence(QStringLiteral("carol@velmora.test/it&apos;s&lt;odd&gt;&amp;&quot;"), QString(), GPS);
        presence(QStringLiteral("dave@velmora.test/desk"), QString(), NO_GPS);
        // Drops the presence and roster traffic so that queries() sees only what the test itself
        // causes.
        channel->sent.clear();
    }
    void TearDown() override
    {
        locations()->setTimeout(15000);
        RosterOnTheBus::TearDown();
    }
    static GeoLocationManager* locations() { return GeoLocationManager::getInstance(); }
    static std::shared_ptr<shared::ContactBase> contact(const QString& jid)
    {
        return std::make_shared<shared::ContactBase>(std::make_shared<object_library::JabberId>(jid), QString());
    }
    // The location queries sent so far.
    QList<std::shared_ptr<xmpp_connection::XMPPStanza>> queries() const
    {
        // Keeps, in sending order, the outgoing stanzas whose payload is in the location
        // namespace.
        QList<std::shared_ptr<xmpp_connection::XMPPStanza>> found;
        for (const auto& stanza : channel->sent) {
            if (roster_testing::payloadNamespace(stanza) == QLatin1String("http://jabber.org/protocol/geoloc"))
                found.append(stanza);
        }
        return found;
    }
    // Builds the reply a peer would send: the query's id is copied so the pending transaction
    // recognises it, and from and to are swapped.
    void answerWith(const std::shared_ptr<xmpp_connection::XMPPStanza>& query, const QString& type,
                    const QString& content)
    {
        const QDomElement root = roster_testing::rootOf(query);
        QDomDocument reply;
        QDomElement iq = reply.createElement(QStringLiteral("iq"));
        iq.setAttribute(QStringLiteral("type"), type);
        iq.setAttribute(QStringLiteral("id"), root.attribute(QStringLiteral("id")));
        iq.setAttribute(QStringLiteral("from"), root.attribute(QStringLiteral("to")));
        iq.setAttribute(QStringLiteral("to"), root.attribute(QStringLiteral("from")));
        reply.appendChild(iq);
        QDomDocument inner;
        // Wrapping the content in one element lets several sibling elements, or none, be parsed
        // and then copied into the reply one by one.
        inner.setContent(QStringLiteral("<x>%1</x>").arg(content));
        for (QDomNode child = inner.documentElement().firstChild(); !child.isNull(); child = child.nextSibling())
            iq.appendChild(reply.importNode(child, true));
        channel->deliver(reply.toString(-1));
    }
    // A null address reads as "(none)" so that a failed comparison still prints something
    // readable.
    static QString jidOf(const QList<QVariant>& signal, int index)
    {
        const auto jid = signal.at(index).value<std::shared_ptr<object_library::JabberId>>();
        return jid ? jid->toString() : QStringLiteral("(none)");
    }
};

TEST_F(ContactLocation, TheFirstLocatableResourceIsAskedAndItsPositionReported)
{
    QSignalSpy ready(locations(), &GeoLocationManager::notifyResponseReady);
    // bob's desk resource lacks the capability, so the single query must go to phone.
    locations()->getGeoLocation(contact(QStringLiteral("bob@velmora.test")));
    ASSERT_EQ(queries().size(), 1);
    EXPECT_EQ(roster_testing::rootOf(queries().first()).attribute(QStringLiteral("to")),
              QStringLiteral("bob@velmora.test/phone"));
    answerWith(queries().first(), QStringLiteral("result"),
               QStringLiteral("<geoloc xmlns='http://jabber.org/protocol/geoloc'><lat>52.37</lat><lon>4.89</lon>"
                              "</geoloc>"));
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.first().at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_SUCCESS);
    EXPECT_EQ(jidOf(ready.first(), 1), QStringLiteral("bob@velmora.test/phone"));
    EXPECT_DOUBLE_EQ(ready.first().at(2).toDouble(), 52.37);
    EXPECT_DOUBLE_EQ(ready.first().at(3).toDouble(), 4.89);
}

TEST_F(ContactLocation, TwoRequestsAreAnsweredInTheOrderTheAnswersArrive)
{
    QSignalSpy ready(locations(), &GeoLocationManager::notifyResponseReady);
    locations()->getGeoLocation(contact(QStringLiteral("bob@velmora.test")));
    // The resource asked for is not used: carol's locatable resource from the roster is queried
    // instead of "any".
    locations()->getGeoLocation(contact(QStringLiteral("carol@velmora.test/any")));
    ASSERT_EQ(queries().size(), 2);
    // Answered in reverse order: the signals follow the answers, not the requests, and each
    // carries the address of its own query.
    answerWith(queries().at(1), QStringLiteral("result"), QStringLiteral("<geoloc><lat>1</lat><lon>2</lon></geoloc>"));
    answerWith(queries().at(0), QStringLiteral("result"), QStringLiteral("<geoloc><lat>3</lat><lon>4</lon></geoloc>"));
    ASSERT_EQ(ready.count(), 2);
    EXPECT_EQ(jidOf(ready.at(0), 1), QStringLiteral("carol@velmora.test/it's<odd>&\""));
    EXPECT_DOUBLE_EQ(ready.at(0).at(2).toDouble(), 1);
    EXPECT_EQ(jidOf(ready.at(1), 1), QStringLiteral("bob@velmora.test/phone"));
    EXPECT_DOUBLE_EQ(ready.at(1).at(3).toDouble(), 4);
}

// One error answer: its test name, the reply's type and payload, and the code that
// notifyResponseError must carry.
struct ErrorCase {
    const char* name;
    QString type;
    QString content;
    QString code;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ContactLocationErrors : public ContactLocation, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(ContactLocationErrors, AreReportedWithTheirCode)
{
    QSignalSpy ready(locations(), &GeoLocationManager::notifyResponseReady);
    QSignalSpy failed(locations(), &GeoLocationManager::notifyResponseError);
    locations()->getGeoLocation(contact(QStringLiteral("bob@velmora.test")));
    ASSERT_EQ(queries().size(), 1);
    answerWith(queries().first(), GetParam().type, GetParam().content);
    EXPECT_EQ(ready.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), GetParam().code);
    EXPECT_EQ(jidOf(failed.first(), 1), QStringLiteral("bob@velmora.test/phone"));
}

// An error with code 503 reports "503" and an error without a code reports an empty code. A result
// with only a latitude, or with no position at all, is also an error with an empty code.
INSTANTIATE_TEST_SUITE_P(
    Answers, ContactLocationErrors,
    ::testing::Values(
        ErrorCase{"ErrorWithCode", "error",
                  "<error type='cancel' code='503'><service-unavailable "
                  "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
                  "503"},
        ErrorCase{"ErrorWithoutCode", "error",
                  "<error type='cancel'><feature-not-implemented xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>",
                  ""},
        ErrorCase{"OnlyALatitude", "result", "<geoloc><lat>52.37</lat></geoloc>", ""},
        ErrorCase{"NoPosition", "result", "<geoloc xmlns='http://jabber.org/protocol/geoloc'/>", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactLocation, ASilentContactTimesOutOnceAndALateAnswerIsIgnored)
{
    // 50 ms instead of 15000 so that the time-out comes quickly; SetUp and TearDown restore it.
    locations()->setTimeout(50);
    QSignalSpy ready(locations(), &GeoLocationManager::notifyResponseReady);
    QSignalSpy failed(locations(), &GeoLocationManager::notifyResponseError);
    locations()->getGeoLocation(contact(QStringLiteral("bob@velmora.test")));
    ASSERT_EQ(queries().size(), 1);
    ASSERT_TRUE(test_support::waitUntil([&] { return ready.count() > 0; }, 5000));
    EXPECT_EQ(ready.first().at(0).value<Transaction::TransactionResult>(), Transaction::TRANSACTION_TIMEOUT);
    // A time-out comes through notifyResponseReady with both coordinates 0.0.
    EXPECT_DOUBLE_EQ(ready.first().at(2).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(ready.first().at(3).toDouble(), 0.0);
    // An answer arriving after the time-out must produce neither a second ready signal nor an
    // error.
    answerWith(queries().first(), QStringLiteral("result"), QStringLiteral("<geoloc><lat>1</lat><lon>2</lon></geoloc>"));
    // Gives the late answer 20 ms to be processed before the signals are counted.
    test_support::waitPeriod(20);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(failed.count(), 0);
}

// The contact asked for, and the bare address the error must name.
struct NobodyCase {
    const char* name;
    const char* contact;
    const char* reported;
};

void PrintTo(const NobodyCase& c, std::ostream* os) { *os << c.name; }

class ContactLocationWithoutResource : public ContactLocation, public ::testing::WithParamInterface<NobodyCase>
{
};

TEST_P(ContactLocationWithoutResource, IsAnsweredWithoutQuery)
{
    QSignalSpy failed(locations(), &GeoLocationManager::notifyResponseError);
    locations()->getGeoLocation(contact(QLatin1String(GetParam().contact)));
    // The error is queued, so right after the call nothing has arrived yet.
    EXPECT_EQ(failed.count(), 0) << "the answer comes after the call returns";
    ASSERT_TRUE(failed.wait(test_support::scaled(2000)));
    EXPECT_EQ(failed.first().at(0).toString(), QString());
    EXPECT_EQ(jidOf(failed.first(), 1), QLatin1String(GetParam().reported));
    EXPECT_TRUE(queries().isEmpty());
}

// dave has only a resource without the capability, and mallory is not in the roster; both are
// reported under their bare address, and no query is sent.
INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactLocationWithoutResource,
    ::testing::Values(NobodyCase{"NoResourceWithTheCapability", "dave@velmora.test/desk", "dave@velmora.test"},
                      NobodyCase{"NotInTheRoster", "mallory@velmora.test/x", "mallory@velmora.test"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactLocation, AMissingContactGivesNothing)
{
    QSignalSpy ready(locations(), &GeoLocationManager::notifyResponseReady);
    QSignalSpy failed(locations(), &GeoLocationManager::notifyResponseError);
    // A null contact is dropped silently, unlike a contact with nobody to ask.
    locations()->getGeoLocation(nullptr);
    // Long enough for a queued signal, had one been posted, to arrive.
    test_support::waitPeriod(20);
    EXPECT_EQ(ready.count() + failed.count(), 0);
    EXPECT_TRUE(queries().isEmpty());
}

} // namespace
