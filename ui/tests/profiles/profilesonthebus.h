// Alice's roster on the command bus for the profile windows, signed in at
// the service's domain, with readers of the roster names alice sent and an
// answerer for the editor's message boxes.
#pragma once

#include "profiletesting.h"
#include "rostertesting.h"

#include "service_domains/serviceenums.h"
#include "session_manager/sessionmanager.h"

#include <QAbstractButton>
#include <QDomElement>
#include <QTest>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace profile_testing {

inline void endSession()
{
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ProfilesOnTheBus : public roster_testing::RosterOnTheBus
{
protected:
    void SetUp() override
    {
        shared::ServiceEnums::getInstance()->setServerDomain(roster_testing::DOMAIN);
        RosterOnTheBus::SetUp();
    }
    void TearDown() override
    {
        endSession();
        QList<QPointer<desktop_ui::ProfileMainWindow>> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<desktop_ui::ProfileMainWindow*>(widget))
                windows << window;
        for (const auto& window : windows)
            delete window.data();
        RosterOnTheBus::TearDown();
        shared::ServiceEnums::getInstance()->setServerDomain(QString());
    }
    static desktop_ui::ProfileWindowController* registry() { return desktop_ui::ProfileWindowController::getInstance(); }
    static std::shared_ptr<object_library::JabberId> jid(const QString& text)
    {
        return std::make_shared<object_library::JabberId>(text);
    }
    // The roster items alice sent, each as "<address> name=<name>".
    QStringList namesSent() const
    {
        QStringList names;
        for (const auto& stanza : channel->sent) {
            const QDomElement query = roster_testing::rootOf(stanza).firstChildElement(QStringLiteral("query"));
            if (query.attribute(QStringLiteral("xmlns")) != QLatin1String("jabber:iq:roster"))
                continue;
            for (QDomElement item = query.firstChildElement(QStringLiteral("item")); !item.isNull();
                 item = item.nextSiblingElement(QStringLiteral("item")))
                names << item.attribute(QStringLiteral("jid")) + QStringLiteral(" name=")
                             + item.attribute(QStringLiteral("name"));
        }
        return names;
    }
};

// Answers every message box that shows up (from inside its own event loop):
// keeps its text, then runs the action, or presses the box's first button.
class Boxes : public QObject
{
public:
    explicit Boxes(std::function<void(QMessageBox*)> action = nullptr)
        : m_action(std::move(action))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QStringList texts;

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || m_seen.contains(box))
                continue;
            m_seen << box;
            texts << box->text();
            if (m_action) {
                m_action(box);
                return;
            }
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
            else
                box->reject();
            return;
        }
    }
    std::function<void(QMessageBox*)> m_action;
    QList<QPointer<QMessageBox>> m_seen;
    QTimer m_timer;
};

} // namespace profile_testing
