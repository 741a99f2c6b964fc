// The STUN codec: the RFC 5769 vectors, our own messages checked by other
// implementations of HMAC-SHA1 and CRC-32, and a table of hostile datagrams.
#include "nath/StunPacket.h"

#include "jingle/JingleCRC.h"
#include "jingle/JingleHMAC.h"
#include "jingle/Osa.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Drops every character that is not a hex digit, so the constants may hold spaces and breaks. It
// reads pairs and ignores a trailing odd digit.
Bytes hex(const char* text)
{
    Bytes bytes;
    const QString clean = QString::fromLatin1(text).remove(QRegularExpression(QStringLiteral("[^0-9a-fA-F]")));
    for (int i = 0; i + 1 < clean.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(clean.mid(i, 2).toUInt(nullptr, 16)));
    return bytes;
}

// offset starts at 0 and is passed by reference. A rejected datagram yields a null result, so the
// pointer is empty.
std::unique_ptr<CStunPacket> parse(const Bytes& bytes)
{
    unsigned int offset = 0;
    return std::unique_ptr<CStunPacket>(
        CStunPacketFactory::ParsePacket(bytes.data(), static_cast<unsigned int>(bytes.size()), offset));
}

// Sizes the buffer from Length(). WriteTo must return 0 and leave offset exactly at the end, so
// Length() and the written bytes agree.
Bytes bytesOf(const CStunPacket& packet)
{
    Bytes bytes(packet.Length());
    unsigned int offset = 0;
    EXPECT_EQ(packet.WriteTo(bytes.data(), offset), 0);
    EXPECT_EQ(offset, bytes.size());
    return bytes;
}

// Takes a QString the codec allocated, copies it and frees the original with COsa::StringFree. A
// null pointer gives an empty string.
QString text(QString* owned)
{
    QString copy = owned ? *owned : QString();
    COsa::StringFree(owned);
    return copy;
}

const char* const kPassword = "VOgYmcXo6WrTqBz/QlBxDz";

// RFC 5769 2.1: a request with SOFTWARE, PRIORITY, ICE-CONTROLLED, USERNAME,
// MESSAGE-INTEGRITY and FINGERPRINT (padding written as spaces).
const char* const kSampleRequest =
    "00 01 00 58 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae"
    "80 22 00 10 53 54 55 4e 20 74 65 73 74 20 63 6c 69 65 6e 74"
    "00 24 00 04 6e 00 01 ff"
    "80 29 00 08 93 2f f9 b1 51 26 3b 36"
    "00 06 00 09 65 76 74 6a 3a 68 36 76 59 20 20 20"
    "00 08 00 14 9a ea a7 0c bf d8 cb 56 78 1e f2 b5 b2 d3 f2 49 c1 b5 71 a2"
    "80 28 00 04 e5 7a 3b cf";

// RFC 5769 2.2: an IPv4 response.
const char* const kSampleResponseV4 =
    "01 01 00 3c 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae"
    "80 22 00 0b 74 65 73 74 20 76 65 63 74 6f 72 20"
    "00 20 00 08 00 01 a1 47 e1 12 a6 43"
    "00 08 00 14 2b 91 f5 99 fd 9e 90 c3 8c 74 89 f9 2a f9 ba 53 f0 6b e7 d7"
    "80 28 00 04 c0 7d 4c 96";

// RFC 5769 2.3: an IPv6 response.
const char* const kSampleResponseV6 =
    "01 01 00 48 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae"
    "80 22 00 0b 74 65 73 74 20 76 65 63 74 6f 72 20"
    "00 20 00 14 00 02 a1 47 01 13 a9 fa a5 d3 f1 79 bc 25 f4 b5 be d2 b9 d9"
    "00 08 00 14 a3 82 95 4e 4b e6 7b f1 17 84 c9 7c 82 92 c2 75 bf e3 ed 41"
    "80 28 00 04 c8 fb 0b 4c";

