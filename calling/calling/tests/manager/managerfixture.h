// What the call manager's tables share: the manager on a real
// peer-to-peer phone whose partners record what it sent (the recording
// partners of the Jingle library), a fresh call-history database per test,
// and a contact whose resources carry the capabilities a test gives.
#pragma once

#include "calling/call.h"
#include "calling/callmanagerimplementation.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "persistence/persistencemanagerimplementation.h"
#include "phonesupport.h"
#include "service_domains/serviceenums.h"
#include "shared_holders/contactbase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace manager_test {

using calling::CallBase;
using calling::CallManagerImplementation;
using namespace phone_test;

// A roster-like contact whose resources carry the capabilities a test gives.
class CapableContact : public shared::ContactBase
{
public:
    explicit CapableContact(const QString& bare)
        : shared::ContactBase(std::make_shared<object_library::JabberId>(bare), bare.section(QLatin1Char('@'), 0, 0))
    {
    }
    void addResource(const QString& resource, unsigned long capabilities)
    {
        auto jid = std::make_shared<object_library::JabberId>(getJabberId()->getBareJabberId() + QLatin1Char('/')
                                                              + resource);
        updatePresence(jid, std::make_shared<object_library::AvailabilityData>(object_library::STATUS_CHAT, QString(),
                                                                               capabilities, 0, QString()));
    }
};

// A fresh account database for each test, as after sign-in. (The table
// keys rows by their second, so each story writes into its own.)
class HistoryStore
{
public:
    HistoryStore()
    {
        auto* manager = static_cast<persistence::PersistenceManagerImplementation*>(
            persistence::PersistenceManager::getInstance());
        const QString folder = m_folder.path();
        manager->setDataFolderProvider([folder] { return folder; });
        manager->setAccountJidProvider([] { return QStringLiteral("alice@velmora.test"); });
        manager->startup();
        m_path = folder + QLatin1Char('/')
                 + persistence::PersistenceManagerImplementation::databaseFileName(QStringLiteral("alice@velmora.test"));
    }
    ~HistoryStore() { persistence::PersistenceManager::getInstance()->shutdown(); }

    // result, direction, type, duration and contact of every row, oldest first.
    QList<QStringList> rows() const
    {
        QList<QStringList> result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("history-check"));
            db.setDatabaseName(m_path);
            if (db.open()) {
                QSqlQuery query(QStringLiteral("SELECT result, direction, type, duration, contact FROM callhistory "
                                               "ORDER BY rowid"),
                                db);
                while (query.next())
                    result << QStringList{query.value(0).toString(), query.value(1).toString(),
                                          query.value(2).toString(), query.value(3).toString(),
                                          query.value(4).toString()};
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("history-check"));
        return result;
    }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

class TestManager : public CallManagerImplementation
{
public:
    using CallManagerImplementation::adoptCall;
};

class ManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared::ServiceEnums::getInstance()->setServerDomain(DOMAIN);
        history = std::make_unique<HistoryStore>();
        phone = std::make_shared<TestPhone>(manager, xmpp, ice);
        phone->Initialize(&engine, DOMAIN, ALICE, QStringLiteral("10.0.0.1"), -1);
        phone->AddCodec(0, QStringLiteral("PCMU"), 8000);
        phone->AddCodec(97, QStringLiteral("ILBC"), 8000);
        phone->AddCodec(101, QStringLiteral("telephone-event"), 8000);
    }

    void start() { manager.adoptPhoneForTesting(phone); }

    // A session-initiate from the sender (naming the sender as initiator
    // unless told otherwise); the call id the phone gave it, or -1 when it
    // made no call of it.
    int incoming(const QString& from, const QString& sid, const QString& contentName = QString(),
                 const QString& initiator = QString(), Body body = RAW_OFFER)
    {
        const int before = phone->SessionCount();
        auto offer = makeRequest(EJingleSessionInitiate, from, sid, initiator.isNull() ? from : initiator, body,
                                 contentName);
        phone->ProcessIncomingJingleStanza(*offer);
        return phone->SessionCount() > before ? phone->SessionCount() - 1 : -1;
    }

    QList<QStringList> newHistoryRows() const { return history->rows(); }

    std::unique_ptr<HistoryStore> history;
    RecordingXmppInterface xmpp;
    FakeIcePartner ice;
    ScriptedVoiceEngine engine;
    TestManager manager;
    std::shared_ptr<TestPhone> phone;
};

} // namespace manager_test
