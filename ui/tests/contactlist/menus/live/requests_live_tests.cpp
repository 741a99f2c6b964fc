// The contact-request dialog against the fixture's Prosody, with slixmpp bob
// and carol asking alice for her presence. The name shown comes from the
// requester's own profile answer (the test server hands the profile request
// to the requester's session): bob's "<b>Eve</b>" shows as text, with his
// address in the tool tip. "Yes" gives bob "subscribed" then "subscribe",
// "No" gives "unsubscribed", carol's request waits meanwhile and follows;
// a close drops the request on screen unanswered; the end of the session,
// with carol and a Facebook gateway's user waiting, closes the dialog once
// and answers nobody; and bob's picture, held back
// by the avatar web host until carol is on screen, never shows beside her.
#include "avatar/avatarmanager.h"
#include "avatar/cachedavatar.h"
#include "httpqueue/httpqueuemanager.h"
#include "liveclient.h"
#include "liveroster.h"
#include "object_library/jabberid.h"
#include "peers.h"
#include "roster/rostermanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "shared_holders/avatarbase.h"
#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "ui/cards/confirmfrienddialog.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/avatarwidget.h"
#include "uitestsupport.h"

#include "avatarweb.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using desktop_ui::ConfirmFriendDialog;

QString address(const QString& user)
{
    return peers::prosody().jid(user);
}

// The picture the avatar widget draws, without the loading animation on it.
QImage pictureOf(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// bob and carol, who ask alice for her presence and answer profile requests.
class Requesters
{
public:
    bool start()
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"),
                     {test_support::sourceDir() + QStringLiteral("/ui/tests/contactlist/menus/live/requests-peer.py"),
                      peers::prosody().envFile, QStringLiteral("serve")});
        return waitFor("READY\n", 120000);
    }
    // Sends one command and waits until it is done.
    bool command(const QString& line, int timeoutMs = 30000)
    {
        const QByteArray done = ("DONE " + line + QLatin1Char('\n')).toUtf8();
        collect();
        const int before = m_all.count(done);
        m_peer.process().write((line + QLatin1Char('\n')).toUtf8());
        return test_support::waitUntil([&] { collect(); return m_all.count(done) > before; }, timeoutMs);
    }
    bool profile(const QString& user, const QString& nickname)
    {
        return command(QStringLiteral("profile %1 {\"nickname\": \"%2\"}").arg(user, nickname));
    }
    // The subscription presences alice sent to the user, in order.
    QStringList presences(const QString& user)
    {
        collect();
        QStringList found;
        const QByteArray marker = ("PRESENCE " + user + ' ').toUtf8();
        for (const QByteArray& line : m_all.split('\n'))
            if (line.startsWith(marker))
                found << QString::fromUtf8(line.mid(marker.size()));
        return found;
    }
    int profileRequests(const QString& user)
    {
        collect();
        return m_all.count(("PROFILE " + user + '\n').toUtf8());
    }
    bool waitFor(const QByteArray& text, int timeoutMs)
    {
        return test_support::waitUntil([&] { collect(); return m_all.contains(text); }, timeoutMs);
    }
    std::string output()
    {
        collect();
        return m_all.toStdString();
    }

private:
    void collect() { m_all += m_peer.output(); }

    peers::ScriptedPeer m_peer;
    QByteArray m_all;
};

class RequestsLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peers::prepareClientForProsody());
        peers::registerRosterSignIn(folder.path(), QStringLiteral("alice"));
        session = session_manager::SessionManager::getInstance();
        // The picture shown while the requester's loads, as the client sets it.
        QFile picture(QStringLiteral(":/avatars/default-avatar.png"));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
        shared::AvatarBase::setDefaultData(picture.readAll());
        // What the main window does with a request that is ready.
        opening = QObject::connect(roster::RosterManager::getInstance(),
                                   &roster::RosterManager::notifySubscriptionRequestReceived,
                                   desktop_ui::OpenWindowsController::getInstance(),
                                   [](std::shared_ptr<object_library::JabberId> jid, const QString& name) {
                                       desktop_ui::OpenWindowsController::getInstance()->OpenConfirmFriendWindow(
                                           std::move(jid), name, nullptr);
                                   });
        ASSERT_TRUE(peer.start()) << peer.output();
        ASSERT_TRUE(peer.profile(QStringLiteral("bob"), QStringLiteral("<b>Eve</b>")));
        ASSERT_TRUE(peer.profile(QStringLiteral("carol"), QStringLiteral("Carol")));
    }
    void TearDown() override
    {
        if (QPointer<ConfirmFriendDialog> open = dialog()) {
            open->endSession();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QObject::disconnect(opening);
        peers::signOutAndWait(session);
        session_manager::LoginSequenceController::clearStepManagers();
    }
    bool signIn()
    {
        if (!peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("requests")))
            return false;
        // Available, as the account manager makes her: the server hands
        // subscription requests only to available sessions.
        peers::becomeAvailable();
        return true;
    }

    static ConfirmFriendDialog* dialog() { return desktop_ui::OpenWindowsController::getInstance()->confirmFriendDialog(); }
    // The dialog once it shows the text, else null.
    static ConfirmFriendDialog* showing(const QString& text)
    {
        test_support::waitUntil([&] { return dialog() && dialog()->lblJabber->text() == text; }, 60000);
        return dialog() && dialog()->lblJabber->text() == text ? dialog() : nullptr;
    }
    static bool waiting(int count)
    {
        return test_support::waitUntil([&] { return dialog() && dialog()->waiting() == count; }, 60000);
    }
    static bool gone(const QPointer<ConfirmFriendDialog>& object)
    {
        return test_support::waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return object.isNull();
            },
            20000);
    }
    // bob's request on screen with carol's waiting behind it.
    void bobThenCarol()
    {
        ASSERT_TRUE(peer.command(QStringLiteral("subscribe bob")));
        ASSERT_TRUE(showing(QStringLiteral("<b>Eve</b>"))) << peer.output();
        ASSERT_TRUE(peer.command(QStringLiteral("subscribe carol")));
        ASSERT_TRUE(waiting(1)) << peer.output();
    }
    // carol's request on screen: "No" closes the dialog, and everything
    // alice sent before has reached bob once carol has her answer.
    void refuseCarol()
    {
        ConfirmFriendDialog* shown = showing(QStringLiteral("Carol"));
        ASSERT_TRUE(shown);
        QPointer<ConfirmFriendDialog> guard(shown);
        QSignalSpy closed(shown, &ConfirmFriendDialog::closed);
        shown->btnNo->click();
        EXPECT_TRUE(test_support::waitUntil(
            [&] { return peer.presences(QStringLiteral("carol")) == QStringList{QStringLiteral("unsubscribed")}; },
            20000))
            << peer.output();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_TRUE(gone(guard));
        ASSERT_TRUE(peer.command(QStringLiteral("sync")));
    }

    QTemporaryDir folder;
    session_manager::SessionManager* session = nullptr;
    QMetaObject::Connection opening;
    Requesters peer;
};

struct AnswerCase {
    const char* button;
    QStringList bob;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.button;
}

class AnswerToBob : public RequestsLive, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(AnswerToBob, ReachesBobWhileCarolWaitsAndFollows)
{
    ASSERT_TRUE(signIn());
    ASSERT_NO_FATAL_FAILURE(bobThenCarol());
    ConfirmFriendDialog* shown = dialog();
    // bob's own profile named him; the name is his text, his address the
    // tool tip.
    EXPECT_GE(peer.profileRequests(QStringLiteral("bob")), 1);
    EXPECT_EQ(shown->lblJabber->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown->lblJabber->toolTip(), QStringLiteral("<qt>%1</qt>").arg(address(QStringLiteral("bob"))));
    // carol's request waits behind bob's and leaves his on screen.
    EXPECT_EQ(shown->lblJabber->text(), QStringLiteral("<b>Eve</b>"));
    EXPECT_EQ(shown->currentJid()->getBareJabberId(), address(QStringLiteral("bob")));
    ui_test::saveScreenshot(shown, QStringLiteral("requests-live-bob-as-eve-%1.png").arg(GetParam().button));

