/*
 * Encodes and decodes STUN Binding messages and checks their MESSAGE-INTEGRITY and FINGERPRINT.
 * Each attribute owns a heap buffer that holds its complete wire form, so a message's bytes are
 * the 20-byte header followed by the attribute buffers in list order; Length, WriteTo and ToBytes
 * all rely on that. Parsing walks the datagram with ParseAttribute and copies each attribute's
 * bytes whole. Building goes through the factories, which drop any attribute whose buffer could
 * not be allocated. Integrity and fingerprint are computed by serializePrefix over the attributes
 * before them, so they must be added after everything they cover, integrity first.
 */
#include "nath/StunPacket.h"

#include "jingle/JingleCRC.h"
#include "jingle/JingleHMAC.h"
#include "jingle/Osa.h"

namespace {

const unsigned int KIntegrityLength = 20;

unsigned int padded(unsigned int length)
{
    // Rounds up to a multiple of four: 5 gives 8, 20 stays 20 and 0 stays 0.
    return (length + 3u) & ~3u;
}

void put16(unsigned char* at, unsigned int value)
{
    at[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    at[1] = static_cast<unsigned char>(value & 0xFF);
}

void put32(unsigned char* at, unsigned int value)
{
    // Writes the high half first, for big-endian order; put16 masks off any bits above 16.
    put16(at, value >> 16);
    put16(at + 2, value);
}

unsigned int get32(const unsigned char* at)
{
    return (static_cast<unsigned int>(at[0]) << 24) | (static_cast<unsigned int>(at[1]) << 16) |
           (static_cast<unsigned int>(at[2]) << 8) | static_cast<unsigned int>(at[3]);
}

// The 16-bit message type of a class and method, bits interleaved as RFC
// 5389 lays them out.
unsigned int messageType(TJingleStunPacketClassType type, unsigned int method)
{
    // Worked values for method 1: a request gives 0x0001, a success response gives 0x0101 (class
    // bit 1 lands at bit 8), and an error response gives 0x0111.
    const unsigned int cls = static_cast<unsigned int>(type) & 0x3;
    return (method & 0x000F) | ((cls & 0x1) << 4) | ((method & 0x0070) << 1) | ((cls & 0x2) << 7) |
           ((method & 0x0F80) << 2);
}

QString freshTransactionId()
{
    QString id;
    id.reserve(16);
    // The first four characters are the cookie, so the 16-character id maps byte for byte onto
    // header bytes 4 to 19.
    for (unsigned char byte : CStunPacket::RFC5389_MAGICCOOKIE_HEADER)
        id.append(QChar(byte));
    for (int i = 0; i < 12; ++i)
        id.append(QChar(static_cast<unsigned char>(COsa::RandomNumber() & 0xFF)));
    return id;
}

// The message's header and its first count attributes, with the length field
// counting extra bytes more (the attribute about to be computed).
QByteArray serializePrefix(const CStunPacket& packet, int count, unsigned int extra)
{
    // The buffer holds only the prefix, while the length field also counts extra. For a
    // fingerprint after 32 bytes of attributes, the buffer is 52 bytes and the field reads 32 + 8
    // = 40.
    unsigned int length = KStunHeaderSize;
    for (int i = 0; i < count; ++i)
        length += packet.AttributeAt(i)->Length();
    QByteArray bytes(static_cast<int>(length), '\0');
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // The two top bits of the type are written as zero.
    put16(data, packet.MessageType() & 0x3FFF);
    put16(data + 2, length - KStunHeaderSize + extra);
    const QString& id = packet.TransactionId();
    // Only the low byte of each character is written, which matches the Latin-1 id that
    // ParsePacket and freshTransactionId build.
    for (int i = 0; i < 16 && i < id.size(); ++i)
        data[4 + i] = static_cast<unsigned char>(id.at(i).unicode() & 0xFF);
    unsigned int offset = KStunHeaderSize;
    for (int i = 0; i < count; ++i)
        packet.AttributeAt(i)->WriteTo(data, offset);
    return bytes;
}

// HMAC-SHA1 over the bytes, keyed with the password's Latin-1 bytes, copied into the caller's
// 20-byte digest. The hash's buffer is freed here, and the result is false when the hash gives
// none.
bool integrityOver(const QByteArray& bytes, const QString& password, unsigned char digest[20])
{
    const QByteArray key = password.toLatin1();
    CJingleHMAC hmac(CJingleHMAC::EJingleHMACSha1);
    unsigned char* result =
        hmac.hash(reinterpret_cast<const unsigned char*>(key.constData()), static_cast<unsigned int>(key.size()),
                  reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned int>(bytes.size()));
    if (!result)
        return false;
    COsa::MemoryCopy(digest, result, KIntegrityLength);
    COsa::Free(result);
    return true;
}

unsigned int fingerprintOver(const QByteArray& bytes)
{
    // The CRC-32 of the bytes XORed with the STUN fingerprint constant, the value that FINGERPRINT
    // carries.
    return CJingleCRC::crc32(reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<unsigned int>(bytes.size())) ^
           KStunFingerprintXor;
}

int indexOf(const CStunPacket& packet, TJingleStunAttributeType type)
{
    // Finds the first attribute of that type, or gives -1.
    for (int i = 0; i < packet.AttributeCount(); ++i)
        if (packet.AttributeAt(i)->Type() == type)
            return i;
    return -1;
}

bool sameAttribute(const CStunAttribute& first, const CStunAttribute& second)
{
    // Compares whole wire forms, header and padding included, not just the values.
    return first.Length() == second.Length() &&
           COsa::MemoryCompare(first.Data(), second.Data(), first.Length()) == 0;
}

} // namespace

unsigned int INT_FROM_2BYTES(const unsigned char* buffer, int offset)
{
    // Reads without bounds checks, so callers must make sure that two bytes exist at the offset.
    return (static_cast<unsigned int>(buffer[offset]) << 8) | static_cast<unsigned int>(buffer[offset + 1]);
}

// ---- attributes -------------------------------------------------------------

CStunAttribute::~CStunAttribute()
{
    COsa::Free(iData);
}

int CStunAttribute::WriteTo(unsigned char* buffer, unsigned int& offset) const
{
    // When iData is null, iLength is 0 (Allocate and CopyFrom set the length only after a
    // successful allocation), so the offset stays consistent. The caller must leave room for
    // Length() bytes.
    if (iData && iLength)
        COsa::MemoryCopy(buffer + offset, iData, iLength);
    offset += iLength;
    return 0;
}

unsigned int CStunAttribute::ValueLength() const
{
    // Gives 0 when there is no header. This is the unpadded value length: a 9-byte username has
    // ValueLength 9 and Length 16.
    return iData && iLength >= 4 ? INT_FROM_2BYTES(iData, 2) : 0;
}

bool CStunAttribute::Allocate(unsigned int type, unsigned int valueLength)
{
    const unsigned int whole = 4 + padded(valueLength);
    iData = static_cast<unsigned char*>(COsa::Alloc(static_cast<int>(whole)));
    if (!iData)
        return false;
    // Zeroing makes the padding bytes deterministic, and integrity and fingerprint are computed
    // over them.
    COsa::MemorySet(iData, 0, whole);
    iLength = whole;
    put16(iData, type);
    put16(iData + 2, valueLength);
    return true;
}

bool CStunAttribute::CopyFrom(const unsigned char* buffer, unsigned int& offset, unsigned int wholeLength)
{
    // The classes whose value is fixed built it already; the bytes read
    // replace it.
    COsa::Free(iData);
    // The length is cleared before allocating, so a failed allocation leaves a null buffer with
    // length 0 rather than a freed pointer with its old length.
    iLength = 0;
    iData = static_cast<unsigned char*>(COsa::Alloc(static_cast<int>(wholeLength)));
    if (!iData)
        return false;
    COsa::MemoryCopy(iData, buffer + offset, wholeLength);
    iLength = wholeLength;
    offset += wholeLength;
    return true;
}

unsigned int CStunAttribute::ReadUint32(unsigned int valueOffset) const
{
    // Needs the 4-byte header, the offset and 4 value bytes. ReadUint32(4) on a 12-byte
    // ICE-CONTROLLED attribute just fits.
    if (!iData || iLength < 4 + valueOffset + 4)
        return 0;
    return get32(iData + 4 + valueOffset);
}

void CStunAttributeMappedAddress::GetAddress(unsigned char address[4], unsigned int& port) const
{
    port = 0;
    COsa::MemorySet(address, 0, 4);
    // The IPv4 layout is a reserved byte, the family at byte 5, the port at bytes 6 and 7 and the
    // address at bytes 8 to 11, which makes 12 bytes in all.
    if (!iData || iLength < 12)
        return;
    port = INT_FROM_2BYTES(iData, 6);
    COsa::MemoryCopy(address, iData + 8, 4);
}

CStunAttributeChangeAddress::CStunAttributeChangeAddress()
{
    Allocate(EStunAttributeChangeRequest, 4);
}

CStunAttributeUsername::CStunAttributeUsername(const QString& username)
{
    const QByteArray bytes = username.toLatin1();
    if (Allocate(EStunAttributeUsername, static_cast<unsigned int>(bytes.size())) && !bytes.isEmpty())
        COsa::MemoryCopy(iData + 4, bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

QString* CStunAttributeUsername::GetUsername() const
{
    if (!iData)
        return nullptr;
    return COsa::StringAllocFromCharArray(reinterpret_cast<const char*>(iData + 4), ValueLength());
}

CStunAttributeMessageIntegrity::CStunAttributeMessageIntegrity(const unsigned char digest[20])
{
    if (Allocate(EStunAttributeMessageIntegrity, KIntegrityLength))
        COsa::MemoryCopy(iData + 4, digest, KIntegrityLength);
}

CStunAttributeErrorCode::CStunAttributeErrorCode(TJingleStunAttributeErrorCode code, const QString& reason)
{
    const QByteArray bytes = reason.toLatin1();
    if (!Allocate(EStunAttributeErrorCode, 4 + static_cast<unsigned int>(bytes.size())))
        return;
    // Splits the code into its hundreds and the rest: 431 becomes class 4 at byte 6 and number 31
    // at byte 7. Bytes 4 and 5 stay zero from Allocate.
    iData[6] = static_cast<unsigned char>((code / 100) & 0x07);
    iData[7] = static_cast<unsigned char>(code % 100);
    if (!bytes.isEmpty())
        COsa::MemoryCopy(iData + 8, bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

int CStunAttributeErrorCode::GetErrorCode() const
{
    if (!iData || iLength < 8)
        return 0;
    // Rebuilds the code from the two bytes: class 4 and number 31 give 431.
    return (iData[6] & 0x07) * 100 + iData[7];
}

QString* CStunAttributeErrorCode::GetErrorDescription() const
{
    if (!iData || iLength < 8 || ValueLength() < 4)
        return nullptr;
    // The reason follows the four code bytes, so it is four bytes shorter than the value.
    return COsa::StringAllocFromCharArray(reinterpret_cast<const char*>(iData + 8), ValueLength() - 4);
}

CStunAttributeICEPriority::CStunAttributeICEPriority(unsigned int priority)
{
    if (Allocate(EStunAttributeIcePriority, 4))
        put32(iData + 4, priority);
}

unsigned int CStunAttributeICEPriority::GetPriority() const
{
    return ReadUint32(0);
}

CStunAttributeICEUseCandidate::CStunAttributeICEUseCandidate()
{
    Allocate(EStunAttributeIceUseCandidate, 0);
}

CStunAttributeFingerprint::CStunAttributeFingerprint(unsigned int value)
{
    if (Allocate(EStunAttributeFingerprint, 4))
        put32(iData + 4, value);
}

unsigned int CStunAttributeFingerprint::GetFingerprint() const
{
    return ReadUint32(0);
}

namespace {
void drawTieBreaker(unsigned char* at)
{
    // The high word is written first, and tieBreaker reads it back as the upper 32 bits.
    put32(at, COsa::RandomNumber());
    put32(at + 4, COsa::RandomNumber());
}
quint64 tieBreaker(unsigned int high, unsigned int low)
{
    return (static_cast<quint64>(high) << 32) | low;
}
} // namespace

CStunAttributeICEControlled::CStunAttributeICEControlled(bool draw)
{
    if (Allocate(EStunAttributeIceControlled, 8) && draw)
        drawTieBreaker(iData + 4);
}

quint64 CStunAttributeICEControlled::GetTieBreaker() const
{
    return tieBreaker(ReadUint32(0), ReadUint32(4));
}

CStunAttributeICEControlling::CStunAttributeICEControlling(bool draw)
{
    if (Allocate(EStunAttributeIceControlling, 8) && draw)
        drawTieBreaker(iData + 4);
}

quint64 CStunAttributeICEControlling::GetTieBreaker() const
{
    return tieBreaker(ReadUint32(0), ReadUint32(4));
}

TJingleStunAttributeType CStunAttributeUnknown::Type() const
{
    // A known type carried unread (an IPv6 MAPPED-ADDRESS) must never be
    // found as that type: it would be read as the class it is not.
    const unsigned int type = iData ? INT_FROM_2BYTES(iData, 0) : 0;
    return static_cast<TJingleStunAttributeType>(type == EStunAttributeMappedAddress ? 0 : type);
}

// ---- messages ---------------------------------------------------------------

const unsigned char CStunPacket::RFC5389_MAGICCOOKIE_HEADER[4] = {0x21, 0x12, 0xA4, 0x42};

CStunPacket::CStunPacket(TJingleStunPacketClassType type, unsigned int method)
    : iMessageType(messageType(type, method)), iTransactionId(freshTransactionId())
{
}

CStunPacket::~CStunPacket()
{
    // Removes from the last index down, so each removal leaves the earlier indices as they were.
    while (iAttributes.Count() > 0)
        iAttributes.Delete(iAttributes.Count() - 1);
}

unsigned int CStunPacket::Length() const
{
    unsigned int length = KStunHeaderSize;
    // Every attribute's Length is its padded wire size, so this is exactly the number of bytes
    // WriteTo produces.
    for (int i = 0; i < iAttributes.Count(); ++i)
        length += iAttributes[i]->Length();
    return length;
}

int CStunPacket::WriteTo(unsigned char* buffer, unsigned int& offset) const
{
    // Only the header is taken from the prefix. Its length field is the total attribute size: with
    // attributes of 8 and 24 bytes, Length() is 52 and the field reads 32.
    const QByteArray header = serializePrefix(*this, 0, Length() - KStunHeaderSize);
    COsa::MemoryCopy(buffer + offset, header.constData(), KStunHeaderSize);
    offset += KStunHeaderSize;
    for (int i = 0; i < iAttributes.Count(); ++i) {
        const int result = iAttributes[i]->WriteTo(buffer, offset);
        if (result != 0)
            return result;
    }
    return 0;
}

QByteArray CStunPacket::ToBytes() const
{
    // With every attribute included and no extra, the length field is just the attribute total.
    return serializePrefix(*this, iAttributes.Count(), 0);
}

int CStunPacket::AddAttribute(CStunAttribute* attribute)
{
    // Returns success for null, so callers cannot detect a factory's failure from this result and
    // must count the attributes instead.
    if (!attribute)
        return KNcErrNone;
    const int result = iAttributes.Add(attribute);
    if (result != KNcErrNone)
        delete attribute;
    return result;
}

CStunAttribute* CStunPacket::GetAttribute(TJingleStunAttributeType type) const
{
    const int index = indexOf(*this, type);
    // Gives the first attribute of the type. The callers' static_casts by type hold because the
    // parser makes a known type only as its own class, and CStunAttributeUnknown never reports a
    // type listed in the parser's switch.
    return index < 0 ? nullptr : iAttributes[index];
}

bool CStunPacket::HasAttribute(TJingleStunAttributeType type) const
{
    return indexOf(*this, type) >= 0;
}

CStunResponsePacket::CStunResponsePacket(const QString& transactionId)
    : CStunPacket(EStunClassSuccessResponse, KStunMethodBinding)
{
    // Replaces the fresh id with the request's, so the response answers that transaction.
    SetTransactionId(transactionId);
}

CStunErrorResponsePacket::CStunErrorResponsePacket(const QString& transactionId,
                                                   TJingleStunAttributeErrorCode code, const QString& reason)
    : CStunPacket(EStunClassErrorResponse, KStunMethodBinding)
{
    SetTransactionId(transactionId);
    AddAttribute(CStunAttributeFactory::CreateErrorCode(code, reason));
}

int CStunErrorResponsePacket::GetErrorCode() const
{
    const auto* attribute = static_cast<const CStunAttributeErrorCode*>(GetAttribute(EStunAttributeErrorCode));
    return attribute ? attribute->GetErrorCode() : 0;
}

QString* CStunErrorResponsePacket::GetErrorDescription() const
{
    const auto* attribute = static_cast<const CStunAttributeErrorCode*>(GetAttribute(EStunAttributeErrorCode));
    return attribute ? attribute->GetErrorDescription() : nullptr;
}

// ---- factories ----------------------------------------------------------------

namespace {
template <typename T>
CStunAttribute* built(T* attribute)
{
    // An attribute whose constructor's Allocate failed has no data, and it is discarded here.
    if (attribute && !attribute->Data()) {
        delete attribute;
        return nullptr;
    }
    return attribute;
}
} // namespace

CStunAttribute* CStunAttributeFactory::CreateChangeAddress()
{
    return built(new CStunAttributeChangeAddress());
}

CStunAttribute* CStunAttributeFactory::CreateICEPriority(unsigned int priority)
{
    return built(new CStunAttributeICEPriority(priority));
}

CStunAttribute* CStunAttributeFactory::CreateICEControlling()
{
    return built(new CStunAttributeICEControlling(true));
}

CStunAttribute* CStunAttributeFactory::CreateICEControlled()
{
    return built(new CStunAttributeICEControlled(true));
}

CStunAttribute* CStunAttributeFactory::CreateICEUseCandidate()
{
    return built(new CStunAttributeICEUseCandidate());
}

CStunAttribute* CStunAttributeFactory::CreateUsername(const QString& username)
{
    return built(new CStunAttributeUsername(username));
}

CStunAttribute* CStunAttributeFactory::CreateMessageIntegrity(const CStunPacket& packet, const QString& password)
{
    // The extra 24 is the header and digest of the integrity attribute itself, which the length
    // field must already count when the digest is computed.
    const QByteArray bytes = serializePrefix(packet, packet.AttributeCount(), 4 + KIntegrityLength);
    unsigned char digest[20];
    if (!integrityOver(bytes, password, digest))
        return nullptr;
    return built(new CStunAttributeMessageIntegrity(digest));
}

CStunAttribute* CStunAttributeFactory::CreateFingerprint(const CStunPacket& packet)
{
    // The extra 8 counts the fingerprint attribute that is about to be appended.
    const QByteArray bytes = serializePrefix(packet, packet.AttributeCount(), 8);
    return built(new CStunAttributeFingerprint(fingerprintOver(bytes)));
}

CStunAttribute* CStunAttributeFactory::CreateErrorCode(TJingleStunAttributeErrorCode code, const QString& reason)
{
    return built(new CStunAttributeErrorCode(code, reason));
}

CStunAttribute* CStunAttributeFactory::ParseAttribute(const unsigned char* buffer, unsigned int end,
                                                      unsigned int& offset, bool& malformed)
{
    // Every early return below reports malformed, and the flag is cleared only once an attribute
    // has been copied.
    malformed = true;
    // The offset > end test comes first so that end - offset cannot wrap around as an unsigned
    // value.
    if (!buffer || offset > end || end - offset < 4)
        return nullptr;
    const unsigned int type = INT_FROM_2BYTES(buffer, static_cast<int>(offset));
    const unsigned int length = INT_FROM_2BYTES(buffer, static_cast<int>(offset + 2));
    const unsigned int whole = 4 + padded(length);
    // For example, with end 28 and offset 20, a declared length of 5 needs 12 bytes but only 8
    // remain, so the attribute is rejected.
    if (whole > end - offset)
        return nullptr;

    CStunAttribute* attribute = nullptr;
    bool sizeFits = true;
    switch (type) {
    // Byte offset+5 is the address family byte. Any other size or family makes sizeFits false with
    // no object built, and deleting null is harmless.
    case EStunAttributeMappedAddress:
        // Only the IPv4 form is read; the IPv6 form is carried unread.
        if (length == 8 && buffer[offset + 5] == 0x01)
            attribute = new CStunAttributeMappedAddress();
        else if (length == 20 && buffer[offset + 5] == 0x02)
            attribute = new CStunAttributeUnknown();
        else
            sizeFits = false;
        break;
    case EStunAttributeUsername:
        attribute = new CStunAttributeUsername();
        break;
    case EStunAttributeMessageIntegrity:
        sizeFits = length == KIntegrityLength;
        attribute = new CStunAttributeMessageIntegrity();
        break;
    case EStunAttributeErrorCode:
        // At least the four class and number bytes, so GetErrorCode and GetErrorDescription have
        // data to read.
        sizeFits = length >= 4;
        attribute = new CStunAttributeErrorCode();
        break;
    case EStunAttributeIcePriority:
        sizeFits = length == 4;
        attribute = new CStunAttributeICEPriority();
        break;
    case EStunAttributeIceUseCandidate:
        sizeFits = length == 0;
        attribute = new CStunAttributeICEUseCandidate();
        break;
    case EStunAttributeFingerprint:
        sizeFits = length == 4;
        attribute = new CStunAttributeFingerprint();
        break;
    case EStunAttributeIceControlled:
        sizeFits = length == 8;
        attribute = new CStunAttributeICEControlled();
        break;
    case EStunAttributeIceControlling:
        sizeFits = length == 8;
        attribute = new CStunAttributeICEControlling();
        break;
    default:
        attribute = new CStunAttributeUnknown();
        break;
    }
    // A wrong size drops the attribute before any bytes are copied.
    if (!sizeFits) {
        delete attribute;
        return nullptr;
    }
    if (!attribute || !attribute->CopyFrom(buffer, offset, whole)) {
        delete attribute;
        return nullptr;
    }
    malformed = false;
    return attribute;
}

CStunPacket* CStunPacketFactory::CreateBindingRequest()
{
    auto* packet = new CStunRequestPacket();
    CStunAttribute* change = CStunAttributeFactory::CreateChangeAddress();
    // The CHANGE-REQUEST value is four zero bytes, so no change flags are set.
    if (!change || packet->AddAttribute(change) != KNcErrNone) {
        delete packet;
        return nullptr;
    }
    return packet;
}

CStunPacket* CStunPacketFactory::CreateICEConnectivityCheckRequest(unsigned int priority, bool controlling,
                                                                   const QString& username, const QString& password)
{
    auto* packet = new CStunRequestPacket();
    // The order matters: the integrity digest covers the four attributes before it, the
    // fingerprint covers all five, and HasValidFingerprint requires the fingerprint to be last.
    bool ok = packet->AddAttribute(CStunAttributeFactory::CreateICEPriority(priority)) == KNcErrNone;
    ok = ok && packet->AddAttribute(controlling ? CStunAttributeFactory::CreateICEControlling()
                                                : CStunAttributeFactory::CreateICEControlled()) == KNcErrNone;
    ok = ok && packet->AddAttribute(CStunAttributeFactory::CreateICEUseCandidate()) == KNcErrNone;
    ok = ok && packet->AddAttribute(CStunAttributeFactory::CreateUsername(username)) == KNcErrNone;
    ok = ok && packet->AddAttribute(CStunAttributeFactory::CreateMessageIntegrity(*packet, password)) == KNcErrNone;
    ok = ok && packet->AddAttribute(CStunAttributeFactory::CreateFingerprint(*packet)) == KNcErrNone;
    // Every attribute must be there: a factory that gave none is no memory.
    if (!ok || packet->AttributeCount() != 6) {
        delete packet;
        return nullptr;
    }
    return packet;
}

CStunPacket* CStunPacketFactory::CreateICEConnectivityCheckResponse(const QString& transactionId)
{
    return new CStunResponsePacket(transactionId);
}

CStunPacket* CStunPacketFactory::CreateErrorResponse(const QString& transactionId, TJingleStunAttributeErrorCode code,
                                                     const QString& reason)
{
    auto* packet = new CStunErrorResponsePacket(transactionId, code, reason);
    // AddAttribute ignores a null ERROR-CODE, so a count other than 1 shows that its creation
    // failed.
    if (packet->AttributeCount() != 1) {
        delete packet;
        return nullptr;
    }
    return packet;
}

CStunPacket* CStunPacketFactory::ParsePacket(const unsigned char* buffer, unsigned int size, unsigned int& offset)
{
    // Bounds are checked before any header byte is read. On every failure, the offset is left
    // unchanged.
    if (!buffer || offset > size || size - offset < KStunHeaderSize)
        return nullptr;
    const unsigned char* header = buffer + offset;
    if (COsa::MemoryCompare(header + 4, CStunPacket::RFC5389_MAGICCOOKIE_HEADER, 4) != 0)
        return nullptr;
    const unsigned int type = INT_FROM_2BYTES(header, 0);
    const unsigned int length = INT_FROM_2BYTES(header, 2);
    // The attributes fill the rest of the datagram exactly, in whole words.
    if ((length & 3u) != 0 || length != size - offset - KStunHeaderSize)
        return nullptr;

    CStunPacket* packet = nullptr;
    const CStunPacket::ParseTag tag;
    // Only type values 0x0001, 0x0111 and 0x0101 are accepted.
    if (type == messageType(EStunClassRequest, KStunMethodBinding))
        packet = new CStunRequestPacket(tag);
    else if (type == messageType(EStunClassSuccessResponse, KStunMethodBinding))
        packet = new CStunResponsePacket(tag);
    else if (type == messageType(EStunClassErrorResponse, KStunMethodBinding))
        packet = new CStunErrorResponsePacket(tag);
    else
        return nullptr;

    packet->iMessageType = type;
    QString id;
    id.reserve(16);
    // Bytes 4 to 19 become the id: the cookie followed by the 12 transaction bytes.
    for (unsigned int i = 4; i < KStunHeaderSize; ++i)
        id.append(QChar(header[i]));
    packet->SetTransactionId(id);

    unsigned int at = offset + KStunHeaderSize;
    const unsigned int end = offset + KStunHeaderSize + length;
    // Each attribute advances at by a nonzero multiple of four, and the length is also a multiple
    // of four, so the loop ends exactly at end.
    while (at < end) {
        bool malformed = false;
        CStunAttribute* attribute = CStunAttributeFactory::ParseAttribute(buffer, end, at, malformed);
        if (!attribute || packet->AddAttribute(attribute) != KNcErrNone) {
            delete packet;
            return nullptr;
        }
    }
    // The offset moves only after every attribute has been read.
    offset = end;
    return packet;
}

// ---- validation ---------------------------------------------------------------

int CStunValidation::ValidateShortTermICERequest(CStunPacket& request, const QString& username,
                                                 const QString& password)
{
    const auto* user = static_cast<const CStunAttributeUsername*>(request.GetAttribute(EStunAttributeUsername));
    if (!user)
        return EStunErrorMissingUsername;
    QString* name = user->GetUsername();
    if (!name)
        return EStunErrorBadRequest;
    // The username must match exactly; a mismatch answers 401.
    const bool sameUser = *name == username;
    COsa::StringFree(name);
    if (!sameUser)
        return EStunErrorUnauthorized;

    const int integrityIndex = indexOf(request, EStunAttributeMessageIntegrity);
    if (integrityIndex < 0)
        return EStunErrorBadRequest;
    CStunAttribute* integrity = request.TakeAttribute(integrityIndex);
    CStunAttribute* fingerprint = nullptr;
    // Each take at the same index pulls the next attribute into that place. Only the last
    // FINGERPRINT seen is kept, and every other trailing attribute is deleted.
    while (request.AttributeCount() > integrityIndex) {
        CStunAttribute* after = request.TakeAttribute(integrityIndex);
        if (after->Type() == EStunAttributeFingerprint) {
            delete fingerprint;
            fingerprint = after;
        } else {
            delete after;
        }
    }
    if (!fingerprint) {
        // The integrity is put back, but the attributes removed after it are not.
        request.AddAttribute(integrity);
        return EStunErrorBadRequest;
    }

    int result = EStunErrorNone;
    // The request now ends just before the integrity, so the digest is computed over exactly the
    // bytes that preceded it.
    CStunAttribute* expected = CStunAttributeFactory::CreateMessageIntegrity(request, password);
    if (!expected || expected->Length() != integrity->Length())
        result = EStunErrorBadRequest;
    else if (!sameAttribute(*expected, *integrity))
        result = EStunErrorIntegrityCheckFailure;
    delete expected;
    // Re-added before the fingerprint check, because the fingerprint covers the integrity
    // attribute. The fingerprint is checked only when the integrity has passed.
    request.AddAttribute(integrity);
    if (result == EStunErrorNone) {
        CStunAttribute* expectedPrint = CStunAttributeFactory::CreateFingerprint(request);
        if (!expectedPrint || expectedPrint->Length() != fingerprint->Length())
            result = EStunErrorBadRequest;
        else if (!sameAttribute(*expectedPrint, *fingerprint))
            result = EStunErrorIntegrityCheckFailure;
        delete expectedPrint;
    }
    // The fingerprint goes back last, as HasValidFingerprint expects.
    request.AddAttribute(fingerprint);
    return result;
}

bool CStunValidation::HasValidMessageIntegrity(const CStunPacket& packet, const QString& password)
{
    const int index = indexOf(packet, EStunAttributeMessageIntegrity);
    if (index < 0)
        return false;
    unsigned char digest[20];
    // Attributes after the integrity, such as a fingerprint, are left out of the digest.
    if (!integrityOver(serializePrefix(packet, index, 4 + KIntegrityLength), password, digest))
        return false;
    const CStunAttribute* received = packet.AttributeAt(index);
    // The length is checked first, so the 20-byte compare at Data()+4 stays within the attribute.
    return received->Length() == 4 + KIntegrityLength &&
           COsa::MemoryCompare(received->Data() + 4, digest, KIntegrityLength) == 0;
}

bool CStunValidation::HasValidFingerprint(const CStunPacket& packet)
{
    const int last = packet.AttributeCount() - 1;
    // Only a FINGERPRINT in last place counts.
    if (last < 0 || packet.AttributeAt(last)->Type() != EStunAttributeFingerprint)
        return false;
    const auto* received = static_cast<const CStunAttributeFingerprint*>(packet.AttributeAt(last));
    // The static_cast holds because only CStunAttributeFingerprint reports this type. The CRC
    // covers every byte before the fingerprint, with the length field counting its 8 bytes.
    return received->GetFingerprint() == fingerprintOver(serializePrefix(packet, last, 8));
}