// RFC 5769 2.4: a request with long-term credentials.
const char* const kSampleLongTerm =
    "00 01 00 60 21 12 a4 42 78 ad 34 33 c6 ad 72 c0 29 da 41 2e"
    "00 06 00 12 e3 83 9e e3 83 88 e3 83 aa e3 83 83 e3 82 af e3 82 b9 00 00"
    "00 15 00 1c 66 2f 2f 34 39 39 6b 39 35 34 64 36 4f 4c 33 34 6f 4c 39 46 53 54 76 79 36 34 73 41"
    "00 14 00 0b 65 78 61 6d 70 6c 65 2e 6f 72 67 00"
    "00 08 00 14 f6 70 24 65 6d d6 4a 3e 02 b8 e0 71 2e 85 c9 a2 8c a8 96 66";

} // namespace

// ---- RFC 5769 -----------------------------------------------------------------

TEST(StunVectors, SampleRequestValidatesAndReadsItsIceAttributes)
{
    auto packet = parse(hex(kSampleRequest));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->MessageType(), 0x0001u);
    EXPECT_NE(dynamic_cast<CStunRequestPacket*>(packet.get()), nullptr);
    // Six attributes, kept in the order they came, including SOFTWARE, which no getter below
    // reads.
    EXPECT_EQ(packet->AttributeCount(), 6);

    auto* user = static_cast<CStunAttributeUsername*>(packet->GetAttribute(EStunAttributeUsername));
    ASSERT_TRUE(user);
    EXPECT_EQ(text(user->GetUsername()), QStringLiteral("evtj:h6vY"));
    auto* priority = static_cast<CStunAttributeICEPriority*>(packet->GetAttribute(EStunAttributeIcePriority));
    ASSERT_TRUE(priority);
    EXPECT_EQ(priority->GetPriority(), 0x6e0001ffu);
    auto* controlled = static_cast<CStunAttributeICEControlled*>(packet->GetAttribute(EStunAttributeIceControlled));
    ASSERT_TRUE(controlled);
    EXPECT_EQ(controlled->GetTieBreaker(), 0x932ff9b151263b36ull);

    // SOFTWARE stands before MESSAGE-INTEGRITY: it is kept, so the check
    // runs over the bytes that came.
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(*packet, QStringLiteral("evtj:h6vY"),
                                                           QString::fromLatin1(kPassword)),
              0);
    // Writing the parsed packet back gives the same bytes, so every attribute and its padding is
    // kept as received.
    EXPECT_EQ(bytesOf(*packet), hex(kSampleRequest));
}

TEST(StunVectors, SampleResponseIntegrityAndFingerprintVerifyOverItsBytes)
{
    auto packet = parse(hex(kSampleResponseV4));
    ASSERT_TRUE(packet);
    EXPECT_NE(dynamic_cast<CStunResponsePacket*>(packet.get()), nullptr);
    EXPECT_TRUE(CStunValidation::HasValidMessageIntegrity(*packet, QString::fromLatin1(kPassword)));
    EXPECT_TRUE(CStunValidation::HasValidFingerprint(*packet));
    EXPECT_FALSE(CStunValidation::HasValidMessageIntegrity(*packet, QStringLiteral("another password")));
    // Only MAPPED-ADDRESS is read for the address; XOR-MAPPED-ADDRESS stays unread.
    EXPECT_FALSE(packet->HasAttribute(EStunAttributeMappedAddress));
    EXPECT_EQ(bytesOf(*packet), hex(kSampleResponseV4));
}

TEST(StunVectors, Ipv6ResponseStillReadsTheAttributesAfterTheAddress)
{
    auto packet = parse(hex(kSampleResponseV6));
    ASSERT_TRUE(packet);
    // Four attributes even though the address is IPv6: the parser steps over it and still finds
    // MESSAGE-INTEGRITY and FINGERPRINT.
    EXPECT_EQ(packet->AttributeCount(), 4);
    EXPECT_TRUE(packet->HasAttribute(EStunAttributeMessageIntegrity));
    EXPECT_TRUE(packet->HasAttribute(EStunAttributeFingerprint));
    EXPECT_TRUE(CStunValidation::HasValidMessageIntegrity(*packet, QString::fromLatin1(kPassword)));
    EXPECT_TRUE(CStunValidation::HasValidFingerprint(*packet));
}

