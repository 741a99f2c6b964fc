// Saving the signed-in user's data: one verdict per save whatever order the
// three answers come in, also when a part is answered inside save(); time-outs
// that count as failures, the profile copy that the answer confirms, the
// password that is only announced, and the avatar through a stand-in holder.
#include "accounttesting.h"

#include "account_manager/currentuserimplementation.h"
#include "account_manager/phonenumber.h"
#include "account_manager/velmoraaccount.h"
#include "account_manager/writableprofile.h"
#include "logging/logmanager.h"
#include "translator/translatormanager.h"
#include "testsupport.h"

#include <QSignalSpy>

#include <optional>

using account_manager::CurrentUserImplementation;
using namespace account_testing;

namespace {

// These are the keys that lastSent and sent use to pick out a request: the profile store, the
// phone number, the account data, and the profile read that a save may need first.
const QString PROFILE_SAVE = QStringLiteral("set uprofile.velmora.test profile");
const QString PHONE_SAVE = QStringLiteral("set validate.velmora.test validate");
const QString ACCOUNT_SAVE = QStringLiteral("set velmora.test query");
const QString PROFILE_READ = QStringLiteral("get alice@velmora.test profile");
// This is the answer to PROFILE_READ in UnknownStoredProfile: a result with three fields.
// kStoredWithEdit expects the same three fields with locality replaced by the edit.
const QString STORED_PROFILE = QStringLiteral("<profile xmlns='http://jabber.org/protocol/profile'>"
                                              "<x xmlns='jabber:x:data' type='result'>"
                                              "<field var='nickname'><value>Ally</value></field>"
                                              "<field var='gender'><value>female</value></field>"
                                              "<field var='locality'><value>Vigo</value></field></x></profile>");

// The fields of a sent profile store, by name.
QMap<QString, QString> storedFields(const std::shared_ptr<xmpp_connection::XMPPStanza>& store)
{
    // Each field's var is mapped to the text of its first value. Hidden fields are skipped, so
    // only data fields are compared. A repeated var keeps the last value, because QMap::insert
    // replaces it.
    QMap<QString, QString> fields;
    const QDomNodeList nodes = store->getStanza()->elementsByTagName(QStringLiteral("field"));
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement field = nodes.at(i).toElement();
        if (field.attribute(QStringLiteral("type")) != QLatin1String("hidden"))
            fields.insert(field.attribute(QStringLiteral("var")), field.firstChildElement(QStringLiteral("value")).text());
    }
    return fields;
}

// This fixture holds a fresh CurrentUserImplementation for USER. stageAll edits the alias, the
// number and the email, so that save() has a request to send in each of the three parts.
class Saving : public OnTheBus
{
protected:
    void stageAll()
    {
        user->setAlias(QStringLiteral("Ally"));
        user->getPhoneNumber()->setPhoneNumber(QStringLiteral("5551234"));
        user->getVelmoraAccount()->setEmail(QStringLiteral("alice@example.org"));
    }
    std::shared_ptr<CurrentUserImplementation> user =
        std::make_shared<CurrentUserImplementation>(std::make_shared<object_library::JabberId>(USER), "alice");
};

// The order in which the three parts answer ("P" profile, "N" number, "A"
// account data) and which of them fail.
using SaveCase = std::tuple<const char*, int>;

