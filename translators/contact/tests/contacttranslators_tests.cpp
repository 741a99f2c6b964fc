// The contact group's translators: the invitation requests, the shared
// contacts and the location query written as a server must get them
// (compared as parsed trees, outside text escaped), the answers read into
// their requests, the shared contacts read from other clients, and what
// each translator declines.
#include "../../roster_presence/tests/stanzatesting.h"

#include "command_library/contactcommands.h"
#include "command_library/rostercommands.h"
#include "contact_translators/geolocationtranslator.h"
#include "contact_translators/invitefriendtranslators.h"
#include "contact_translators/contacttranslators.h"
#include "contact_translators/sendcontacttranslator.h"
#include "translator/translatormanager.h"

#include <functional>

using namespace translator_testing;
using namespace command_library;
using object_library::JabberId;

namespace {

// Builds a shared JabberId from text. The empty shared_ptr that some cases pass is written as
// nullptr instead.
std::shared_ptr<JabberId> jid(const QString& text)
{
    return std::make_shared<JabberId>(text);
}

// Holds each of the five XML special characters, so every case using it checks escaping in
// attributes and text, and unescaping on the way back.
const QString NAME_WITH_MARKUP = QStringLiteral("Al & <Ally> \"A'\"");

// Fixture for the whole contact group. It adds a display name provider on top of the signed-in
// session that SignedInTest sets up.
class ContactTranslation : public SignedInTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the provider is installed into a session that is already
        // signed in.
        SignedInTest::SetUp();
        // The provider's name is what the invitation sending request is expected to carry,
        // escaped, as fromName.
        translator::SessionIdentity::setDisplayNameProvider([] { return NAME_WITH_MARKUP; });
    }
    void TearDown() override
    {
        // The provider is cleared before the base TearDown so that no later test sees this name.
        translator::SessionIdentity::setDisplayNameProvider(nullptr);
        SignedInTest::TearDown();
    }
};

// ---- requests out ---------------------------------------------------------