TEST(StunVectors, LongTermRequestParses)
{
    auto packet = parse(hex(kSampleLongTerm));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->AttributeCount(), 4);
    auto* user = static_cast<CStunAttributeUsername*>(packet->GetAttribute(EStunAttributeUsername));
    ASSERT_TRUE(user);
    // The value is 18 bytes. The 2 padding bytes are not counted, yet the round trip below
    // restores them.
    EXPECT_EQ(user->ValueLength(), 18u);
    EXPECT_EQ(bytesOf(*packet), hex(kSampleLongTerm));
}

TEST(StunVectors, Ipv6MappedAddressIsCarriedUnread)
{
    // A MAPPED-ADDRESS with family 2 and 16 address bytes. The message is accepted, but no
    // MAPPED-ADDRESS is exposed.
    Bytes bytes = hex("01 01 00 18 21 12 a4 42 00 00 00 00 00 00 00 00 00 00 00 01"
                      "00 01 00 14 00 02 12 34 20 01 0d b8 00 00 00 00 00 00 00 00 00 00 00 01");
    auto packet = parse(bytes);
    ASSERT_TRUE(packet);
    EXPECT_FALSE(packet->HasAttribute(EStunAttributeMappedAddress));
}

// ---- our own messages -----------------------------------------------------------

