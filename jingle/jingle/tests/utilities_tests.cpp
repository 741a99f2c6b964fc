// The library's helpers: CRC-32 and HMAC-SHA1 against their published check
// values, the random strings and numbers that ICE credentials, session ids
// and request ids are made of, and the string helpers the phone relies on.
#include "jingle/JingleCRC.h"
#include "jingle/JingleHMAC.h"
#include "jingle/JingleRandomUtil.h"
#include "jingle/JingleStanza.h"
#include "jingle/JingleTransport.h"
#include "jingle/Osa.h"
#include "testsupport.h"

#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Runs the library's HMAC-SHA1 over key and message and returns the digest as lowercase hex, so it
// compares directly with the reference strings and with Qt's toHex output. An empty array stands
// for a null digest.
QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    CJingleHMAC hasher(CJingleHMAC::EJingleHMACSha1);
    // hash hands back a buffer that the caller must release. It is read for exactly SHA1_HASH_SIZE
    // bytes, so the length is never taken from the buffer itself.
    unsigned char* digest = hasher.hash(reinterpret_cast<const unsigned char*>(key.constData()),
                                        static_cast<unsigned int>(key.size()),
                                        reinterpret_cast<const unsigned char*>(message.constData()),
                                        static_cast<unsigned int>(message.size()));
    // A null digest gives an empty array, which can never equal a 40-character reference, so a
    // failed hash shows up as a mismatch rather than a crash.
    if (!digest)
        return QByteArray();
    // The bytes are copied into the QByteArray before COsa::Free below, because the returned value
    // must outlive the library's buffer.
    const QByteArray result(reinterpret_cast<const char*>(digest), CJingleHMAC::SHA1_HASH_SIZE);
    COsa::Free(digest);
    return result.toHex();
}

// One row of the table. The name becomes the gtest parameter name, so it may only hold letters,
// digits and underscores.
struct HmacCase {
    const char* name;
    QByteArray key;
    QByteArray message;
    const char* digest;  // hex
};

// Makes gtest print the row's name instead of dumping the raw key and message bytes when a case
// fails.
void PrintTo(const HmacCase& row, std::ostream* os) { *os << row.name; }

class HmacSha1 : public ::testing::TestWithParam<HmacCase>
{
};

TEST_P(HmacSha1, GivesTheReferenceDigest)
{
    // The published digest and Qt's HMAC must both agree with the library, so a wrong reference
    // string and a wrong implementation cannot hide each other.
    EXPECT_EQ(hmac(GetParam().key, GetParam().message), QByteArray(GetParam().digest));
    // The same as Qt's own implementation, whatever the key length.
    EXPECT_EQ(hmac(GetParam().key, GetParam().message),
              QMessageAuthenticationCode::hash(GetParam().message, GetParam().key, QCryptographicHash::Sha1).toHex());
}

