// The dial pad and the invalid-number dialog against the fixture's Prosody
// with the scripted paid-call component ("voutservice.<domain>") and the
// phone-book component ("phonebook.<domain>"), on the xdesktop fixture's X
// server for the screenshots under the build folder's artifacts/.
#include "calltesting.h"
#include "liveclient.h"
#include "peers.h"
#include "uitestsupport.h"
#include "xdesktop.h"

#include "chat_translators/normalmessagetranslator.h"
#include "media_translators/transfertranslators.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "phonebook/phonebookmanager.h"
#include "services_manager/servicesmanager.h"
#include "session_manager/loginsequencecontroller.h"
#include "session_manager/sessionmanager.h"
#include "session_translators/sessiontranslators.h"
#include "settings/settingsmanager.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/dialpadcontainerwidget.h"
#include "ui/calls/invalidphonenumber.h"
#include "ui/calls/linux/dialpadcontainerwidgetcontroller.h"
#include "ui/calls/phonenumberdetailwidget.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/toolkit/countrycodelist.h"
#include "velmora_out/velmoraoutmanager.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using desktop_ui::DialPadContainerWidget;
using desktop_ui::DialPadContainerWidgetController;
using desktop_ui::DialPadContainerWidgetControllerBase;

namespace {

const bool onXDesktop = platform_test::useFixtureDisplay();

// Returns the country's list index plus one, which the tests pass to the country combo's
// setCurrentIndex, or -1 when the code is not in the list.
int countryRow(const QString& code)
{
    const QList<desktop_ui::CountryCodeList::Country> countries =
        desktop_ui::CountryCodeList::getInstance()->getCountries();
    for (int index = 0; index < countries.size(); ++index) {
        if (countries.at(index).code == code)
            return index + 1;
    }
    return -1;
}

// Every line a component printed so far (lines() hands each out once).
QList<QByteArray>& printed(peers::Component& component)
{
    // Keyed by the component's address. It gathers what each component has printed across calls,
    // because lines() hands out each line only once.
    static QHash<peers::Component*, QList<QByteArray>> seen;
    seen[&component] += component.lines();
    return seen[&component];
}

// Calls printed() first, so lines still waiting in the component are drained as well and do not
// come back in a later test.
void forgetPrinted(peers::Component& component)
{
    printed(component).clear();
}

// Returns every printed JSON line whose "event" matches and, when kind is given, whose "kind"
// matches too. A line that is not a JSON object parses to an empty object and matches no non-empty
// event.
QList<QJsonObject> events(peers::Component& component, const char* event, const char* kind = nullptr)
{
    QList<QJsonObject> found;
    for (const QByteArray& line : printed(component)) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("event")).toString() != QLatin1String(event))
            continue;
        if (kind && object.value(QStringLiteral("kind")).toString() != QLatin1String(kind))
            continue;
        found.append(object);
    }
    return found;
}

class DialPadLive : public ::testing::Test
{
protected:
    // Probes the fixture's client port once per suite, waiting a scaled two seconds. Each test's
    // SetUp checks the result before doing anything else.
    static void SetUpTestSuite()
    {
        QTcpSocket probe;
        probe.connectToHost(peers::prosody().host, static_cast<quint16>(peers::prosody().c2sPort));
        running = peers::prosody().valid && probe.waitForConnected(test_support::scaled(2000));
    }

    // The step managers are cleared before the three login steps are registered, so each sign-in
    // runs only these steps. The 1500 ms request timeout is what turns an unanswered rate query
    // into a late answer in the silent-service test.
    void SetUp() override
    {
        VELMORA_REQUIRE_PEER(running, "the prosody fixture");
        ASSERT_TRUE(onXDesktop && platform_test::onFixtureDisplay()) << "the xdesktop fixture's display";
        calls_testing::resetCallWorld();
        peers::pointClientAtProsody();
        translator::registerSessionTranslators();
        translator::registerNormalMessageTranslators();
        translator::registerTransferTranslators();
        session_manager::LoginSequenceController::clearStepManagers();
        services_manager::ServicesManager::registerLoginStep();
        velmora_out::VelmoraOutManager::registerLoginStep();
        phonebook::PhonebookManager::registerLoginStep();
        velmora_out::VelmoraOutRequestBase::setRequestTimeout(1500);
        settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
        settings::SettingsManager::setApplicationSetting(settings::VelmoraOutInformation, true);
        session = session_manager::SessionManager::getInstance();
    }

