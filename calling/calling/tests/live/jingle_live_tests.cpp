// Calls against the fixture's Prosody: alice's headless phone (the phone
// harness) and users' slixmpp clients that call her. bob's offer is
// acknowledged and rung; carol cannot end, answer, re-target or fail bob's
// call, nor call in bob's name; an account named like the SIP gateway is a
// user and not the gateway; and the XMPP log never holds an ICE password.
#include "jinglepeer.h"
#include "peers.h"
#include "phoneharness.h"
#include "testhome.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using phone_harness::JinglePeer;
using phone_harness::PhoneHarness;

// A missing key yields an empty string, so comparisons against it simply fail.
QString str(const QJsonObject& object, const char* key)
{
    return object.value(QString::fromLatin1(key)).toString();
}

QString offer(const QString& to, const QString& initiator, const QString& id, const QString& sid,
              const QString& pwd = QStringLiteral("peer-password-of-22chr"))
{
    return QStringLiteral(
               "<iq to='%1' id='%3' type='set'>"
               "<jingle xmlns='urn:xmpp:tmp:jingle' action='session-initiate' initiator='%2' sid='%4'>"
               "<content creator='initiator' name='%2' senders='both'>"
               "<description xmlns='urn:xmpp:tmp:jingle:apps:rtp' media='audio'>"
               "<payload-type id='102' name='ILBC' clockrate='8000'/>"
               "<payload-type id='0' name='PCMU' clockrate='8000'/></description>"
               "<transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' pwd='%5' ufrag='peer'>"
               "<candidate component='1' foundation='1' generation='0' id='c1' ip='127.0.0.1' network='0' "
               "port='9000' priority='2130706431' protocol='udp' type='host'/></transport></content></jingle></iq>")
        .arg(to, initiator, id, sid, pwd);
}

// Any Jingle set IQ; children goes inside the jingle element, for example a reason or a content
// with its transport.
QString request(const QString& to, const QString& action, const QString& initiator, const QString& id,
                const QString& sid, const QString& children = QString())
{
    return QStringLiteral("<iq to='%1' id='%4' type='set'><jingle xmlns='urn:xmpp:tmp:jingle' action='%2' "
                          "initiator='%3' sid='%5'>%6</jingle></iq>")
        .arg(to, action, initiator, id, sid, children);
}

// Both fields come from the JSON that a JinglePeer reports for an answer, so type and condition
// must both match.
bool isError(const QJsonObject& answer, const char* condition)
{
    return str(answer, "type") == QLatin1String("error") && str(answer, "condition") == QLatin1String(condition);
}

// Each test signs alice's headless phone in on Prosody. bob and carol are slixmpp peers that only
// tests needing them start.
class JingleLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture's test home must be set, or the harness would run without its configuration.
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        ASSERT_TRUE(harness.start());
        alice = harness.userJid();
        // alice's resource is checked because the peers address offers to her full JID.
        ASSERT_TRUE(alice.endsWith(QStringLiteral("/jinglephone"))) << alice.toStdString();
    }

    void TearDown() override
    {
        // Peers stop before the harness, so alice is still online while they leave.
        bob.stop();
        carol.stop();
        harness.stop();
    }

    // bob calls alice; the call is acknowledged and rung. The offer's id.
    void bobCalls(const QString& sid, const QString& pwd = QStringLiteral("peer-password-of-22chr"))
    {
        // The fixed id "offer-1" ties the acknowledgement to this offer; bobCalls is therefore
        // used once per test.
        ASSERT_TRUE(bob.send(offer(alice, bob.fullJid(), QStringLiteral("offer-1"), sid, pwd)));
        // A result answer is the acknowledgement; ringing has to come as a separate session-info.
        const QJsonObject answer = bob.waitForAnswer(QStringLiteral("offer-1"));
        ASSERT_EQ(str(answer, "type"), QStringLiteral("result")) << bob.output().toStdString();
        // Waits for alice's session-info that carries ringing; it must name this sid and come from
        // alice.
        const QJsonObject ringing = bob.waitForIq([&](const QJsonObject& iq) {
            return str(iq, "action") == QLatin1String("session-info") && iq.value(QStringLiteral("ringing")).toBool();
        });
        ASSERT_FALSE(ringing.isEmpty()) << bob.output().toStdString();
        EXPECT_EQ(str(ringing, "sid"), sid);
        EXPECT_EQ(str(ringing, "from"), alice);
        // Kept so that a test can forge an error answer to this exact IQ.
        ringingId = str(ringing, "id");
    }

    PhoneHarness harness;
    JinglePeer bob;
    JinglePeer carol;
    QString alice;
    QString ringingId;
};

