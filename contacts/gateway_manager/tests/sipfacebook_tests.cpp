// The SIP gateway's provider table and the provider of its login, and the
// Facebook gateway's connect address.
#include "gatewaybus.h"

#include "gateway_manager/facebookgateway.h"
#include "gateway_manager/sipgateway.h"
#include "object_library/jabberid.h"
#include "object_library/logindata.h"

#include <QSet>
#include <QSignalSpy>

namespace {

using gateway_manager::SipGateway;

// Wraps a Latin-1 literal in a shared JabberId, the form the gateway constructors take.
std::shared_ptr<object_library::JabberId> jid(const char* text)
{
    return std::make_shared<object_library::JabberId>(QString::fromLatin1(text));
}

// One case of the provider lookup: a login username and the provider expected from it.
struct LoginRow {
    const char* username;  // nullptr: no login data
    SipGateway::SipGatewayEnum provider;
};

class SipProviderOfLogin : public ::testing::TestWithParam<LoginRow>
{
};

// A new gateway without a login reads OTHER; after setLoginCredentials the provider follows the
// domain part of the username.
TEST_P(SipProviderOfLogin, DomainPartNamesTheProvider)
{
    SipGateway sip(QStringLiteral("SIP"), jid("sip.velmora.test"), shared::SIP_GATEWAY);
    // The password is fixed, so only the username can decide the provider.
    if (GetParam().username)
        sip.setLoginCredentials(object_library::LoginData(QString::fromUtf8(GetParam().username), QStringLiteral("pw")));
    EXPECT_EQ(sip.getCurrentType(), GetParam().provider);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SipProviderOfLogin,
    ::testing::Values(LoginRow{nullptr, SipGateway::OTHER},
                      LoginRow{"bob@badartel.example", SipGateway::BADARTEL},
                      LoginRow{"bob@badartel.example/192.0.2.31", SipGateway::BADARTEL},
                      LoginRow{"bob@Badartel.example", SipGateway::OTHER},  // exact comparison
                      LoginRow{"vyke.example", SipGateway::VYKE},            // no "@": the whole text
                      LoginRow{"vyke.example/vyke.example", SipGateway::VYKE},
                      LoginRow{"bob", SipGateway::OTHER},
                      LoginRow{"bob@", SipGateway::OTHER},                   // empty domain is not OTHER's
                      LoginRow{"bob@fastvoip.example/sip.fastvoip.example", SipGateway::FASTVOIP},
                      LoginRow{"bob@sip.fastvoip.example", SipGateway::OTHER}));

// The keys come back in enum order, 0 to 11, and every record but OTHER has a non-empty domain.
// Eleven distinct domains among the eleven providers show that no two providers share one, so a
// domain names at most one provider.
TEST(SipProviders, TheTableHoldsTwelveDistinctProviders)
{
    SipGateway sip(QStringLiteral("SIP"), jid("sip.velmora.test"), shared::SIP_GATEWAY);
    const auto keys = sip.getAvailableSipGateways();
    ASSERT_EQ(keys.size(), 12);
    QSet<QString> domains;
    for (int i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(static_cast<int>(keys.at(i)), i);
        const auto data = sip.getGatewayData(keys.at(i));
        ASSERT_TRUE(data);
        if (keys.at(i) == SipGateway::OTHER)
            continue;
        EXPECT_FALSE(data->domain.isEmpty());
        // Placeholders under a reserved name until the service names its hosts.
        EXPECT_TRUE(data->domain.endsWith(QStringLiteral(".example"))) << data->domain.toStdString();
        domains.insert(data->domain);
    }
    EXPECT_EQ(domains.size(), 11);
    const auto other = sip.getGatewayData(SipGateway::OTHER);
    EXPECT_EQ(other->name, QStringLiteral("Other"));
    EXPECT_TRUE(other->domain.isEmpty() && other->server.isEmpty() && other->prefix.isEmpty());
    EXPECT_EQ(sip.getGatewayData(SipGateway::BADARTEL)->prefix, QStringLiteral("31"));
    EXPECT_EQ(sip.getGatewayData(SipGateway::VOX_MOBILE)->id, QStringLiteral("voxmobile"));
    // Values just outside 0..11, on either side, give a null record.
    EXPECT_FALSE(sip.getGatewayData(static_cast<SipGateway::SipGatewayEnum>(12)));
    EXPECT_FALSE(sip.getGatewayData(static_cast<SipGateway::SipGatewayEnum>(-1)));
    // A second call still lists 12 keys, so reading the table does not grow it.
    EXPECT_EQ(sip.getAvailableSipGateways().size(), 12);
    // Two lookups of one key return the same pointer.
    EXPECT_EQ(sip.getGatewayData(SipGateway::NYMGO), sip.getGatewayData(SipGateway::NYMGO));  // shared record
}

// One answer to the second connect-address request, with the address notifyUrl announces for it
// and the address getUrl keeps afterwards.
struct UrlRow {
    const char* name;
    const char* answer;  // nullptr: an error answer
    const char* announced;
    const char* stored;  // after a first answer of "https://fb.velmora.test/connect"
};

class FacebookConnectUrl : public GatewayBus, public ::testing::WithParamInterface<UrlRow>
{
};

// The gateway sends its request to its own jid, under the connect namespace, while being built.
TEST_P(FacebookConnectUrl, OnlyAWebAddressIsStored)
{
    gateway_manager::FacebookGateway facebook(QStringLiteral("Facebook"), jid("fb.velmora.test"), shared::FB_GATEWAY);
    ASSERT_EQ(channel->sent.size(), 1);  // asked at once
    EXPECT_EQ(lastSent().attribute(QStringLiteral("to")), QStringLiteral("fb.velmora.test"));
    EXPECT_EQ(lastSent().firstChildElement().attribute(QStringLiteral("xmlns")), QStringLiteral("velmora:facebook:connect"));
    // The spy is made after construction, so the first answer is signal 1 and the row's answer is
    // signal 2.
    QSignalSpy urls(&facebook, &gateway_manager::FacebookGateway::notifyUrl);
    answer(QStringLiteral("<connect xmlns='velmora:facebook:connect'>https://fb.velmora.test/connect</connect>"));
    EXPECT_EQ(facebook.getUrl(), QStringLiteral("https://fb.velmora.test/connect"));

    // requestUrl sends one more request, and each answered request is announced once.
    facebook.requestUrl();
    ASSERT_EQ(channel->sent.size(), 2);
    const UrlRow& row = GetParam();
    if (row.answer) {
        // The answer is escaped before it goes into the element, so the "&" of the Https row
        // arrives as text and both query parameters are stored.
        QString text = QString::fromUtf8(row.answer).toHtmlEscaped();
        answer(QStringLiteral("<connect xmlns='velmora:facebook:connect'>%1</connect>").arg(text));
    } else {
        answer(QString(), true);
    }
    // A refused answer is announced too, with an empty address.
    ASSERT_EQ(urls.count(), 2);
    EXPECT_EQ(urls.at(1).at(0).toString(), QString::fromUtf8(row.announced));
    EXPECT_EQ(facebook.getUrl(), QString::fromUtf8(row.stored));
}

// Only http and https addresses with a host are stored. An empty answer also replaces the stored
// address with empty text, while an error answer, another scheme, a missing host or a relative
// path keep the first answer's address. Rows are named by their first field.
INSTANTIATE_TEST_SUITE_P(
    Table, FacebookConnectUrl,
    ::testing::Values(
        UrlRow{"Https", "https://www.facebook.example/dialog?x=1&y=2", "https://www.facebook.example/dialog?x=1&y=2",
               "https://www.facebook.example/dialog?x=1&y=2"},
        UrlRow{"Http", "http://fb.velmora.test/c", "http://fb.velmora.test/c", "http://fb.velmora.test/c"},
        UrlRow{"Empty", "", "", ""},
        UrlRow{"Error", nullptr, "", "https://fb.velmora.test/connect"},
        UrlRow{"Script", "javascript:alert(1)", "", "https://fb.velmora.test/connect"},
        UrlRow{"File", "file:///etc/passwd", "", "https://fb.velmora.test/connect"},
        UrlRow{"NoHost", "https:///path", "", "https://fb.velmora.test/connect"},
        UrlRow{"Relative", "connect/here", "", "https://fb.velmora.test/connect"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
