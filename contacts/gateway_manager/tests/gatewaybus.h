// A command bus on a stand-in connection for the gateway suites: what the
// gateways send is recorded and a test answers it as the gateway would.
#pragma once

#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_processor/commandprocessor.h"
#include "roster_presence/translatorgroups.h"

#include <QDomDocument>

#include <gtest/gtest.h>

class GatewayBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        translator_testing::signIn(QStringLiteral("alice@velmora.test/desk"));
        translator::registerRosterPresenceTranslators();
        processor()->setChannel(channel);
        processor()->startup();
    }
    void TearDown() override
    {
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator_testing::signIn(QString());
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }

    QDomElement lastSent() const
    {
        return channel->sent.isEmpty() ? QDomElement() : channel->sent.last()->getStanza()->documentElement();
    }
    // Answers the request sent at `index` (the last one by default) with a
    // result carrying `payload`, or with an error.
    void answer(const QString& payload, bool error = false, int index = -1)
    {
        ASSERT_FALSE(channel->sent.isEmpty());
        const auto request = channel->sent.at(index < 0 ? channel->sent.size() - 1 : index);
        const QString from = request->getStanza()->documentElement().attribute(QStringLiteral("to"));
        channel->deliver(error ? QStringLiteral("<iq type='error' id='%1' from='%2'><error type='cancel'>"
                                                "<not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                                     .arg(request->getStanzaId(), from)
                               : QStringLiteral("<iq type='result' id='%1' from='%2'>%3</iq>")
                                     .arg(request->getStanzaId(), from, payload));
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};