struct RequestCase {
    // Shown in failure output and used as the generated test name.
    const char* name;
    // Factories rather than instances, so each test run builds a fresh translator and command.
    std::function<std::shared_ptr<translator::TranslatorBase>()> translator;
    // The command is built inside the test so its transaction id is known when the expected text
    // is prepared.
    std::function<std::shared_ptr<Command>()> command;
    // {id} stands for the transaction's id.
    QString expected;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class Requests : public ContactTranslation, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(Requests, AreWrittenAsTheServerMustGetThem)
{
    // Built once and reused below, so the id substituted into the expected XML is the id this very
    // command carries.
    const auto command = GetParam().command();
    const auto stanza = GetParam().translator()->translateCommand(command);
    // The expected text is copied first because replace changes the string in place and GetParam
    // returns a const case. Every "{id}" is swapped for the command's transaction id.
    EXPECT_TRUE(producesXml(stanza, QString(GetParam().expected).replace(QStringLiteral("{id}"), command->getTransactionId())));
}

template <typename T>
std::function<std::shared_ptr<translator::TranslatorBase>()> make()
{
    // Each call of the returned function constructs a new T, default-constructed.
    return [] { return std::make_shared<T>(); };
}

// The Languages case expects the resource of the sender dropped and the request sent to the invite
// component of the sender's domain. Sending passes no sender at all: its from and fromName come
// from the signed-in session and the fixture's display name, and its e-mail address is escaped.
// LocationQuery keeps the full addresses on both ends and puts the id last. Attribute order
// doesn't matter, since the trees are compared parsed.
const RequestCase requestCases[] = {
    {"Languages", make<translator::InviteFriendLanguagesTranslator>(),
     [] { return std::make_shared<InviteFriendLanguages>(jid(QStringLiteral("alice@velmora.test/desk"))); },
     QStringLiteral("<iq xmlns='jabber:client' id='{id}' type='get' from='alice@velmora.test' to='invite.velmora.test'>"
                    "<query xmlns='http://velmora.net/protocol/inviteafriend' type='email'/></iq>")},
    {"Text", make<translator::InviteFriendMessageTranslator>(),
     [] { return std::make_shared<InviteFriendMessage>(jid(QStringLiteral("alice@velmora.test")), "fin"); },
     QStringLiteral("<iq xmlns='jabber:client' id='{id}' type='get' from='alice@velmora.test' to='invite.velmora.test'>"
                    "<query xmlns='http://velmora.net/protocol/inviteafriend#message' type='email' "
                    "iso_639_3_code='fin'/></iq>")},
    {"TextOfAHostileCode", make<translator::InviteFriendMessageTranslator>(),
     [] { return std::make_shared<InviteFriendMessage>(jid(QStringLiteral("alice@velmora.test")), HOSTILE); },
     QStringLiteral("<iq xmlns='jabber:client' id='{id}' type='get' from='alice@velmora.test' to='invite.velmora.test'>"
                    "<query xmlns='http://velmora.net/protocol/inviteafriend#message' type='email' "
                    "iso_639_3_code='a&apos;b&quot;c&amp;d&lt;e&gt;f%1g'/></iq>")},
    {"Sending", make<translator::SendInviteMessageTranslator>(),
     [] { return std::make_shared<SendInviteFriend>(nullptr, QStringLiteral("bob&co<x>@mail.test"), "eng"); },
     QStringLiteral("<iq xmlns='jabber:client' id='{id}' type='set' from='alice@velmora.test' to='invite.velmora.test'>"
                    "<query xmlns='http://velmora.net/protocol/inviteafriend' type='email' iso_639_3_code='eng' "
                    "emailAddress='bob&amp;co&lt;x&gt;@mail.test' "
                    "fromName='Al &amp; &lt;Ally&gt; &quot;A&apos;&quot;'/></iq>")},
    {"Contacts", make<translator::SendContactTranslator>(),
     [] {
         // The contacts are inserted out of order on purpose; the expected items are sorted by
         // address because the writer walks the QMap in key order.
         QMap<QString, QString> contacts;
         contacts.insert(QStringLiteral("b@velmora.test"), QStringLiteral("Bee"));
         contacts.insert(QStringLiteral("a@velmora.test"), NAME_WITH_MARKUP);
         contacts.insert(QStringLiteral("c@velmora.test"), QStringLiteral("Cee"));
         // Both addresses carry resources that the expected message must lose. The note's markup
         // shows up escaped in the body.
         return std::make_shared<SendContacts>(jid(QStringLiteral("alice@velmora.test/desk")),
                                               jid(QStringLiteral("bob@velmora.test/home")), contacts,
                                               QStringLiteral("meet <them> & 'us'"));
     },
     QStringLiteral("<message xmlns='jabber:client' from='alice@velmora.test' to='bob@velmora.test'>"
                    "<body>meet &lt;them&gt; &amp; 'us'</body><x xmlns='http://jabber.org/protocol/rosterx'>"
                    "<item jid='a@velmora.test' name='Al &amp; &lt;Ally&gt; &quot;A&apos;&quot;' action='add'/>"
                    "<item jid='b@velmora.test' name='Bee' action='add'/>"
                    "<item jid='c@velmora.test' name='Cee' action='add'/></x></message>")},
    {"ContactsWithoutNote", make<translator::SendContactTranslator>(),
     [] {
         // An empty note leaves the expected message without any body element.
         return std::make_shared<SendContacts>(jid(QStringLiteral("alice@velmora.test")),
                                               jid(QStringLiteral("bob@velmora.test")),
                                               QMap<QString, QString>{{QStringLiteral("c@velmora.test"), "C"}},
                                               QString());
     },
     QStringLiteral("<message xmlns='jabber:client' from='alice@velmora.test' to='bob@velmora.test'>"
                    "<x xmlns='http://jabber.org/protocol/rosterx'><item jid='c@velmora.test' name='C' "
                    "action='add'/></x></message>")},
    {"LocationQuery", make<translator::GetGeoLocationTranslator>(),
     [] { return std::make_shared<GetGeoLocation>(jid(QStringLiteral("bob@velmora.test/it's<odd>&\""))); },
     QStringLiteral("<iq type='get' from='alice@velmora.test/desk' to='bob@velmora.test/it&apos;s&lt;odd&gt;&amp;&quot;' "
                    "id='{id}'><geoloc xmlns='http://jabber.org/protocol/geoloc'/></iq>")},
};

// Uses each case's name as the test name, so the names must be unique and fit to serve as gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(ContactGroup, Requests, ::testing::ValuesIn(requestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- requests declined ----------------------------------------------------

struct DeclineCase {
    const char* name;
    std::function<std::shared_ptr<translator::TranslatorBase>()> translator;
    std::function<std::shared_ptr<Command>()> command;
    // False means the test signs in again with an empty string before translating. The cases named
    // WithoutServerDomain and LocationWithoutUser depend on that.
    bool signedIn;
};

void PrintTo(const DeclineCase& c, std::ostream* os) { *os << c.name; }

class Declined : public ContactTranslation, public ::testing::WithParamInterface<DeclineCase>
{
};

TEST_P(Declined, GiveNoStanza)
{
    // Only the cases that ask for it are re-signed; the rest run in the fixture's normal session.
    if (!GetParam().signedIn)
        signIn(QString());
    // The shared_ptr converts to false only when the translator returned no stanza.
    EXPECT_FALSE(GetParam().translator()->translateCommand(GetParam().command()));
}

// A roster request is a command none of these translators accepts, so it exercises each one's
// failed downcast.
std::shared_ptr<Command> otherCommand()
{
    return std::make_shared<GetRoster>();
}

// The LanguagesWithoutUser case declines a null sender even while signed in, whereas the Sending
// request accepts a null sender and takes the session's user instead. ContactsWithoutRecipient
// stops at the translator's check that both addresses are present.
const DeclineCase declineCases[] = {
    {"LanguagesWithoutServerDomain", make<translator::InviteFriendLanguagesTranslator>(),
     [] { return std::make_shared<InviteFriendLanguages>(jid(QStringLiteral("alice@velmora.test"))); }, false},
    {"TextWithoutServerDomain", make<translator::InviteFriendMessageTranslator>(),
     [] { return std::make_shared<InviteFriendMessage>(jid(QStringLiteral("alice@velmora.test")), "fin"); }, false},
    {"SendingWithoutServerDomain", make<translator::SendInviteMessageTranslator>(),
     [] { return std::make_shared<SendInviteFriend>(nullptr, "bob@mail.test", "fin"); }, false},
    {"LanguagesWithoutUser", make<translator::InviteFriendLanguagesTranslator>(),
     [] { return std::make_shared<InviteFriendLanguages>(nullptr); }, true},
    {"LanguagesOfAnotherCommand", make<translator::InviteFriendLanguagesTranslator>(), otherCommand, true},
    {"TextOfAnotherCommand", make<translator::InviteFriendMessageTranslator>(), otherCommand, true},
    {"SendingOfAnotherCommand", make<translator::SendInviteMessageTranslator>(), otherCommand, true},
    {"ContactsOfAnotherCommand", make<translator::SendContactTranslator>(), otherCommand, true},
    {"ContactsWithoutRecipient", make<translator::SendContactTranslator>(),
     [] {
         return std::make_shared<SendContacts>(jid(QStringLiteral("alice@velmora.test")), nullptr,
                                               QMap<QString, QString>{}, QString());
     },
     true},
    {"LocationOfAnotherCommand", make<translator::GetGeoLocationTranslator>(), otherCommand, true},
    {"LocationWithoutUser", make<translator::GetGeoLocationTranslator>(),
     [] { return std::make_shared<GetGeoLocation>(jid(QStringLiteral("bob@velmora.test/a"))); }, false},
};

INSTANTIATE_TEST_SUITE_P(ContactGroup, Declined, ::testing::ValuesIn(declineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- answers in -----------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::function<std::shared_ptr<translator::TranslatorBase>()> translator;
    std::function<std::shared_ptr<Command>()> command;
    QString reply;
    // The outcome translateResult must return.
    Transaction::TransactionResult result;
    // Checks what the answer left in the request.
    std::function<void(const std::shared_ptr<Command>&)> check;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Answers : public ContactTranslation, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(Answers, FillTheirRequest)
{
    // The command is kept so that the check can inspect what translateResult wrote into it.
    const auto command = GetParam().command();
    EXPECT_EQ(GetParam().translator()->translateResult(command, stanzaFrom(GetParam().reply)), GetParam().result);
    // Runs after translateResult whatever the outcome, so failure cases can also prove what the
    // request was left holding.
    GetParam().check(command);
}

std::shared_ptr<Command> languagesRequest()
{
    // A fresh request per case, so no answer from one case leaks into another's request.
    return std::make_shared<InviteFriendLanguages>(jid(QStringLiteral("alice@velmora.test")));
}

std::shared_ptr<Command> textRequest()
{
    return std::make_shared<InviteFriendMessage>(jid(QStringLiteral("alice@velmora.test")), "fin");
}

std::shared_ptr<Command> sendingRequest()
{
    // Takes its sender from the session, as in the request cases.
    return std::make_shared<SendInviteFriend>(nullptr, "bob@mail.test", "fin");
}

std::shared_ptr<Command> locationRequest()
{
    // The target address carries a resource, as a location query is addressed to a full address.
    return std::make_shared<GetGeoLocation>(jid(QStringLiteral("bob@velmora.test/home")));
}

// Wraps the given language elements in a template inside the languages query, so each case only
// writes what it varies.
QString languagesAnswer(const QString& inner)
{
    return QStringLiteral("<iq type='result' from='invite.velmora.test'><query "
                          "xmlns='http://velmora.net/protocol/inviteafriend'><template>%1</template></query></iq>")
        .arg(inner);
}

QString textAnswer(const QString& inner)
{
    // Same shape as languagesAnswer, but in the message namespace.
    return QStringLiteral("<iq type='result' from='invite.velmora.test'><query "
                          "xmlns='http://velmora.net/protocol/inviteafriend#message'><template>%1</template></query>"
                          "</iq>")
        .arg(inner);
}

// A server refusal with condition, code and a text holding escaped markup.
// serviceUnavailableAttached expects that text decoded as "no <mail>".
const QString ERROR_ANSWER = QStringLiteral(
    "<iq type='error' from='invite.velmora.test'><error type='cancel' code='503'><service-unavailable "
    "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>no &lt;mail&gt;"
    "</text></error></iq>");

auto languagesAre(QMap<QString, QString> expected)
{
    return [expected](const std::shared_ptr<Command>& command) {
        // The cast assumes the case paired this check with an InviteFriendLanguages request.
        EXPECT_EQ(std::dynamic_pointer_cast<InviteFriendLanguages>(command)->getLanguages(), expected);
    };
}

auto textIs(QString expected)
{
    return [expected](const std::shared_ptr<Command>& command) {
        EXPECT_EQ(std::dynamic_pointer_cast<InviteFriendMessage>(command)->getMessage(), expected);
    };
}

// Also demands that no error is attached. Cases where parsing fails use (0, 0), which means the
// position was never set.
auto positionIs(double latitude, double longitude)
{
    return [latitude, longitude](const std::shared_ptr<Command>& command) {
        const auto request = std::dynamic_pointer_cast<GetGeoLocation>(command);
        EXPECT_DOUBLE_EQ(request->getLatitude(), latitude);
        EXPECT_DOUBLE_EQ(request->getLongitude(), longitude);
        EXPECT_FALSE(request->getError());
    };
}

// Used for both a clean success and a failure that comes from the answer's content rather than
// from a server error element, in which case nothing gets attached.
void noErrorAttached(const std::shared_ptr<Command>& command)
{
    EXPECT_FALSE(std::dynamic_pointer_cast<Transaction>(command)->getError());
}

void serviceUnavailableAttached(const std::shared_ptr<Command>& command)
{
    const auto error = std::dynamic_pointer_cast<Transaction>(command)->getError();
    // ASSERT stops here when no error was attached, before the null error would be dereferenced
    // below.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->getCondition(), ErrorConditionEnum(SERVICE_UNAVAILABLE));
    EXPECT_EQ(error->getCode(), QStringLiteral("503"));
    EXPECT_EQ(error->getText(), QStringLiteral("no <mail>"));
}

// Code-to-name map. QMap equality ignores insertion order, so the order in the answer doesn't
// matter.
const QMap<QString, QString> TWO_LANGUAGES = {{"eng", "English"}, {"fin", "Suomi"}};

// In the first case "deu" is dropped for lacking a name. The second takes a sibling element with a
// different tag after the first. In the third, "fin" appears twice and the later name, Suomi,
// replaces Finnish. TextTrimmed expects surrounding whitespace removed and entities decoded, while
// blanks alone give an error and an empty text. For positions, only the first lat and lon count,
// and a missing, non-numeric or out-of-range value such as a latitude of 91 fails. The
// ForAnotherCommand cases check nothing, since the command isn't of the translator's type.
const AnswerCase answerCases[] = {
    {"LanguagesSkipAnElementWithoutName", make<translator::InviteFriendLanguagesTranslator>(), languagesRequest,
     languagesAnswer("<language iso_639_3_code='fin' iso_639_3_name='Suomi'/><language iso_639_3_code='deu'/>"
                     "<language iso_639_3_code='eng' iso_639_3_name='English'/>"),
     Transaction::TRANSACTION_SUCCESS, languagesAre(TWO_LANGUAGES)},
    {"LanguagesTakeAnElementOfAnotherNameAfterTheFirst", make<translator::InviteFriendLanguagesTranslator>(),
     languagesRequest,
     languagesAnswer("<language iso_639_3_code='fin' iso_639_3_name='Suomi'/>"
                     "<lang iso_639_3_code='eng' iso_639_3_name='English'/>"),
     Transaction::TRANSACTION_SUCCESS, languagesAre(TWO_LANGUAGES)},
    {"LanguagesKeepTheLaterNameOfACode", make<translator::InviteFriendLanguagesTranslator>(), languagesRequest,
     languagesAnswer("<language iso_639_3_code='fin' iso_639_3_name='Finnish'/>"
                     "<language iso_639_3_code='fin' iso_639_3_name='Suomi'/>"
                     "<language iso_639_3_code='eng' iso_639_3_name='English'/>"),
     Transaction::TRANSACTION_SUCCESS, languagesAre(TWO_LANGUAGES)},
    {"LanguagesReadMarkupBackUnchanged", make<translator::InviteFriendLanguagesTranslator>(), languagesRequest,
     languagesAnswer("<language iso_639_3_code='x&amp;y' iso_639_3_name='&lt;&quot;&apos;&gt;'/>"),
     Transaction::TRANSACTION_SUCCESS, languagesAre({{"x&y", "<\"'>"}})},
    {"LanguagesWithoutAQualifyingElement", make<translator::InviteFriendLanguagesTranslator>(), languagesRequest,
     languagesAnswer("<language iso_639_3_name='Suomi'/>"), Transaction::TRANSACTION_ERROR, noErrorAttached},
    {"LanguagesWithoutTemplate", make<translator::InviteFriendLanguagesTranslator>(), languagesRequest,
     QStringLiteral("<iq type='result'><query/></iq>"), Transaction::TRANSACTION_ERROR, noErrorAttached},
    {"LanguagesRefused", make<translator::InviteFriendLanguagesTranslator>(), languagesRequest, ERROR_ANSWER,
     Transaction::TRANSACTION_ERROR, serviceUnavailableAttached},
    {"TextTrimmed", make<translator::InviteFriendMessageTranslator>(), textRequest,
     textAnswer("<language iso_639_3_code='fin'><body>\n   Tule &amp; katso &lt;tästä&gt;\n </body></language>"),
     Transaction::TRANSACTION_SUCCESS, textIs(QStringLiteral("Tule & katso <tästä>"))},
    {"TextOfTheFirstLanguage", make<translator::InviteFriendMessageTranslator>(), textRequest,
     textAnswer("<language><body>first</body></language><language><body>second</body></language>"),
     Transaction::TRANSACTION_SUCCESS, textIs(QStringLiteral("first"))},
    {"TextOfBlanksOnly", make<translator::InviteFriendMessageTranslator>(), textRequest,
     textAnswer("<language><body>  \n </body></language>"), Transaction::TRANSACTION_ERROR, textIs(QString())},
    {"TextRefused", make<translator::InviteFriendMessageTranslator>(), textRequest, ERROR_ANSWER,
     Transaction::TRANSACTION_ERROR, serviceUnavailableAttached},
    {"SendingDone", make<translator::SendInviteMessageTranslator>(), sendingRequest,
     QStringLiteral("<iq type='result' from='invite.velmora.test'/>"), Transaction::TRANSACTION_SUCCESS,
     noErrorAttached},
    {"SendingRefused", make<translator::SendInviteMessageTranslator>(), sendingRequest, ERROR_ANSWER,
     Transaction::TRANSACTION_ERROR, serviceUnavailableAttached},
    {"Position", make<translator::GetGeoLocationTranslator>(), locationRequest,
     QStringLiteral("<iq type='result'><geoloc xmlns='http://jabber.org/protocol/geoloc'><lat>52.37</lat>"
                    "<lon>4.89</lon></geoloc></iq>"),
     Transaction::TRANSACTION_SUCCESS, positionIs(52.37, 4.89)},
    {"PositionOfTheFirstElements", make<translator::GetGeoLocationTranslator>(), locationRequest,
     QStringLiteral("<iq type='result'><geoloc><lat>-33.9</lat><lon>-179.5</lon><lat>1</lat><lon>2</lon></geoloc>"
                    "</iq>"),
     Transaction::TRANSACTION_SUCCESS, positionIs(-33.9, -179.5)},
    {"PositionWithoutLongitude", make<translator::GetGeoLocationTranslator>(), locationRequest,
     QStringLiteral("<iq type='result'><geoloc><lat>52.37</lat></geoloc></iq>"), Transaction::TRANSACTION_ERROR,
     positionIs(0, 0)},
    {"EmptyPosition", make<translator::GetGeoLocationTranslator>(), locationRequest,
     QStringLiteral("<iq type='result'><geoloc xmlns='http://jabber.org/protocol/geoloc'/></iq>"),
     Transaction::TRANSACTION_ERROR, positionIs(0, 0)},
    {"PositionThatIsNoNumber", make<translator::GetGeoLocationTranslator>(), locationRequest,
     QStringLiteral("<iq type='result'><geoloc><lat>north</lat><lon>4.89</lon></geoloc></iq>"),
     Transaction::TRANSACTION_ERROR, positionIs(0, 0)},
    {"PositionOutOfRange", make<translator::GetGeoLocationTranslator>(), locationRequest,
     QStringLiteral("<iq type='result'><geoloc><lat>91</lat><lon>4.89</lon></geoloc></iq>"),
     Transaction::TRANSACTION_ERROR, positionIs(0, 0)},
    {"PositionRefused", make<translator::GetGeoLocationTranslator>(), locationRequest, ERROR_ANSWER,
     Transaction::TRANSACTION_ERROR, serviceUnavailableAttached},
    {"LanguagesForAnotherCommand", make<translator::InviteFriendLanguagesTranslator>(), otherCommand,
     languagesAnswer("<language iso_639_3_code='fin' iso_639_3_name='Suomi'/>"), Transaction::TRANSACTION_ERROR,
     [](const std::shared_ptr<Command>&) {}},
    {"SendingForAnotherCommand", make<translator::SendInviteMessageTranslator>(), otherCommand,
     QStringLiteral("<iq type='result'/>"), Transaction::TRANSACTION_ERROR, [](const std::shared_ptr<Command>&) {}},
};

INSTANTIATE_TEST_SUITE_P(ContactGroup, Answers, ::testing::ValuesIn(answerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- shared contacts in ---------------------------------------------------

struct ContactsCase {
    // Test name, which also prints on failure.
    const char* name;
    QString xml;
    // Whether translateXmppStanza must return a command; when false, the remaining fields are not
    // compared.
    bool accepted;
    QMap<QString, QString> contacts;
    QString note;
};

void PrintTo(const ContactsCase& c, std::ostream* os) { *os << c.name; }

class ReceivedContacts : public ContactTranslation, public ::testing::WithParamInterface<ContactsCase>
{
};

TEST_P(ReceivedContacts, GiveTheContactsOffered)
{
    translator::SendContactTranslator translator;
    const auto command = std::dynamic_pointer_cast<SendContacts>(
        translator.translateXmppStanza(SEND_CONTACT_LIST, stanzaFrom(GetParam().xml)));
    // ASSERT, so a case whose acceptance is wrong stops before the command is dereferenced.
    ASSERT_EQ(static_cast<bool>(command), GetParam().accepted);
    if (!command)
        return;
    EXPECT_EQ(command->getContacts(), GetParam().contacts);
    EXPECT_EQ(command->getMessage(), GetParam().note);
    // A received command keeps the full addresses, resources included, from the message's
    // attributes.
    EXPECT_EQ(command->getFromJid()->toString(), QStringLiteral("bob@velmora.test/home"));
    EXPECT_EQ(command->getToJid()->toString(), QStringLiteral("alice@velmora.test/desk"));
}

QString fromBob(const QString& attributes, const QString& inner)
{
    // The two-argument arg fills %1 and %2 in one pass, so a "%" inside either value is not
    // substituted again. Attributes go inside the opening tag.
    return QStringLiteral("<message from='bob@velmora.test/home' to='alice@velmora.test/desk' %1>%2</message>")
        .arg(attributes, inner);
}

// The roster exchange namespace, matched exactly by the reader when it picks the payload.
const QString RX = QStringLiteral("http://jabber.org/protocol/rosterx");

// TwoContactsAndANote shows an item without action counting as an addition, a child group being
// ignored, and the note being trimmed. TheLaterNameOfAJidCounts keeps A2, because the second
// insert for the same key replaces the first. NoItems is still accepted, with an empty map.
// ErrorBounce is rejected even though its items are valid. Missing from or to, or a stanza that
// isn't a message, is rejected as well.
const ContactsCase contactsCases[] = {
    {"TwoContactsAndANote",
     fromBob("", "<body>  two of mine \n</body><x xmlns='" + RX + "'><item jid='a@x.test' name='A' action='add'/>"
                 "<item jid='b@x.test' name='B'><group>Friends</group></item></x>"),
     true, {{"a@x.test", "A"}, {"b@x.test", "B"}}, QStringLiteral("two of mine")},
    {"ItemsWithoutNameOrJidPassedOver",
     fromBob("", "<x xmlns='" + RX + "'><item jid='a@x.test'/><item name='B'/><item jid='c@x.test' name='C'/></x>"),
     true, {{"c@x.test", "C"}}, QLatin1String("")},
    {"TheLaterNameOfAJidCounts",
     fromBob("type='chat'", "<x xmlns='" + RX + "'><item jid='a@x.test' name='A1'/><item jid='a@x.test' name='A2'/>"
                            "</x>"),
     true, {{"a@x.test", "A2"}}, QLatin1String("")},
    {"DeletionsAndChangesAreNoAdditions",
     fromBob("", "<x xmlns='" + RX + "'><item jid='a@x.test' name='A' action='delete'/>"
                 "<item jid='b@x.test' name='B' action='modify'/><item jid='c@x.test' name='C' action='add'/></x>"),
     true, {{"c@x.test", "C"}}, QLatin1String("")},
    {"MarkupReadBackUnchanged",
     fromBob("", "<body>&lt;b&gt; &amp; &quot;q&quot; &apos;s&apos;</body><x xmlns='" + RX + "'>"
                 "<item jid='a@x.test' name='&lt;A&gt; &amp; &quot;&apos;'/></x>"),
     true, {{"a@x.test", "<A> & \"'"}}, QStringLiteral("<b> & \"q\" 's'")},
    {"TheNoteOfTheMessagesOwnNamespaceOnly",
     fromBob("", "<body xmlns='urn:example:other'>not this</body><body>  this one </body>"
                 "<x xmlns='" + RX + "'><item jid='a@x.test' name='A'/></x>"),
     true, {{"a@x.test", "A"}}, QStringLiteral("this one")},
    {"TheExchangePayloadAfterAnotherX",
     fromBob("", "<x xmlns='jabber:x:event'><composing/></x><x xmlns='" + RX + "'><item jid='a@x.test' name='A'/></x>"),
     true, {{"a@x.test", "A"}}, QLatin1String("")},
    {"NoItems", fromBob("", "<x xmlns='" + RX + "'/>"), true, {}, QLatin1String("")},
    {"ErrorBounce",
     fromBob("type='error'", "<x xmlns='" + RX + "'><item jid='a@x.test' name='A' action='add'/></x><error "
                             "type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"),
     false, {}, QString()},
    {"WithoutSender",
     QStringLiteral("<message to='alice@velmora.test/desk'><x xmlns='%1'><item jid='a@x.test' name='A'/></x></message>")
         .arg(RX),
     false, {}, QString()},
    {"WithoutRecipient",
     QStringLiteral("<message from='bob@velmora.test/home'><x xmlns='%1'><item jid='a@x.test' name='A'/></x></message>")
         .arg(RX),
     false, {}, QString()},
    {"NotAMessage", QStringLiteral("<iq from='bob@velmora.test/home' to='alice@velmora.test/desk'/>"), false, {},
     QString()},
};

INSTANTIATE_TEST_SUITE_P(ContactGroup, ReceivedContacts, ::testing::ValuesIn(contactsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Round trip through the writer and the reader. Contacts and note with markup must come back equal
// after escaping and parsing.
TEST_F(ContactTranslation, SharedContactsComeBackAsTheyWereSent)
{
    QMap<QString, QString> contacts;
    contacts.insert(QStringLiteral("a@x.test"), NAME_WITH_MARKUP);
    contacts.insert(QStringLiteral("b@x.test"), HOSTILE);
    translator::SendContactTranslator translator;
    const auto sent = translator.translateCommand(std::make_shared<SendContacts>(
        jid(QStringLiteral("alice@velmora.test/desk")), jid(QStringLiteral("bob@velmora.test")), contacts, HOSTILE));
    ASSERT_TRUE(sent);
    const auto read = std::dynamic_pointer_cast<SendContacts>(
        translator.translateXmppStanza(SEND_CONTACT_LIST, stanzaFrom(sent->toString())));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getContacts(), contacts);
    EXPECT_EQ(read->getMessage(), HOSTILE);
}

// These translators only answer their own requests, so a query from another client yields no
// command.
TEST_F(ContactTranslation, NothingOfTheInvitationOrLocationArrivesUnasked)
{
    const auto query = stanzaFrom(QStringLiteral("<iq type='get' from='bob@velmora.test/home' id='q1'><geoloc "
                                                 "xmlns='http://jabber.org/protocol/geoloc'/></iq>"));
    EXPECT_FALSE(translator::GetGeoLocationTranslator().translateXmppStanza(GET_GEOLOCATION, query));
    EXPECT_FALSE(translator::InviteFriendLanguagesTranslator().translateXmppStanza(INVITE_FRIEND_LANGUAGES, query));
}

// Registration must map each of the five command types to a translator of the matching class. A
// null or a wrong class fails the dynamic_cast.
TEST(ContactGroupRegistration, ServesItsFiveKinds)
{
    translator::registerContactTranslators();
    // TranslatorManager is reached as a singleton, so this test sees the registration made just
    // above.
    auto* manager = translator::TranslatorManager::getInstance();
    const auto served = [manager](CommandType type) { return manager->getTranslator(type).get(); };
    EXPECT_TRUE(dynamic_cast<translator::InviteFriendLanguagesTranslator*>(served(INVITE_FRIEND_LANGUAGES)));
    EXPECT_TRUE(dynamic_cast<translator::InviteFriendMessageTranslator*>(served(INVITE_FRIEND_MESSAGE)));
    EXPECT_TRUE(dynamic_cast<translator::SendInviteMessageTranslator*>(served(SEND_INVITE_FRIEND)));
    EXPECT_TRUE(dynamic_cast<translator::SendContactTranslator*>(served(SEND_CONTACT_LIST)));
    EXPECT_TRUE(dynamic_cast<translator::GetGeoLocationTranslator*>(served(GET_GEOLOCATION)));
}

} // namespace