TEST(StunCodec, HmacMatchesRfc2202)
{
    struct Case {
        Bytes key;
        QByteArray data;
        const char* digest;
    };
    // Keys of 20, 4 and 80 bytes. The last is longer than SHA-1's 64-byte block, so HMAC must hash
    // the key first.
    const Case cases[] = {
        {Bytes(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {Bytes(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    CJingleHMAC hmac(CJingleHMAC::EJingleHMACSha1);
    for (const Case& c : cases) {
        // The digest is 20 bytes allocated by hash(). Each one is freed with COsa::Free after the
        // comparison.
        unsigned char* digest = hmac.hash(c.key.data(), static_cast<unsigned int>(c.key.size()),
                                          reinterpret_cast<const unsigned char*>(c.data.constData()),
                                          static_cast<unsigned int>(c.data.size()));
        ASSERT_TRUE(digest);
        EXPECT_EQ(Bytes(digest, digest + 20), hex(c.digest)) << c.data.constData();
        COsa::Free(digest);
    }
}

TEST(StunCodec, Crc32OfTheCheckString)
{
    const QByteArray digits("123456789");
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(CJingleCRC::crc32(reinterpret_cast<const unsigned char*>(digits.constData()), 9), 0xCBF43926u);
}

TEST(StunCodec, CheckRequestIs92BytesAndVerifiesWithPython)
{
    std::unique_ptr<CStunPacket> packet(CStunPacketFactory::CreateICEConnectivityCheckRequest(
        0x6e0001ff, true, QStringLiteral("abcd:efgh"), QStringLiteral("the password of the peer")));
    ASSERT_TRUE(packet);
    const Bytes bytes = bytesOf(*packet);
    // 92 = 20 header + PRIORITY 8 + ICE-CONTROLLING 12 + USE-CANDIDATE 4 + USERNAME 16
    // ("abcd:efgh" is 9 bytes, padded to 12) + MESSAGE-INTEGRITY 24 + FINGERPRINT 8. The body
    // length is 92 − 20 = 72.
    ASSERT_EQ(bytes.size(), 92u);
    EXPECT_EQ(INT_FROM_2BYTES(bytes.data(), 2), 72u);
    const unsigned int order[] = {EStunAttributeIcePriority, EStunAttributeIceControlling,
                                  EStunAttributeIceUseCandidate, EStunAttributeUsername,
                                  EStunAttributeMessageIntegrity, EStunAttributeFingerprint};
    ASSERT_EQ(packet->AttributeCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(packet->AttributeAt(i)->Type(), order[i]);

    // The script finds the MESSAGE-INTEGRITY header (type 8, length 20) past the STUN header. It
    // sets the header's length to end just after that attribute (mi − 20 + 24) and computes
    // HMAC-SHA1 over the bytes before it. The fingerprint must equal the CRC-32 of all but the
    // last 8 bytes XOR 0x5354554E, and the body length must be the total minus 20.
    const QString script = QStringLiteral(
        "import hmac, hashlib, zlib, struct, sys\n"
        "m = bytes.fromhex(sys.argv[1])\n"
        "mi = m.find(bytes([0, 8, 0, 20]), 20)\n"
        "head = bytearray(m[:mi]); struct.pack_into('>H', head, 2, mi - 20 + 24)\n"
        "ok1 = hmac.new(b'the password of the peer', bytes(head), hashlib.sha1).digest() == m[mi + 4:mi + 24]\n"
        "crc = (zlib.crc32(m[:-8]) ^ 0x5354554E) & 0xffffffff\n"
        "ok2 = struct.unpack('>I', m[-4:])[0] == crc and struct.unpack('>H', m[2:4])[0] == len(m) - 20\n"
        "print('ok' if ok1 and ok2 else 'bad')\n");
    QString hexText;
    for (unsigned char b : bytes)
        hexText += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    QProcess python;
    // Runs /usr/bin/python3 on the message's hex form. It prints "ok" or "bad", and its error
    // stream is shown if the check fails.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, hexText});
    ASSERT_TRUE(python.waitForFinished(test_support::scaled(30000)));
    EXPECT_EQ(QString::fromLatin1(python.readAllStandardOutput()).trimmed(), QStringLiteral("ok"))
        << python.readAllStandardError().constData();
}

TEST(StunCodec, IdsAndTieBreakersDoNotFollowTheSeededGenerator)
{
    // Each draw reseeds with srand(7). If ids or tie-breakers came from rand(), both draws would
    // match.
    auto draw = [] {
        srand(7);
        std::unique_ptr<CStunPacket> packet(CStunPacketFactory::CreateICEConnectivityCheckRequest(
            1, false, QStringLiteral("a:b"), QStringLiteral("pw")));
        auto* controlled =
            static_cast<CStunAttributeICEControlled*>(packet->GetAttribute(EStunAttributeIceControlled));
        return std::make_pair(packet->TransactionId(), controlled->GetTieBreaker());
    };
    const auto first = draw();
    const auto second = draw();
    EXPECT_NE(first.first, second.first);
    EXPECT_NE(first.second, second.second);
    // The id string starts with the magic cookie, so TransactionId holds the 16 bytes that follow
    // type and length.
    EXPECT_TRUE(first.first.startsWith(QStringLiteral("\x21\x12\u00a4\x42")));
}

TEST(StunCodec, ZeroBytesInTheIdSurviveTheRoundTripAndTheResponseEchoesThem)
{
    Bytes bytes = hex("00 01 00 00 21 12 a4 42 00 00 01 00 00 02 00 00 03 00 00 00");
    auto request = parse(bytes);
    ASSERT_TRUE(request);
    // 16 characters despite the zero bytes: none of them cut the id short.
    EXPECT_EQ(request->TransactionId().size(), 16);
    std::unique_ptr<CStunPacket> response(
        CStunPacketFactory::CreateICEConnectivityCheckResponse(request->TransactionId()));
    const Bytes out = bytesOf(*response);
    ASSERT_EQ(out.size(), 20u);
    // Type 0x0101 with body length 0, and bytes 4 to 19 equal the request's, so the id is echoed
    // exactly.
    EXPECT_EQ(INT_FROM_2BYTES(out.data(), 0), 0x0101u);
    EXPECT_EQ(INT_FROM_2BYTES(out.data(), 2), 0u);
    EXPECT_EQ(Bytes(out.begin() + 4, out.end()), Bytes(bytes.begin() + 4, bytes.end()));
}

TEST(StunCodec, ErrorCodeRoundTripsAndTheNextAttributeIsRead)
{
    // The id is 16 'A' characters, which do not start with the magic cookie.
    std::unique_ptr<CStunPacket> error(CStunPacketFactory::CreateErrorResponse(
        QString(16, QChar(0x41)), EStunErrorUnauthorized, QStringLiteral("UNAUTHORIZED")));
    ASSERT_TRUE(error);
    // 20 = 4 header bytes + 4 bytes of class and number + 12 bytes of "UNAUTHORIZED".
    EXPECT_EQ(error->GetAttribute(EStunAttributeErrorCode)->Length(), 20u);
    error->AddAttribute(CStunAttributeFactory::CreateICEPriority(77));
    Bytes bytes = bytesOf(*error);
    // The parser rejects a message without the magic cookie (see NoCookie), so bytes 4 to 7 are
    // overwritten with it before parsing.
    bytes[4] = 0x21, bytes[5] = 0x12, bytes[6] = 0xa4, bytes[7] = 0x42;
    auto parsed = parse(bytes);
    ASSERT_TRUE(parsed);
    auto* asError = dynamic_cast<CStunErrorResponsePacket*>(parsed.get());
    ASSERT_TRUE(asError);
    EXPECT_EQ(asError->GetErrorCode(), 401);
    EXPECT_EQ(text(asError->GetErrorDescription()), QStringLiteral("UNAUTHORIZED"));
    auto* priority = static_cast<CStunAttributeICEPriority*>(parsed->GetAttribute(EStunAttributeIcePriority));
    ASSERT_TRUE(priority);
    EXPECT_EQ(priority->GetPriority(), 77u);
}

TEST(StunCodec, UnknownAttributeOfFiveBytesTakesTwelve)
{
    // Attribute 0x7f00 declares 5 bytes: 4 header + 5 value + 3 padding = 12. The body length 0x14
    // = 20 = 12 + 8 for the PRIORITY, which must be found at the next word.
    Bytes bytes = hex("00 01 00 14 21 12 a4 42 01 02 03 04 05 06 07 08 09 0a 0b 0c"
                      "7f 00 00 05 aa bb cc dd ee 00 00 00"
                      "00 24 00 04 00 00 00 09");
    auto packet = parse(bytes);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->AttributeCount(), 2);
    EXPECT_EQ(packet->AttributeAt(0)->Length(), 12u);
    auto* priority = static_cast<CStunAttributeICEPriority*>(packet->GetAttribute(EStunAttributeIcePriority));
    ASSERT_TRUE(priority);
    EXPECT_EQ(priority->GetPriority(), 9u);
}

TEST(StunCodec, UnknownAttributeAtTheOffsetIsReadAsUnknownWithoutMovingPastTheEnd)
{
    const Bytes bytes = hex("7f 01 00 02 aa bb 00 00");
    unsigned int offset = 0;
    // Starts true, so the test sees the parser clear it on success.
    bool malformed = true;
    std::unique_ptr<CStunAttribute> attribute(
        CStunAttributeFactory::ParseAttribute(bytes.data(), static_cast<unsigned int>(bytes.size()), offset, malformed));
    ASSERT_TRUE(attribute);
    EXPECT_FALSE(malformed);
    EXPECT_EQ(attribute->Type(), 0x7f01u);
    // 4 header + 2 value + 2 padding = 8.
    EXPECT_EQ(offset, 8u);
    // An attribute whose value runs past the end: nothing, the offset stays.
    const Bytes cut = hex("7f 01 00 08 aa bb cc dd");
    offset = 0;
    std::unique_ptr<CStunAttribute> none(
        CStunAttributeFactory::ParseAttribute(cut.data(), static_cast<unsigned int>(cut.size()), offset, malformed));
    EXPECT_FALSE(none);
    EXPECT_TRUE(malformed);
    EXPECT_EQ(offset, 0u);
}

// ---- validation -------------------------------------------------------------------

namespace {
// Built and then parsed, so validation sees the packet as it would arrive from the wire.
std::unique_ptr<CStunPacket> checkRequest()
{
    std::unique_ptr<CStunPacket> built(CStunPacketFactory::CreateICEConnectivityCheckRequest(
        1234, true, QStringLiteral("LFRG:RFRG"), QStringLiteral("remote password")));
    return parse(bytesOf(*built));
}
} // namespace

TEST(StunValidation, AcceptsTheRightRequestAndNamesEachFault)
{
    auto good = checkRequest();
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(*good, QStringLiteral("LFRG:RFRG"),
                                                           QStringLiteral("remote password")),
              0);
    EXPECT_EQ(good->AttributeAt(good->AttributeCount() - 1)->Type(), EStunAttributeFingerprint);

    auto swapped = checkRequest();
    // The expected username has its halves swapped: 401.
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(*swapped, QStringLiteral("RFRG:LFRG"),
                                                           QStringLiteral("remote password")),
              401);
    auto wrongKey = checkRequest();
    // The right username but the wrong password: 431.
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(*wrongKey, QStringLiteral("LFRG:RFRG"),
                                                           QStringLiteral("another password")),
              431);

    // A request with no USERNAME at all: 432.
    CStunRequestPacket noUser;
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(noUser, QStringLiteral("a"), QStringLiteral("b")), 432);

    // Without FINGERPRINT: 400, and the MESSAGE-INTEGRITY is back.
    CStunRequestPacket noPrint;
    noPrint.AddAttribute(CStunAttributeFactory::CreateUsername(QStringLiteral("LFRG:RFRG")));
    noPrint.AddAttribute(CStunAttributeFactory::CreateMessageIntegrity(noPrint, QStringLiteral("remote password")));
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(noPrint, QStringLiteral("LFRG:RFRG"),
                                                           QStringLiteral("remote password")),
              400);
    EXPECT_TRUE(noPrint.HasAttribute(EStunAttributeMessageIntegrity));
}

