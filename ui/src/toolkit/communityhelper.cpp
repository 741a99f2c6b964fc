/*
 * Answers the interface's questions about a gateway by reading its kind, state and error message
 * from the gateway object. Texts are translated with the gateway's own text as the source, under a
 * context chosen for each purpose. Capabilities are asked of the shared capabilities map. The
 * single instance keeps no state, so its methods can be called in any order. Every method that
 * takes a gateway checks for null first and answers empty, a default or false.
 */
#include "ui/toolkit/communityhelper.h"

#include <QCoreApplication>

#include "gateway_manager/gateway.h"
#include "gateway_manager/gatewaycapabilitiesmap.h"
#include "ui/toolkit/imagegenerator.h"

namespace desktop_ui {

namespace {

// The gateway's own text is the translation source, so a text with no translation comes back
// unchanged. The named byte array keeps the pointer valid for the call.
QString gatewayTranslated(const char* context, const QString& source)
{
    // Qt 6 reads translation sources as UTF-8.
    const QByteArray bytes = source.toUtf8();
    return QCoreApplication::translate(context, bytes.constData());
}

// SIP accounts are treated as nameless: they get an empty name and the generic "username" label.
bool isSip(const CommunityHelper::GatewayPtr& gateway)
{
    return gateway->getKind().getValue() == shared::SIP_GATEWAY;
}

// Wraps the raw bits in the map's capability type so the shared map is asked once.
bool hasCapability(const shared::VelmoraGatewaysEnum& kind, unsigned int bits)
{
    return gateway_manager::GatewayCapabilitiesMap::getInstance()->hasCapability(
        kind, gateway_manager::GatewayCapabilitiesMap::GatewayCapabilities(bits));
}

} // namespace

CommunityHelper* CommunityHelper::getInstance()
{
    static CommunityHelper instance;
    return &instance;
}

QPixmap CommunityHelper::getCommunityIcon(GatewayPtr gateway, int size) const
{
    if (!gateway)
        return QPixmap();
    // The resource name is built from the lower-cased kind description. For example, a description
    // "Xyz" at size 24 looks for "xyz-community-24" under ":/communities/".
    const QString stem = gateway->getKind().getDescription().toLower();
    const QString folder = QStringLiteral(":/communities/");
    QPixmap icon = ImageGenerator::getInstance()->GetPixmap(stem + QStringLiteral("-community-") + QString::number(size),
                                                            folder);
    if (!icon.isNull())
        return icon;
    // Fallback: the 32-pixel image, scaled to the requested height with its aspect ratio kept.
    icon = ImageGenerator::getInstance()->GetPixmap(stem + QStringLiteral("-community-32"), folder);
    if (!icon.isNull() && size > 0)
        icon = icon.scaledToHeight(size, Qt::SmoothTransformation);
    return icon;
}

QString CommunityHelper::getGatewayName(GatewayPtr gateway) const
{
    if (!gateway || isSip(gateway))
        return QString();
    return gatewayTranslated("GatewaysName", gateway->getKind().getDescription());
}

QString CommunityHelper::getUserIdType(GatewayPtr gateway) const
{
    // Without a gateway, or for SIP, the generic label has its own translation. Otherwise the
    // kind's description, translated in the user-id context, is the label.
    if (!gateway || isSip(gateway))
        return QCoreApplication::translate("GatewayUserIdType", "username");
    return gatewayTranslated("GatewayUserIdType", gateway->getKind().getDescription());
}

QString CommunityHelper::userNameExample(GatewayPtr gateway, bool asMailAddress) const
{
    // If the kind uses plain user names and no mail address is asked for, the answer is the bare
    // "firstname.lastname". Otherwise the kind's domain, translated from its description in the
    // GatewaysDomain context, follows an "@". Without a gateway, only a mail address gets
    // "@example.com".
    QString example = QCoreApplication::translate("CommunityHelperClass", "firstname.lastname");
    if (gateway) {
        if (!asMailAddress && isUserName(gateway->getKind()))
            return example;
        return example + QLatin1Char('@') + gatewayTranslated("GatewaysDomain", gateway->getKind().getDescription());
    }
    if (asMailAddress)
        example += QCoreApplication::translate("CommunityHelperClass", "@example.com");
    return example;
}

QString CommunityHelper::getGatewayError(GatewayPtr gateway) const
{
    if (!gateway)
        return QString();
    // The stored error message is itself the source text, so its translations must keep the
    // placeholders that are replaced below.
    QString error = gatewayTranslated("GatewayConnectionError", gateway->getErrorMessage());
    // Both values are put in by one pass each, in this order: a label that
    // itself holds "{community}" is not expanded again.
    error.replace(QStringLiteral("{userid}"), getUserIdType(gateway));
    error.replace(QStringLiteral("{community}"), getGatewayName(gateway));
    return error;
}

int CommunityHelper::getGatewayErrorCode(GatewayPtr gateway) const
{
    // Callers can tell a missing gateway by the code -2.
    return gateway ? gateway->getErrorCode() : -2;
}

bool CommunityHelper::isConnected(GatewayPtr gateway) const
{
    if (!gateway)
        return false;
    // The service's own network counts as connected, whatever state it reports.
    if (gateway->getKind().getValue() == shared::VELMORA_GATEWAY)
        return true;
    return gateway->getState() == gateway_manager::GATEWAY_CONNECTED;
}

QString CommunityHelper::getGatewayNameStatus(GatewayPtr gateway) const
{
    if (!gateway)
        return QString();
    // Example: a connected gateway named "Xyz" gives "Xyz (connected) ", with a trailing space. A
    // connected SIP gateway has an empty name and gives only " (connected) ".
    QString name = getGatewayName(gateway);
    if (isConnected(gateway))
        name += QStringLiteral(" (") + QCoreApplication::translate("CommunityHelperClass", "connected")
                + QStringLiteral(") ");
    return name;
}

bool CommunityHelper::providesContacts(GatewayPtr gateway) const
{
    // The capability map is asked only after the null check succeeds.
    return gateway && hasCapability(gateway->getKind(), gateway_manager::GatewayCapabilitiesMap::PROVIDES_CONTACTS);
}

bool CommunityHelper::supportsAddingContacts(GatewayPtr gateway) const
{
    return gateway && hasCapability(gateway->getKind(), gateway_manager::GatewayCapabilitiesMap::ADD_CONTACTS);
}

bool CommunityHelper::isUserName(const shared::VelmoraGatewaysEnum& kind) const
{
    // userNameExample uses this answer to decide whether an example id needs a domain.
    return hasCapability(kind, gateway_manager::GatewayCapabilitiesMap::USERNAME_USER_ID);
}

} // namespace desktop_ui
