// The slixmpp chat partner (tests/peers/chat-peer.py) as the live tests and
// the benchmark drive it: started signed in, fed commands, read back as the
// JSON lines it prints for every message that reaches it.
#pragma once

#include "peers.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

namespace chat_live {

class ChatPeer
{
public:
    bool start(const QString& user, const QString& resource, const QStringList& options = {})
    {
        const QString script = peers::scriptsDir() + QStringLiteral("/chat-peer.py");
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{script, peers::prosody().envFile, user, resource} + options);
        return test_support::waitUntil([&] { read(); return m_ready || m_peer.process().state() == QProcess::NotRunning; },
                                       60000)
               && m_ready;
    }
    void command(const QString& line) { m_peer.process().write((line + QLatin1Char('\n')).toUtf8()); }
    QList<QJsonObject> messages()
    {
        read();
        return m_messages;
    }
    // The first message that matches, waiting for it; empty when none came.
    QJsonObject waitFor(const std::function<bool(const QJsonObject&)>& matches, int timeoutMs = 30000)
    {
        QJsonObject found;
        test_support::waitUntil(
            [&] {
                for (const auto& message : messages())
                    if (matches(message)) {
                        found = message;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    int count(const std::function<bool(const QJsonObject&)>& matches)
    {
        int n = 0;
        for (const auto& message : messages())
            n += matches(message) ? 1 : 0;
        return n;
    }
    QByteArray output() const { return m_all; }
    void stop() { m_peer.stop(); }

private:
    void read()
    {
        m_pending += m_peer.output();
        int newline;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(newline).trimmed();
            m_pending.remove(0, newline + 1);
            m_all += line + '\n';
            if (line == "READY")
                m_ready = true;
            else if (line.startsWith('{'))
                m_messages.append(QJsonDocument::fromJson(line).object());
        }
    }

    peers::ScriptedPeer m_peer;
    QByteArray m_pending;
    QByteArray m_all;
    bool m_ready = false;
    QList<QJsonObject> m_messages;
};

} // namespace chat_live
