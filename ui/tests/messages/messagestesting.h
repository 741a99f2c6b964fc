// What the messages pane and preview tests share: alice signed in with a
// roster over the command bus, file-store messages made in memory, and a
// message handler that fails a test on a model tester's complaint.
#pragma once

#include "menusonthebus.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuserimplementation.h"
#include "filestore_manager/filestorefile.h"
#include "filestore_manager/filestoremanager.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "uitestsupport.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace messages_testing {

using FilePtr = std::shared_ptr<filestore_manager::FilestoreFile>;

// Derives from AccountManager only to reach m_currentUser: a member pointer taken through this
// subclass is applied to the singleton, which replaces its current user without calling a setter.
struct AccountAccess : account_manager::AccountManager {
    static void setCurrentUser(std::shared_ptr<account_manager::CurrentUser> user)
    {
        account_manager::AccountManager::getInstance()->*(&AccountAccess::m_currentUser) = std::move(user);
    }
};

// The moment every test's clock stands at: 2026-06-15 12:00 UTC.
inline QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
}

// Defaults describe an unread picture received from ann, one hour before the fixed clock; tests
// change only the fields they care about.
struct Message {
    bool received = true;
    QString tags = QStringLiteral("image");
    QString description;
    QString name = QStringLiteral("file.bin");
    QString sender = QStringLiteral("ann@velmora.test");
    QString recipients;
    int duration = 0;
    int size = 1000;
    bool read = false;
    QDateTime when = fixedNow().addSecs(-3600);
    QString localPath;
};

// Builds a file with an empty first string and the given folder. Timestamp and date both take
// `when`, and a path is set only when localPath is non-empty.
inline FilePtr makeFile(const Message& m, const QString& folder = QString())
{
    auto data = std::make_shared<object_library::FilestoreFileData>(m.name, m.size);
    data->setReceived(m.received);
    data->setTags(m.tags);
    data->setDescription(m.description);
    // Sent messages get an empty sender, and their recipients field names who they went to.
    data->setSender(m.received ? m.sender : QString());
    data->setRecipient(m.recipients);
    data->setDuration(m.duration);
    data->setRead(m.read);
    data->setTimestamp(m.when);
    data->setDate(m.when);
    if (!m.localPath.isEmpty())
        data->setPath(m.localPath);
    return std::make_shared<filestore_manager::FilestoreFile>(data, QString(), folder);
}

// Fails the running test on any warning of Qt's model tester.
inline void failOnModelTester(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Fails the test only for the "qt.modeltest" category at warning level or above. While this
    // handler is installed, messages of any other category are not printed.
    if (context.category && QLatin1String(context.category) == QLatin1String("qt.modeltest")
        && type >= QtWarningMsg)
        ADD_FAILURE() << "model tester: " << message.toStdString();
}

class MessagesOnTheBus : public menu_testing::MenusOnTheBus
{
protected:
    void SetUp() override
    {
        MenusOnTheBus::SetUp();
        // Three contacts over the bus. Eve's name carries markup, which picker_item escapes, so
        // the roster receives it as literal text.
        loadRoster(picker_item(QStringLiteral("ann@velmora.test"), QStringLiteral("Ann"))
                   + picker_item(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"))
                   + picker_item(QStringLiteral("eve@velmora.test"), QStringLiteral("<b>Eve</b>")));
        // Alice becomes the current user for the test and is reset to null in TearDown.
        AccountAccess::setCurrentUser(std::make_shared<account_manager::CurrentUserImplementation>(
            std::make_shared<object_library::JabberId>(roster_testing::USER), QStringLiteral("Alice")));
        // The previous handler is saved so TearDown can put it back before the base class tears
        // down.
        m_previousHandler = qInstallMessageHandler(failOnModelTester);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        AccountAccess::setCurrentUser(nullptr);
        MenusOnTheBus::TearDown();
    }
    static QString picker_item(const QString& jid, const QString& name)
    {
        // Only the name is HTML-escaped before it goes into the XML attribute; the jid is inserted
        // unchanged.
        return QStringLiteral("<item jid='%1' name='%2' subscription='both'/>").arg(jid, name.toHtmlEscaped());
    }

    QTemporaryDir downloads;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace messages_testing
