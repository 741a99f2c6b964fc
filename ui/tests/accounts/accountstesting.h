// The accounts list over real gateway objects on a command bus with a
// stand-in connection: what a gateway sends (registration, removal, the
// connect-address query) is recorded, and a test answers it as the gateway
// component would, or hands the gateway the presence the component sends.
#pragma once

#include "fakechannel.h"
#include "stanzatesting.h"

#include "command_library/errordescription.h"
#include "command_processor/commandprocessor.h"
#include "gateway_manager/facebookgateway.h"
#include "gateway_manager/gateway.h"
#include "object_library/jabberid.h"
#include "roster_presence/translatorgroups.h"
#include "testsupport.h"
#include "ui/accounts/communitieswidget.h"
#include "ui/accounts/communitieswidgetcontrollerbase.h"
#include "ui/accounts/communityregistrationcontrollerbase.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/accounts/linux/communitieswidgetcontroller.h"
#include "ui/accounts/linux/communityregistrationcontroller.h"
#include "ui/accounts/linux/communityregistrationdetailwidget.h"
#include "ui/accounts/linux/communityregistrationwrongloginwidget.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QDomDocument>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace accounts_testing {

using GatewayState = gateway_manager::GatewayState;
using desktop_ui::CommunitiesWidget;
using desktop_ui::CommunitiesWidgetController;
using desktop_ui::CommunityRegistrationController;
using desktop_ui::CommunityRegistrationDetailWidget;

// Matched against the xmlns of a sent stanza's first child; registration and removal share
// kRegister, a removal being told apart by its remove child (see isRemoval).
inline const char* const kRegister = "jabber:iq:register";
inline const char* const kFacebookConnect = "velmora:facebook:connect";

// The label each kind's gateway has on the test server.
inline QString labelOf(shared::VelmoraGateways kind)
{
    // The label becomes the gateway's address as label plus ".velmora.test", so MSN_GATEWAY gives
    // live.velmora.test; any kind not listed maps to "none".
    switch (kind) {
    case shared::ICQ_GATEWAY: return QStringLiteral("icq");
    case shared::MSN_GATEWAY: return QStringLiteral("live");
    case shared::GTALK_GATEWAY: return QStringLiteral("gtalk");
    case shared::AIM_GATEWAY: return QStringLiteral("aim");
    case shared::HYVES_GATEWAY: return QStringLiteral("hyves");
    case shared::JABBER_GATEWAY: return QStringLiteral("xmpp");
    case shared::SKYPE_GATEWAY: return QStringLiteral("skype");
    case shared::YAHOO_GATEWAY: return QStringLiteral("yahoo");
    case shared::GADUGADU_GATEWAY: return QStringLiteral("gadugadu");
    case shared::FACEBOOK_GATEWAY: return QStringLiteral("facebook");
    case shared::MYSPACE_GATEWAY: return QStringLiteral("myspace");
    case shared::STUDIVZ_GATEWAY: return QStringLiteral("studivz");
    case shared::SCHUELERVZ_GATEWAY: return QStringLiteral("schuelervz");
    case shared::SIP_GATEWAY: return QStringLiteral("sip");
    case shared::TWITTER_GATEWAY: return QStringLiteral("twitter");
    case shared::GAYET_GATEWAY: return QStringLiteral("gayet");
    case shared::AZBUZ_GATEWAY: return QStringLiteral("azbuz");
    case shared::OVI_GATEWAY: return QStringLiteral("ovi");
    case shared::FB_GATEWAY: return QStringLiteral("fb");
    case shared::BOT_GATEWAY: return QStringLiteral("bot");
    default: return QStringLiteral("none");
    }
}

