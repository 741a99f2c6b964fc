// Alice's roster on the command bus for the menu tests (as the roster tests
// drive it), signed in at the service's domain, and a reader of the roster
// changes alice sent.
#pragma once

#include "calltesting.h"
#include "menutesting.h"
#include "rostertesting.h"

#include "service_domains/serviceenums.h"

#include "ui/chat/chatwindowcontroller.h"
#include "ui/cards/contactwindowstandins.h"
#include "../../profiles/profiletesting.h"
#include "ui/calls/callwindowmanager.h"

#include <QDomElement>
#include <QObject>
#include <QStringList>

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

// Everything an entry may have done, as one line: chats and calls asked for,
// the opener's windows (with the profile shown), alice's roster changes.
class Outcome
{
public:
    Outcome()
    {
        QObject::connect(desktop_ui::ChatWindowController::getInstance(),
                         &desktop_ui::ChatWindowController::notifyChatRequested, &m_guard,
                         [this](const QString& jid) { m_parts << QStringLiteral("chat ") + jid; });
        QObject::connect(desktop_ui::ChatWindowController::getInstance(),
                         &desktop_ui::ChatWindowController::notifyGroupChatRequested, &m_guard,
                         [this](const QStringList& jids) { m_parts << QStringLiteral("group chat ") + jids.join(QLatin1Char(',')); });
        QObject::connect(&calls_testing::callWorld().manager,
                         &calls_testing::RecordingCallManager::notifySingleCallStarted, &m_guard,
                         [this](const QString& jid) { m_parts << QStringLiteral("call ") + jid; });
        QObject::connect(&calls_testing::callWorld().manager,
                         &calls_testing::RecordingCallManager::notifyConferenceCallStarted, &m_guard,
                         [this](const QStringList& jids) { m_parts << QStringLiteral("conference ") + jids.join(QLatin1Char(',')); });
        QObject::connect(&calls_testing::callWorld().manager,
                         &calls_testing::RecordingCallManager::notifyCallStarted, &m_guard,
                         [this](const QString& number, const QString& name) {
                             m_parts << QStringLiteral("sip %1 %2").arg(number, name);
                         });
    }
    QString read(const QStringList& rosterChanges) const
    {
        QStringList parts = m_parts;
        for (const QString& window : menu_testing::openWindows()) {
            parts << QStringLiteral("window ") + window;
        }
        for (const QString& change : rosterChanges)
            parts << QStringLiteral("roster ") + change;
        return parts.join(QStringLiteral("; "));
    }

private:
    QObject m_guard;
    QStringList m_parts;
};

} // namespace menu_testing
