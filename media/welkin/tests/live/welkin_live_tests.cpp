// The web pages' addresses through the fixture's Prosody, with the token
// component played by a scripted component at "token.<domain>": the query
// of each kind arrives in its shape, and every answer, error, misaddressed
// or plain-http answer and silence reaches the caller as the right signal.
#include "liveclient.h"
#include "peers.h"
#include "session_manager/clientinformationfunctor.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testhome.h"
#include "testsupport.h"
#include "version_manager/versionmanager.h"
#include "welkin/welkinmanager.h"
#include "xmpp_connection/xmppconnection.h"

#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

using command_library::Transaction;
using session_manager::SessionManager;
using welkin::WelkinManager;

namespace {

// The resource used for the test sign-in; the expected query's sender is the account's full
// address ending in it.
const QString RESOURCE = QStringLiteral("velmoramac9");

// An element as text with its attributes sorted and blank text dropped; the
// root's "xmlns" and "xml:lang", added on the component's side, are left out.
QString canonical(const QDomElement& element, bool root = true)
{
    // Attributes are gathered as name="value" strings so they can be sorted as text.
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        // Only the root's xmlns and xml:lang are skipped; a child's xmlns, such as the query's
        // namespace, stays in the comparison.
        if (root && (attribute.name() == QLatin1String("xmlns") || attribute.name() == QLatin1String("xml:lang")))
            continue;
        attributes << attribute.name() + QLatin1String("=\"") + attribute.value() + QLatin1Char('"');
    }
    // Sorting makes attribute order irrelevant, since the component and the expected tree may
    // write attributes in different orders.
    attributes.sort();
    QString text = QLatin1Char('<') + element.tagName();
    for (const QString& attribute : attributes)
        text += QLatin1Char(' ') + attribute;
    text += QLatin1Char('>');
    // Children are visited in document order, so element order still counts; text that is only
    // whitespace is dropped, and other text is kept as it is.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            text += canonical(child.toElement(), false);
        else if (child.isText() && !child.nodeValue().trimmed().isEmpty())
            text += child.nodeValue();
    }
    return text + QLatin1String("</") + element.tagName() + QLatin1Char('>');
}

// Text is parsed first; a parse failure is reported with the offending text, but the test still
// goes on to the comparison.
QString canonical(const QString& xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
    return canonical(document.documentElement());
}

enum Kind { SHOP, HOME };

// One answer the scripted component gives and the signal the caller should receive.
struct AnswerCase {
    const char* name;
    Kind kind;
    QStringList options;
    bool ready;          // the ready signal, else the error signal
    // Compared with the ready signal's result: the cases with an address use 0, and the two
    // unanswered cases use 2.
    int result;          // of the ready signal
    const char* text;    // the address or the error text
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class WelkinLive : public ::testing::TestWithParam<AnswerCase>
{
protected:
    // Probes the fixture's client port once for the whole suite, waiting a scaled 2000 ms; SetUp
    // reads the flag.
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        QTcpSocket probe;
        probe.connectToHost(peers::prosody().host, static_cast<quint16>(peers::prosody().c2sPort));
        running = peers::prosody().valid && probe.waitForConnected(test_support::scaled(2000));
    }

    void SetUp() override
    {
        // Without the fixture, every case fails here with this message instead of being skipped.
        ASSERT_TRUE(running) << "the prosody fixture is not running";
        peers::pointClientAtProsody();
        translator::registerSessionTranslators();
        WelkinManager::registerTranslators();
        // 0 leaves each request its own time-out; the manager is one shared instance, so a
        // shortened value from an earlier case must not carry over.
        WelkinManager::getInstance()->setRequestTimeout(0);
        session_manager::LoginSequenceController::clearStepManagers();
        session = SessionManager::getInstance();
    }

    void TearDown() override
    {
        peers::signOutAndWait(session);
        token.stop();
        // Reset again in case the test body shortened it.
        WelkinManager::getInstance()->setRequestTimeout(0);
    }

    void signIn()
    {
        // Allows up to 20000 ms for the sign-in to finish.
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), RESOURCE, 20000));
    }

    static bool running;
    SessionManager* session = nullptr;
    peers::Component token;
};

bool WelkinLive::running = false;

