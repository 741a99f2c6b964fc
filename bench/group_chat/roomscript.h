#pragma once
// The room benchmarks' slixmpp scripts (room-flood.py): reading what they
// print, line by line, as it arrives.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "testsupport.h"

namespace room_script {

// Waits until the script has printed text (false when it ends first or the
// time runs out); what it printed collects in seen.
inline bool waitFor(QProcess& process, QByteArray& seen, const QByteArray& text, int timeoutMs)
{
    return test_support::waitUntil(
               [&] {
                   seen += process.readAllStandardOutput();
                   return seen.contains(text) || process.state() == QProcess::NotRunning;
               },
               timeoutMs)
           && seen.contains(text);
}

// The first JSON line printed so far whose "event" is name; empty if none.
inline QJsonObject event(QProcess& process, QByteArray& seen, const char* name)
{
    seen += process.readAllStandardOutput();
    for (const QByteArray& line : seen.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("event")) == QLatin1String(name))
            return object;
    }
    return QJsonObject();
}

} // namespace room_script
