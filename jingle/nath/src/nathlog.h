// Log entries of the NAT traversal: level P2P, each beginning with the name
// of the operation that writes it. ICE passwords never reach a line: they
// are written as "***".
#pragma once

#include "logging/logmanager.h"

#include <QHostAddress>
#include <QString>

#define NATH_LOG(operation) (LOG_ENTRY(P2P) << operation)
#define NATH_ERROR(operation) (LOG_ENTRY(ERROR) << operation)

namespace nath {

inline QString addressText(const QHostAddress& address, unsigned int port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

// What a log line shows in place of an ICE password.
inline QString hiddenSecret(const QString&)
{
    return QStringLiteral("***");
}

} // namespace nath