    (QString::fromLatin1(GetParam().button) == QLatin1String("Yes") ? shown->btnYes : shown->btnNo)->click();
    EXPECT_TRUE(test_support::waitUntil([&] { return peer.presences(QStringLiteral("bob")) == GetParam().bob; }, 60000))
        << peer.output();
    EXPECT_EQ(shown->lblJabber->toolTip(), QStringLiteral("<qt>%1</qt>").arg(address(QStringLiteral("carol"))));
    ASSERT_NO_FATAL_FAILURE(refuseCarol());
    EXPECT_EQ(peer.presences(QStringLiteral("bob")), GetParam().bob);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AnswerToBob,
    ::testing::Values(AnswerCase{"Yes", {QStringLiteral("subscribed"), QStringLiteral("subscribe")}},
                      AnswerCase{"No", {QStringLiteral("unsubscribed")}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.button); });

TEST_F(RequestsLive, ClosingWithOneWaitingShowsItAndAnswersNothingForTheFirst)
{
    ASSERT_TRUE(signIn());
    ASSERT_NO_FATAL_FAILURE(bobThenCarol());
    QPointer<ConfirmFriendDialog> shown = dialog();
    QSignalSpy closed(shown.data(), &ConfirmFriendDialog::closed);
    shown->close();
    ASSERT_TRUE(showing(QStringLiteral("Carol")));
    EXPECT_EQ(dialog(), shown.data());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->waiting(), 0);
    EXPECT_EQ(closed.count(), 0);
    ASSERT_NO_FATAL_FAILURE(refuseCarol());
    EXPECT_TRUE(peer.presences(QStringLiteral("bob")).isEmpty()) << peer.output();
}

TEST_F(RequestsLive, SigningOutWithTwoWaitingClosesTheDialogOnceAndAnswersNobody)
{
    // The third requester is a user of the Facebook gateway, whose
    // component answers the profile request and relays the answers.
    peers::Component gateway;
    ASSERT_TRUE(gateway.start(QStringLiteral("profile_service.py"), QStringLiteral("facebook"),
                              {QStringLiteral("--fields"), QStringLiteral(R"({"nickname": "Friend"})")}));
    ASSERT_TRUE(signIn());
    ASSERT_NO_FATAL_FAILURE(bobThenCarol());
    gateway.peer().process().write(("subscribe 12345 " + address(QStringLiteral("alice")) + '\n').toUtf8());
    ASSERT_TRUE(waiting(2)) << peer.output();
    QPointer<ConfirmFriendDialog> shown = dialog();
    EXPECT_EQ(shown->lblJabber->text(), QStringLiteral("<b>Eve</b>"));
    QSignalSpy closed(shown.data(), &ConfirmFriendDialog::closed);
    session->signOut();
    EXPECT_TRUE(gone(shown));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dialog());
    // Once the server has seen alice's session leave, whatever it sent has
    // reached bob and carol.
    peers::signOutAndWait(session);
    ASSERT_TRUE(peer.command(QStringLiteral("gone requests")));
    EXPECT_TRUE(peer.waitFor("GONE requests\n", 60000)) << peer.output();
    EXPECT_TRUE(peer.presences(QStringLiteral("bob")).isEmpty()) << peer.output();
    EXPECT_TRUE(peer.presences(QStringLiteral("carol")).isEmpty()) << peer.output();
    for (const QByteArray& line : gateway.lines())
        EXPECT_FALSE(line.contains("\"presence\"")) << line.toStdString();
}

