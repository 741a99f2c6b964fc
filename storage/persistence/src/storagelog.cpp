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
    // Written by hand: QDateTime::toString goes through the locale, and a
    // conversion to local time asks the system's time zone, each costing
    // more than the whole insert of a chat message.
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    const int year = date.year();
    if (year < 0 || year > 9999)
        return local.toString(kDateTimeFormat);
    char text[19];
    auto put = [&text](int at, int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            text[at + i] = static_cast<char>('0' + number % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, date.month(), 2);
    text[7] = '-';
    put(8, date.day(), 2);
    text[10] = 'T';
    put(11, time.hour(), 2);
    text[13] = ':';
    put(14, time.minute(), 2);
    text[16] = ':';
    put(17, time.second(), 2);
    return QString::fromLatin1(text, sizeof text);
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
