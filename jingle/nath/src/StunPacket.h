// The STUN message codec of the NAT traversal: Binding requests, success and
// error responses in the RFC 5389 layout with the ICE attributes of RFC 5245.
//
// Every message read from the network is parsed against the size of the
// datagram it came in: a header or an attribute that does not fit, bytes past
// the header's length, or a known attribute of the wrong size drop the whole
// message. Attributes the codec does not know are kept as their received
// bytes, so MESSAGE-INTEGRITY and FINGERPRINT are always checked over exactly
// the bytes that arrived.
#pragma once

#include "jingle/NcPointerArray.h"

#include <QByteArray>
#include <QString>

enum TJingleStunPacketClassType {
    EStunClassRequest = 0,
    EStunClassIndication = 1,
    EStunClassSuccessResponse = 2,
    EStunClassErrorResponse = 3,
};

const unsigned int KStunMethodBinding = 1;

// The attribute type numbers (any other number is carried as it came).
enum TJingleStunAttributeType : unsigned int {
    EStunAttributeMappedAddress = 0x0001,
    EStunAttributeChangeRequest = 0x0003,
    EStunAttributeUsername = 0x0006,
    EStunAttributeMessageIntegrity = 0x0008,
    EStunAttributeErrorCode = 0x0009,
    EStunAttributeIcePriority = 0x0024,
    EStunAttributeIceUseCandidate = 0x0025,
    EStunAttributeFingerprint = 0x8028,
    EStunAttributeIceControlled = 0x8029,
    EStunAttributeIceControlling = 0x802A,
};

enum TJingleStunAttributeErrorCode {
    EStunErrorNone = 0,
    EStunErrorBadRequest = 400,
    EStunErrorUnauthorized = 401,
    EStunErrorIntegrityCheckFailure = 431,
    EStunErrorMissingUsername = 432,
};

const unsigned int KStunHeaderSize = 20;
const unsigned int KStunFingerprintXor = 0x5354554E;

// The big-endian 16-bit number at the offset.
unsigned int INT_FROM_2BYTES(const unsigned char* buffer, int offset);

// One attribute in its complete wire form: header, value and padding.
class CStunAttribute
{
public:
    virtual ~CStunAttribute();
    CStunAttribute(const CStunAttribute&) = delete;
    CStunAttribute& operator=(const CStunAttribute&) = delete;

    virtual TJingleStunAttributeType Type() const = 0;
    // Appends the whole wire form at the offset and advances it.
    int WriteTo(unsigned char* buffer, unsigned int& offset) const;
    unsigned int Length() const { return iLength; }
    // The value's length as the header gives it (before padding).
    unsigned int ValueLength() const;
    const unsigned char* Data() const { return iData; }

protected:
    CStunAttribute() = default;
    // A zeroed buffer for a value of that length, padded to four bytes, with
    // the header filled in. False without memory.
    bool Allocate(unsigned int type, unsigned int valueLength);
    // Copies the whole attribute at the offset (bounds already checked by
    // the factory) and advances the offset.
    bool CopyFrom(const unsigned char* buffer, unsigned int& offset, unsigned int wholeLength);
    unsigned int ReadUint32(unsigned int valueOffset) const;

    unsigned char* iData = nullptr;
    unsigned int iLength = 0;

    friend class CStunAttributeFactory;
};

class CStunAttributeMappedAddress : public CStunAttribute
{
public:
    TJingleStunAttributeType Type() const override { return EStunAttributeMappedAddress; }
    // The four address bytes in wire order and the port; zeros without data.
    void GetAddress(unsigned char address[4], unsigned int& port) const;
};

class CStunAttributeChangeAddress : public CStunAttribute
{
public:
    CStunAttributeChangeAddress();
    TJingleStunAttributeType Type() const override { return EStunAttributeChangeRequest; }
};

class CStunAttributeUsername : public CStunAttribute
{
public:
    CStunAttributeUsername() = default;
    explicit CStunAttributeUsername(const QString& username);
    TJingleStunAttributeType Type() const override { return EStunAttributeUsername; }
    // A new string (free with COsa::StringFree), cut at a zero byte; null
    // without data.
    QString* GetUsername() const;
};