TEST_F(JingleLive, OfferIsAcknowledgedThenRung)
{
    ASSERT_TRUE(bob.start(QStringLiteral("bob")));
    bobCalls(QStringLiteral("live-1"));
    // The listener gets the incoming event asynchronously, so the test waits up to 5 s for it.
    ASSERT_TRUE(test_support::waitUntil([&] { return !harness.listener().events.isEmpty(); }, 5000));
    const auto& incoming = harness.listener().events.first();
    EXPECT_EQ(incoming.kind, QStringLiteral("incoming"));
    EXPECT_EQ(incoming.initiator, bob.fullJid());
    // For an incoming call the event's number carries the gateway, here peer-to-peer.
    EXPECT_EQ(incoming.number, EJingleGatewayP2P);
    // The callee gathers for the offer and took the peer's candidates.
    EXPECT_TRUE(harness.ice().calls.contains(QStringLiteral("remote 1")));
    EXPECT_EQ(harness.ice().remoteUfrag, QStringLiteral("peer"));
    // The acknowledgement came before the ringing.
    const QList<QJsonObject> iqs = bob.iqs();
    int result = -1;
    int ring = -1;
    for (int i = 0; i < iqs.size(); ++i) {
        if (str(iqs[i], "id") == QLatin1String("offer-1"))
            result = i;
        if (str(iqs[i], "action") == QLatin1String("session-info"))
            ring = i;
    }
    EXPECT_LT(result, ring);
    // Exactly one session exists for the single offer.
    EXPECT_EQ(harness.phone().SessionCount(), 1);
}