    // The QPointer is null if the panel is already gone, so the delete is then a no-op. The
    // printed lines of both components are forgotten so the next test's events() starts empty. The
    // request timeout is set back to 0.
    void TearDown() override
    {
        delete panel;
        DialPadContainerWidgetControllerBase::resetOutside();
        if (session)
            peers::signOutAndWait(session);
        vout.stop();
        book.stop();
        forgetPrinted(vout);
        forgetPrinted(book);
        session_manager::LoginSequenceController::clearStepManagers();
        velmora_out::VelmoraOutRequestBase::setRequestTimeout(0);
        calls_testing::closeCallWindowAndWait();
    }

    void signIn()
    {
        ASSERT_TRUE(peers::signInAndWait(session, QStringLiteral("alice"), QStringLiteral("dialpad"), 30000));
        test_support::processEventsFor(200);
    }

    // The outside hook, with a current view of 2, is installed before the panel and its controller
    // are built. The test then waits up to ten seconds for the window to be exposed.
    void makePad()
    {
        DialPadContainerWidgetControllerBase::Outside outside;
        outside.currentView = [] { return 2; };
        DialPadContainerWidgetControllerBase::setOutside(outside);
        panel = new DialPadContainerWidget(nullptr);
        panel->setObjectName(QStringLiteral("dialpadContainer"));
        controller = new DialPadContainerWidgetController(panel);
        panel->resize(282, 566);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 10000));
    }

    // Maps '+' to Key_Plus and each digit to Key_0 plus its value, and sends the key straight to
    // the controller's keyPressEvent. It waits 30 ms between keys so each one is processed in
    // turn.
    void typeKeys(const QString& text)
    {
        for (const QChar character : text) {
            const int key = character == QLatin1Char('+') ? Qt::Key_Plus : Qt::Key_0 + character.digitValue();
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
            controller->keyPressEvent(&event);
            QTest::qWait(30);
        }
    }

    // A stored entry with a number the paid-call service cannot dial.
    void startBook(const QStringList& extra = {})
    {
        // Writes a one-entry phone book whose number, 0201234567, has no country prefix, and hands
        // its path to the phone-book script together with any extra arguments.
        ASSERT_TRUE(folder.isValid());
        const QString stored = folder.filePath(QStringLiteral("stored.json"));
        QFile file(stored);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"([{"guid": "g100", "firstname": "Ann", "lastname": "Doe", "numbers": [["16", "0201234567"]]}])");
        file.close();
        ASSERT_TRUE(book.start(QStringLiteral("phonebook_service.py"), QStringLiteral("phonebook"),
                               QStringList{QStringLiteral("--stored"), stored} + extra));
        // The paid-call service answers the sign-in's balance question.
        ASSERT_TRUE(vout.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice")));
    }

    // Waits up to 20 s for the phone book to hold exactly one entry. On timeout it reports the
    // script's lines and whether the phone-book service is available, then returns nullptr, which
    // callers assert against.
    std::shared_ptr<object_library::PhonebookEntry> storedEntry()
    {
        const auto phonebook = phonebook::PhonebookManager::getInstance()->getPhonebook();
        if (!test_support::waitUntil([&] { return phonebook && phonebook->getEntries().size() == 1; }, 20000)) {
            for (const QByteArray& line : printed(book))
                ADD_FAILURE() << line.toStdString();
            ADD_FAILURE() << "services: " << services_manager::ServicesManager::getInstance()->isServiceAvailable(shared::ServiceEnums::PHONEBOOK_SERVICE);
            return nullptr;
        }
        return phonebook->getEntries().first();
    }

    // Shared by every test of the suite and set once in SetUpTestSuite.
    static bool running;
    session_manager::SessionManager* session = nullptr;
    peers::Component vout;
    peers::Component book;
    QTemporaryDir folder;
    // A QPointer so TearDown sees null if the panel was destroyed elsewhere.
    QPointer<DialPadContainerWidget> panel;
    DialPadContainerWidgetController* controller = nullptr;
};

