// The profile windows against the fixture's Prosody, with slixmpp as alice's
// setup session: "View Profile" on bob opens his window, and "  Robert  "
// saved from the header with Return reaches alice's second session as a
// roster push named "Robert". With the phone-book component: a new contact
// from the dial pad's number is stored with its names and one starred
// number, and an update the component refuses puts the entry back although
// its window closed on saving.
#include "liveclient.h"
#include "media_translators/transfertranslators.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "phonebook/phonebookmanager.h"
#include "ui/calls/phonenumberdetailwidget.h"
#include "ui/profiles/editphonecontactwidget.h"
#include "liveroster.h"
#include "peers.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "testsupport.h"
#include "ui/profiles/profileheaderwidget.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/extendedlineedit.h"

#include "../profiletesting.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Peer
{
public:
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/profiles/live/profiles-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve")});
        return waitFor("READY", 120000);
    }
    // The roster name the server pushed to alice's setup session.
    QString name(const QString& user)
    {
        const QString line = QStringLiteral("name ") + user;
        const QByteArray done = ("DONE " + line).toUtf8();
        m_all += m_peer.output();
        const int answered = m_all.count(done);
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        if (!test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.count(done) > answered; }, 20000))
            return QStringLiteral("no answer");
        const QByteArray marker = ("NAME " + user + ' ').toUtf8();
        const int at = m_all.lastIndexOf(marker);
        const int end = m_all.indexOf('\n', at);
        return QString::fromUtf8(m_all.mid(at + marker.size(), end - at - marker.size()));
    }
    QString nameOnceIt(const QString& user, const QString& expected)
    {
        QString last;
        test_support::waitUntil([&] { return (last = name(user)) == expected; }, 10000);
        return last;
    }
    bool waitFor(const QByteArray& text, int timeoutMs)
    {
        return test_support::waitUntil([&] { m_all += m_peer.output(); return m_all.contains(text); }, timeoutMs);
    }
    std::string output()
    {
        m_all += m_peer.output();
        return m_all.toStdString();
    }

private:
    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

class ProfilesLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peers::prepareClientForProsody());
        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        session = session_manager::SessionManager::getInstance();
    }
    void TearDown() override
    {
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
    }
    QTemporaryDir folder;
    session_manager::SessionManager* session = nullptr;
};

TEST_F(ProfilesLive, ARenameFromTheHeaderReachesTheServer)
{
    Peer peer;
    ASSERT_TRUE(peer.start()) << peer.output();
    ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("profiles")));
    const auto bob = roster::RosterManager::getInstance()->getContact(peers::prosody().jid(QStringLiteral("bob")));
    ASSERT_TRUE(bob);
    ASSERT_EQ(bob->getName(), QStringLiteral("Bob"));

    desktop_ui::OpenWindowsController::getInstance()->OpenProfileWindow(bob);
    auto* window = desktop_ui::ProfileWindowController::getInstance()->window(bob->getJabberId()->toString());
    ASSERT_TRUE(window);
    EXPECT_EQ(profile_testing::shownProfiles(), QStringList{QStringLiteral("jid:") + bob->getJabberId()->getBareJabberId()});
    window->headerWidget->btnEdit->click();
    window->headerWidget->lnName->setCurrentText(QStringLiteral("  Robert  "));
    QTest::keyClick(window->headerWidget->lnName, Qt::Key_Return);
    EXPECT_EQ(peer.nameOnceIt(QStringLiteral("bob"), QStringLiteral("Robert")), QStringLiteral("Robert")) << peer.output();
    EXPECT_TRUE(test_support::waitUntil([&] { return window->headerWidget->lblName->text() == QLatin1String("Robert"); }, 10000));

    // The end of the session closes the window.
    QPointer<desktop_ui::ProfileMainWindow> open(window);
    session->signOut();
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return open.isNull();
        },
        20000));
}