// Each case is an answer order together with a failure mask: 4 for the profile, 8 for the number
// and 16 for the account data.
class AnswerOrders : public Saving, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(AnswerOrders, GiveOneVerdictAfterTheLastAnswer)
{
    const QString order = QLatin1String(std::get<0>(GetParam()));
    const int failing = std::get<1>(GetParam());
    stageAll();
    QSignalSpy verdicts(user.get(), &CurrentUserImplementation::notifySaveCompleted);
    ASSERT_TRUE(user->save());
    // A save that is still waiting for answers refuses a second one.
    EXPECT_FALSE(user->save()) << "a second save while the first is under way";
    // Example: order "NAP" with mask 4|16 = 20. N succeeds, A fails and the bits become 16, then P
    // fails and the bits become 20. The single verdict is false and carries 20.
    const QMap<QChar, QPair<QString, int>> parts{{'P', {PROFILE_SAVE, 4}}, {'N', {PHONE_SAVE, 8}},
                                                 {'A', {ACCOUNT_SAVE, 16}}};
    int expectedBits = 0;
    for (int i = 0; i < order.size(); ++i) {
        // This check runs before each answer, so a verdict given before the last part has answered
        // is caught.
        EXPECT_EQ(verdicts.count(), 0) << "verdict before the last answer";
        const auto part = parts.value(order.at(i));
        const bool fails = failing & part.second;
        if (fails)
            expectedBits |= part.second;
        // A failing part is answered with the error condition not-acceptable. A succeeding part
        // gets an empty error, and neither gets a payload.
        answer(lastSent(part.first), QString(), fails ? QStringLiteral("not-acceptable") : QString());
    }
    ASSERT_EQ(verdicts.count(), 1);
    EXPECT_EQ(verdicts.at(0).at(0).toBool(), expectedBits == 0);
    EXPECT_EQ(verdicts.at(0).at(1).value<error_codes::CurrentUserSaveError>(), expectedBits);
    // After the verdict, a new save is accepted.
    EXPECT_TRUE(user->save()) << "nothing is saving any more";
}

// Combine gives 6 orders × 4 masks = 24 cases. The masks are: none fail, only the number fails,
// the profile and account data fail, and all three fail.
INSTANTIATE_TEST_SUITE_P(Table, AnswerOrders,
                         ::testing::Combine(::testing::Values("PNA", "PAN", "NPA", "NAP", "APN", "ANP"),
                                            ::testing::Values(0, 8, 4 | 16, 4 | 8 | 16)));

// A translator that declines every command: the command bus then answers
// the part's request with an error at once, inside save().
class Declining : public translator::TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr) override { return nullptr; }
};

// declined lists the parts whose translator is swapped out. bits is the sum of their bits:
// ProfileAndNumber is 4 + 8 = 12 and AllThree is 4 + 8 + 16 = 28.
struct AtOnceCase {
    const char* name;
    QList<command_library::CommandType> declined;
    int bits;
};
// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const AtOnceCase& c, std::ostream* os) { *os << c.name; }

class PartsAnsweredInsideSave : public Saving, public ::testing::WithParamInterface<AtOnceCase>
{
protected:
    // For each declined type, the current translator is kept and Declining is subscribed in its
    // place. This happens before any test body calls save().
    void SetUp() override
    {
        Saving::SetUp();
        auto* translators = translator::TranslatorManager::getInstance();
        for (const auto type : GetParam().declined) {
            kept.insert(type, translators->getTranslator(type));
            translators->subscribeTranslator(type, std::make_shared<Declining>());
        }
    }
    void TearDown() override
    {
        // The kept translators are subscribed again, so later tests send real requests for these
        // types.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            translator::TranslatorManager::getInstance()->subscribeTranslator(it.key(), it.value());
        Saving::TearDown();
    }
    QMap<command_library::CommandType, std::shared_ptr<translator::TranslatorBase>> kept;
};

