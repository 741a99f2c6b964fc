/*
 * Tests the DIGEST-MD5 helper on its own and against a real server. Parameterised suites check the
 * hash and server proof against fixed values, the directive parser against well-formed and
 * malformed challenges, and the ways an exchange fails. Answers are parsed back with the helper's
 * own parser and their hash is recomputed from the directives that were sent. The last group
 * drives a gsasl server process through a full sign-in, a wrong password and a tampered proof.
 */
#include "stream_manager/digestauthenticationhelper.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include "testsupport.h"

using stream_manager::DigestAuthenticationHelper;

namespace {

// ---- response values of RFC 2831's own examples ---------------------------

struct HashCase {
    // The username, realm and password are fixed in the test body; only nonce, cnonce and
    // digest-uri vary, with the expected response and rspauth as hex text.
    const char* name;
    const char* nonce;
    const char* cnonce;
    const char* digestUri;
    const char* response;
    const char* rspauth;
};

// Lets gtest print a failing case by its name instead of by the struct's bytes.
void PrintTo(const HashCase& c, std::ostream* os) { *os << c.name; }

class RfcExampleHashes : public testing::TestWithParam<HashCase> {};

TEST_P(RfcExampleHashes, GiveTheRfcResponseAndServerProof)
{
    const HashCase& c = GetParam();
    // qop is left at its default value, so only the fields set here differ between cases.
    DigestAuthenticationHelper::DigestInput input;
    input.username = QStringLiteral("chris");
    input.realm = QStringLiteral("elwood.innosoft.com");
    input.password = QStringLiteral("secret");
    input.nonce = QString::fromLatin1(c.nonce);
    input.cnonce = QString::fromLatin1(c.cnonce);
    input.digestUri = QString::fromLatin1(c.digestUri);
    EXPECT_EQ(DigestAuthenticationHelper::generateHashedResponse(input), QString::fromLatin1(c.response));
    EXPECT_EQ(DigestAuthenticationHelper::generateServerProof(input), QString::fromLatin1(c.rspauth));
}

// The generator appends each case's name to the test name, for example
// "Rfc2831/RfcExampleHashes.GiveTheRfcResponseAndServerProof/imap".
INSTANTIATE_TEST_SUITE_P(
    Rfc2831, RfcExampleHashes,
    testing::Values(HashCase{"imap", "OA6MG9tEQGm2hh", "OA6MHXh6VqTrRk", "imap/elwood.innosoft.com",
                             "d388dad90d4bbd760a152321f2143af7", "ea40f60335c427b5527b84dbabcdfffd"},
                    HashCase{"acap", "OA9BSXrbuRhWay", "OA9BSuZWMSpW8m", "acap/elwood.innosoft.com",
                             "6084c6db3fede7352c551284490fd0fc", "2f0b3d7c3c2e486600ef710726aa2eae"}),
    [](const testing::TestParamInfo<HashCase>& info) { return std::string(info.param.name); });

// ---- challenge parsing -------------------------------------------------------

struct ParseCase {
    const char* name;
    const char* challenge;
    bool wellFormed;
    // Absent directives are expected as empty strings, which is what QMap::value returns for a
    // missing key.
    const char* nonce;  // expected nonce when well formed
    const char* realm;
    const char* qop;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ChallengeParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(ChallengeParsing, FollowsTheRfcGrammar)
{
    const ParseCase& c = GetParam();
    QMap<QString, QString> directives;
    // For a malformed challenge only the false result is checked; the map's contents are not
    // looked at.
    ASSERT_EQ(DigestAuthenticationHelper::parseDirectives(QByteArray(c.challenge), directives), c.wellFormed);
    if (!c.wellFormed)
        return;
    EXPECT_EQ(directives.value(QStringLiteral("nonce")), QString::fromUtf8(c.nonce));
    EXPECT_EQ(directives.value(QStringLiteral("realm")), QString::fromUtf8(c.realm));
    EXPECT_EQ(directives.value(QStringLiteral("qop")), QString::fromUtf8(c.qop));
}

INSTANTIATE_TEST_SUITE_P(
    Rfc2831, ChallengeParsing,
    testing::Values(
        ParseCase{"compact", "realm=\"a.org\",nonce=\"abc\",qop=\"auth\",charset=utf-8,algorithm=md5-sess", true,
                  "abc", "a.org", "auth"},
        ParseCase{"blanks_after_commas", "realm=\"a.org\", nonce=\"n1\", qop=\"auth\", charset=utf-8", true, "n1",
                  "a.org", "auth"},
        ParseCase{"base64_nonce_with_padding", "nonce=\"DcgyzyHfFl8KzUbDTocEjg==\",qop=\"auth\"", true,
                  "DcgyzyHfFl8KzUbDTocEjg==", "", "auth"},
        ParseCase{"comma_inside_quotes", "qop=\"auth,auth-int\" , nonce=\"x\"", true, "x", "", "auth,auth-int"},
        ParseCase{"escaped_quote_and_backslash", "realm=\"we\\\"ird\\\\\",nonce=\"n\"", true, "n", "we\"ird\\",
                  ""},
        ParseCase{"empty_list_elements", ",,nonce=\"n\",,realm=r,,", true, "n", "r", ""},
        ParseCase{"blanks_around_equals", "nonce = \"n\" ,\tqop = auth", true, "n", "", "auth"},
        ParseCase{"upper_case_names", "NONCE=\"n\",Realm=\"r\"", true, "n", "r", ""},
        ParseCase{"first_realm_wins", "realm=\"one\",realm=\"two\",nonce=\"n\"", true, "n", "one", ""},
        ParseCase{"unterminated_quote", "nonce=\"abc,qop=auth", false, "", "", ""},
        ParseCase{"missing_equals", "nonce,qop=auth", false, "", "", ""},
        ParseCase{"missing_value", "nonce=,qop=auth", false, "", "", ""},
        ParseCase{"garbage_after_value", "nonce=\"a\"b,qop=auth", false, "", "", ""},
        ParseCase{"empty", "", true, "", "", ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// ---- answering ------------------------------------------------------------------

// The answer parsed back into its directives.
QMap<QString, QString> answerOf(DigestAuthenticationHelper& helper, const QByteArray& challenge)
{
    // Both checks are EXPECTs, so a failing answer still returns a map, possibly empty, and the
    // caller's own checks then report the mismatch.
    QByteArray response;
    EXPECT_EQ(helper.answerChallenge(challenge, response), DigestAuthenticationHelper::ANSWER)
        << helper.failureReason().toStdString();
    QMap<QString, QString> directives;
    EXPECT_TRUE(DigestAuthenticationHelper::parseDirectives(response, directives)) << response.toStdString();
    return directives;
}

// Rebuilds the hash input from what was actually sent, so the expected response does not depend on
// the helper's internal state.
DigestAuthenticationHelper::DigestInput inputOf(const QMap<QString, QString>& answer, const QString& password)
{
    DigestAuthenticationHelper::DigestInput input;
    input.username = answer.value(QStringLiteral("username"));
    input.realm = answer.value(QStringLiteral("realm"));
    input.password = password;
    input.nonce = answer.value(QStringLiteral("nonce"));
    input.cnonce = answer.value(QStringLiteral("cnonce"));
    input.qop = answer.value(QStringLiteral("qop"));
    input.digestUri = answer.value(QStringLiteral("digest-uri"));
    return input;
}

TEST(DigestAnswer, QuotesItsValuesAndHashesWhatItSends)
{
    // Checks the exact directive order, nc starting at 00000001, qop narrowed from "auth,auth-int"
    // to "auth", digest-uri formed from "xmpp/" and the domain, charset echoed at the end, and no
    // authzid.
    DigestAuthenticationHelper helper(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("example.org"));
    QByteArray response;
    ASSERT_EQ(helper.answerChallenge("realm=\"example.org\", nonce=\"Nz==\", qop=\"auth,auth-int\", charset=utf-8",
                                     response),
              DigestAuthenticationHelper::ANSWER);
    EXPECT_TRUE(response.startsWith("username=\"alice\",realm=\"example.org\",nonce=\"Nz==\",cnonce=\""))
        << response.toStdString();
    EXPECT_TRUE(response.contains(",nc=00000001,qop=auth,digest-uri=\"xmpp/example.org\",response="));
    EXPECT_TRUE(response.endsWith(",charset=utf-8"));
    EXPECT_FALSE(response.contains("authzid"));

    QMap<QString, QString> answer;
    ASSERT_TRUE(DigestAuthenticationHelper::parseDirectives(response, answer));
    // 24 characters is base64 of 16 bytes: 16 bytes make 6 groups of up to 3, each written as 4
    // characters.
    EXPECT_EQ(answer.value(QStringLiteral("cnonce")).size(), 24);
    EXPECT_EQ(answer.value(QStringLiteral("response")),
              DigestAuthenticationHelper::generateHashedResponse(inputOf(answer, QStringLiteral("secret"))));
}

TEST(DigestAnswer, TakesTheDomainWhenTheChallengeNamesNoRealm)
{
    // With no realm in the challenge the domain stands in, and with no charset offered none is
    // sent back.
    DigestAuthenticationHelper helper(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("chat.example"));
    const QMap<QString, QString> answer = answerOf(helper, "nonce=\"abc\",qop=\"auth\"");
    EXPECT_EQ(answer.value(QStringLiteral("realm")), QStringLiteral("chat.example"));
    EXPECT_EQ(answer.value(QStringLiteral("digest-uri")), QStringLiteral("xmpp/chat.example"));
    EXPECT_FALSE(answer.contains(QStringLiteral("charset")));
}

TEST(DigestAnswer, AssumesAuthWhenNoQualityOfProtectionIsOffered)
{
    DigestAuthenticationHelper helper(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("d"));
    EXPECT_EQ(answerOf(helper, "nonce=\"abc\"").value(QStringLiteral("qop")), QStringLiteral("auth"));
}

TEST(DigestAnswer, EscapesQuotesInTheUserName)
{
    // A quote and a backslash in the username must survive quoting and parsing back unchanged.
    DigestAuthenticationHelper helper(QStringLiteral("a\"b\\c"), QStringLiteral("pw"), QStringLiteral("d"));
    const QMap<QString, QString> answer = answerOf(helper, "nonce=\"abc\",charset=utf-8");
    EXPECT_EQ(answer.value(QStringLiteral("username")), QStringLiteral("a\"b\\c"));
}

TEST(DigestAnswer, HashesLatin1CredentialsAsLatin1AndOthersAsUtf8)
{
    // Both kinds must verify against the server's own computation, which
    // reduces to Latin-1 whatever fits (RFC 2831, charset=utf-8).
    const QString passwords[] = {QStringLiteral("gr\u00FC\u00DFe"), QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C")};
    // One password fits Latin-1 and one does not; both answers must match the hash recomputed from
    // the sent directives.
    for (const QString& password : passwords) {
        DigestAuthenticationHelper helper(QStringLiteral("j\u00FCrgen"), password, QStringLiteral("d"));
        const QMap<QString, QString> answer = answerOf(helper, "nonce=\"abc\",charset=utf-8");
        EXPECT_EQ(answer.value(QStringLiteral("username")), QStringLiteral("j\u00FCrgen"));
        EXPECT_EQ(answer.value(QStringLiteral("response")),
                  DigestAuthenticationHelper::generateHashedResponse(inputOf(answer, password)));
    }
}

TEST(DigestAnswer, DrawsANewClientNonceEachTime)
{
    // 50 draws, each 24 characters decoding to 16 bytes; the set holds all 50 only if no two are
    // equal.
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString cnonce = DigestAuthenticationHelper::generateCNOnce();
        EXPECT_EQ(cnonce.size(), 24);
        EXPECT_EQ(QByteArray::fromBase64(cnonce.toLatin1()).size(), 16);
        seen.insert(cnonce);
    }
    EXPECT_EQ(seen.size(), 50);
}

struct FailureCase {
    const char* name;
    const char* first;
    const char* second;  // empty: the first challenge must already fail
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DigestFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(DigestFailures, EndTheExchange)
{
    const FailureCase& c = GetParam();
    DigestAuthenticationHelper helper(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("d"));
    QByteArray response;
    // A single-step case must fail at once and leave the response empty; a two-step case must pass
    // the first challenge, fail the second, and then refuse any success.
    if (*c.second == '\0') {
        EXPECT_EQ(helper.answerChallenge(c.first, response), DigestAuthenticationHelper::FAILED);
        EXPECT_TRUE(response.isEmpty());
    } else {
        ASSERT_EQ(helper.answerChallenge(c.first, response), DigestAuthenticationHelper::ANSWER);
        EXPECT_EQ(helper.answerChallenge(c.second, response), DigestAuthenticationHelper::FAILED);
        EXPECT_FALSE(helper.serverVerified());
        EXPECT_FALSE(helper.acceptSuccess(QByteArray()));
    }
    // Every failure path has to leave a reason behind.
    EXPECT_FALSE(helper.failureReason().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Digest, DigestFailures,
    testing::Values(FailureCase{"auth_int_only", "nonce=\"n\",qop=\"auth-int\"", ""},
                    FailureCase{"auth_conf_and_int_only", "nonce=\"n\",qop=\"auth-int,auth-conf\"", ""},
                    FailureCase{"no_nonce", "realm=\"d\",qop=\"auth\"", ""},
                    FailureCase{"malformed", "nonce=\"n", ""},
                    FailureCase{"tampered_rspauth", "nonce=\"n\"", "rspauth=00000000000000000000000000000000"},
                    FailureCase{"second_challenge_without_proof", "nonce=\"n\"", "nonce=\"m\""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(DigestProof, AcceptedAsSecondChallengeOrAsSuccessData)
{
    // The server's proof is accepted either as a second challenge followed by empty success data,
    // or inside the success data itself.
    for (bool asSuccessData : {false, true}) {
        DigestAuthenticationHelper helper(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("d"));
        const QMap<QString, QString> answer = answerOf(helper, "nonce=\"n==\",realm=\"d\"");
        // The proof is computed from the directives the helper sent, with the right password.
        const QByteArray proof =
            "rspauth=" + DigestAuthenticationHelper::generateServerProof(inputOf(answer, QStringLiteral("secret"))).toLatin1();
        if (asSuccessData) {
            EXPECT_TRUE(helper.acceptSuccess(proof));
        } else {
            // Pre-filled with "x" so the test shows that the helper empties the response when
            // answering a proof.
            QByteArray response = "x";
            EXPECT_EQ(helper.answerChallenge(proof, response), DigestAuthenticationHelper::ANSWER);
            EXPECT_TRUE(response.isEmpty());
            EXPECT_TRUE(helper.acceptSuccess(QByteArray()));
        }
        EXPECT_TRUE(helper.serverVerified());
    }
}

TEST(DigestProof, SuccessWithoutAnyProofFails)
{
    DigestAuthenticationHelper helper(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("d"));
    answerOf(helper, "nonce=\"n\"");
    // Success is refused both with no proof at all and with a proof that does not match.
    EXPECT_FALSE(helper.acceptSuccess(QByteArray()));
    EXPECT_FALSE(helper.acceptSuccess("rspauth=0123456789abcdef0123456789abcdef"));
}

TEST(DigestLatin1, TellsLatin1TextFromOther)
{
    // An empty string counts as Latin-1; U+00FF is the last character that does and U+0100 the
    // first that does not.
    EXPECT_TRUE(DigestAuthenticationHelper::isLatin1(QString()));
    EXPECT_TRUE(DigestAuthenticationHelper::isLatin1(QStringLiteral("plain")));
    EXPECT_TRUE(DigestAuthenticationHelper::isLatin1(QStringLiteral("\u00FF\u00E4\u00DF")));
    EXPECT_FALSE(DigestAuthenticationHelper::isLatin1(QStringLiteral("a\u0100")));
    EXPECT_FALSE(DigestAuthenticationHelper::isLatin1(QStringLiteral("\u20AC")));
}

// ---- against GNU SASL's DIGEST-MD5 server -------------------------------------

// Drives "gsasl --server" over its standard input and output: it prints each
// challenge as base64 after "Output from server:" and reads our answers.
class GsaslServer
{
public:
    // Channels are merged so the server's prompts and messages are read from one stream. The
    // arguments fix user alice, realm and host example.org, service xmpp and qop auth, which
    // matches the helper's digest-uri "xmpp/example.org".
    explicit GsaslServer(const QString& password)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("gsasl"),
                        {QStringLiteral("--server"), QStringLiteral("--mechanism=DIGEST-MD5"),
                         QStringLiteral("--password=") + password, QStringLiteral("--authentication-id=alice"),
                         QStringLiteral("--realm=example.org"), QStringLiteral("--quality-of-protection=qop-auth"),
                         QStringLiteral("--service=xmpp"), QStringLiteral("--hostname=example.org")});
    }
    ~GsaslServer()
    {
        // The process is killed rather than left to finish, then waited for within a scaled
        // timeout.
        m_process.kill();
        m_process.waitForFinished(test_support::scaled(2000));
    }

    // The next challenge, decoded; empty when the server printed none.
    QByteArray nextChallenge()
    {
        // waitForText consumes the marker, then waits for the newline without consuming it; the
        // base64 line up to it is taken and removed.
        if (!waitForText("Output from server:\n"))
            return {};
        if (!waitForText("\n"))
            return {};
        const int end = m_output.indexOf('\n');
        const QByteArray line = m_output.left(end).trimmed();
        m_output.remove(0, end + 1);
        return QByteArray::fromBase64(line);
    }

    void send(const QByteArray& answer)
    {
        // Each answer is written as one base64 line, which is the form the server reads.
        m_process.write(answer.toBase64() + "\n");
        m_process.waitForBytesWritten(test_support::scaled(2000));
    }

    bool trustsClient() { return waitForText("client trusted"); }
    QByteArray output() const { return m_output; }

private:
    bool waitForText(const QByteArray& text)
    {
        // Reads until the text appears; gives up when the process has ended with nothing left to
        // read, or when a scaled five-second wait brings no data.
        while (!m_output.contains(text)) {
            if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
                return false;
            if (!m_process.waitForReadyRead(test_support::scaled(5000)) && m_process.bytesAvailable() == 0)
                return false;
            m_output += m_process.readAll();
        }
        // Keep only what follows the text.
        if (text != "\n")
            m_output.remove(0, m_output.indexOf(text) + text.size());
        // For "\n" the buffer is left whole so nextChallenge can cut the line itself.
        return true;
    }

    QProcess m_process;
    QByteArray m_output;
};

class GsaslDigest : public testing::Test
{
protected:
    // Each gsasl test first checks that the gsasl executable is on the search path.
    void SetUp() override
    {
        // scripts/install-deps installs it.
        VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("gsasl")).isEmpty(),
                             "gsasl is not installed");
    }
};

// The full exchange: a challenge with ", " separators and a padded base64 nonce, the answer, the
// proof answered with an empty response, the server trusting the client, and empty success data
// accepted.
TEST_F(GsaslDigest, SignsInAndVerifiesTheServerProof)
{
    GsaslServer server(QStringLiteral("secret"));
    DigestAuthenticationHelper helper(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("example.org"));
    const QByteArray challenge = server.nextChallenge();
    ASSERT_TRUE(challenge.contains(", nonce=")) << challenge.toStdString();  // ", " separators
    ASSERT_TRUE(challenge.contains("==\"")) << challenge.toStdString();       // a base64 nonce
    QByteArray response;
    ASSERT_EQ(helper.answerChallenge(challenge, response), DigestAuthenticationHelper::ANSWER)
        << helper.failureReason().toStdString();
    server.send(response);

    const QByteArray proof = server.nextChallenge();
    ASSERT_TRUE(proof.startsWith("rspauth=")) << server.output().toStdString();
    ASSERT_EQ(helper.answerChallenge(proof, response), DigestAuthenticationHelper::ANSWER)
        << helper.failureReason().toStdString();
    EXPECT_TRUE(response.isEmpty());
    EXPECT_TRUE(helper.serverVerified());
    server.send(response);
    EXPECT_TRUE(server.trustsClient()) << server.output().toStdString();
    EXPECT_TRUE(helper.acceptSuccess(QByteArray()));
}

TEST_F(GsaslDigest, AWrongPasswordIsRefusedByTheServer)
{
    GsaslServer server(QStringLiteral("secret"));
    // The server rejects the wrong password by printing no further challenge and never reporting
    // the client as trusted.
    DigestAuthenticationHelper helper(QStringLiteral("alice"), QStringLiteral("wrong"), QStringLiteral("example.org"));
    QByteArray response;
    ASSERT_EQ(helper.answerChallenge(server.nextChallenge(), response), DigestAuthenticationHelper::ANSWER);
    server.send(response);
    EXPECT_TRUE(server.nextChallenge().isEmpty());
    EXPECT_FALSE(server.output().contains("client trusted"));
}

TEST_F(GsaslDigest, ATamperedProofIsRejected)
{
    GsaslServer server(QStringLiteral("secret"));
    DigestAuthenticationHelper helper(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("example.org"));
    QByteArray response;
    ASSERT_EQ(helper.answerChallenge(server.nextChallenge(), response), DigestAuthenticationHelper::ANSWER);
    server.send(response);
    QByteArray proof = server.nextChallenge();
    ASSERT_TRUE(proof.startsWith("rspauth="));
    // The last hex digit of rspauth changes from '0' to '1' or from anything else to '0', so the
    // proof always differs from the server's.
    proof[proof.size() - 1] = proof.endsWith('0') ? '1' : '0';
    EXPECT_EQ(helper.answerChallenge(proof, response), DigestAuthenticationHelper::FAILED);
    EXPECT_FALSE(helper.acceptSuccess(QByteArray()));
}

} // namespace
