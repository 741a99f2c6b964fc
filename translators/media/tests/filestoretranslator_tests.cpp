// The file store's list, download-address, delete and forward requests as the
// store receives them, its answers read back into the waiting request, and
// its notice of a new file. Names come from outside: whatever characters they
// hold, each request stays well-formed and carries them unchanged.
#include "../../roster_presence/tests/stanzatesting.h"

#include "command_library/filestorecommands.h"
#include "media_translators/filestoretranslators.h"
#include "object_library/filestorefiledata.h"
#include "translator/translatorbase.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace translator_testing;
using namespace command_library;
using object_library::FilestoreFileData;
using object_library::JabberId;

namespace {

const QString STORE = QStringLiteral("saf.velmora.test");

// Runs with the process in a time zone, restoring the one before.
class InTimeZone
{
public:
    explicit InTimeZone(const char* zone)
        : m_before(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~InTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_before;
    bool m_had;
};

// Wraps file elements in a result iq carrying the store's list payload. The id defaults to
// "list-1", and an empty `files` string gives an answer with an empty list.
QString listAnswer(const QString& files, const QString& id = QStringLiteral("list-1"))
{
    return QStringLiteral("<iq type='result' id='%1' from='saf.velmora.test'><list xmlns='velmora:filestore'>")
               .arg(id)
           + files + QStringLiteral("</list></iq>");
}

// Feeds one list answer through a fresh translator into a new FilestoreList aimed at STORE and
// returns what it stored. A result other than success is recorded as a test failure, but the
// stored files are still returned so the caller's checks also run.
QList<std::shared_ptr<FilestoreFileData>> readList(const QString& files)
{
    translator::FilestoreListTranslator translator;
    auto list = std::make_shared<FilestoreList>(STORE);
    EXPECT_EQ(translator.translateResult(list, stanzaFrom(listAnswer(files))), Transaction::TRANSACTION_SUCCESS);
    return list->getStoredFiles();
}

// One row per file element. `kept` says whether the element yields a stored file at all; the
// remaining fields are the values expected on that file when it does.
struct FileCase {
    const char* name;
    const char* file;        // a file element
    bool kept;
    const char* storedName;
    int size;
    const char* sender;
    const char* description;  // null: never set
    const char* tags;
    // Expected duration: 0 when the form gives none, -1 when the form's value is not a number.
    int duration;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ListedFile : public SignedInTest, public ::testing::WithParamInterface<FileCase>
{
};

// Sizes that don't read as a whole number come back as 0 (-1, letters, 4294967296), while
// 4294967295 comes back as 2147483647. Blanks around name and size are trimmed. A file without a
// name or a size is dropped. Only direct sender children count, trimmed, with the first one
// winning and an empty one ignored. In the form, only the first value of duration is read (" 42 "
// gives 42), a later repeated field overrides an earlier one, unknown fields are ignored, and a
// blank-padded var is not matched.
const FileCase fileCases[] = {
    {"Plain", "<file name='a.txt' size='12' hash='h'/>", true, "a.txt", 12, "", nullptr, "", 0},
    {"SizeMinusOne", "<file name='a' size='-1'/>", true, "a", 0, "", nullptr, "", 0},
    {"SizeLargestUnsigned", "<file name='a' size='4294967295'/>", true, "a", 2147483647, "", nullptr, "", 0},
    {"SizeBeyondUnsigned", "<file name='a' size='4294967296'/>", true, "a", 0, "", nullptr, "", 0},
    {"SizeLetters", "<file name='a' size='12kb'/>", true, "a", 0, "", nullptr, "", 0},
    {"SizeBlankPadded", "<file name=' a ' size=' 7 '/>", true, "a", 7, "", nullptr, "", 0},
    {"NoSize", "<file name='a'/>", false, "", 0, "", nullptr, "", 0},
    {"NoName", "<file size='3'/>", false, "", 0, "", nullptr, "", 0},
    {"HostileName", "<file name='&apos;&quot;&amp;&lt;&gt;%3' size='1'/>", true, "'\"&<>%3", 1, "", nullptr, "", 0},
    {"SenderAndDescription",
     "<file name='a' size='1'><sender> bob@velmora.test </sender><sender>carol</sender><desc> hi </desc></file>",
     true, "a", 1, "bob@velmora.test", "hi", "", 0},
    {"EmptySender", "<file name='a' size='1'><sender/></file>", true, "a", 1, "", nullptr, "", 0},
    {"SenderInsideFormIsNoSender",
     "<file name='a' size='1'><x xmlns='jabber:x:data'><sender>eve</sender></x></file>", true, "a", 1, "", nullptr,
     "", 0},
    {"FormFields",
     "<file name='a' size='1'><x xmlns='jabber:x:data'><field var='duration'><value> 42 </value><value>7</value>"
     "</field><field var='tags'><value> message </value></field><field var='other'><value>x</value></field></x></file>",
     true, "a", 1, "", nullptr, "message", 42},
    {"DurationLetters",
     "<file name='a' size='1'><x xmlns='jabber:x:data'><field var='duration'><value>long</value></field></x></file>",
     true, "a", 1, "", nullptr, "", -1},
    {"RepeatedFieldLaterWins",
     "<file name='a' size='1'><x xmlns='jabber:x:data'><field var='tags'><value>one</value></field>"
     "<field var='tags'><value>two</value></field></x></file>",
     true, "a", 1, "", nullptr, "two", 0},
    {"BlankPaddedFieldNameNotKnownInList",
     "<file name='a' size='1'><x xmlns='jabber:x:data'><field var=' tags '><value>m</value></field></x></file>", true,
     "a", 1, "", nullptr, "", 0},
};

TEST_P(ListedFile, ReadsAsTheStoreDescribesIt)
{
    const FileCase& c = GetParam();
    const auto files = readList(QString::fromUtf8(c.file));
    // A dropped file must leave the list empty, so nothing else is checked for it.
    if (!c.kept) {
        EXPECT_TRUE(files.isEmpty());
        return;
    }
    // ASSERT rather than EXPECT, so first() below never runs on an empty list.
    ASSERT_EQ(files.size(), 1);
    const auto& file = files.first();
    EXPECT_EQ(file->getName(), QString::fromUtf8(c.storedName));
    EXPECT_EQ(file->getSize(), c.size);
    EXPECT_EQ(file->getSender(), QString::fromUtf8(c.sender));
    // Tells a description never set, which must be a null QString, from one set to text.
    if (c.description)
        EXPECT_EQ(file->getDescription(), QString::fromUtf8(c.description));
    else
        EXPECT_TRUE(file->getDescription().isNull());
    EXPECT_EQ(file->getTags(), QString::fromUtf8(c.tags));
    EXPECT_EQ(file->getDuration(), c.duration);
    // Every listed file must come out marked received and unread, whatever the element holds.
    EXPECT_TRUE(file->getReceived());
    EXPECT_FALSE(file->getRead());
}

// Names each instantiated case after the row's name field.
INSTANTIATE_TEST_SUITE_P(Files, ListedFile, ::testing::ValuesIn(fileCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ZoneCase {
    const char* zone;
    const char* localDate;  // 2009-11-30T22:15:00 UTC in that zone
};

class StoreTimes : public SignedInTest, public ::testing::WithParamInterface<ZoneCase>
{
};

// Reads one dated file element through both the list reader and the notice reader under each zone,
// and checks that they agree.
TEST_P(StoreTimes, ListAndNoticeGiveTheSameInstantAndKey)
{
    // The guard lives for the whole test, so the list read, the notice read and the plain-date
    // read all happen in the chosen zone.
    InTimeZone zone(GetParam().zone);
    const QString file = QStringLiteral("<file name='a' size='1' date='2009-11-30T22:15:00.000Z'/>");
    const auto listed = readList(file);
    ASSERT_EQ(listed.size(), 1);
    const QDateTime date = listed.first()->getDate();
    // Whatever the process zone, the instant read must be 22:15 UTC.
    EXPECT_EQ(date.toUTC(), QDateTime(QDate(2009, 11, 30), QTime(22, 15), Qt::UTC));
    // toString formats in the date's own time spec, so the expected text shows the date is held in
    // local time. In Berlin, at UTC+1 in late November, it prints 23:15.
    EXPECT_EQ(date.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")), QString::fromLatin1(GetParam().localDate));
    // The list reader, like the notice reader, takes the date as the time
    // stamp when the form gives none, so both give one key.
    EXPECT_EQ(listed.first()->getTimestamp(), date);

    // The same file element, now delivered as a message from the store, must give the same date
    // and the same key as the listed file.
    translator::FilestoreFileReceivedTranslator notices;
    const auto command = std::dynamic_pointer_cast<FilestoreFileReceived>(notices.translateXmppStanza(
        FILE_RECEIVED, stanzaFrom(QStringLiteral("<message from='saf.velmora.test' id='n1'>") + file
                                  + QStringLiteral("</message>"))));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->getFile()->getDate(), date);
    EXPECT_EQ(command->getFile()->getKey(), listed.first()->getKey());

    // Without ".000Z" the same form reads the same.
    const auto plain = readList(QStringLiteral("<file name='a' size='1' date='2009-11-30T22:15:00'/>"));
    ASSERT_EQ(plain.size(), 1);
    // A date without a fraction or "Z" is still read as UTC. In Berlin it must equal the 22:15 UTC
    // instant, not 22:15 local.
    EXPECT_EQ(plain.first()->getDate(), date);
}

// One zone with no offset and one an hour east of UTC, so reading a date as local time would show
// up as a one-hour shift.
INSTANTIATE_TEST_SUITE_P(Zones, StoreTimes,
                         ::testing::Values(ZoneCase{"UTC", "2009-11-30T22:15:00"},
                                           ZoneCase{"Europe/Berlin", "2009-11-30T23:15:00"}),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in test names,
                             // so "Europe/Berlin" becomes "EuropeBerlin".
                             return QString::fromLatin1(info.param.zone).remove(QLatin1Char('/')).toStdString();
                         });

TEST(StoreTime, UnreadableStaysInvalid)
{
    // readTime gives an invalid QDateTime both for text it can't parse and for a null string,
    // rather than some default time.
    EXPECT_FALSE(translator::filestore_file::readTime(QStringLiteral("yesterday")).isValid());
    EXPECT_FALSE(translator::filestore_file::readTime(QString()).isValid());
}

// An answer with an empty list gives no files. An error answer yields TRANSACTION_ERROR, stores no
// files and leaves an error object on the command.
TEST_F(SignedInTest, EmptyListAndErrorAnswer)
{
    EXPECT_TRUE(readList(QString()).isEmpty());
    translator::FilestoreListTranslator translator;
    auto list = std::make_shared<FilestoreList>(STORE);
    EXPECT_EQ(translator.translateResult(
                  list, stanzaFrom(QStringLiteral("<iq type='error' id='l' from='saf.velmora.test'><error type='cancel'>"
                                                  "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                                  "</error></iq>"))),
              Transaction::TRANSACTION_ERROR);
    EXPECT_TRUE(list->getStoredFiles().isEmpty());
    ASSERT_TRUE(list->getError());
}

// The requests, each with a name that holds every character that could
// break pasted XML or be taken for a placeholder.
struct RequestCase {
    // `make` builds the command. `translator` builds the matching translator. `expected` builds
    // the expected stanza from the transaction id, which is only known once the command exists.
    const char* name;
    std::function<std::shared_ptr<Transaction>()> make;
    std::function<std::shared_ptr<translator::TranslatorBase>()> translator;
    std::function<QString(const QString& id)> expected;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// Appending "%2%3%5" means any placeholder substitution applied to text that already holds the
// name would visibly change it.
const QString NAME = HOSTILE + QStringLiteral("%2%3%5");
// The name as it must appear inside the attribute: the five XML special characters as entities,
// with every percent sequence left as it is.
const QString NAME_XML = QStringLiteral("a&apos;b&quot;c&amp;d&lt;e&gt;f%1g%2%3%5");

class FilestoreRequest : public SignedInTest, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(FilestoreRequest, CarriesTheNameUnchanged)
{
    const auto request = GetParam().make();
    // A fresh translator per case, so no state carries over between requests.
    const auto stanza = GetParam().translator()->translateCommand(request);
    // The expected stanza embeds this request's own transaction id.
    EXPECT_TRUE(producesXml(stanza, GetParam().expected(request->getTransactionId())));
}

const RequestCase requestCases[] = {
    {"List", [] { return std::make_shared<FilestoreList>(QStringLiteral("ignored")); },
     [] { return std::make_shared<translator::FilestoreListTranslator>(); },
     [](const QString& id) {
         // The list request has no name and goes to the store address, although the command was
         // built with "ignored".
         return QStringLiteral("<iq type='get' id='%1' to='saf.velmora.test'><list xmlns='velmora:filestore'/></iq>")
             .arg(id);
     }},
    {"Get", [] { return std::make_shared<FilestoreGet>(NAME, STORE); },
     [] { return std::make_shared<translator::FilestoreGetTranslator>(); },
     [](const QString& id) {
         // arg is applied to the template before NAME_XML is appended, so the percent sequences in
         // the expected name are not substituted.
         return QStringLiteral("<iq type='get' id='%1' to='saf.velmora.test'><get xmlns='velmora:filestore' name=\"")
                    .arg(id)
                + NAME_XML + QStringLiteral("\"/></iq>");
     }},
    {"Delete", [] { return std::make_shared<FilestoreDelete>(QStringLiteral("key"), NAME, QStringLiteral("x")); },
     [] { return std::make_shared<translator::FilestoreDeleteTranslator>(); },
     [](const QString& id) {
         // Delete is a set iq and names only the file. Neither the key nor the "x" given to the
         // command appears in the expected stanza.
         return QStringLiteral("<iq type='set' id='%1' to='saf.velmora.test'><delete xmlns='velmora:filestore' name=\"")
                    .arg(id)
                + NAME_XML + QStringLiteral("\"/></iq>");
     }},
    {"ForwardToTwo",
     [] {
         // Two recipients, one with an apostrophe in its resource, to check that each becomes its
         // own escaped to element, in order.
         return std::make_shared<FilestoreForward>(
             QStringLiteral("key"), NAME,
             JabberIdList{std::make_shared<JabberId>(QStringLiteral("bob@velmora.test")),
                          std::make_shared<JabberId>(QStringLiteral("carol@velmora.test/x'y"))},
             STORE);
     },
     [] { return std::make_shared<translator::FilestoreForwardTranslator>(); },
     [](const QString& id) {
         // Forward, unlike get and delete, carries the signed-in user's full JID as its from
         // attribute.
         return QStringLiteral("<iq type='set' id='%1' to='saf.velmora.test' from='alice@velmora.test/desk'>"
                               "<forward xmlns='velmora:filestore' name=\"")
                    .arg(id)
                + NAME_XML
                + QStringLiteral("\"><to>bob@velmora.test</to><to>carol@velmora.test/x&apos;y</to></forward></iq>");
     }},
    {"ForwardToNone",
     [] { return std::make_shared<FilestoreForward>(QStringLiteral("key"), QStringLiteral("n"), JabberIdList{}, STORE); },
     [] { return std::make_shared<translator::FilestoreForwardTranslator>(); },
     [](const QString& id) {
         // With no recipients, the forward element is still sent, holding no to children.
         return QStringLiteral("<iq type='set' id='%1' to='saf.velmora.test' from='alice@velmora.test/desk'>"
                               "<forward xmlns='velmora:filestore' name='n'>  </forward></iq>")
             .arg(id);
     }},
};

INSTANTIATE_TEST_SUITE_P(Requests, FilestoreRequest, ::testing::ValuesIn(requestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of these translators, given a FilestoreList, returns no stanza. The get translator reading
// an answer for a list command returns TRANSACTION_ERROR.
TEST_F(SignedInTest, WrongCommandGivesNoStanza)
{
    const auto other = std::make_shared<FilestoreList>(STORE);
    EXPECT_FALSE(translator::FilestoreGetTranslator().translateCommand(other));
    EXPECT_FALSE(translator::FilestoreDeleteTranslator().translateCommand(other));
    EXPECT_FALSE(translator::FilestoreForwardTranslator().translateCommand(other));
    EXPECT_EQ(translator::FilestoreGetTranslator().translateResult(other, stanzaFrom(QStringLiteral("<iq/>"))),
              Transaction::TRANSACTION_ERROR);
}

struct UrlCase {
    const char* name;
    const char* answer;  // the get element
    Transaction::TransactionResult result;
    const char* url;
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class DownloadAddress : public SignedInTest, public ::testing::WithParamInterface<UrlCase>
{
};

// The get command names "a b.txt", and the answer's get element must name the same file for its
// url to be taken.
TEST_P(DownloadAddress, ReadsTheAddress)
{
    auto get = std::make_shared<FilestoreGet>(QStringLiteral("a b.txt"), STORE);
    const QString answer = QStringLiteral("<iq type='result' id='g' from='saf.velmora.test'>")
                           + QString::fromUtf8(GetParam().answer) + QStringLiteral("</iq>");
    EXPECT_EQ(translator::FilestoreGetTranslator().translateResult(get, stanzaFrom(answer)), GetParam().result);
    EXPECT_EQ(get->getUrl(), QString::fromUtf8(GetParam().url));
}

// Parsing the XML decodes entities once. The translator then decodes one more level: "&amp;amp;b"
// becomes "&amp;b", then "&b". It does not decode a third level: "&amp;amp;lt;" stops at "&lt;".
// Percent encoding is never decoded. An answer for another file, or one without a get element, is
// an error with no url. A get without a url succeeds with an empty one.
const UrlCase urlCases[] = {
    {"Plain", "<get xmlns='velmora:filestore' name='a b.txt' url='https://h/f?a=1&amp;b=2'/>",
     Transaction::TRANSACTION_SUCCESS, "https://h/f?a=1&b=2"},
    {"EscapedOnceMore", "<get xmlns='velmora:filestore' name='a b.txt' url='https://h/f?a=1&amp;amp;b=&amp;quot;'/>",
     Transaction::TRANSACTION_SUCCESS, "https://h/f?a=1&b=\""},
    {"OnePassOnly", "<get xmlns='velmora:filestore' name='a b.txt' url='https://h/&amp;amp;lt;'/>",
     Transaction::TRANSACTION_SUCCESS, "https://h/&lt;"},
    {"PercentEncodingStays", "<get xmlns='velmora:filestore' name='a b.txt' url='https://h/a%20b%3c.txt'/>",
     Transaction::TRANSACTION_SUCCESS, "https://h/a%20b%3c.txt"},
    {"AnotherFile", "<get xmlns='velmora:filestore' name='other' url='https://h/x'/>", Transaction::TRANSACTION_ERROR,
     ""},
    {"NoGet", "<query xmlns='velmora:filestore'/>", Transaction::TRANSACTION_ERROR, ""},
    {"NoUrl", "<get xmlns='velmora:filestore' name='a b.txt'/>", Transaction::TRANSACTION_SUCCESS, ""},
};

INSTANTIATE_TEST_SUITE_P(Answers, DownloadAddress, ::testing::ValuesIn(urlCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A delete answer with an unknown payload and no type attribute still counts as success. A forward
// error answer yields TRANSACTION_ERROR and leaves an error object on the command.
TEST_F(SignedInTest, DeleteAndForwardAnswers)
{
    auto remove = std::make_shared<FilestoreDelete>(QStringLiteral("k"), QStringLiteral("n"), STORE);
    EXPECT_EQ(translator::FilestoreDeleteTranslator().translateResult(
                  remove, stanzaFrom(QStringLiteral("<iq id='d' from='saf.velmora.test'><x/></iq>"))),
              Transaction::TRANSACTION_SUCCESS);
    auto forward = std::make_shared<FilestoreForward>(QStringLiteral("k"), QStringLiteral("n"), JabberIdList{}, STORE);
    EXPECT_EQ(translator::FilestoreForwardTranslator().translateResult(
                  forward, stanzaFrom(QStringLiteral("<iq type='error' id='f'><error type='cancel'><not-allowed "
                                                     "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"))),
              Transaction::TRANSACTION_ERROR);
    ASSERT_TRUE(forward->getError());
}

// `command` says whether a FileReceived command is made at all. `notificationType` and
// `notificationId` are the values expected when it is.
struct FilestoreNoticeCase {
    const char* name;
    const char* message;
    bool command;
    const char* sender;
    int notificationType;
    const char* notificationId;
    const char* tags;
};

void PrintTo(const FilestoreNoticeCase& c, std::ostream* os) { *os << c.name; }

class NewFileNotice : public SignedInTest, public ::testing::WithParamInterface<FilestoreNoticeCase>
{
};

TEST_P(NewFileNotice, GivesOneRecordFromTheStoreOnly)
{
    const FilestoreNoticeCase& c = GetParam();
    const auto command = std::dynamic_pointer_cast<FilestoreFileReceived>(
        translator::FilestoreFileReceivedTranslator().translateXmppStanza(FILE_RECEIVED,
                                                                          stanzaFrom(QString::fromUtf8(c.message))));
    ASSERT_EQ(bool(command), c.command);
    if (!command)
        return;
    // The address comes back as STORE even when the message's from attribute is written in
    // capitals.
    EXPECT_EQ(command->getAddress(), STORE);
    const auto file = command->getFile();
    EXPECT_EQ(file->getSender(), QString::fromUtf8(c.sender));
    EXPECT_EQ(int(file->getNotificationType()), c.notificationType);
    EXPECT_EQ(file->getNotificationId(), QString::fromUtf8(c.notificationId));
    EXPECT_EQ(file->getTags(), QString::fromUtf8(c.tags));
    // None of these messages carries a date attribute, yet each file gets a valid date, and its
    // timestamp equals that date.
    EXPECT_TRUE(file->getDate().isValid());
    EXPECT_EQ(file->getTimestamp(), file->getDate());
    EXPECT_TRUE(file->getReceived());
    EXPECT_FALSE(file->getRead());
}

// Namespace of the file element in notices, spliced into each message literal and removed after
// the table.
#define FT "xmlns='http://jabber.org/protocol/si/profile/file-transfer'"
// A receipt request gives notification type 1, with the message id as the notification id, or an
// empty id when the message has none. A received element gives type 0. Without a sender child, the
// sender is the store's address. Only the first file is read. A blank-padded tags var is matched
// here, unlike in the list reader. Messages from a user, another domain, a node at the store's
// domain or no sender at all are refused, as are a file without a size and a message without a
// file.
const FilestoreNoticeCase noticeCases[] = {
    {"AsksForReceipt",
     "<message from='saf.velmora.test' id='m1'><file " FT " name='a' size='1'><sender>bob@velmora.test</sender></file>"
     "<request xmlns='urn:xmpp:receipts'/></message>",
     true, "bob@velmora.test", 1, "m1", ""},
    {"ReceiptWithoutId",
     "<message from='saf.velmora.test'><file " FT " name='a' size='1'/><request xmlns='urn:xmpp:receipts'/></message>",
     true, "saf.velmora.test", 1, "", ""},
    {"ReceivedIsNoRequest",
     "<message from='saf.velmora.test' id='m'><file " FT " name='a' size='1'/><received xmlns='urn:xmpp:receipts'/>"
     "</message>",
     true, "saf.velmora.test", 0, "", ""},
    {"StoreAddressInCapitals",
     "<message from='SAF.Velmora.Test' id='m'><file " FT " name='a' size='1'><sender>bob</sender></file></message>",
     true, "bob", 0, "", ""},
    {"TwoFilesFirstOnly",
     "<message from='saf.velmora.test'><file " FT " name='a' size='1'><sender>bob</sender></file><file " FT
     " name='b' size='2'/></message>",
     true, "bob", 0, "", ""},
    {"BlankPaddedTagsKnownInNotice",
     "<message from='saf.velmora.test'><file " FT " name='a' size='1'><x xmlns='jabber:x:data'><field var=' tags '>"
     "<value>message</value></field></x></file></message>",
     true, "saf.velmora.test", 0, "", "message"},
    {"FromAUser",
     "<message from='bob@velmora.test/res' id='m1'><file " FT " name='a' size='1'/><request xmlns='urn:xmpp:receipts'/>"
     "</message>",
     false, "", 0, "", ""},
    {"FromAnotherStore",
     "<message from='saf.evil.test' id='m1'><file " FT " name='a' size='1'/></message>", false, "", 0, "", ""},
    {"FromANodeOfTheStore",
     "<message from='x@saf.velmora.test' id='m1'><file " FT " name='a' size='1'/></message>", false, "", 0, "", ""},
    {"WithoutFrom", "<message id='m1'><file " FT " name='a' size='1'/></message>", false, "", 0, "", ""},
    {"FileWithoutSize", "<message from='saf.velmora.test'><file " FT " name='a'/></message>", false, "", 0, "", ""},
    {"NoFile", "<message from='saf.velmora.test'><body>x</body></message>", false, "", 0, "", ""},
};
#undef FT

// Names each notice case after the row's name field.
INSTANTIATE_TEST_SUITE_P(Notices, NewFileNotice, ::testing::ValuesIn(noticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
