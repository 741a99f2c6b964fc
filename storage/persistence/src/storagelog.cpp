#include "storagelog.h"

namespace persistence {

namespace {
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// SQLite's primary result codes of failures that only the row can cause.
constexpr int kSqliteTooBig = 18;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteMismatch = 20;
} // namespace

QString errorTail(const QSqlError& error)
{
    return error.text() + QStringLiteral("Description: ") + error.databaseText();
}

QString storedBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool boolFromStored(const QVariant& value)
{
    return value.toString() == QLatin1String("true");
}

QVariant storedDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return value.toLocalTime().toString(kDateTimeFormat);
}

QDateTime dateTimeFromStored(const QVariant& value)
{
    if (value.isNull())
        return QDateTime();
    // Qt::ISODate also takes the fractions and zones other writers may have
    // left; a text without zone is local time.
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    return parsed.isValid() ? parsed.toLocalTime() : parsed;
}

QVariant storedText(const QString& value)
{
    if (value.isNull())
        return QVariant(QMetaType::fromType<QString>());
    return value;
}

bool isRowError(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kSqliteConstraint || code == kSqliteMismatch || code == kSqliteTooBig);
}

} // namespace persistence