TEST_F(JingleLive, ForgedRequestsAndErrorsEndNothing)
{
    ASSERT_TRUE(bob.start(QStringLiteral("bob")));
    ASSERT_TRUE(carol.start(QStringLiteral("carol")));
    const QString sid = QStringLiteral("live-2");
    bobCalls(sid);

    // One forged request per action: the action name and what goes inside its jingle element.
    struct Forgery {
        const char* action;
        QString children;
    };
    const QList<Forgery> forgeries = {
        {"session-terminate", QStringLiteral("<reason><condition><decline/></condition></reason>")},
        {"session-accept", QStringLiteral("<content creator='initiator' name='x'><description "
                                          "xmlns='urn:xmpp:tmp:jingle:apps:rtp'><payload-type id='0' name='PCMU'/>"
                                          "</description><transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' "
                                          "pwd='carolcarolcarolcarol22' ufrag='crl'/></content>")},
        {"session-info", QStringLiteral("<ringing xmlns='urn:xmpp:jingle:apps:rtp:0:info'/>")},
        {"transport-info", QStringLiteral("<content creator='initiator' name='x'><transport "
                                          "xmlns='urn:xmpp:jingle:transports:ice-udp:1'><remote-candidate "
                                          "component='1' ip='127.0.0.9' port='9999'/></transport></content>")},
    };
    int index = 0;
    for (const Forgery& forgery : forgeries) {
        // The ids run forged-0 to forged-3, so each answer is matched to its own forgery.
        const QString id = QStringLiteral("forged-%1").arg(index++);
        // Each forgery is sent by carol but names bob as initiator and uses bob's live sid.
        ASSERT_TRUE(carol.send(request(alice, QString::fromLatin1(forgery.action), bob.fullJid(), id, sid,
                                       forgery.children)));
        const QJsonObject answer = carol.waitForAnswer(id);
        // Every forgery must be refused, and the refusal must say unknown-session, meaning carol's
        // stanza matched no session of alice's.
        EXPECT_TRUE(isError(answer, "bad-request")) << forgery.action << ": " << carol.output().toStdString();
        EXPECT_EQ(str(answer, "jingle_condition"), QStringLiteral("unknown-session")) << forgery.action;
    }
    // An error naming alice's last request (her ringing), as if bob had
    // refused it.
    ASSERT_FALSE(ringingId.isEmpty());
    ASSERT_TRUE(carol.send(QStringLiteral("<iq to='%1' id='%2' type='error'><jingle xmlns='urn:xmpp:tmp:jingle' "
                                          "action='session-info' initiator='%3' sid='%4'/><error type='cancel'>"
                                          "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                               .arg(alice, ringingId, bob.fullJid(), sid)));
    // A last forged request from carol: once it is answered, the error sent
    // before it on the same stream has been handled too.
    ASSERT_TRUE(carol.send(request(alice, QStringLiteral("session-terminate"), bob.fullJid(), QStringLiteral("last"),
                                   sid)));
    EXPECT_TRUE(isError(carol.waitForAnswer(QStringLiteral("last")), "bad-request"));

    // After all forgeries, bob's call is untouched: still one session, still addressed to bob, and
    // only the incoming event was reported.
    ASSERT_EQ(harness.phone().SessionCount(), 1);
    EXPECT_EQ(*harness.phone().SessionAt(0)->JidToSendTo(), bob.fullJid());
    EXPECT_EQ(harness.listener().kinds(), QStringList{QStringLiteral("incoming")});

    // bob's own terminate ends the call.
    ASSERT_TRUE(bob.send(request(alice, QStringLiteral("session-terminate"), bob.fullJid(), QStringLiteral("bye"), sid,
                                 QStringLiteral("<reason><condition><decline/></condition></reason>"))));
    // The same terminate from bob himself is acknowledged and removes the session within 5 s.
    EXPECT_EQ(str(bob.waitForAnswer(QStringLiteral("bye")), "type"), QStringLiteral("result"));
    EXPECT_TRUE(test_support::waitUntil([&] { return harness.phone().SessionCount() == 0; }, 5000));
    ASSERT_EQ(harness.listener().kinds(), (QStringList{QStringLiteral("incoming"), QStringLiteral("released")}));
    // The released event carries the reason from bob's terminate.
    EXPECT_EQ(harness.listener().events.last().number, EJingleReasonDecline);
}

TEST_F(JingleLive, OfferInAnotherUsersNameIsRefused)
{
    ASSERT_TRUE(carol.start(QStringLiteral("carol")));
    // bob is never started; carol only uses his JID as initiator.
    const QString bobJid = peers::prosody().jid(QStringLiteral("bob")) + QStringLiteral("/phone");
    ASSERT_TRUE(carol.send(offer(alice, bobJid, QStringLiteral("as-bob"), QStringLiteral("live-3"))));
    const QJsonObject answer = carol.waitForAnswer(QStringLiteral("as-bob"));
    // The refusal has no jingle condition, unlike the forgeries against a live session, because no
    // session is involved.
    EXPECT_TRUE(isError(answer, "bad-request")) << carol.output().toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("jingle_condition")));
    EXPECT_EQ(harness.phone().SessionCount(), 0);
    // No session is created and nothing is reported to alice's listener.
    EXPECT_TRUE(harness.listener().events.isEmpty());
}

// prosodyctl on the fixture's configuration; true when it succeeded.
bool prosodyctl(const QStringList& arguments)
{
    // The configuration file sits in the same folder as the fixture's environment file.
    const QString config = QFileInfo(peers::prosody().envFile).absolutePath() + QStringLiteral("/prosody.cfg.lua");
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("prosodyctl"), QStringList{QStringLiteral("--config"), config} + arguments);
    // Success needs all three: the command finished within a scaled 30 s, exited normally, and
    // returned exit code 0.
    return run.waitForFinished(test_support::scaled(30000)) && run.exitStatus() == QProcess::NormalExit
           && run.exitCode() == 0;
}