class CStunAttributeMessageIntegrity : public CStunAttribute
{
public:
    CStunAttributeMessageIntegrity() = default;
    explicit CStunAttributeMessageIntegrity(const unsigned char digest[20]);
    TJingleStunAttributeType Type() const override { return EStunAttributeMessageIntegrity; }
};

class CStunAttributeErrorCode : public CStunAttribute
{
public:
    CStunAttributeErrorCode() = default;
    CStunAttributeErrorCode(TJingleStunAttributeErrorCode code, const QString& reason);
    TJingleStunAttributeType Type() const override { return EStunAttributeErrorCode; }
    int GetErrorCode() const;
    QString* GetErrorDescription() const;
};

class CStunAttributeICEPriority : public CStunAttribute
{
public:
    CStunAttributeICEPriority() = default;
    explicit CStunAttributeICEPriority(unsigned int priority);
    TJingleStunAttributeType Type() const override { return EStunAttributeIcePriority; }
    unsigned int GetPriority() const;
};

class CStunAttributeICEUseCandidate : public CStunAttribute
{
public:
    CStunAttributeICEUseCandidate();
    TJingleStunAttributeType Type() const override { return EStunAttributeIceUseCandidate; }
};

class CStunAttributeFingerprint : public CStunAttribute
{
public:
    CStunAttributeFingerprint() = default;
    explicit CStunAttributeFingerprint(unsigned int value);
    TJingleStunAttributeType Type() const override { return EStunAttributeFingerprint; }
    unsigned int GetFingerprint() const;
};

// ICE-CONTROLLED and ICE-CONTROLLING: a tie-breaker of 8 bytes, drawn from
// the system's generator when built.
class CStunAttributeICEControlled : public CStunAttribute
{
public:
    CStunAttributeICEControlled() = default;
    explicit CStunAttributeICEControlled(bool draw);
    TJingleStunAttributeType Type() const override { return EStunAttributeIceControlled; }
    quint64 GetTieBreaker() const;
};

class CStunAttributeICEControlling : public CStunAttribute
{
public:
    CStunAttributeICEControlling() = default;
    explicit CStunAttributeICEControlling(bool draw);
    TJingleStunAttributeType Type() const override { return EStunAttributeIceControlling; }
    quint64 GetTieBreaker() const;
};

// An attribute the codec does not read, kept as it arrived. Its Type() is
// the number on the wire, except 0 for a known type carried unread.
class CStunAttributeUnknown : public CStunAttribute
{
public:
    CStunAttributeUnknown() = default;
    TJingleStunAttributeType Type() const override;
};

class CStunPacket
{
public:
    static const unsigned char RFC5389_MAGICCOOKIE_HEADER[4];

    // A new message with a fresh transaction id and no attributes.
    CStunPacket(TJingleStunPacketClassType type, unsigned int method);
    virtual ~CStunPacket();
    CStunPacket(const CStunPacket&) = delete;
    CStunPacket& operator=(const CStunPacket&) = delete;

    virtual unsigned int MessageType() const { return iMessageType; }
    // 20 plus the whole size of every attribute.
    unsigned int Length() const;
    int WriteTo(unsigned char* buffer, unsigned int& offset) const;
    // The whole message as bytes (empty without memory).
    QByteArray ToBytes() const;

    // Appends and takes ownership; a null attribute is ignored; -2 when the
    // list cannot grow (the attribute is then deleted).
    int AddAttribute(CStunAttribute* attribute);
    CStunAttribute* GetAttribute(TJingleStunAttributeType type) const;
    bool HasAttribute(TJingleStunAttributeType type) const;
    int AttributeCount() const { return iAttributes.Count(); }
    CStunAttribute* AttributeAt(int index) const { return iAttributes[index]; }
    // Takes the attribute out and hands it to the caller.
    CStunAttribute* TakeAttribute(int index) { return iAttributes.Remove(index); }