bool DialPadLive::running = false;

TEST_F(DialPadLive, TypedNumberGetsOneRateRequestAndTheScreenshot)
{
    // With --amount 2 and EUR, the rate label is expected to read "Rate/minute EUR 0.02".
    ASSERT_TRUE(vout.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"),
                           {QStringLiteral("--currency"), QStringLiteral("EUR"), QStringLiteral("--amount"),
                            QStringLiteral("2")}));
    signIn();
    makePad();
    typeKeys(QStringLiteral("+31201234567"));
    test_support::waitUntil([&] { return panel->lblCallRate->text() == QStringLiteral("Rate/minute EUR 0.02"); },
                            20000);
    ASSERT_EQ(panel->lblCallRate->text(), QStringLiteral("Rate/minute EUR 0.02"));
    const QList<QJsonObject> queries = events(vout, "query", "callrate");
    // Exactly one callrate query is allowed for the whole typed number, and it must carry the full
    // number.
    ASSERT_EQ(queries.size(), 1);
    EXPECT_TRUE(queries.first().value(QStringLiteral("xml")).toString().contains(QStringLiteral("+31201234567")));
    EXPECT_EQ(panel->pewPhone->getSelectedCountry().code, QStringLiteral("NL"));
    EXPECT_TRUE(panel->frmInfo->isVisible());

    // The call it starts, followed on the status line.
    auto call = std::make_shared<calls_testing::CallDouble>(nullptr, calling::CallBase::Established, false);
    // 83 seconds ago, which the status line shows as 01:23.
    call->initiated = QDateTime::currentDateTime().addSecs(-83);
    Q_EMIT desktop_ui::CallWindowManager::getInstance()->notifyCallStatusUpdated(call, 1);
    panel->pewPhone->setNumber(QStringLiteral("+31201234567"));
    EXPECT_EQ(panel->lblCallStatus->text(), QStringLiteral("Calling (01:23)"));
    // The rate text is set again so the screenshot shows it next to the call status.
    panel->lblCallRate->setText(QStringLiteral("Rate/minute EUR 0.02"));
    ui_test::saveScreenshot(panel, QStringLiteral("dialpad-calling-xdesktop.png"));
}

TEST_F(DialPadLive, ChangeWhileARequestIsOutAsksAgainForTheNewNumber)
{
    // With --silent the service records queries but never answers, so the first request stays
    // pending.
    ASSERT_TRUE(vout.start(QStringLiteral("voutservice.py"), QStringLiteral("voutservice"), {QStringLiteral("--silent")}));
    signIn();
    makePad();
    typeKeys(QStringLiteral("+31201234567"));
    ASSERT_TRUE(test_support::waitUntil([&] { return events(vout, "query", "callrate").size() == 1; }, 20000));
    ASSERT_TRUE(controller->isRateRequestPending());
    typeKeys(QStringLiteral("8"));
    // Typing while the request is out blanks the rate label to a single space.
    EXPECT_EQ(panel->lblCallRate->text(), QStringLiteral(" "));
    // The late (here: timed-out) answer starts one request for the new number.
    ASSERT_TRUE(test_support::waitUntil([&] { return events(vout, "query", "callrate").size() == 2; }, 20000));
    EXPECT_TRUE(events(vout, "query", "callrate")
                    .last()
                    .value(QStringLiteral("xml"))
                    .toString()
                    .contains(QStringLiteral("+312012345678")));
    // After a further 300 ms there are still only two queries, so the late answer started one
    // request and no more.
    test_support::waitPeriod(300);
    EXPECT_EQ(events(vout, "query", "callrate").size(), 2);
}

