// The own profile's round trip against the fixture's Prosody and the
// service's profile store played by profile_service.py: what alice saves is
// what she finds at her next sign-in, with every field she did not touch,
// also when her profile could not be read at sign-in.
#include "livetesting.h"

#include "account_manager/writableprofile.h"

#include <QJsonArray>

using namespace own_user_live;

namespace {

const QString kStoredBefore = QStringLiteral(
    R"({"nickname": "Alice Liddell", "status": "Back at six", "gender": "female", "locality": "Vigo"})");

struct RoundTrip {
    const char* name;
    int refusedReads;  // reads of the stored profile refused at sign-in
    QString alias;     // empty: not changed
    QString message;   // empty: not changed
    QString city;
    // What the next sign-in finds.
    QString aliasAfter;
    QString messageAfter;
};

void PrintTo(const RoundTrip& row, std::ostream* os) { *os << row.name; }

class OwnProfileLive : public OwnUserLive, public ::testing::WithParamInterface<RoundTrip>
{
protected:
    // Signed in once the profile read at sign-in has ended either way.
    bool signInAndRead(const QString& resourcePrefix)
    {
        if (!signIn(resourcePrefix))
            return false;
        return test_support::waitUntil(
            [] {
                const auto state = user() ? user()->getWritableProfile()->getState() : shared::INITIAL_STATE;
                return state == shared::LOADED_STATE || state == shared::FAILED_STATE;
            },
            20000);
    }
};

TEST_P(OwnProfileLive, WhatIsSavedComesBackAtTheNextSignInWithTheRest)
{
    const RoundTrip& row = GetParam();
    peers::Component store;
    ASSERT_TRUE(store.start(QStringLiteral("profile_service.py"), QStringLiteral("uprofile"),
                            {QStringLiteral("--store"), QStringLiteral("alice"), QStringLiteral("--fields"),
                             kStoredBefore, QStringLiteral("--refuse-reads"), QString::number(row.refusedReads)}));
    ASSERT_TRUE(signInAndRead(QStringLiteral("profileround")));
    auto alice = user();
    const auto expectedState = row.refusedReads > 0 ? shared::FAILED_STATE : shared::LOADED_STATE;
    ASSERT_EQ(alice->getWritableProfile()->getState(), expectedState);

    // Staged as the own-profile window stages them, then saved.
    QSignalSpy saved(alice.get(), &account_manager::CurrentUser::notifySaveCompleted);
    if (!row.alias.isEmpty())
        alice->setAlias(row.alias);
    if (!row.message.isEmpty())
        alice->setPersonalMessage(row.message);
    alice->getWritableProfile()->setField(QStringLiteral("locality"), row.city);
    ASSERT_TRUE(alice->save());
    ASSERT_TRUE(test_support::waitUntil([&] { return saved.count() > 0; }, 20000));
    EXPECT_TRUE(saved.first().at(0).toBool());
    EXPECT_EQ(alice->getWritableProfile()->getField(QStringLiteral("locality")), row.city);

    peers::signOutAndWait(session);
    ASSERT_TRUE(signInAndRead(QStringLiteral("profileagain")));
    alice = user();
    const auto profile = alice->getWritableProfile();
    EXPECT_EQ(profile->getState(), shared::LOADED_STATE);
    EXPECT_EQ(profile->getField(QStringLiteral("locality")), row.city);
    EXPECT_EQ(profile->getField(QStringLiteral("gender")), QStringLiteral("female"));
    EXPECT_EQ(alice->getAlias(), row.aliasAfter);
    EXPECT_EQ(alice->getPersonalMessage(), row.messageAfter);
    QByteArray printed;
    for (const QByteArray& line : store.lines())
        printed += line + '\n';
    EXPECT_FALSE(printed.isEmpty());
    SCOPED_TRACE(printed.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnProfileLive,
    ::testing::Values(RoundTrip{"NameMessageAndCity", 0, QStringLiteral("Alice L."), QStringLiteral("Out until noon"),
                                QStringLiteral("Ourense"), QStringLiteral("Alice L."), QStringLiteral("Out until noon")},
                      RoundTrip{"CityAfterAFailedReadAtSignIn", 1, QString(), QString(), QStringLiteral("Ourense"),
                                QStringLiteral("Alice Liddell"), QStringLiteral("Back at six")}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

} // namespace
