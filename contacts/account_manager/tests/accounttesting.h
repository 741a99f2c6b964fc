// What the account-manager unit tests share: a signed-in user on the command
// bus with a stand-in connection, short summaries of what went out, server
// answers addressed as a server sends them, and a stand-in avatar holder.
#pragma once

#include "fakechannel.h"
#include "stanzatesting.h"

#include "account_manager/requesttimeout.h"
#include "command_processor/commandprocessor.h"
#include "privacylist/privacylistmanager.h"
#include "privacylist/privacylisttranslators.h"
#include "roster_presence/translatorgroups.h"
#include "settings/settingsmanager.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "testsupport.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"

#include <QDomElement>
#include <QStringList>

#include <gtest/gtest.h>

namespace account_testing {

inline const QString USER = QStringLiteral("alice@velmora.test/desk");

// A short text for one sent stanza: "available:<priority>", "unavailable"
// (with "+ghost" when it carries the invisibility marker), "lists?",
// "active:<name>" or "active", or the iq's type, recipient and payload.
inline QString summary(const std::shared_ptr<xmpp_connection::XMPPStanza>& stanza)
{
    const QDomElement root = stanza->getStanza()->documentElement();
    if (root.tagName() == QLatin1String("presence")) {
        if (root.attribute(QStringLiteral("type")) == QLatin1String("unavailable")) {
            const QDomElement x = root.firstChildElement(QStringLiteral("x"));
            const bool ghost = x.attribute(QStringLiteral("xmlns")) == QLatin1String("velmora:ghost")
                               && x.text() == QLatin1String("65535");
            return ghost ? QStringLiteral("unavailable+ghost") : QStringLiteral("unavailable");
        }
        const QString priority = root.firstChildElement(QStringLiteral("priority")).text();
        return QStringLiteral("available:") + (priority.isEmpty() ? QStringLiteral("0") : priority);
    }
    const QDomElement payload = root.firstChildElement();
    if (payload.attribute(QStringLiteral("xmlns")) == QLatin1String("jabber:iq:privacy")) {
        if (root.attribute(QStringLiteral("type")) == QLatin1String("get"))
            return QStringLiteral("lists?");
        const QDomElement active = payload.firstChildElement(QStringLiteral("active"));
        return active.hasAttribute(QStringLiteral("name"))
                   ? QStringLiteral("active:") + active.attribute(QStringLiteral("name"))
                   : QStringLiteral("active");
    }
    return root.attribute(QStringLiteral("type")) + QLatin1Char(' ') + root.attribute(QStringLiteral("to"))
           + QLatin1Char(' ') + payload.tagName();
}

// An avatar holder that uploads on demand: records what it was asked and
// answers when the test says so.
class FakeAvatar : public shared::AvatarBase
{
public:
    explicit FakeAvatar(std::shared_ptr<object_library::JabberId> jid, bool uploads = true)
        : shared::AvatarBase(std::move(jid), 0)
        , uploads(uploads)
    {
    }
    bool canUpload() const override { return uploads; }
    void save(AvatarDataPtr avatar) override { saved.append(avatar); }
    void removeFromServer() override { ++removals; }
    void refresh() override { ++refreshes; }
    void setState(shared::DataContainerStates state) { changeState(state); }
    void setPicture(AvatarDataPtr avatar) { setAvatarData(std::move(avatar)); }

    bool uploads;
    QList<AvatarDataPtr> saved;
    int removals = 0;
    int refreshes = 0;
};

class OnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translator_testing::signIn(USER);
        translator::registerRosterPresenceTranslators();
        translator::registerPrivacyListTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        privacylist::PrivacyListManager::getInstance()->setTransactionTimeout(0);
        // Every case begins with lists asked for and not known yet.
        privacylist::PrivacyListManager::getInstance()->startup();
        channel->sent.clear();
        account_manager::RequestTimeout::set(0);
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application/InitialAvailability"));
        settings::SettingsManager::setApplicationSetting(settings::RememberPassword, false);
        shared::ContactBase::setAvatarSource(nullptr);
    }
    void TearDown() override
    {
        shared::ContactBase::setAvatarSource(nullptr);
        account_manager::RequestTimeout::set(0);
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator_testing::signIn(QString());
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }

    QStringList sent(int from = 0) const
    {
        QStringList texts;
        for (int i = from; i < channel->sent.size(); ++i)
            texts.append(summary(channel->sent.at(i)));
        return texts;
    }

    // The last sent stanza whose summary starts with the text.
    std::shared_ptr<xmpp_connection::XMPPStanza> lastSent(const QString& start) const
    {
        for (int i = channel->sent.size() - 1; i >= 0; --i) {
            if (summary(channel->sent.at(i)).startsWith(start))
                return channel->sent.at(i);
        }
        return nullptr;
    }

    // Answers a sent iq as its recipient would: a result with the content,
    // or an error with the condition.
    void answer(const std::shared_ptr<xmpp_connection::XMPPStanza>& request, const QString& content = QString(),
                const QString& errorCondition = QString())
    {
        ASSERT_TRUE(request);
        const QDomElement root = request->getStanza()->documentElement();
        const QString to = root.attribute(QStringLiteral("to"));
        const QString from = to.isEmpty() ? QString() : QStringLiteral(" from='%1'").arg(to);
        if (errorCondition.isEmpty()) {
            channel->deliver(QStringLiteral("<iq type='result' id='%1'%2>%3</iq>")
                                 .arg(request->getStanzaId(), from, content));
        } else {
            channel->deliver(QStringLiteral("<iq type='error' id='%1'%2><error type='cancel'><%3 "
                                            "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                                 .arg(request->getStanzaId(), from, errorCondition));
        }
    }

    // Starts the privacy lists and answers with these names ("invisible"
    // and the default "work" unless told otherwise).
    void knowLists(const QString& content = QStringLiteral("<default name='work'/><list name='invisible'/>"
                                                           "<list name='work'/>"))
    {
        privacylist::PrivacyListManager::getInstance()->startup();
        answer(channel->sent.last(), QStringLiteral("<query xmlns='jabber:iq:privacy'>%1</query>").arg(content));
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

} // namespace account_testing
