// Alice's roster on the command bus for the menu tests (as the roster tests
// drive it), signed in at the service's domain, and a reader of the roster
// changes alice sent.
#pragma once

#include "menutesting.h"
#include "rostertesting.h"

#include "service_domains/serviceenums.h"

#include <QDomElement>

namespace menu_testing {

class MenusOnTheBus : public roster_testing::RosterOnTheBus
{
protected:
    // Signed in at the service's domain: its own contacts and its gateways
    // are told apart by their addresses.
    void SetUp() override
    {
        shared::ServiceEnums::getInstance()->setServerDomain(DOMAIN);
        RosterOnTheBus::SetUp();
    }
    void TearDown() override
    {
        closeWindows();
        RosterOnTheBus::TearDown();
        shared::ServiceEnums::getInstance()->setServerDomain(QString());
    }

    static std::shared_ptr<roster::Contact> contact(const QString& user)
    {
        return manager()->getContact(user + QLatin1Char('@') + DOMAIN);
    }

    // The roster items alice sent, each as "<address> <subscription or
    // groups, sorted, joined by commas>", in the order sent.
    QStringList rosterChanges() const
    {
        QStringList changes;
        for (const auto& stanza : channel->sent) {
            const QDomElement query = roster_testing::rootOf(stanza).firstChildElement(QStringLiteral("query"));
            if (query.attribute(QStringLiteral("xmlns")) != QLatin1String("jabber:iq:roster"))
                continue;
            for (QDomElement item = query.firstChildElement(QStringLiteral("item")); !item.isNull();
                 item = item.nextSiblingElement(QStringLiteral("item"))) {
                if (item.attribute(QStringLiteral("subscription")) == QLatin1String("remove")) {
                    changes << item.attribute(QStringLiteral("jid")) + QStringLiteral(" remove");
                    continue;
                }
                QStringList groups;
                for (QDomElement group = item.firstChildElement(QStringLiteral("group")); !group.isNull();
                     group = group.nextSiblingElement(QStringLiteral("group")))
                    groups << group.text();
                groups.sort();
                changes << item.attribute(QStringLiteral("jid")) + QLatin1Char(' ') + groups.join(QLatin1Char(','));
            }
        }
        return changes;
    }
};

} // namespace menu_testing