    // The cookie and the 12 random bytes: 16 characters, one per byte value
    // in Latin-1.
    const QString& TransactionId() const { return iTransactionId; }

protected:
    struct ParseTag {};
    explicit CStunPacket(ParseTag) {}
    void SetTransactionId(const QString& id) { iTransactionId = id; }

    unsigned int iMessageType = 0;
    QString iTransactionId;
    CNcPointerArray<CStunAttribute> iAttributes{1};

    friend class CStunPacketFactory;
};

class CStunRequestPacket : public CStunPacket
{
public:
    CStunRequestPacket() : CStunPacket(EStunClassRequest, KStunMethodBinding) {}

private:
    explicit CStunRequestPacket(ParseTag tag) : CStunPacket(tag) {}
    friend class CStunPacketFactory;
};

class CStunResponsePacket : public CStunPacket
{
public:
    explicit CStunResponsePacket(const QString& transactionId);

private:
    explicit CStunResponsePacket(ParseTag tag) : CStunPacket(tag) {}
    friend class CStunPacketFactory;
};

class CStunErrorResponsePacket : public CStunPacket
{
public:
    CStunErrorResponsePacket(const QString& transactionId, TJingleStunAttributeErrorCode code,
                             const QString& reason);
    int GetErrorCode() const;
    QString* GetErrorDescription() const;

private:
    explicit CStunErrorResponsePacket(ParseTag tag) : CStunPacket(tag) {}
    friend class CStunPacketFactory;
};

class CStunAttributeFactory
{
public:
    static CStunAttribute* CreateChangeAddress();
    static CStunAttribute* CreateICEPriority(unsigned int priority);
    static CStunAttribute* CreateICEControlling();
    static CStunAttribute* CreateICEControlled();
    static CStunAttribute* CreateICEUseCandidate();
    static CStunAttribute* CreateUsername(const QString& username);
    // Over the message as built so far, keyed with the password's Latin-1
    // bytes.
    static CStunAttribute* CreateMessageIntegrity(const CStunPacket& packet, const QString& password);
    // Over the message as built so far.
    static CStunAttribute* CreateFingerprint(const CStunPacket& packet);
    static CStunAttribute* CreateErrorCode(TJingleStunAttributeErrorCode code, const QString& reason);

    // Reads the attribute at the offset of a message that ends at end.
    // Known types come back as their class, others as CStunAttributeUnknown;
    // null with malformed set when the attribute runs past the end or a
    // known attribute has the wrong size (the message is then dropped).
    static CStunAttribute* ParseAttribute(const unsigned char* buffer, unsigned int end, unsigned int& offset,
                                          bool& malformed);
};

class CStunPacketFactory
{
public:
    // A Binding request with CHANGE-REQUEST and no flags: the discovery.
    static CStunPacket* CreateBindingRequest();
    static CStunPacket* CreateICEConnectivityCheckRequest(unsigned int priority, bool controlling,
                                                          const QString& username, const QString& password);
    static CStunPacket* CreateICEConnectivityCheckResponse(const QString& transactionId);
    static CStunPacket* CreateErrorResponse(const QString& transactionId, TJingleStunAttributeErrorCode code,
                                            const QString& reason);

    // The message of a datagram of size bytes starting at the offset (0 for
    // a received datagram): a request, success or error response of the
    // Binding method, or null for anything else or anything malformed. The
    // offset moves past what was read.
    static CStunPacket* ParsePacket(const unsigned char* buffer, unsigned int size, unsigned int& offset);
};

class CStunValidation
{
public:
    // 0 when the check is acceptable, else the STUN error code to answer
    // with. On the way the request loses every attribute after its
    // MESSAGE-INTEGRITY except the FINGERPRINT.
    static int ValidateShortTermICERequest(CStunPacket& request, const QString& username, const QString& password);

    // Whether the message's first MESSAGE-INTEGRITY matches the bytes before
    // it under the password, and whether its FINGERPRINT (the last
    // attribute) matches the bytes before it. The message is not changed.
    static bool HasValidMessageIntegrity(const CStunPacket& packet, const QString& password);
    static bool HasValidFingerprint(const CStunPacket& packet);
};
