/*
 * Drives the Python Jingle peer as a child process over a line protocol. Commands are written to
 * its standard input, and everything it prints is appended to one buffer that only grows and that
 * each query rereads from the start. start must succeed first, by seeing a READY line that carries
 * the bound JID. command counts the DONE lines for a command's first word before and after
 * writing, so repeats of one command are told apart. iqs parses each line starting with a brace as
 * a JSON event, and waitForIq and waitForAnswer poll that list until a match or the timeout.
 */
#include "jinglepeer.h"

#include "testsupport.h"

#include <QJsonDocument>
#include <QProcessEnvironment>

namespace phone_harness {

bool JinglePeer::start(const QString& user, const QString& password, const QString& resource)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Puts the components directory on Python's module search path for the script.
    environment.insert(QStringLiteral("PYTHONPATH"), peers::scriptsDir() + QStringLiteral("/components"));
    m_peer.process().setProcessEnvironment(environment);
    QStringList arguments{peers::scriptsDir() + QStringLiteral("/components/jingle_peer.py"), QStringLiteral("--env"),
                          peers::prosody().envFile, QStringLiteral("--user"), user, QStringLiteral("--resource"),
                          resource};
    // With an empty password the flag is left out altogether, as for a fixture account.
    if (!password.isEmpty())
        arguments << QStringLiteral("--password") << password;
    m_peer.start(QStringLiteral("/usr/bin/python3"), arguments);
    // The wait also ends when the process exits, so a script that dies fails at once instead of
    // after the full 30 seconds.
    const bool ready = test_support::waitUntil(
        [&] {
            read();
            return m_all.contains("READY ") || m_peer.process().state() == QProcess::NotRunning;
        },
        30000);
    // A timeout, or an exit before READY, makes start fail.
    if (!ready || !m_all.contains("READY "))
        return false;
    const int at = m_all.indexOf("READY ") + 6;
    m_jid = QString::fromUtf8(m_all.mid(at, m_all.indexOf('\n', at) - at)).trimmed();
    return !m_jid.isEmpty();
}

void JinglePeer::read()
{
    // m_all is never cut down, so earlier events stay visible to iqs and to the DONE counts.
    m_all += m_peer.output();
}

QByteArray JinglePeer::output()
{
    read();
    return m_all;
}

bool JinglePeer::command(const QString& line)
{
    // Only the first word names the confirmation: "send <iq .../>" waits for "DONE send", and "ack
    // off" waits for "DONE ack".
    const QByteArray done = "DONE " + line.section(QLatin1Char(' '), 0, 0).toUtf8();
    read();
    // Counted before writing, because DONE lines from earlier identical commands are still in the
    // buffer.
    const int before = m_all.count(done);
    QString single = line;
    // The peer reads one command per line, so newlines inside formatted XML become spaces.
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_peer.process().write((single + QLatin1Char('\n')).toUtf8());
    return test_support::waitUntil(
        [&] {
            read();
            return m_all.count(done) > before;
        },
        10000);
}

bool JinglePeer::send(const QString& xml)
{
    return command(QStringLiteral("send ") + xml);
}

bool JinglePeer::setAcknowledging(bool on)
{
    return command(on ? QStringLiteral("ack on") : QStringLiteral("ack off"));
}

QList<QJsonObject> JinglePeer::iqs()
{
    read();
    QList<QJsonObject> found;
    for (const QByteArray& line : m_all.split('\n')) {
        if (!line.startsWith('{'))
            continue;
        // A line that fails to parse, such as a half-written last line, gives an empty object and
        // so no iq event.
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")).toString() == QLatin1String("iq"))
            found.append(event);
    }
    return found;
}

QJsonObject JinglePeer::waitForIq(const std::function<bool(const QJsonObject&)>& matches, int timeoutMs)
{
    QJsonObject found;
    test_support::waitUntil(
        [&] {
            for (const QJsonObject& iq : iqs()) {
                if (matches(iq)) {
                    found = iq;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    // On timeout the result stays the default empty object.
    return found;
}

QJsonObject JinglePeer::waitForAnswer(const QString& id, int timeoutMs)
{
    return waitForIq(
        [&id](const QJsonObject& iq) {
            // Only result or error replies with that id match, so an iq with the same id but
            // another type is not taken for the answer.
            const QString type = iq.value(QStringLiteral("type")).toString();
            return iq.value(QStringLiteral("id")).toString() == id
                   && (type == QLatin1String("result") || type == QLatin1String("error"));
        },
        timeoutMs);
}

} // namespace phone_harness