class AccountsBus : public ::testing::Test
{
protected:
    // The fake channel is attached before the processor starts, and both hooks below read this
    // fixture's maps at call time, so gateways added later in a test are seen.
    void SetUp() override
    {
        translator_testing::signIn(QStringLiteral("alice@velmora.test/desk"));
        translator::registerRosterPresenceTranslators();
        processor()->setChannel(channel);
        processor()->startup();
        // QMap::value gives an empty pointer for a kind never added, so a lookup of an unknown
        // kind yields null.
        desktop_ui::CommunityRegistrationControllerBase::setGatewayLookup(
            [this](const shared::VelmoraGatewaysEnum& kind) -> std::shared_ptr<gateway_manager::Gateway> {
                return gateways.value(kind.getValue());
            });
        // Listed in the order addGateway was called, not the map's key order; a kind added twice
        // appears twice, both times as the last gateway stored for it.
        desktop_ui::CommunitiesWidgetControllerBase::setGatewaysSource([this] {
            QList<std::shared_ptr<gateway_manager::Gateway>> list;
            for (shared::VelmoraGateways kind : order)
                list.append(gateways.value(kind));
            return list;
        });
    }
    void TearDown() override
    {
        // Deleting through the QPointer is a no-op when the window is already gone or was never
        // opened; the event pass after it lets deferred deletions run before the hooks and
        // processor go away.
        delete window.data();
        test_support::processEventsFor(10);
        // Emptied so that no later fixture calls a lambda holding this destroyed fixture's
        // pointer.
        desktop_ui::CommunityRegistrationControllerBase::setGatewayLookup({});
        desktop_ui::CommunitiesWidgetControllerBase::setGatewaysSource({});
        gateways.clear();
        processor()->shutdown();
        processor()->setChannel(nullptr);
        translator_testing::signIn(QString());
    }
    static command_processor::CommandProcessor* processor() { return command_processor::CommandProcessor::getInstance(); }

    // The gateway of that kind as the server lists it, in the listing order.
    std::shared_ptr<gateway_manager::GatewayImplementation> addGateway(shared::VelmoraGateways kind)
    {
        const auto jid = std::make_shared<object_library::JabberId>(labelOf(kind) + QStringLiteral(".velmora.test"));
        std::shared_ptr<gateway_manager::GatewayImplementation> gateway;
        // Only FB_GATEWAY gets a FacebookGateway, named "Facebook" rather than by its label; the
        // Facebook fixture's dynamic_pointer_cast depends on this.
        if (kind == shared::FB_GATEWAY)
            gateway = std::make_shared<gateway_manager::FacebookGateway>(QStringLiteral("Facebook"), jid, kind);
        else
            gateway = std::make_shared<gateway_manager::GatewayImplementation>(labelOf(kind), jid, kind);
        // insert replaces an earlier gateway of the same kind while order still grows by one.
        gateways.insert(kind, gateway);
        order.append(kind);
        return gateway;
    }

    // A test window holding the accounts list, shown.
    CommunitiesWidgetController* openList()
    {
        // The window is tracked by a QPointer for TearDown; view is its child, so view and list
        // must not be used after TearDown deletes the window.
        window = new QWidget();
        window->setObjectName(QStringLiteral("accountsTestWindow"));
        auto* layout = new QVBoxLayout(window);
        view = new CommunitiesWidget(window);
        layout->addWidget(view);
        list = new CommunitiesWidgetController(view);
        list->init();
        window->show();
        // EXPECT rather than ASSERT because the function returns a value; a window that is never
        // exposed fails the test but is still returned.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return list;
    }

    // Needs openList first, as list is dereferenced; gives the first row whose gateway kind
    // matches, or null.
    CommunityRegistrationController* rowOf(shared::VelmoraGateways kind) const
    {
        for (CommunityRegistrationController* row : list->controllers())
            if (row->getGwType().getValue() == kind)
                return row;
        return nullptr;
    }

