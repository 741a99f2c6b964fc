// What the message, contact-sharing, invitation and location stories share:
// alice signed in through the login sequence (local storage, services,
// roster, gateways and the message manager) against the fixture's Prosody,
// and a user's slixmpp client driven line by line.
#pragma once

#include "command_library/command.h"
#include "command_library/rostercommands.h"
#include "command_processor/commandprocessor.h"
#include "contact_translators/contacttranslators.h"
#include "geolocation/geolocationmanager.h"
#include "messaging/messagemanager.h"
#include "object_library/availabilitydata.h"
#include "liveclient.h"
#include "liveroster.h"
#include "peers.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "testsupport.h"
#include "translator/sessionidentity.h"
#include "xmpp_connection/xmppconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace messaging_live {

// A user's bare address on the fixture's server.
inline QString jid(const QString& user)
{
    return peers::prosody().jid(user);
}

// A user's client (components/message_peer.py): every message and location
// query it gets, as JSON objects.
class UserPeer
{
public:
    // Points PYTHONPATH at the components folder, then runs the peer script with the fixture's env
    // file, the user name and any extra options. The result is true only if the script prints
    // READY within 120 seconds.
    bool start(const QString& user, const QStringList& options = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"), peers::scriptsDir() + QStringLiteral("/components"));
        m_peer.process().setProcessEnvironment(environment);
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{peers::scriptsDir() + QStringLiteral("/components/message_peer.py"),
                                 QStringLiteral("--env"), peers::prosody().envFile, QStringLiteral("--user"), user}
                         + options);
        return waitForText("READY", 120000);
    }
    // Sends a line and waits for its confirmation.
    bool command(const QString& line)
    {
        // The first word of the line names the command. Confirmations already in the output for
        // that word are counted first, so an earlier "DONE send" cannot satisfy a new "send". For
        // example, with one confirmation before, the wait lasts until there are two.
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const int before = countOf("DONE " + word.toUtf8());
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        return test_support::waitUntil([&] { return countOf("DONE " + word.toUtf8()) > before; }, 60000);
    }
    // Re-parses all output collected since start on every call. Lines that are not JSON, such as
    // READY or DONE, parse to an empty object with no "event" and are skipped. The result holds
    // every event of the kind so far, not only new ones.
    QList<QJsonObject> events(const QString& kind)
    {
        read();
        QList<QJsonObject> found;
        for (const QByteArray& line : m_all.split('\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.value(QStringLiteral("event")).toString() == kind)
                found.append(event);
        }
        return found;
    }
    // Waits for an event of that kind that matches; the event, or empty.
    QJsonObject waitForEvent(const QString& kind, const std::function<bool(const QJsonObject&)>& matches,
                             int timeoutMs = 10000)
    {
        // Returns the first match in arrival order. On timeout it stays an empty object, which
        // callers test with isEmpty.
        QJsonObject found;
        test_support::waitUntil(
            [&] {
                for (const auto& event : events(kind)) {
                    if (matches(event)) {
                        found = event;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    QByteArray output()
    {
        read();
        return m_all;
    }

private:
    // Adds whatever the scripted peer returns from output to m_all, which keeps the whole output
    // for searching and counting.
    void read() { m_all += m_peer.output(); }
    int countOf(const QByteArray& text)
    {
        read();
        return m_all.count(text);
    }
    bool waitForText(const QByteArray& text, int timeoutMs)
    {
        // Stops early if the script exits. The check after the wait makes an exit without the text
        // come back false.
        return test_support::waitUntil(
            [&] {
                read();
                return m_all.contains(text) || m_peer.process().state() == QProcess::NotRunning;
            },
            timeoutMs)
               && m_all.contains(text);
    }

    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

// Takes every command of one kind the command processor dispatches.
class Catcher : public command_processor::ProcessCommandFunctor
{
public:
    // Keeps every command the processor hands over. The command kind is selected by the
    // registration in catchKind, not here.
    void operator()(std::shared_ptr<command_library::Command> command) override { commands.append(command); }
    QList<std::shared_ptr<command_library::Command>> commands;
};

class MessagingLive : public ::testing::Test
{
protected:
    // Prepares the client for the server, then registers alice's roster sign-in steps with storage
    // in the temporary folder. The message manager's login step and the location translators are
    // added next, before sign-in can run.
    void SetUp() override
    {
        ASSERT_TRUE(peers::prepareClientForProsody());

        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        messaging::MessageManager::registerLoginStep();
        geolocation::GeoLocationManager::registerTranslators();
        session = session_manager::SessionManager::getInstance();
    }

    // Signs out first, then removes each catcher with the same type and -1 used at registration.
    // After that the login step managers are cleared and the display name provider is reset, so
    // the next case starts without them.
    void TearDown() override
    {
        signOut();
        for (const auto& registration : registrations)
            command_processor::CommandProcessor::getInstance()->unregisterFunctor(registration.functor,
                                                                                 registration.type, -1);
        session_manager::LoginSequenceController::clearStepManagers();
        translator::SessionIdentity::setDisplayNameProvider(nullptr);
    }

    void signOut()
    {
        peers::signOutAndWait(session);
    }

    // Alice signed in on the resource and available, with every step done.
    bool signIn(const QString& resource = QStringLiteral("desk"))
    {
        // Returns false, without becoming available, when sign-in on that resource does not
        // complete.
        if (!peers::signInAndWait(session, QStringLiteral("alice"), resource))
            return false;
        peers::becomeAvailable();
        return true;
    }

    // A catcher registered for every sender of the kind until the case ends.
    std::shared_ptr<Catcher> catchKind(command_library::CommandType type)
    {
        auto catcher = std::make_shared<Catcher>();
        // The -1 here matches the argument TearDown passes to unregisterFunctor.
        command_processor::CommandProcessor::getInstance()->registerFunctor(catcher, type, -1);
        registrations.append({catcher, type});
        return catcher;
    }

    // Waits for the transaction's result.
    static command_library::Transaction::TransactionResult
    outcome(const std::shared_ptr<command_library::Transaction>& request, int timeoutMs = 10000)
    {
        // The spy is attached before the transaction is queued, so a response given during
        // addCommand is still seen.
        QSignalSpy ready(request.get(), &command_library::Transaction::notifyResponseReady);
        command_processor::CommandProcessor::getInstance()->addCommand(request);
        if (!test_support::waitUntil([&] { return ready.count() > 0; }, timeoutMs))
            return static_cast<command_library::Transaction::TransactionResult>(-1);
        // The result is the first argument of the first notifyResponseReady emission.
        return ready.first().first().value<command_library::Transaction::TransactionResult>();
    }

    struct Registration {
        std::shared_ptr<Catcher> functor;
        command_library::CommandType type;
    };

    // Local storage for the roster sign-in, removed with the fixture.
    QTemporaryDir folder;
    session_manager::SessionManager* session = nullptr;
    QList<Registration> registrations;
};

} // namespace messaging_live