TEST(StunValidation, AFlippedDigestBitGives431)
{
    std::unique_ptr<CStunPacket> built(CStunPacketFactory::CreateICEConnectivityCheckRequest(
        1234, true, QStringLiteral("LFRG:RFRG"), QStringLiteral("remote password")));
    Bytes bytes = bytesOf(*built);
    // 64 = header 20 + PRIORITY 8 + ICE-CONTROLLING 12 + USE-CANDIDATE 4 + USERNAME 16
    // ("LFRG:RFRG" padded to 12, plus 4) + the MESSAGE-INTEGRITY header 4.
    bytes[20 + 8 + 12 + 4 + 16 + 4] ^= 0x01;  // the first digest byte
    auto packet = parse(bytes);
    ASSERT_TRUE(packet);
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(*packet, QStringLiteral("LFRG:RFRG"),
                                                           QStringLiteral("remote password")),
              431);
}

// ---- hostile datagrams --------------------------------------------------------------

struct HostileCase {
    const char* name;
    const char* bytes;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileStun : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileStun, IsDroppedWithoutReadingPastTheDatagram)
{
    // The bytes go into a block of exactly their size, so a read past the end
    // is caught by the address sanitizer.
    const Bytes source = hex(GetParam().bytes);
    // An empty case still gets a one-byte block to point at, while the length passed stays 0.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[source.size() ? source.size() : 1]);
    std::copy(source.begin(), source.end(), exact.get());
    unsigned int offset = 0;
    std::unique_ptr<CStunPacket> packet(
        CStunPacketFactory::ParsePacket(exact.get(), static_cast<unsigned int>(source.size()), offset));
    EXPECT_FALSE(packet);
    // A rejected datagram leaves offset at 0.
    EXPECT_EQ(offset, 0u);
}