    // The requests sent so far in that namespace (the query's or the
    // stanza's first child's).
    QList<QDomElement> sentIn(const char* ns) const
    {
        QList<QDomElement> found;
        for (const auto& stanza : channel->sent) {
            const QDomElement iq = stanza->getStanza()->documentElement();
            // The whole iq is kept, not its child, so callers can read the to attribute and the
            // first child's content.
            if (iq.firstChildElement().attribute(QStringLiteral("xmlns")) == QLatin1String(ns))
                found.append(iq);
        }
        return found;
    }
    // Answers the last request of that namespace with a result carrying
    // `payload`, or with an error.
    void answerLast(const char* ns, const QString& payload = QString(), bool error = false)
    {
        // Scans every sent stanza and keeps the last match, so earlier requests of the same
        // namespace stay unanswered.
        std::shared_ptr<xmpp_connection::XMPPStanza> request;
        for (const auto& stanza : channel->sent)
            if (stanza->getStanza()->documentElement().firstChildElement().attribute(QStringLiteral("xmlns"))
                == QLatin1String(ns))
                request = stanza;
        // In this void helper the ASSERT ends only answerLast; the calling test carries on with
        // the failure recorded.
        ASSERT_TRUE(request) << "nothing sent in " << ns;
        // The answer comes from the address the request went to and carries its stanza id, so it
        // pairs with that request.
        const QString from = request->getStanza()->documentElement().attribute(QStringLiteral("to"));
        // An error answer is a cancel/not-allowed and ignores payload; e.g. a request with id a1
        // to fb.velmora.test and payload <query/> gets <iq type='result' id='a1'
        // from='fb.velmora.test'><query/></iq>.
        channel->deliver(error ? QStringLiteral("<iq type='error' id='%1' from='%2'><error type='cancel'>"
                                                "<not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")
                                     .arg(request->getStanzaId(), from)
                               : QStringLiteral("<iq type='result' id='%1' from='%2'>%3</iq>")
                                     .arg(request->getStanzaId(), from, payload));
    }
    static QString usernameOf(const QDomElement& iq)
    {
        return iq.firstChildElement().firstChildElement(QStringLiteral("username")).text();
    }
    // A removal is a register query holding a remove element; any other register query counts as a
    // registration.
    static bool isRemoval(const QDomElement& iq)
    {
        return !iq.firstChildElement().firstChildElement(QStringLiteral("remove")).isNull();
    }

    // The component's answers that move a gateway along.
    void acceptRegistration() { answerLast(kRegister); }
    // These call the gateway's presence handlers directly rather than delivering a presence stanza
    // on the channel.
    static void comesOnline(const std::shared_ptr<gateway_manager::GatewayImplementation>& gateway)
    {
        gateway->presenceAvailableArrived();
    }
    // The error is of type auth with condition not-authorized, carrying the given code and
    // optional text.
    static void refuses(const std::shared_ptr<gateway_manager::GatewayImplementation>& gateway, const QString& code,
                        const QString& text = QString())
    {
        gateway->presenceErrorArrived(std::make_shared<command_library::ErrorDescription>(
            QStringLiteral("auth"), QStringLiteral("not-authorized"), text, code));
    }
    // Brings a registered account online through the gateway's own steps.
    void online(const std::shared_ptr<gateway_manager::GatewayImplementation>& gateway, const QString& user,
                const QString& password)
    {
        // The register request sent here must be the last one in kRegister, because
        // acceptRegistration answers the last; the state is checked only after presence arrives.
        gateway->registerGateway(user, password);
        acceptRegistration();
        comesOnline(gateway);
        ASSERT_EQ(gateway->getState(), gateway_manager::GATEWAY_CONNECTED);
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    // Keyed by the kind's integer value, matching the lookup hook's getValue.
    QMap<int, std::shared_ptr<gateway_manager::GatewayImplementation>> gateways;
    QList<shared::VelmoraGateways> order;
    QPointer<QWidget> window;
    CommunitiesWidget* view = nullptr;
    CommunitiesWidgetController* list = nullptr;
};

// Runs `answer` on the next application-modal box or menu that opens (from
// inside its own event loop), so that a test can answer a question.
inline void whenModalOpens(std::function<void(QWidget*)> answer)
{
    // Polled every 20 ms because a modal's exec blocks the caller; the timer keeps firing inside
    // the modal's own event loop. It has no parent and deletes itself after its first hit; if
    // nothing ever opens, it keeps polling.
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            modal = QApplication::activePopupWidget();
        // An active modal is preferred over a popup; while neither is visible the timer waits for
        // the next tick.
        if (!modal || !modal->isVisible())
            return;
        // Stopped before answering so that a second modal opened by the answer is not handled by
        // this same timer.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

} // namespace accounts_testing
