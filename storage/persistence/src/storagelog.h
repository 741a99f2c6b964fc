// Log entries and stored value forms shared by the stores of the account
// database. Every store writes its values through these helpers so that a
// file written by any version of the client reads the same.
#pragma once

#include "logging/logmanager.h"

#include <QDateTime>
#include <QSqlError>
#include <QString>
#include <QVariant>

// One log entry naming the store's source; pieces follow with <<.
#define STORAGE_LOG(level, source) \
    ::logging::LogManager::getInstance()->getLogger(::logging::level, __LINE__, QStringLiteral(source))

namespace persistence {

// The driver's text, "Description: " and the database's own text of an error.
QString errorTail(const QSqlError& error);

// A bool is stored as the text "true" or "false".
QString storedBool(bool value);
bool boolFromStored(const QVariant& value);

// A date and time is stored as ISO 8601 text to the second, local time, no
// zone; a null or invalid time is stored as SQL NULL.
QVariant storedDateTime(const QDateTime& value);
QDateTime dateTimeFromStored(const QVariant& value);

// A text value to bind: a null text binds as SQL NULL, an empty one as "".
QVariant storedText(const QString& value);

// True when the error belongs to the row itself (a constraint, a type or a
// size the table refuses), so that trying the same row again cannot succeed.
bool isRowError(const QSqlError& error);

} // namespace persistence
