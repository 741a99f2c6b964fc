/*
 * Reads the transport's behaviour settings through SettingsManager and builds from them the trust
 * list, the proxy switch, the endpoint overrides and the handshake constants. The trust list joins
 * the system's authorities, read once per process, with extra PEM anchors that are read again on
 * every call. Two preload functions warm that system read and the system proxy lookup on the
 * global thread pool. secureWebRequest uses the same trust list for HTTPS requests and redirects
 * them to an override host while still verifying the original name. timeouts() holds one mutable
 * set of intervals, which every reader consults at the moment of use.
 */
#include "socket_manager/transportsettings.h"

#include <QFile>
#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "socket_manager/sslsocket.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>

namespace socket_manager {

namespace transport_settings {

bool useProxy()
{
    // Missing or unreadable counts as off; the start-up defaults write it.
    const QVariant value = settings::SettingsManager::getBehaviorSetting(settings::UseProxy);
    // A value that is present but cannot convert to bool reads as off, just like a missing one.
    return value.isValid() && value.canConvert<bool>() && value.toBool();
}

void setUseProxy(bool use)
{
    settings::SettingsManager::setBehaviorSetting(settings::UseProxy, use);
}

QString trustAnchorsFile()
{
    return settings::SettingsManager::getBehaviorSetting(settings::TrustAnchors).toString();
}

QList<QSslCertificate> extraTrustAnchors()
{
    const QString path = trustAnchorsFile();
    // An empty setting means no extra anchors, and no warning is logged.
    if (path.isEmpty())
        return {};
    // A missing file, or one without PEM certificates, gives an empty list and the warning below.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty())
        LOG_ENTRY(WARNING) << "Transport settings: no certificate could be read from the trust anchors file " << path;
    return certificates;
}

QStringList systemAuthorityBundles()
{
    return {QStringLiteral("/etc/ssl/certs/ca-certificates.crt"),                 // Debian and its kin, Gentoo, Arch
            QStringLiteral("/etc/pki/tls/certs/ca-bundle.crt"),                   // Fedora and its kin
            QStringLiteral("/etc/ssl/ca-bundle.pem"),                             // openSUSE
            QStringLiteral("/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"),  // newer Fedora
            QStringLiteral("/etc/ssl/cert.pem")};                                 // Alpine
}

QList<QSslCertificate> readSystemAuthorities(const QStringList& bundles)
{
    // Bundles that cannot be opened, or that hold no PEM certificate, are skipped. The first one
    // that yields any certificate wins.
    for (const QString& path : bundles) {
        QFile bundle(path);
        if (!bundle.open(QIODevice::ReadOnly))
            continue;
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(bundle.readAll(), QSsl::Pem);
        if (!certificates.isEmpty())
            return certificates;
    }
    return QSslConfiguration::systemCaCertificates();
}

namespace {

const QList<QSslCertificate>& systemAuthorities()
{
    // Reading the system's store costs a tenth of a second or more; it is
    // read once per process (the first caller reads, any other waits for it).
    static const QList<QSslCertificate> system = readSystemAuthorities(systemAuthorityBundles());
    return system;
}

} // namespace

QList<QSslCertificate> trustedAuthorities()
{
    // The extra anchors are read each time: tests change them.
    return systemAuthorities() + extraTrustAnchors();
}

void preloadTrustedAuthorities()
{
    QThreadPool::globalInstance()->start([] {
        // The TLS library too, which the first socket would load.
        QSslSocket::supportsSsl();
        // The result is discarded. The call only fills the static list that later callers read.
        systemAuthorities();
    });
}

void preloadProxyLookup()
{
    // While the setting is off no lookup is warmed, because the manager then answers NoProxy
    // without asking the system.
    if (!useProxy())
        return;
    QThreadPool::globalInstance()->start([] {
        // The answer is thrown away. Only the cost of the first lookup is paid here.
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(
            QStringLiteral("localhost"), 5222, QStringLiteral("socks"), QNetworkProxyQuery::TcpSocket));
    });
}

QString boshServerOverride()
{
    return settings::SettingsManager::getBehaviorSetting(settings::BoshServer).toString();
}

QString webHostOverride()
{
    return settings::SettingsManager::getBehaviorSetting(settings::WebHostOverride).toString();
}

QNetworkRequest secureWebRequest(const QUrl& url)
{
    QUrl target = url;
    const QString override = webHostOverride();
    if (!override.isEmpty()) {
        const auto [host, port] = SslSocket::splitHostPort(override, 443);
        target.setHost(host);
        target.setPort(port);
    }
    QNetworkRequest request(target);
    if (!override.isEmpty()) {
        // The server still learns which host was meant.
        const int port = url.port(443);
        // On port 443 the Host header omits the port.
        request.setRawHeader("Host", (port == 443 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(port)).toUtf8());
    }
    // Set in every case. So a redirected request still checks the certificate against the
    // address's own host name.
    request.setPeerVerifyName(url.host());
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setCaCertificates(trustedAuthorities());
    request.setSslConfiguration(configuration);
    return request;
}

QByteArray handshakeKey(int index)
{
    static const settings::BehaviorSettings keys[] = {settings::HandshakeKey1, settings::HandshakeKey2,
                                                      settings::HandshakeKey3};
    // Indexes 1 to 3 map to keys[0] to keys[2]. Any other index gives an empty array.
    if (index < 1 || index > 3)
        return QByteArray();
    return settings::SettingsManager::getBehaviorSettingOrBuiltIn(keys[index - 1]).toString().toLatin1();
}

} // namespace transport_settings

TransportTimeouts& timeouts()
{
    // There is one instance per process. Tests assign a default-built TransportTimeouts to it to
    // restore the defaults.
    static TransportTimeouts values;
    return values;
}

} // namespace socket_manager