// Call with the unprefixed number shows an error, and picking NL clears it. Save and call then
// closes the dialog, sends a merge holding +31201234567 (0201234567 with its leading 0 dropped
// behind +31), starts exactly one call with that number and the entry's name, and changes the
// stored number object.
TEST_F(DialPadLive, SaveAndCallStoresTheCorrectionAndCallsIt)
{
    startBook();
    signIn();
    const auto entry = storedEntry();
    ASSERT_TRUE(entry);
    const auto number = entry->getPhonebookNumbers().first();
    QSignalSpy dialled(&calls_testing::callWorld().manager, &calls_testing::RecordingCallManager::notifyCallStarted);
    QPointer<desktop_ui::InvalidPhoneNumber> dialog = new desktop_ui::InvalidPhoneNumber(nullptr, entry, number);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data(), 10000));
    dialog->btnCall->click();
    EXPECT_FALSE(dialog->lblError->text().isEmpty());
    ui_test::saveScreenshot(dialog, QStringLiteral("dialpad-invalid-number-xdesktop.png"));
    dialog->phoneEntry->cmbCountry->setCurrentIndex(countryRow(QStringLiteral("NL")));
    EXPECT_TRUE(dialog->lblError->text().isEmpty());
    dialog->btnSaveCall->click();
    ASSERT_TRUE(test_support::waitUntil([&] { return dialog.isNull(); }, 10000));
    ASSERT_TRUE(test_support::waitUntil([&] { return !events(book, "merge").isEmpty(); }, 20000));
    EXPECT_TRUE(events(book, "merge").last().value(QStringLiteral("xml")).toString().contains(QStringLiteral("+31201234567")));
    ASSERT_EQ(dialled.count(), 1);
    EXPECT_EQ(dialled.at(0).at(0).toString(), QStringLiteral("+31201234567"));
    EXPECT_EQ(dialled.at(0).at(1).toString(), entry->getName());
    EXPECT_EQ(number->getPhoneNumber(), QStringLiteral("+31201234567"));
}

TEST_F(DialPadLive, RefusedUpdatePutsTheOldNumberBack)
{
    // With --error merge the phone-book script refuses the merge, so the number the dialog changed
    // is expected to return to 0201234567 within 20 s.
    startBook({QStringLiteral("--error"), QStringLiteral("merge")});
    signIn();
    const auto entry = storedEntry();
    ASSERT_TRUE(entry);
    const auto number = entry->getPhonebookNumbers().first();
    QPointer<desktop_ui::InvalidPhoneNumber> dialog = new desktop_ui::InvalidPhoneNumber(nullptr, entry, number);
    dialog->show();
    dialog->phoneEntry->cmbCountry->setCurrentIndex(countryRow(QStringLiteral("NL")));
    dialog->btnSaveCall->click();
    ASSERT_TRUE(test_support::waitUntil([&] { return !events(book, "merge").isEmpty(); }, 20000));
    EXPECT_TRUE(test_support::waitUntil([&] { return number->getPhoneNumber() == QLatin1String("0201234567"); }, 20000))
        << number->getPhoneNumber().toStdString();
}

TEST_F(DialPadLive, NumberRowScreenshot)
{
    // A parentless number row, so the test deletes it itself at the end. The row is expected to
    // show the type "Home" with its preferred box checked.
    auto* row = new desktop_ui::PhoneNumberDetailWidget(nullptr, QStringLiteral("+31201234567"), 136, true);
    row->resize(300, 46);
    row->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(row, 10000));
    EXPECT_EQ(row->cmbNumberType->currentText(), QStringLiteral("Home"));
    EXPECT_TRUE(row->chkPrefered->isChecked());
    ui_test::saveScreenshot(row, QStringLiteral("dialpad-number-row-xdesktop.png"));
    delete row;
}

} // namespace
