// A headless phone for the live call stories: a user of the fixture's
// Prosody (alice unless told otherwise) signed in through the client's own
// session, with the peer-to-peer phone on the real command bus, this
// component's XMPP sender and receiver, a fake ICE partner that sends each
// offer or answer at once (with one host candidate on 127.0.0.1), and the
// base voice engine. The partners record what the phone did; the call-server
// hook's reports are kept.
//
// Start it in a test's SetUp and stop it in TearDown (the destructor stops
// it too): each story signs in and out on its own.
#pragma once

#include "calling/callserverhook.h"
#include "calling/jinglexmppreceiver.h"
#include "calling/jinglexmppsender.h"
#include "jingle/JingleP2PPhone.h"
#include "jingle/VoiceEngine.h"
#include "recordingpartners.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace phone_harness {

class PhoneHarness
{
public:
    PhoneHarness();
    ~PhoneHarness();
    PhoneHarness(const PhoneHarness&) = delete;
    PhoneHarness& operator=(const PhoneHarness&) = delete;

    // Signs the user in and starts the phone with PCMU (0), ILBC (97), ISAC
    // (103) and telephone-event (101) on every route.
    ::testing::AssertionResult start(const QString& user = QStringLiteral("alice"),
                                     const QString& resource = QStringLiteral("jinglephone"));
    // Stops the phone and signs out.
    void stop();

    // Writes the XMPP traffic to the file, as the program's "--xmpplog"
    // does, until stop(). Call before start() to have the whole session.
    void logXmppTo(const QString& file);

    CJingleP2PPhone& phone() { return *m_phone; }
    std::shared_ptr<CJingleP2PPhone> phonePointer() const { return m_phone; }
    jingle_testing::RecordingPhoneListener& listener() { return m_listener; }
    jingle_testing::FakeIcePartner& ice() { return m_ice; }
    CVoiceEngine& voiceEngine() { return m_engine; }
    calling::JingleXMPPSender& sender() { return m_sender; }
    // The signed-in full JID.
    QString userJid() const { return m_userJid; }
    // Every report of the call-server hook since start().
    QList<calling::CallServerHook::CallServer> callServers() const { return m_callServers; }

private:
    jingle_testing::RecordingPhoneListener m_listener;
    jingle_testing::FakeIcePartner m_ice;
    CVoiceEngine m_engine;
    calling::JingleXMPPSender m_sender;
    std::shared_ptr<CJingleP2PPhone> m_phone;
    std::shared_ptr<calling::JingleXMPPReceiver> m_receiver;
    QString m_userJid;
    QList<calling::CallServerHook::CallServer> m_callServers;
    QString m_logFile;
    int m_previousLevel = -1;
    bool m_signedIn = false;
};

} // namespace phone_harness
