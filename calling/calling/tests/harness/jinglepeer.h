// A user's client that calls the phone under test: the slixmpp script
// tests/peers/components/jingle_peer.py, signed in to the fixture's Prosody.
// It sends any stanza it is given and reports every iq it receives (Jingle
// requests with their action, sid and ringing payload; errors with their
// conditions), and acknowledges the Jingle requests it gets.
#pragma once

#include "peers.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace phone_harness {

class JinglePeer
{
public:
    // Signs in as user (a fixture account, or one made for the test with its
    // password) and waits until it is online.
    bool start(const QString& user, const QString& password = QString(), const QString& resource = QStringLiteral("phone"));
    void stop() { m_peer.stop(); }
    // The peer's own full JID, as the server bound it.
    QString fullJid() const { return m_jid; }

    // Sends a stanza as it stands and waits until the peer confirmed it.
    bool send(const QString& xml);
    bool setAcknowledging(bool on);

    // Every iq the peer received so far, as reported.
    QList<QJsonObject> iqs();
    // Waits for a received iq that matches; the iq, or an empty object.
    QJsonObject waitForIq(const std::function<bool(const QJsonObject&)>& matches, int timeoutMs = 10000);
    // Waits for the answer (result or error) to the request of that id.
    QJsonObject waitForAnswer(const QString& id, int timeoutMs = 10000);

    QByteArray output();

private:
    bool command(const QString& line);
    void read();

    peers::ScriptedPeer m_peer;
    QByteArray m_all;
    QString m_jid;
};

} // namespace phone_harness
