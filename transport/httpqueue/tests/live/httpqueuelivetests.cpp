/*
 * Sends one HTTPS GET through the queue to the TLS endpoint of a peer fixture, once with the
 * fixture's authority configured as trust anchor and once with no configured anchor. The first
 * case must get an HTTP status back with no error; the second must fail with exactly one TLS
 * handshake error.
 */
#include "httpqueue/httpqueuemanager.h"

#include "peers.h"
#include "settings/settingsmanager.h"
#include "testhome.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "testsupport.h"

using httpqueue::HttpQueueManager;
using httpqueue::HttpRequest;

namespace {

struct TrustCase {
    const char* name;
    bool trustTestAuthority;
    bool succeeds;
};
// Names each case by its name in the test output.
void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class HttpsThroughTheQueue : public ::testing::TestWithParam<TrustCase>
{
protected:
    void SetUp() override
    {
        // Test programs run side by side: each keeps its settings in its
        // own throw-away home, never in a store another one rewrites.
        ASSERT_TRUE(settings::SettingsManager::userSettings().fileName().startsWith(settings_test::testHome()));
    }
};

TEST_P(HttpsThroughTheQueue, CertificateIsVerifiedAgainstTheConfiguredAuthorities)
{
    const auto& env = peers::prosody();
    VELMORA_REQUIRE_PEER(env.valid, "the prosody fixture did not run");
    settings::SettingsManager::setBehaviorSetting(settings::UseProxy, false);
    // In the failing case the setting is removed rather than set empty, so no configured anchor is
    // left at all.
    if (GetParam().trustTestAuthority)
        settings::SettingsManager::setBehaviorSetting(settings::TrustAnchors, env.caFile);
    else
        settings::SettingsManager::userSettings().remove(
            settings::BehaviorSettingsEnum(settings::TrustAnchors).getDescription());
    HttpQueueManager::getInstance()->startup();
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/http-bind").arg(env.httpsPort)));
    // The address is an IP, so the certificate is checked against the fixture's domain instead.
    request.setPeerVerifyName(env.domain);
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("Connection", "close");
    auto queued = HttpQueueManager::getInstance()->addRequest(HttpRequest::GET, request, QByteArray());
    QSignalSpy errors(queued.get(), &HttpRequest::notifyError);
    QSignalSpy finished(queued.get(), &HttpRequest::notifyFinished);
    ASSERT_TRUE(test_support::waitUntil([&] { return finished.count() == 1; }, 10000));
    auto* reply = finished.first().first().value<QNetworkReply*>();
    ASSERT_NE(reply, nullptr);
    if (GetParam().succeeds) {
        EXPECT_EQ(errors.count(), 0);
        // Any positive status shows an HTTP response came back over the verified connection.
        EXPECT_GT(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
    } else {
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.first().first().toInt(), static_cast<int>(QNetworkReply::SslHandshakeFailedError));
    }
    // The reply handed over with the finish belongs to the test, which disposes of it.
    reply->deleteLater();
    HttpQueueManager::getInstance()->shutdown();
}

const TrustCase trustCases[] = {
    {"TrustedTestAuthority", true, true},
    {"UnknownAuthority", false, false},
};
INSTANTIATE_TEST_SUITE_P(HttpQueue, HttpsThroughTheQueue, ::testing::ValuesIn(trustCases),
                         [](const ::testing::TestParamInfo<TrustCase>& info) { return info.param.name; });

} // namespace
