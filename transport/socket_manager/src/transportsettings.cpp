#include "socket_manager/transportsettings.h"

#include <QFile>
#include <QSettings>
#include <QSslConfiguration>

#include <memory>

namespace socket_manager {

namespace transport_settings {

namespace {

// A fresh handle per use: it sees what other handles wrote and follows a
// changed settings path.
std::unique_ptr<QSettings> store()
{
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Velmora"), QStringLiteral("REDuvoro"));
}

const char* const defaultHandshakeKeys[] = {
    "5b3e91",
    "c07a4d",
    "9f2c6e18a4d07b35e1c89f406ab2d753",
};

} // namespace

bool useProxy()
{
    const QVariant value = store()->value(QStringLiteral("Behavior/UseProxy"), true);
    return value.canConvert<bool>() && value.toBool();
}

void setUseProxy(bool use)
{
    auto settings = store();
    settings->setValue(QStringLiteral("Behavior/UseProxy"), use);
    settings->sync();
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
    return QSslCertificate::fromPath(path, QSsl::Pem);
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