TEST_P(PartsAnsweredInsideSave, StillGiveOneVerdictAfterTheLastPart)
{
    stageAll();
    QSignalSpy verdicts(user.get(), &CurrentUserImplementation::notifySaveCompleted);
    ASSERT_TRUE(user->save());
    const QList<QPair<command_library::CommandType, QString>> parts{{command_library::SET_PROFILE, PROFILE_SAVE},
                                                                     {command_library::SET_PHONE_NUMBER, PHONE_SAVE},
                                                                     {command_library::SET_REGISTRATION_SETTINGS,
                                                                      ACCOUNT_SAVE}};
    // Only the parts that were not declined are answered, each one successfully and in a fixed
    // order. The declined parts have already failed inside save(), yet the verdict must still wait
    // for these.
    for (const auto& part : parts) {
        if (GetParam().declined.contains(part.first))
            continue;
        EXPECT_EQ(verdicts.count(), 0) << "a verdict while a part is still saving";
        answer(lastSent(part.second));
    }
    // After the first verdict, the test waits another 20 to let any second verdict arrive, so the
    // count of one means something.
    test_support::waitUntil([&] { return verdicts.count() > 0; });
    test_support::waitPeriod(20);
    ASSERT_EQ(verdicts.count(), 1);
    // The verdict is false because at least one part was declined.
    EXPECT_FALSE(verdicts.at(0).at(0).toBool());
    EXPECT_EQ(verdicts.at(0).at(1).value<error_codes::CurrentUserSaveError>(), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PartsAnsweredInsideSave,
    ::testing::Values(AtOnceCase{"Profile", {command_library::SET_PROFILE}, 4},
                      AtOnceCase{"ProfileAndNumber", {command_library::SET_PROFILE, command_library::SET_PHONE_NUMBER}, 12},
                      AtOnceCase{"NumberOnly", {command_library::SET_PHONE_NUMBER}, 8},
                      AtOnceCase{"AccountDataLast", {command_library::SET_REGISTRATION_SETTINGS}, 16},
                      AtOnceCase{"AllThree",
                                 {command_library::SET_PROFILE, command_library::SET_PHONE_NUMBER,
                                  command_library::SET_REGISTRATION_SETTINGS},
                                 28}),
    [](const ::testing::TestParamInfo<AtOnceCase>& info) { return info.param.name; });

// With nothing staged, save() gives a true verdict inside the call and sends nothing, not even a
// presence.
TEST_F(Saving, NothingStagedReportsAtOnceWithoutAPresence)
{
    QSignalSpy verdicts(user.get(), &CurrentUserImplementation::notifySaveCompleted);
    EXPECT_TRUE(user->save());
    ASSERT_EQ(verdicts.count(), 1);
    EXPECT_TRUE(verdicts.at(0).at(0).toBool());
    EXPECT_TRUE(channel->sent.isEmpty());
}

TEST_F(Saving, PersonalMessageIsCommittedAndSentBeforeTheProfileAnswers)
{
    QSignalSpy announced(user.get(), &CurrentUserImplementation::notifyPersonalMessageUpdated);
    QSignalSpy verdicts(user.get(), &CurrentUserImplementation::notifySaveCompleted);
    user->setPersonalMessage(QStringLiteral("at lunch"));
    user->save();
    // save() sends the profile store and then a presence. The presence's status element carries
    // the new message before any answer has come.
    EXPECT_EQ(sent(), (QStringList{PROFILE_SAVE, "available:20"}));
    EXPECT_EQ(channel->sent.last()->getStanza()->documentElement().firstChildElement("status").text(),
              QStringLiteral("at lunch"));
    EXPECT_EQ(announced.count(), 1);
    // The message is announced at once, but the verdict still waits for the profile store's
    // answer.
    EXPECT_EQ(verdicts.count(), 0);
    answer(lastSent(PROFILE_SAVE));
    EXPECT_EQ(verdicts.count(), 1);
}

// A save that nobody answers has failed: nothing is taken over.
class UnansweredSaves : public Saving, public ::testing::WithParamInterface<int>
{
};

// With a 50 ms time-out, neither the number (8) nor the password in the account data (16) gets an
// answer. The verdict is false with that bit, the edit stays staged, and no password is announced.
TEST_P(UnansweredSaves, FailAndKeepTheEdit)
{
    account_manager::RequestTimeout::set(50);
    if (GetParam() == 8)
        user->getPhoneNumber()->setPhoneNumber(QStringLiteral("5551234"));
    else
        user->getVelmoraAccount()->setPassword(QStringLiteral("new-secret-9"));
    QSignalSpy verdicts(user.get(), &CurrentUserImplementation::notifySaveCompleted);
    QSignalSpy passwords(user.get(), &CurrentUserImplementation::notifyPasswordChanged);
    user->save();
    ASSERT_TRUE(test_support::waitUntil([&] { return verdicts.count() > 0; }, 5000));
    EXPECT_FALSE(verdicts.at(0).at(0).toBool());
    EXPECT_EQ(verdicts.at(0).at(1).value<error_codes::CurrentUserSaveError>(), GetParam());
    EXPECT_TRUE(GetParam() == 8 ? user->getPhoneNumber()->isModified() : user->getVelmoraAccount()->isModified());
    EXPECT_EQ(passwords.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, UnansweredSaves, ::testing::Values(8, 16));

// A correction with no answer within the 50 ms time-out still emits notifyNumberCorrected, with an
// empty string.
TEST_F(Saving, UnansweredCorrectionGivesNoNumber)
{
    account_manager::RequestTimeout::set(50);
    QSignalSpy corrected(user->getPhoneNumber().get(), &account_manager::PhoneNumber::notifyNumberCorrected);
    user->getPhoneNumber()->correct(QStringLiteral("5551234"), QStringLiteral("ES"));
    ASSERT_TRUE(test_support::waitUntil([&] { return corrected.count() > 0; }, 5000));
    EXPECT_EQ(corrected.at(0).at(0).toString(), QString());
}

TEST_F(Saving, ProfileAnswerConfirmsTheCopySentAndKeepsLaterEdits)
{
    const auto profile = user->getWritableProfile();
    profile->setField(QStringLiteral("country"), QStringLiteral("ES"));
    profile->save();
    profile->setField(QStringLiteral("locality"), QStringLiteral("Vigo"));
    QString seenInSignal;
    // The handler reads country while the signal is emitted. This shows that the confirmed copy is
    // applied before notifyProfileSaved fires.
    QObject::connect(profile.get(), &account_manager::WritableProfile::notifyProfileSaved, profile.get(),
                     [&] { seenInSignal = profile->getField(QStringLiteral("country")); });
    answer(lastSent(PROFILE_SAVE));
    EXPECT_EQ(seenInSignal, QStringLiteral("ES"));
    // After the first answer, getField shows the confirmed copy, which has no locality. isModified
    // stays true because the later locality edit is still staged.
    EXPECT_EQ(profile->getField(QStringLiteral("locality")), QString());
    EXPECT_TRUE(profile->isModified());
    profile->save();
    answer(lastSent(PROFILE_SAVE));
    // The second save sends the locality edit, and its answer makes the edit visible and leaves
    // nothing staged.
    EXPECT_EQ(profile->getField(QStringLiteral("locality")), QStringLiteral("Vigo"));
    EXPECT_FALSE(profile->isModified());
}

// The profile read at sign-in failed or is still out: a store would replace
// the stored profile with the edits alone, so the save reads it first.
struct UnknownProfileCase {
    const char* name;
    QString signInReadError;  // empty: the read at sign-in is still unanswered
    QString readBeforeSaveError;  // empty: the stored profile arrives
    // When this is set, it holds the exact fields expected in the store, compared after hidden
    // fields are dropped, and the profile's fields after the answer.
    std::optional<QMap<QString, QString>> stored;  // none: nothing may be stored
};

void PrintTo(const UnknownProfileCase& row, std::ostream* os) { *os << row.name; }

class UnknownStoredProfile : public Saving, public ::testing::WithParamInterface<UnknownProfileCase>
{
};

TEST_P(UnknownStoredProfile, IsReadBeforeTheEditsAreStoredOverIt)
{
    const UnknownProfileCase& row = GetParam();
    const auto profile = user->getWritableProfile();
    // refresh() sends the sign-in read. A row with a signInReadError answers it with that error,
    // and any other row leaves it unanswered.
    profile->refresh();
    if (!row.signInReadError.isEmpty())
        answer(lastSent(PROFILE_READ), QString(), row.signInReadError);
    profile->setField(QStringLiteral("locality"), QStringLiteral("Ourense"));
    QSignalSpy verdicts(user.get(), &CurrentUserImplementation::notifySaveCompleted);
    const int before = channel->sent.size();
    ASSERT_TRUE(user->save());
    // sent(before) lists only what save() sent. Here that is the read of the stored profile, with
    // no store yet.
    ASSERT_EQ(sent(before), QStringList{PROFILE_READ});
    answer(lastSent(PROFILE_READ), row.readBeforeSaveError.isEmpty() ? STORED_PROFILE : QString(),
           row.readBeforeSaveError);
    if (!row.stored) {
        // Nothing is stored over what could not be read; the edit waits.
        EXPECT_EQ(sent(before), QStringList{PROFILE_READ});
        ASSERT_EQ(verdicts.count(), 1);
        EXPECT_EQ(verdicts.at(0).at(1).value<error_codes::CurrentUserSaveError>(), error_codes::PROFILE_SAVE_ERROR);
        EXPECT_TRUE(profile->isModified());
        return;
    }
    // Once the read has been answered, the store goes out with the read fields merged under the
    // edit.
    ASSERT_TRUE(lastSent(PROFILE_SAVE));
    EXPECT_EQ(storedFields(lastSent(PROFILE_SAVE)), *row.stored);
    answer(lastSent(PROFILE_SAVE));
    ASSERT_EQ(verdicts.count(), 1);
    EXPECT_TRUE(verdicts.at(0).at(0).toBool());
    EXPECT_EQ(profile->getAllFields(), *row.stored);
    EXPECT_FALSE(profile->isModified());
}

// These are the three fields of STORED_PROFILE, with locality Vigo replaced by the edit Ourense.
const QMap<QString, QString> kStoredWithEdit{{"nickname", "Ally"}, {"gender", "female"}, {"locality", "Ourense"}};

// item-not-found counts as "no stored profile", so only the edit is stored. service-unavailable
// leaves the stored profile unknown, so nothing is stored.
INSTANTIATE_TEST_SUITE_P(
    Table, UnknownStoredProfile,
    ::testing::Values(
        UnknownProfileCase{"SignInReadRefused", QStringLiteral("internal-server-error"), QString(), kStoredWithEdit},
        UnknownProfileCase{"SignInReadUnanswered", QString(), QString(), kStoredWithEdit},
        UnknownProfileCase{"NoStoredProfileYet", QStringLiteral("internal-server-error"),
                           QStringLiteral("item-not-found"), QMap<QString, QString>{{"locality", "Ourense"}}},
        UnknownProfileCase{"ReadBeforeSaveRefused", QStringLiteral("internal-server-error"),
                           QStringLiteral("service-unavailable"), std::nullopt}),
    [](const ::testing::TestParamInfo<UnknownProfileCase>& info) { return std::string(info.param.name); });

TEST_F(Saving, ChangedPasswordIsAnnouncedNeverLogged)
{
    const QString logFile = test_support::testHome() + QStringLiteral("/saving.log");
    auto* logs = logging::LogManager::getInstance();
    const auto level = logs->getCurrentLevel();
    logs->setCurrentLevel(logging::ENABLE_ALL);
    // Every level is written to a file, so the final check covers all log output of the save and
    // its answer.
    logs->addDestination(logging::FILE_DESTINATION, logFile);
    user->getVelmoraAccount()->setPassword(QStringLiteral("Hunter-2-secret"));
    QSignalSpy passwords(user.get(), &CurrentUserImplementation::notifyPasswordChanged);
    QSignalSpy verdicts(user.get(), &CurrentUserImplementation::notifySaveCompleted);
    user->save();
    const auto request = lastSent(ACCOUNT_SAVE);
    ASSERT_TRUE(request);
    // The account-data request is sent, but its log form must not show the password.
    EXPECT_FALSE(request->toLogString().contains(QStringLiteral("Hunter-2-secret")));
    answer(request);
    ASSERT_EQ(passwords.count(), 1);
    // The password is announced only after the server's answer, and the announcement carries it in
    // clear.
    EXPECT_EQ(passwords.at(0).at(0).toString(), QStringLiteral("Hunter-2-secret"));
    EXPECT_TRUE(verdicts.at(0).at(0).toBool());
    EXPECT_FALSE(user->getVelmoraAccount()->toString().contains(QStringLiteral("Hunter")));
    // The destination and level are restored before the file is read, so later tests log as they
    // did before.
    logs->removeDestination(logging::FILE_DESTINATION, logFile);
    logs->setCurrentLevel(level);
    EXPECT_FALSE(test_support::readFile(logFile).contains("Hunter-2-secret"));
}

TEST_F(Saving, WithoutAnUploadingAvatarTheAvatarSaveFailsAtOnce)
{
    // Without an avatar source set, saveOnlyAvatar fails inside the call with AVATAR_SAVE_ERROR.
    user->setAvatar(std::make_shared<object_library::AvatarData>(QByteArray("png"), "image/png", 1, 1, ""));
    QSignalSpy done(user.get(), &CurrentUserImplementation::notifyAvatarSaveCompleted);
    user->saveOnlyAvatar();
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(done.at(0).at(1).value<error_codes::CurrentUserSaveError>(), error_codes::AVATAR_SAVE_ERROR);

    auto inBand = std::make_shared<FakeAvatar>(user->getJabberId(), false);
    // The source is set before the second user is built, and the test builds that new user to pick
    // up the holder. A holder made with false also gets a failing verdict at once, and its saved
    // list stays empty.
    shared::ContactBase::setAvatarSource([inBand](auto) { return inBand; });
    CurrentUserImplementation second(user->getJabberId(), "alice");
    second.setAvatar(std::make_shared<object_library::AvatarData>(QByteArray("png"), "image/png", 1, 1, ""));
    QSignalSpy secondDone(&second, &CurrentUserImplementation::notifyAvatarSaveCompleted);
    second.saveOnlyAvatar();
    ASSERT_EQ(secondDone.count(), 1);
    EXPECT_FALSE(secondDone.at(0).at(0).toBool());
    EXPECT_TRUE(inBand->saved.isEmpty());
}

TEST_F(Saving, UploadWaitsForTheRefreshedAvatar)
{
    auto avatar = std::make_shared<FakeAvatar>(user->getJabberId());
    shared::ContactBase::setAvatarSource([avatar](auto) { return avatar; });
    CurrentUserImplementation withAvatar(user->getJabberId(), "alice");
    const auto picture = std::make_shared<object_library::AvatarData>(QByteArray("png-bytes"), "image/png", 1, 1, "");
    withAvatar.setAvatar(picture);
    QSignalSpy done(&withAvatar, &CurrentUserImplementation::notifyAvatarSaveCompleted);
    withAvatar.saveOnlyAvatar();
    // The picture goes to the holder at once, and getLastAvatarData holds its bytes while the
    // upload is under way.
    ASSERT_EQ(avatar->saved.size(), 1);
    EXPECT_TRUE(withAvatar.isSavingAvatar());
    EXPECT_EQ(withAvatar.getLastAvatarData(), QByteArray("png-bytes"));
    Q_EMIT avatar->notifyAvatarSaved(true);
    // A successful upload asks for one refresh and clears the last data. The verdict then waits
    // for notifyAvatarRefreshed.
    EXPECT_EQ(avatar->refreshes, 1);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(withAvatar.getLastAvatarData(), QByteArray());
    Q_EMIT avatar->notifyAvatarRefreshed();
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.at(0).at(0).toBool());

    // A failed upload keeps the picture staged for the next try.
    withAvatar.setAvatar(picture);
    withAvatar.saveOnlyAvatar();
    Q_EMIT avatar->notifyAvatarSaved(false);
    ASSERT_EQ(done.count(), 2);
    EXPECT_FALSE(done.at(1).at(0).toBool());
    withAvatar.saveOnlyAvatar();
    // Each saveOnlyAvatar call hands the picture to the holder, which makes three calls in total.
    // The third call shows that the picture stayed staged after the failure.
    EXPECT_EQ(avatar->saved.size(), 3);
}

TEST_F(Saving, DiscardBringsBackTheSavedValues)
{
    stageAll();
    user->setPersonalMessage(QStringLiteral("x"));
    // The alias and the message go back to their saved empty values, and the number and email
    // edits are dropped too. A following save sends nothing and reports at once.
    user->discardChanges();
    EXPECT_EQ(user->getAlias(), QString());
    EXPECT_EQ(user->getPersonalMessage(), QString());
    QSignalSpy verdicts(user.get(), &CurrentUserImplementation::notifySaveCompleted);
    user->save();
    EXPECT_EQ(verdicts.count(), 1);
    EXPECT_TRUE(channel->sent.isEmpty());
}

} // namespace
