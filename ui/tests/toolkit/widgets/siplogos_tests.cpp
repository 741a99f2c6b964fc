// The logos of the SIP providers the call settings offer, as the shipped
// tree holds them: every provider of the SIP gateway's table has one of its
// own, named by the provider's short id, so the paid-call helper and the
// image generator find it without falling back to the generic one.
#include "gateway_manager/sipgateway.h"
#include "object_library/jabberid.h"
#include "ui/toolkit/imagegenerator.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using gateway_manager::SipGateway;

QImage pixelsOf(const QPixmap& picture)
{
    return picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(SipProviderLogos, EveryProviderHasALogoOfItsOwn)
{
    const SipGateway gateway(QStringLiteral("SIP"),
                             std::make_shared<object_library::JabberId>(QStringLiteral("sip.velmora.com")),
                             shared::SIP_GATEWAY);
    const auto* generator = desktop_ui::ImageGenerator::getInstance();
    const QImage generic = pixelsOf(generator->GetPixmap(QStringLiteral("other_logo_32"), QStringLiteral(":/sip_providers/")));
    ASSERT_FALSE(generic.isNull()) << "the logo of a login of no listed provider";
    QSet<QString> ids;
    for (const SipGateway::SipGatewayEnum key : gateway.getAvailableSipGateways()) {
        const auto provider = gateway.getGatewayData(key);
        ASSERT_TRUE(provider);
        ids.insert(provider->id);
        // As the paid-call helper asks for it.
        const QPixmap logo = generator->GetPixmap(provider->id + QStringLiteral("_logo_32"), QStringLiteral(":/sip_providers/"));
        ASSERT_FALSE(logo.isNull()) << provider->id.toStdString();
        EXPECT_EQ(logo.size(), QSize(32, 32)) << provider->id.toStdString();
        // As the call window asks for it, in any case: the provider's own.
        EXPECT_EQ(pixelsOf(generator->GetCallGatewayPixmap(provider->id.toUpper())), pixelsOf(logo))
            << provider->id.toStdString();
        if (key != SipGateway::OTHER) {
            EXPECT_NE(pixelsOf(logo), generic) << provider->id.toStdString();
        }
    }
    EXPECT_EQ(ids.size(), gateway.getAvailableSipGateways().size()) << "one id per provider";
    EXPECT_TRUE(ids.contains(QStringLiteral("other")));
}

} // namespace