// Type, length, magic cookie and a fixed 12-byte id. Adjacent string literals join it to each
// case's body.
#define STUN_HEAD(type, length) type " " length " 21 12 a4 42 01 02 03 04 05 06 07 08 09 0a 0b 0c "

// Cases cover input that is too short or lacks the cookie, message types other than request and
// response, a body length that is not a word or disagrees with the datagram, and attributes cut or
// padded past the end. Others are ERROR-CODE values under 4 bytes, address, priority, integrity,
// fingerprint and tie-breaker attributes of the wrong size, a USE-CANDIDATE with a value, and a
// body length of 0xfffc with nothing behind it.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileStun,
    ::testing::Values(
        HostileCase{"Empty", ""}, HostileCase{"NatPunch", "01"},
        HostileCase{"TruncatedHeader", "00 01 00 00 21 12 a4 42 01 02 03"},
        HostileCase{"NoCookie", "00 01 00 00 21 12 a4 43 01 02 03 04 05 06 07 08 09 0a 0b 0c"},
        HostileCase{"Indication", STUN_HEAD("00 11", "00 00")},
        HostileCase{"AllocateMethod", STUN_HEAD("00 03", "00 00")},
        HostileCase{"TopBitsSet", STUN_HEAD("c0 01", "00 00")},
        HostileCase{"LengthPastTheDatagram", STUN_HEAD("00 01", "00 08") "00 24 00 04"},
        HostileCase{"LengthNotAWord", STUN_HEAD("00 01", "00 06") "00 25 00 00 00 00"},
        HostileCase{"TrailingGarbage", STUN_HEAD("00 01", "00 04") "00 25 00 00 ff ff ff ff"},
        HostileCase{"AttributePastTheEnd", STUN_HEAD("00 01", "00 08") "00 06 00 10 61 62 63 64"},
        HostileCase{"HalfAnAttributeHeader", STUN_HEAD("00 01", "00 04") "00 06"
                                                                         "00 06"},
        HostileCase{"PaddingPastTheEnd", STUN_HEAD("00 01", "00 08") "00 06 00 05 61 62 63 64"},
        HostileCase{"ErrorCodeLength0", STUN_HEAD("01 11", "00 04") "00 09 00 00"},
        HostileCase{"ErrorCodeLength1", STUN_HEAD("01 11", "00 08") "00 09 00 01 04 00 00 00"},
        HostileCase{"ErrorCodeLength2", STUN_HEAD("01 11", "00 08") "00 09 00 02 00 04 00 00"},
        HostileCase{"ErrorCodeLength3", STUN_HEAD("01 11", "00 08") "00 09 00 03 00 00 04 00"},
        HostileCase{"ShortMappedAddress", STUN_HEAD("01 01", "00 08") "00 01 00 04 00 01 12 34"},
        HostileCase{"LongMappedAddress", STUN_HEAD("01 01", "00 10") "00 01 00 0c 00 01 12 34 7f 00 00 01 00 00 00 00"},
        HostileCase{"ShortPriority", STUN_HEAD("00 01", "00 08") "00 24 00 02 00 01 00 00"},
        HostileCase{"LongPriority", STUN_HEAD("00 01", "00 0c") "00 24 00 08 00 00 00 01 00 00 00 02"},
        HostileCase{"UseCandidateWithValue", STUN_HEAD("00 01", "00 08") "00 25 00 04 00 00 00 00"},
        HostileCase{"ShortIntegrity", STUN_HEAD("00 01", "00 08") "00 08 00 04 01 02 03 04"},
        HostileCase{"ShortFingerprint", STUN_HEAD("00 01", "00 04") "80 28 00 00"},
        HostileCase{"ShortControlling", STUN_HEAD("00 01", "00 08") "80 2a 00 04 01 02 03 04"},
        HostileCase{"ShortControlled", STUN_HEAD("00 01", "00 08") "80 29 00 04 01 02 03 04"},
        HostileCase{"MaximumLengthAndNothingBehind", STUN_HEAD("00 01", "ff fc")}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(HostileStunValidation, WrongCrcGives431)
{
    std::unique_ptr<CStunPacket> built(CStunPacketFactory::CreateICEConnectivityCheckRequest(
        9, false, QStringLiteral("x:y"), QStringLiteral("secret")));
    Bytes bytes = bytesOf(*built);
    // Flips the top bit of the last FINGERPRINT byte. Parsing still succeeds; only the validation
    // checks below see the change.
    bytes.back() ^= 0x80;
    auto packet = parse(bytes);
    ASSERT_TRUE(packet);
    EXPECT_EQ(CStunValidation::ValidateShortTermICERequest(*packet, QStringLiteral("x:y"), QStringLiteral("secret")),
              431);
    EXPECT_FALSE(CStunValidation::HasValidFingerprint(*packet));
}
