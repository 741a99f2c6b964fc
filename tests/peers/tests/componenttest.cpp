// The fixture's component port: a scripted service component connects as
// <label>.<domain>, and a second one for the same address is refused.
#include "peers.h"

#include <gtest/gtest.h>

namespace {

TEST(PeersComponent, ConnectsAsServiceComponent)
{
    ASSERT_TRUE(peers::prosody().valid) << "the prosody fixture did not run";
    ASSERT_GT(peers::prosody().componentPort, 0);
    ASSERT_TRUE(peers::prosody().componentLabels.contains(QStringLiteral("avatar")));
    peers::Component avatar;
    ASSERT_TRUE(avatar.start(QStringLiteral("recorder.py"), QStringLiteral("avatar")));
    peers::Component second;
    EXPECT_FALSE(second.start(QStringLiteral("recorder.py"), QStringLiteral("avatar"), {}, 5000));
}

TEST(PeersComponent, UndeclaredLabelIsRefused)
{
    ASSERT_TRUE(peers::prosody().valid) << "the prosody fixture did not run";
    peers::Component stranger;
    EXPECT_FALSE(stranger.start(QStringLiteral("recorder.py"), QStringLiteral("undeclared"), {}, 5000));
}

}  // namespace
