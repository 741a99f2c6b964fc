// What the roster unit tests share: alice signed in on the command bus with a
// stand-in connection, the account's database in a folder of the test's own,
// the roster's login step started, and the server's answers and pushes
// written as a server sends them.
#pragma once

#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_processor/commandprocessor.h"
#include "persistence/persistencemanager.h"
#include "persistence/persistencemanagerimplementation.h"
#include "persistence/usersettingscontainer.h"
#include "profile/profilemanager.h"
#include "roster/contact.h"
#include "roster/roster.h"
#include "roster/rostermanager.h"
#include "roster_presence/translatorgroups.h"
#include "testsupport.h"

#include <QDomElement>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace roster_testing {

inline const QString USER = QStringLiteral("alice@velmora.test/desk");
inline const QString DOMAIN = QStringLiteral("velmora.test");

inline QDomElement rootOf(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    return stanza->getStanza()->documentElement();
}

inline QString payloadNamespace(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    return rootOf(stanza).firstChildElement().attribute(QStringLiteral("xmlns"));
}

class RosterOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        translator_testing::signIn(USER);
        translator::registerRosterPresenceTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        auto* storage = static_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        storage->setDataFolderProvider([this] { return folder.path(); });
        storage->setAccountJidProvider([] { return USER; });
        storage->setBusyTimeout(200);
        storage->startup();
        // Scaled: the answers the cases give must beat them on a loaded
        // machine; the cases about a silent server wait them out.
        roster::RosterManager::setHashTimeout(test_support::scaled(300));
        roster::Roster::setSignInRequestTimeout(test_support::scaled(300));
        profile::ProfileManager::getInstance()->startup();
    }
    void TearDown() override
    {
        roster::RosterManager::getInstance()->shutdown();
        roster::RosterManager::setHashTimeout(5000);
        roster::Roster::setSignInRequestTimeout(roster::Roster::SIGN_IN_REQUEST_TIMEOUT);
        processor()->shutdown();
        processor()->setChannel(nullptr);
        persistence::PersistenceManager::getInstance()->shutdown();
        translator_testing::signIn(QString());
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }
    static roster::RosterManager* manager() { return roster::RosterManager::getInstance(); }
    static roster::Roster* roster() { return roster::Roster::getInstance(); }

    // The last sent stanza whose payload is in the namespace (or ends with it).
    std::shared_ptr<xmpp_connection::XMPPStanza> lastSent(const QString& ns) const
    {
        for (int i = channel->sent.size() - 1; i >= 0; --i) {
            if (payloadNamespace(channel->sent.at(i)).endsWith(ns))
                return channel->sent.at(i);
        }
        return nullptr;
    }
    int countSent(const QString& ns) const
    {
        int count = 0;
        for (const auto& stanza : channel->sent)
            count += payloadNamespace(stanza).endsWith(ns) ? 1 : 0;
        return count;
    }
    void answer(const std::shared_ptr<xmpp_connection::XMPPStanza>& request, const QString& content,
                bool error = false)
    {
        ASSERT_TRUE(request);
        const QDomElement root = rootOf(request);
        const QString to = root.attribute(QStringLiteral("to"));
        const QString from = to.isEmpty() ? QString() : QStringLiteral(" from='%1'").arg(to);
        if (!error)
            channel->deliver(QStringLiteral("<iq type='result' id='%1'%2>%3</iq>")
                                 .arg(request->getStanzaId(), from, content));
        else
            channel->deliver(QStringLiteral("<iq type='error' id='%1'%2><error type='cancel'><item-not-found "
                                            "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                                 .arg(request->getStanzaId(), from));
    }
    static QString hashQuery(const QString& hash)
    {
        return QStringLiteral("<query xmlns='%1'><hash>%2</hash></query>")
            .arg(payloadNamespaceOfHash(), hash);
    }
    static QString payloadNamespaceOfHash() { return s_hashNamespace; }
    static QString rosterQuery(const QString& items)
    {
        return QStringLiteral("<query xmlns='jabber:iq:roster'>%1</query>").arg(items);
    }
    // Signs in: the roster step started, its hash asked and answered.
    void startAndAnswerHash(const QString& hash)
    {
        manager()->startup();
        const auto request = lastSent(QStringLiteral("/protocols/rosterhash"));
        ASSERT_TRUE(request);
        s_hashNamespace = payloadNamespace(request);
        answer(request, hashQuery(hash));
    }
    // A roster loaded from the server with these items. Where a main window
    // holds the contacts' profile requests until its list shows (at the
    // login sequence's end), `profilesNow` is false and the test waits for
    // them with profilesAsked() once the list shows.
    void loadRoster(const QString& items, bool profilesNow = true)
    {
        startAndAnswerHash(QStringLiteral("h-%1").arg(++s_hashCounter));
        answer(lastSent(QStringLiteral("jabber:iq:roster")), rosterQuery(items));
        ASSERT_EQ(roster()->getState(), shared::LOADED_STATE);
        if (profilesNow)
            profilesAsked();
    }
    // The new contacts' profiles asked for (a turn later), and what was sent
    // so far forgotten.
    void profilesAsked()
    {
        ASSERT_TRUE(test_support::waitUntil(
            [] { return profile::ProfileManager::getInstance()->pendingRefreshCount() == 0; }, 3000));
        channel->sent.clear();
    }
    void push(const QString& item, const QString& from = QString(), const QString& id = QStringLiteral("push1"))
    {
        const QString fromAttr = from.isEmpty() ? QString() : QStringLiteral(" from='%1'").arg(from);
        channel->deliver(QStringLiteral("<iq type='set' id='%1' to='%2'%3><query xmlns='jabber:iq:roster'>%4</query></iq>")
                             .arg(id, USER, fromAttr, item));
    }
    void presence(const QString& from, const QString& attributes = QString(), const QString& children = QString())
    {
        channel->deliver(QStringLiteral("<presence from='%1' to='%2' %3>%4</presence>")
                             .arg(from, USER, attributes, children));
    }
    static persistence::UserSettingsContainer* userSettings()
    {
        return persistence::PersistenceManager::getInstance()->getUserSettingsContainer();
    }

    QTemporaryDir folder;
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    static inline QString s_hashNamespace;
    static inline int s_hashCounter = 0;
};

} // namespace roster_testing