// An account made for one test and removed with it, whatever the test's end.
class ThrowAwayAccount
{
public:
    explicit ThrowAwayAccount(const QString& user)
        : m_user(user), m_password(QStringLiteral("m-%1").arg(QRandomGenerator::system()->generate64(), 0, 36))
    {
        // m_made records whether registration succeeded, so the destructor only deletes an account
        // it created.
        m_made = prosodyctl({QStringLiteral("register"), m_user, peers::prosody().domain, m_password});
    }
    ~ThrowAwayAccount()
    {
        // deluser takes the full user@domain form, while register above takes user and domain
        // separately. A failed deletion is reported on the running test.
        if (m_made)
            EXPECT_TRUE(prosodyctl({QStringLiteral("deluser"), m_user + QLatin1Char('@') + peers::prosody().domain}));
    }
    bool made() const { return m_made; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

private:
    QString m_user;
    QString m_password;
    bool m_made = false;
};

TEST_F(JingleLive, AccountNamedLikeTheSipGatewayIsAUser)
{
    // A user whose name starts like the gateway's address.
    const ThrowAwayAccount account(QStringLiteral("sip.mallory%1").arg(QCoreApplication::applicationPid() % 100000));
    ASSERT_TRUE(account.made()) << "prosodyctl could not make the throw-away account";
    JinglePeer mallory;
    ASSERT_TRUE(mallory.start(account.user(), account.password())) << mallory.output().toStdString();
    // The full JID is checked so the offer really comes from a JID that starts like the gateway's
    // address.
    ASSERT_TRUE(mallory.fullJid().startsWith(QStringLiteral("sip.mallory")));
    ASSERT_TRUE(mallory.send(offer(alice, mallory.fullJid(), QStringLiteral("m1"), QStringLiteral("live-4"))));
    EXPECT_EQ(str(mallory.waitForAnswer(QStringLiteral("m1")), "type"), QStringLiteral("result"));
    ASSERT_TRUE(test_support::waitUntil([&] { return !harness.listener().events.isEmpty(); }, 5000));
    // The call is reported with the peer-to-peer gateway, as for any user.
    EXPECT_EQ(harness.listener().events.first().number, EJingleGatewayP2P);
    EXPECT_FALSE(harness.callServers().contains(calling::CallServerHook::SIP_SERVER));
    // The only call server recorded is the Jingle one, so the SIP path was never taken.
    EXPECT_EQ(harness.callServers(), QList<calling::CallServerHook::CallServer>{calling::CallServerHook::JINGLE_SERVER});
    // mallory ends her own call and gets an acknowledgement.
    ASSERT_TRUE(mallory.send(request(alice, QStringLiteral("session-terminate"), mallory.fullJid(), QStringLiteral("m2"),
                                     QStringLiteral("live-4"))));
    EXPECT_EQ(str(mallory.waitForAnswer(QStringLiteral("m2")), "type"), QStringLiteral("result"));
    mallory.stop();
}

TEST_F(JingleLive, XmppLogHoldsNoIcePassword)
{
    // The harness is restarted so the XMPP log is set before sign-in and captures everything.
    harness.stop();
    QTemporaryDir folder;
    const QString logFile = folder.filePath(QStringLiteral("velmora.log"));
    harness.logXmppTo(logFile);
    ASSERT_TRUE(harness.start());
    alice = harness.userJid();
    ASSERT_TRUE(bob.start(QStringLiteral("bob")));
    // bob's password is known and 22 characters long, so the log can be searched for it.
    const QString bobPwd = QStringLiteral("BobIcePwd7531902468ace");
    bobCalls(QStringLiteral("live-5"), bobPwd);
    // Accepting sends the session-accept that carries alice's own ICE password.
    ASSERT_EQ(harness.phone().AcceptCall(0, EJingleCallP2P), 0);
    const QJsonObject accept = bob.waitForIq(
        [](const QJsonObject& iq) { return str(iq, "action") == QLatin1String("session-accept"); });
    ASSERT_FALSE(accept.isEmpty()) << bob.output().toStdString();
    // The peer's JSON holds the raw stanza under "xml". The pwd of its first transport element is
    // alice's password.
    QDomDocument acceptXml;
    ASSERT_TRUE(acceptXml.setContent(str(accept, "xml")));
    const QString alicePwd =
        acceptXml.elementsByTagName(QStringLiteral("transport")).at(0).toElement().attribute(QStringLiteral("pwd"));
    ASSERT_EQ(alicePwd.size(), 22);
    // bob acknowledged the answer: alice's checks start.
    ASSERT_TRUE(test_support::waitUntil([&] { return harness.ice().calls.contains(QStringLiteral("check")); }, 5000));
    // The harness is stopped before the log is read, so the log file is complete.
    harness.stop();

    const QByteArray log = test_support::readFile(logFile);
    EXPECT_TRUE(log.contains("sendXmpp")) << "the XMPP traffic was not logged";
    EXPECT_TRUE(log.contains("session-accept"));
    EXPECT_TRUE(log.contains("session-initiate"));
    // The log must show passwords replaced by "***" and contain neither the real password bob sent
    // nor alice's.
    EXPECT_TRUE(log.contains("pwd=\"***\""));
    EXPECT_FALSE(log.contains(bobPwd.toUtf8()));
    EXPECT_FALSE(log.contains(alicePwd.toUtf8()));
}

} // namespace