// bob's and carol's pictures come from the avatar web host, which holds each
// back until the test lets it go.
class HeldBackPicture : public RequestsLive
{
protected:
    void SetUp() override
    {
        RequestsLive::SetUp();
        if (HasFatalFailure())
            return;
        // A picture that shows: plain green.
        QImage green(60, 55, QImage::Format_RGB32);
        green.fill(Qt::green);
        const QString picture = folder.filePath(QStringLiteral("green.png"));
        ASSERT_TRUE(green.save(picture, "PNG"));
        ASSERT_TRUE(web.start(QStringLiteral("server"), {QStringLiteral("--picture"), picture}))
            << "the avatar web stub did not start";
        settings::SettingsManager::setBehaviorSetting(settings::WebHostOverride, web.address());
        avatar::AvatarManager::registerLoginStep();
        httpqueue::HttpQueueManager::getInstance()->startup();
        QDir(avatar::CachedAvatar::accountDirFor(address(QStringLiteral("alice")))).removeRecursively();
        // The dialog's own second look stays out of the way.
        ConfirmFriendDialog::setAvatarRetryInterval(120000);
    }
    void TearDown() override
    {
        RequestsLive::TearDown();
        ConfirmFriendDialog::setAvatarRetryInterval(15000);
        httpqueue::HttpQueueManager::getInstance()->shutdown();
        settings::SettingsManager::userSettings().remove(
            settings::BehaviorSettingsEnum(settings::WebHostOverride).getDescription());
        QDir(avatar::CachedAvatar::accountDirFor(address(QStringLiteral("alice")))).removeRecursively();
    }
    bool asked(const QString& user)
    {
        return test_support::waitUntil([&] { return !web.lastGet(address(user)).isEmpty(); }, 60000);
    }

    avatar_testing::AvatarWeb web;
};

TEST_F(HeldBackPicture, BobsLatePictureNeverShowsBesideCarol)
{
    ASSERT_TRUE(web.setMode(address(QStringLiteral("bob")), QStringLiteral("hold")));
    ASSERT_TRUE(web.setMode(address(QStringLiteral("carol")), QStringLiteral("hold")));
    ASSERT_TRUE(signIn());
    ASSERT_NO_FATAL_FAILURE(bobThenCarol());
    ConfirmFriendDialog* shown = dialog();
    ASSERT_TRUE(asked(QStringLiteral("bob")));
    EXPECT_TRUE(shown->lblMovie->isVisibleTo(shown));

    shown->btnYes->click();
    ASSERT_TRUE(showing(QStringLiteral("Carol")));
    const QImage loading = pictureOf(shown->wdgAvatar);
    // bob's picture arrives now.
    QSignalSpy pictures(avatar::AvatarManager::getInstance(), &avatar::AvatarManager::notifyAvatarChanged);
    ASSERT_TRUE(web.setMode(address(QStringLiteral("bob")), QStringLiteral("200")));
    const auto landed = [&](const QString& user) {
        return test_support::waitUntil(
            [&] {
                for (const QList<QVariant>& arguments : pictures) {
                    const auto jid = arguments.at(0).value<std::shared_ptr<object_library::JabberId>>();
                    if (jid && jid->getBareJabberId() == address(user))
                        return true;
                }
                return false;
            },
            20000);
    };
    ASSERT_TRUE(landed(QStringLiteral("bob")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pictureOf(shown->wdgAvatar) == loading);
    EXPECT_TRUE(shown->lblMovie->isVisibleTo(shown));
    EXPECT_FALSE(shown->wdgAvatar->getHoverEffect());

    // carol's own picture does show.
    ASSERT_TRUE(asked(QStringLiteral("carol")));
    ASSERT_TRUE(web.setMode(address(QStringLiteral("carol")), QStringLiteral("200")));
    ASSERT_TRUE(landed(QStringLiteral("carol")));
    EXPECT_TRUE(test_support::waitUntil([&] { return !shown->lblMovie->isVisibleTo(shown); }, 5000));
    EXPECT_TRUE(pictureOf(shown->wdgAvatar) != loading);
    ui_test::saveScreenshot(shown, QStringLiteral("requests-live-carol-picture.png"));
    ASSERT_NO_FATAL_FAILURE(refuseCarol());
}

} // namespace
