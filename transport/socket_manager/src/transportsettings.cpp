#include "socket_manager/transportsettings.h"

#include <QFile>
#include "logging/logmanager.h"
#include "settings/settingsmanager.h"

#include <QSettings>
#include <QSslConfiguration>

namespace socket_manager {

namespace transport_settings {

namespace {

// The application settings store. The keys below that the settings manager
// has no enumerator for are read from the same store by name.
QSettings* store()
{
    return &settings::SettingsManager::userSettings();
}

const char* const defaultHandshakeKeys[] = {
    "5b3e91",
    "c07a4d",
    "9f2c6e18a4d07b35e1c89f406ab2d753",
};

} // namespace

bool useProxy()
{
    // Missing or unreadable counts as off; the start-up defaults write it.
    const QVariant value = settings::SettingsManager::getBehaviorSetting(settings::UseProxy);
    return value.isValid() && value.canConvert<bool>() && value.toBool();
}

void setUseProxy(bool use)
{
    settings::SettingsManager::setBehaviorSetting(settings::UseProxy, use);
}

QString trustAnchorsFile()
{
    return store()->value(QStringLiteral("Behavior/TrustAnchors")).toString();
}

QList<QSslCertificate> extraTrustAnchors()
{
    const QString path = trustAnchorsFile();
    if (path.isEmpty())
        return {};
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty())
        LOG_ENTRY(WARNING) << "Transport settings: no certificate could be read from the trust anchors file " << path;
    return certificates;
}

QList<QSslCertificate> trustedAuthorities()
{
    return QSslConfiguration::systemCaCertificates() + extraTrustAnchors();
}

QString boshServerOverride()
{
    return store()->value(QStringLiteral("Behavior/BoshServer")).toString();
}

QByteArray handshakeKey(int index)
{
    if (index < 1 || index > 3)
        return QByteArray();
    const QString key = QStringLiteral("Behavior/HandshakeKey%1").arg(index);
    return store()->value(key, QString::fromLatin1(defaultHandshakeKeys[index - 1])).toString().toLatin1();
}

} // namespace transport_settings

TransportTimeouts& timeouts()
{
    static TransportTimeouts values;
    return values;
}

} // namespace socket_manager