TEST_P(WelkinLive, AnswerReachesTheCallerAsItsSignal)
{
    const AnswerCase& c = GetParam();
    ASSERT_TRUE(token.start(QStringLiteral("token_service.py"), QStringLiteral("token"), c.options));
    signIn();
    WelkinManager* manager = WelkinManager::getInstance();
    // These two answers never reach the client, so the request must end by its own time-out; 800
    // ms keeps that well inside the 10000 ms wait below.
    if (c.options.contains(QStringLiteral("--silent")) || c.options.contains(QStringLiteral("--to-bare")))
        manager->setRequestTimeout(800);
    const bool shop = c.kind == SHOP;
    // Spies only on the pair of signals for the kind under test.
    QSignalSpy ready(manager, shop ? &WelkinManager::notifyRequestAvatarShopUrlReady
                                   : &WelkinManager::notifyRequestWelkinHomeUrlReady);
    QSignalSpy error(manager, shop ? &WelkinManager::notifyRequestAvatarShopUrlError
                                   : &WelkinManager::notifyRequestWelkinHomeUrlError);
    if (shop)
        manager->requestAvatarShopUrl();
    else
        manager->requestWelkinHomeUrl();
    // Waits up to 10000 ms for either signal, then 50 ms more, so that a second, late signal would
    // show in the counts below.
    ASSERT_TRUE(test_support::waitUntil([&] { return ready.count() + error.count() > 0; }, 10000));
    test_support::waitPeriod(50);
    ASSERT_EQ(ready.count(), c.ready ? 1 : 0);
    ASSERT_EQ(error.count(), c.ready ? 0 : 1);
    if (c.ready) {
        // value<> turns the queued argument back into the enum before it is compared with the
        // case's int.
        EXPECT_EQ(ready.first().at(0).value<Transaction::TransactionResult>(), c.result);
        EXPECT_EQ(ready.first().at(1).toString(), QLatin1String(c.text));
    } else {
        EXPECT_EQ(error.first().at(0).toString(), QLatin1String(c.text));
    }

    // The query as the component read it.
    QJsonObject query;
    // The component writes one JSON object per line; the last "query" event is taken as the query
    // it read.
    for (const QByteArray& line : token.lines()) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value("event").toString() == QLatin1String("query"))
            query = event;
    }
    ASSERT_FALSE(query.isEmpty());
    const peers::ProsodyEnvironment& env = peers::prosody();
    const version_manager::Version version = version_manager::VersionManager::getInstance()->getCurrentVersion();
    QDomDocument expected;
    QDomElement iq = expected.createElement("iq");
    // The sender must be the full address: the account's address followed by "/velmoramac9".
    iq.setAttribute("from", env.jid(QStringLiteral("alice")) + QLatin1Char('/') + RESOURCE);
    // The component's own address, which the translator builds as "token." followed by the server
    // domain.
    iq.setAttribute("to", env.componentDomain(QStringLiteral("token")));
    iq.setAttribute("type", "get");
    // The id is taken from what arrived, because the transaction id is not known before the
    // request is made.
    iq.setAttribute("id", query.value("id").toString());
    expected.appendChild(iq);
    QDomElement body = expected.createElement("query");
    body.setAttribute("xmlns", "velmora:token");
    iq.appendChild(body);
    const auto add = [&expected](QDomElement parent, const QString& name, const QString& text) {
        QDomElement element = expected.createElement(name);
        // Empty text adds no text node, giving an empty element, as the translator writes for the
        // home page's category.
        if (!text.isEmpty())
            element.appendChild(expected.createTextNode(text));
        parent.appendChild(element);
        return element;
    };
    add(body, "type", "shop");
    // The branch the client reports, upper-cased; the query must carry the same value through the
    // version manager.
    add(body, "branch", session_manager::ClientInformationFunctor::osBranch().toUpper());
    QDomElement versionElement = add(body, "version", QString());
    add(versionElement, "major", QString::number(version.getMajor()));
    add(versionElement, "minor", QString::number(version.getMinor()));
    add(body, "category", shop ? QStringLiteral("avatar") : QString());
    // Both sides go through canonical, so attribute order, blank text and the root's xmlns and
    // xml:lang do not count, while the query's namespace does.
    EXPECT_EQ(canonical(query.value("xml").toString()), canonical(expected.documentElement()));
}

// The options choose the component's answer: --url sets its address, --error its error code or
// none, --silent gives no answer and --to-bare answers the bare address. The plain http address is
// refused by the translator and reaches the caller as "Unknown".
const AnswerCase answerCases[] = {
    {"ShopAddress", SHOP, {}, true, 0, "https://welkin.velmora.test/shop?token=abc&lang=en"},
    {"HomeAddress", HOME, {"--url", "https://welkin.velmora.test/home"}, true, 0, "https://welkin.velmora.test/home"},
    {"Error404", SHOP, {"--error", "404"}, false, 0, "404"},
    {"ErrorWithoutCode", HOME, {"--error", "nocode"}, false, 0, ""},
    // The server keeps an answer to the account's bare address to itself, so
    // the request times out (the translator's own refusal of such an answer
    // is in the unit tests).
    {"AnswerToTheBareAddressNeverArrives", SHOP, {"--to-bare"}, true, 2, ""},
    {"PlainHttpAddress", HOME, {"--url", "http://welkin.velmora.test/home"}, false, 0, "Unknown"},
    {"TimeOut", SHOP, {"--silent"}, true, 2, ""},
};

INSTANTIATE_TEST_SUITE_P(Answers, WelkinLive, ::testing::ValuesIn(answerCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