// RFC 2202, section 3; the last two have keys longer than the block.
INSTANTIATE_TEST_SUITE_P(
    Rfc2202, HmacSha1,
    ::testing::Values(
        HmacCase{"Case1", QByteArray(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        HmacCase{"Case2", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        HmacCase{"Case3", QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        HmacCase{"Case4", QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
                 QByteArray(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        HmacCase{"Case5", QByteArray(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        HmacCase{"KeyLongerThanBlock", QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
                 "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        HmacCase{"KeyAndDataLongerThanBlock", QByteArray(80, '\xaa'),
                 "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
                 "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"}),
    [](const ::testing::TestParamInfo<HmacCase>& info) { return std::string(info.param.name); });

TEST(HmacSha1Algorithm, AnotherAlgorithmGivesNothing)
{
    // The cast builds an algorithm value that the test treats as not SHA-1. For it, hash must
    // return null, so there is nothing to free.
    CJingleHMAC hasher(static_cast<CJingleHMAC::TJingleHMACAlgorithm>(1));
    const unsigned char key[] = {1, 2, 3};
    EXPECT_EQ(hasher.hash(key, 3, key, 3), nullptr);
}

TEST(Crc32, CheckValues)
{
    // A zero length with a null pointer must give 0 without reading the buffer.
    EXPECT_EQ(CJingleCRC::crc32(nullptr, 0), 0u);
    const QByteArray digits("123456789");
    // "123456789" is the standard CRC-32 check input, and 0xCBF43926 is its well-known check
    // value.
    EXPECT_EQ(CJingleCRC::crc32(reinterpret_cast<const unsigned char*>(digits.constData()), 9), 0xCBF43926u);
    const QByteArray fox("The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(CJingleCRC::crc32(reinterpret_cast<const unsigned char*>(fox.constData()),
                                static_cast<unsigned int>(fox.size())),
              0x414FA339u);
}

TEST(Osa, StringHelpers)
{
    // The largest unsigned 32-bit value must print in full as ten decimal digits, with no sign or
    // wraparound.
    std::unique_ptr<QString> largest(COsa::StringAlloc(4294967295u));
    EXPECT_EQ(*largest, QStringLiteral("4294967295"));
    const char bytes[5] = {'a', 'b', '\0', 'c', 'd'};
    // The length says 5, but conversion stops at the embedded NUL, so "cd" is dropped and only
    // "ab" remains.
    std::unique_ptr<QString> cut(COsa::StringAllocFromCharArray(bytes, 5));
    EXPECT_EQ(*cut, QStringLiteral("ab"));
    EXPECT_TRUE(COsa::StringEqualIgnoreCase(QStringLiteral("ISAC"), QStringLiteral("isac")));
    EXPECT_FALSE(COsa::StringEqual(QStringLiteral("ISAC"), QStringLiteral("isac")));
    char* raw = nullptr;
    // raw is pointed into the returned QByteArray and stays valid only until StringFree. The é
    // must come out as the single byte 0xE9, which means Latin-1 and not two-byte UTF-8.
    QByteArray* latin = COsa::StringAllocCharPointer(QStringLiteral("pw\u00e9"), &raw);
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(QByteArray(raw), QByteArray("pw\xe9"));
    COsa::StringFree(latin);
}

TEST(RandomStrings, LengthAndAlphabet)
{
    // A zero length must still return an object (it is dereferenced), holding an empty string.
    std::unique_ptr<QString> empty(CJingleRandomUtil::GenerateRandomString(0));
    EXPECT_TRUE(empty->isEmpty());
    // Each string is exactly 22 characters drawn only from the 62 ASCII letters and digits.
    const QRegularExpression alphabet(QStringLiteral("^[a-zA-Z0-9]{22}$"));
    QSet<QChar> seen;
    // 50 strings of 22 characters gives the 1100 draws that the set of seen characters below
    // relies on.
    for (int i = 0; i < 50; ++i) {
        std::unique_ptr<QString> text(CJingleRandomUtil::GenerateRandomString(22));
        EXPECT_TRUE(alphabet.match(*text).hasMatch()) << text->toStdString();
        for (QChar c : *text)
            seen.insert(c);
    }
    // 1100 draws over 62 characters reach nearly all of them.
    EXPECT_GT(seen.size(), 55);
}

// One set of the values an attacker would like to guess.
QStringList drawCredentials()
{
    // Each call builds a fresh ICE-UDP transport and reads its ufrag and pwd, draws a session id
    // through RandomNumber and a new IQ id: four values in a fixed order.
    CJingleTransport transport(EJingleTransportIceUdp);
    std::unique_ptr<QString> sessionId(COsa::StringAlloc(COsa::RandomNumber()));
    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    return {*transport.Ufrag(), *transport.Pwd(), *sessionId, *iqId};
}

TEST(Randomness, SeedingTheCLibraryGeneratorChangesNothing)
{
    // Some part of the process may seed rand() with a fixed value (the old
    // resource numbering did so with the time); the credentials must not
    // follow it.
    std::srand(1);
    const QStringList first = drawCredentials();
    std::srand(1);
    const QStringList second = drawCredentials();
    // Values are compared position by position: ufrag, pwd, session id, IQ id.
    for (int i = 0; i < first.size(); ++i)
        EXPECT_NE(first.at(i), second.at(i)) << "value " << i << " repeats after the same seed";
}

TEST(Randomness, TwoProcessesStartedTogetherDrawDifferentValues)
{
    QProcess one;
    QProcess two;
    // Both processes run the same helper program started within moments of each other, so a seed
    // taken from the start time alone could make them match.
    one.start(test_support::buildPath(QStringLiteral(VELMORA_JINGLE_DRAWS)), {});
    two.start(test_support::buildPath(QStringLiteral(VELMORA_JINGLE_DRAWS)), {});
    ASSERT_TRUE(one.waitForFinished(test_support::scaled(10000)));
    ASSERT_TRUE(two.waitForFinished(test_support::scaled(10000)));
    const QByteArray a = one.readAllStandardOutput().trimmed();
    const QByteArray b = two.readAllStandardOutput().trimmed();
    // The helper must print four space-separated values. Checking the count first keeps the at(i)
    // calls below in range.
    ASSERT_EQ(a.split(' ').size(), 4) << a.toStdString();
    ASSERT_EQ(b.split(' ').size(), 4) << b.toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(a.split(' ').at(i), b.split(' ').at(i)) << "value " << i;
}

TEST(Randomness, IqIdsAreDecimal)
{
    // Every IQ id must be one or more decimal digits and nothing else.
    const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<QString> id(CJingleStanza::NewIqId());
        EXPECT_TRUE(digits.match(*id).hasMatch()) << id->toStdString();
    }
}

} // namespace