class PhonebookLive : public ProfilesLive
{
protected:
    void SetUp() override
    {
        ProfilesLive::SetUp();
        // The phone book's requests travel with the transfer translators.
        translator::registerTransferTranslators();
        phonebook::PhonebookManager::registerLoginStep();
    }
    void TearDown() override
    {
        ProfilesLive::TearDown();
        book.stop();
    }
    void startBook(const QStringList& extra = {})
    {
        const QString stored = folder.filePath(QStringLiteral("stored.json"));
        QFile file(stored);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"([{"guid": "g100", "firstname": "Ann", "lastname": "Doe", "numbers": [["16", "0201234567"]]}])");
        file.close();
        ASSERT_TRUE(book.start(QStringLiteral("phonebook_service.py"), QStringLiteral("phonebook"),
                               QStringList{QStringLiteral("--stored"), stored} + extra));
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("phonebook"), 30000));
    }
    std::shared_ptr<object_library::PhonebookEntry> storedEntry()
    {
        std::shared_ptr<object_library::PhonebookEntry> found;
        test_support::waitUntil(
            [&] {
                const auto phonebook = phonebook::PhonebookManager::getInstance()->getPhonebook();
                if (phonebook && !phonebook->getEntries().isEmpty())
                    found = phonebook->getEntries().first();
                return found != nullptr;
            },
            20000);
        return found;
    }
    // The lines the component printed that hold the text.
    QList<QByteArray> printedWith(const QByteArray& text)
    {
        m_lines += book.lines();
        QList<QByteArray> found;
        for (const QByteArray& line : m_lines)
            if (line.contains(text))
                found << line;
        return found;
    }
    peers::Component book;
    QList<QByteArray> m_lines;
};

TEST_F(PhonebookLive, ANewContactFromTheDialPadNumberIsStored)
{
    startBook();
    ASSERT_TRUE(storedEntry());
    // The dial pad's save button asks the opener for a new entry with its number.
    desktop_ui::OpenWindowsController::getInstance()->OpenAddPhonebookEntry(QStringLiteral("+4930111111"));
    auto* controller = desktop_ui::ProfileWindowController::getInstance()->newContactController();
    ASSERT_TRUE(controller);
    QPointer<desktop_ui::ProfileMainWindow> window = controller->window();
    window->wdgPhoneEdit->txtFirstName->setCurrentText(QStringLiteral("Erin"));
    window->wdgPhoneEdit->txtLastName->setCurrentText(QStringLiteral("Stone"));
    window->btnSave->click();
    EXPECT_TRUE(test_support::waitUntil([&] { return !printedWith("\"firstname\": \"Erin\"").isEmpty(); }, 20000));
    const auto merges = printedWith("\"event\": \"merge\"");
    ASSERT_EQ(merges.size(), 1);
    EXPECT_TRUE(merges.first().contains("+4930111111")) << merges.first().toStdString();
    EXPECT_TRUE(merges.first().contains("136")) << merges.first().toStdString();
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        },
        10000));
}

TEST_F(PhonebookLive, ARefusedUpdateIsPutBackAfterTheWindowClosed)
{
    startBook({QStringLiteral("--error"), QStringLiteral("merge")});
    const auto entry = storedEntry();
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->getFirstName(), QStringLiteral("Ann"));
    desktop_ui::OpenWindowsController::getInstance()->OpenEditPhonebookEntry(entry);
    QPointer<desktop_ui::ProfileMainWindow> window =
        desktop_ui::ProfileWindowController::getInstance()->window(QStringLiteral("g100"));
    ASSERT_TRUE(window);
    window->wdgPhoneEdit->txtFirstName->setCurrentText(QStringLiteral("Anna"));
    window->btnSave->click();
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        },
        10000));
    ASSERT_TRUE(test_support::waitUntil([&] { return !printedWith("\"event\": \"merge\"").isEmpty(); }, 20000));
    EXPECT_TRUE(test_support::waitUntil([&] { return entry->getFirstName() == QLatin1String("Ann"); }, 20000))
        << entry->getFirstName().toStdString();
    ASSERT_EQ(entry->getPhonebookNumbers().size(), 1);
    EXPECT_EQ(entry->getPhonebookNumbers().first()->getPhoneNumber(), QStringLiteral("0201234567"));
}

} // namespace
