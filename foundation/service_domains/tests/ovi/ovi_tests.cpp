// With the "--ovi" start option, kind 18 is known: as a domain, with its
// prefix and with its display name. The flag is set before anything in this
// program classifies a domain or reads a display name.
#include "service_domains/serviceenums.h"

#include <gtest/gtest.h>
#include "testsupport.h"

namespace {

const bool oviStarted = (shared::ServiceEnums::isOviActive = true);

TEST(OviGateway, KnownWhenStartedWithTheOption)
{
    ASSERT_TRUE(oviStarted);
    const shared::ServiceEnums* domains = shared::ServiceEnums::getInstance();
    EXPECT_EQ(domains->getGatewayFromDomain("ovi"), shared::OVI_GATEWAY);
    EXPECT_EQ(domains->getGatewayFromDomain("ovi.velmora.com"), shared::OVI_GATEWAY);
    EXPECT_EQ(domains->getGatewayDomainPrefix(shared::OVI_GATEWAY), QString("ovi."));
    EXPECT_EQ(shared::VelmoraGatewaysEnum(shared::OVI_GATEWAY).getDescription(), QString("Ovi"));
}

} // namespace
