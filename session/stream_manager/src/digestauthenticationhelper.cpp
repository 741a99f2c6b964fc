/*
 * Implements the client half of a SASL DIGEST-MD5 exchange. answerChallenge parses each challenge
 * with parseDirectives, answers the first one through answerFirstChallenge and checks the server's
 * rspauth on any later one, while acceptSuccess checks a proof carried by <success>. The first
 * answer stores its DigestInput in m_sent, and m_answered then switches the object from answering
 * to verifying, so checkProof recomputes the expected proof from exactly the values that were
 * sent. Both hashes come from keyedDigest and differ only in the prefix of A2. Every failure goes
 * through fail, which records the reason and logs it.
 */
#include "digestauthenticationhelper.h"

#include "logging/logmanager.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace stream_manager {

namespace {

// Latin-1 bytes when every character fits, else UTF-8: how RFC 2831 wants
// user names and passwords hashed.
QByteArray hashBytes(const QString& text)
{
    // The choice is made for the whole string: "é" (U+00E9) goes out as one Latin-1 byte, but a
    // single character at U+0100 or above turns the entire string into UTF-8.
    return DigestAuthenticationHelper::isLatin1(text) ? text.toLatin1() : text.toUtf8();
}

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QByteArray hexMd5(const QByteArray& data)
{
    return md5(data).toHex();
}

// H(A1) for md5-sess without an authorization identity.
QByteArray hashA1(const DigestAuthenticationHelper::DigestInput& input)
{
    QByteArray secret = hashBytes(input.username);
    secret += ':';
    secret += input.realm.toUtf8();
    secret += ':';
    secret += hashBytes(input.password);
    // The inner MD5 of user:realm:password stays a raw 16-byte digest, not hex; only the outer
    // hash over it plus the nonce and cnonce is hexed.
    QByteArray a1 = md5(secret);
    a1 += ':';
    a1 += input.nonce.toUtf8();
    a1 += ':';
    a1 += input.cnonce.toUtf8();
    return hexMd5(a1);
}

// KD joins the hex H(A1), nonce, nc, cnonce, qop and hex H(A2) with colons and hashes them again;
// both generateHashedResponse and generateServerProof end here, so every field of DigestInput must
// match byte for byte for the two values to agree.
QString keyedDigest(const DigestAuthenticationHelper::DigestInput& input, const QByteArray& a2)
{
    QByteArray kd = hashA1(input);
    kd += ':';
    kd += input.nonce.toUtf8();
    kd += ':';
    kd += input.nonceCount.toLatin1();
    kd += ':';
    kd += input.cnonce.toUtf8();
    kd += ':';
    kd += input.qop.toLatin1();
    kd += ':';
    kd += hexMd5(a2);
    return QString::fromLatin1(hexMd5(kd));
}

QByteArray a2Suffix(const QString& qop)
{
    // With qop auth-int or auth-conf, A2 gets a colon and 32 zero digits appended; with auth, the
    // only qop answerFirstChallenge sends, A2 is left as is.
    if (qop == QLatin1String("auth-int") || qop == QLatin1String("auth-conf"))
        return QByteArrayLiteral(":00000000000000000000000000000000");
    return {};
}

bool isSeparator(char c)
{
    switch (c) {
    case '(': case ')': case '<': case '>': case '@': case ',': case ';': case ':':
    case '\\': case '"': case '/': case '[': case ']': case '?': case '=': case '{':
    case '}': case ' ': case '\t':
        return true;
    default:
        return false;
    }
}

bool isTokenChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // A token character is printable ASCII from '!' (33) to '~' (126) that is not a separator, so
    // blanks, controls and bytes of 127 and above all end a token.
    return u > 32 && u < 127 && !isSeparator(c);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A quoted string of the answer, with '"' and '\' escaped.
QByteArray quoted(const QByteArray& value)
{
    QByteArray out;
    // The reserve covers only the two quotes; each escape adds a byte, so a"b grows to 6 bytes.
    out.reserve(value.size() + 2);
    out += '"';
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// The bytes of a user name or realm in the answer: UTF-8 when the server
// said charset=utf-8, else Latin-1 where possible.
QByteArray answerBytes(const QString& text, bool utf8Charset)
{
    if (utf8Charset)
        return text.toUtf8();
    return hashBytes(text);
}

} // namespace

DigestAuthenticationHelper::DigestAuthenticationHelper(const QString& username, const QString& password,
                                                       const QString& domain)
    : m_username(username)
    , m_password(password)
    , m_domain(domain)
{
}

// Walks the bytes once with an index: each round skips blanks and commas, reads a name, '=' and a
// token or quoted value, then requires a comma or the end. For example realm="a", nonce=xyz yields
// realm=a and nonce=xyz, while a bare nonce with no '=' returns false. The map is cleared first,
// so after a false return it may still hold the directives read before the error.
bool DigestAuthenticationHelper::parseDirectives(const QByteArray& text, QMap<QString, QString>& directives)
{
    directives.clear();
    const int size = text.size();
    int i = 0;
    while (i < size) {
        // Blanks and empty list elements.
        while (i < size && (isBlank(text[i]) || text[i] == ','))
            ++i;
        if (i >= size)
            break;
        const int nameStart = i;
        while (i < size && isTokenChar(text[i]))
            ++i;
        // An element that starts with a separator such as '=' or '"' has no name, and the whole
        // text is rejected.
        if (i == nameStart)
            return false;
        const QString name = QString::fromLatin1(text.mid(nameStart, i - nameStart)).toLower();
        while (i < size && isBlank(text[i]))
            ++i;
        if (i >= size || text[i] != '=')
            return false;
        ++i;
        while (i < size && isBlank(text[i]))
            ++i;
        QByteArray value;
        if (i < size && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < size) {
                const char c = text[i++];
                // A backslash takes the next byte literally, so \" adds a quote instead of closing
                // the string; a backslash as the last byte leaves nothing to escape and fails.
                if (c == '\\') {
                    if (i >= size)
                        return false;
                    value += text[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                return false;
        } else {
            const int valueStart = i;
            while (i < size && isTokenChar(text[i]))
                ++i;
            if (i == valueStart)
                return false;
            value = text.mid(valueStart, i - valueStart);
        }
        while (i < size && isBlank(text[i]))
            ++i;
        // Anything but a comma after a value, as in a=b c=d, is bad syntax.
        if (i < size && text[i] != ',')
            return false;
        // The realm may be offered more than once; the first is taken.
        if (name == QLatin1String("realm") && directives.contains(name))
            continue;
        // Other repeated names overwrite, so their last value wins. Values are decoded as UTF-8
        // whatever the charset directive says.
        directives.insert(name, QString::fromUtf8(value));
    }
    return true;
}

QString DigestAuthenticationHelper::generateHashedResponse(const DigestInput& input)
{
    QByteArray a2 = QByteArrayLiteral("AUTHENTICATE:") + input.digestUri.toUtf8() + a2Suffix(input.qop);
    return keyedDigest(input, a2);
}

QString DigestAuthenticationHelper::generateServerProof(const DigestInput& input)
{
    // The proof's A2 starts with ':' instead of "AUTHENTICATE:", which is the only difference from
    // the response, so rspauth never equals the response value.
    QByteArray a2 = QByteArrayLiteral(":") + input.digestUri.toUtf8() + a2Suffix(input.qop);
    return keyedDigest(input, a2);
}

QString DigestAuthenticationHelper::generateCNOnce()
{
    QByteArray bytes(16, Qt::Uninitialized);
    // fillRange writes 16 / 4 = 4 32-bit words, covering every byte of the uninitialized buffer;
    // base64 of 16 bytes gives 24 characters, two of them '=' padding.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64());
}

bool DigestAuthenticationHelper::isLatin1(const QString& text)
{
    for (QChar c : text) {
        // Works on UTF-16 code units: every surrogate is above 0xFF, so any character outside the
        // BMP also counts as not Latin-1.
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

DigestAuthenticationHelper::Outcome DigestAuthenticationHelper::fail(const QString& reason)
{
    // Only the latest reason is kept, and only that fixed text is logged, never challenge data.
    m_failureReason = reason;
    LOG_ENTRY(ERROR) << "DigestAuthenticationHelper: " << reason;
    return FAILED;
}

DigestAuthenticationHelper::Outcome DigestAuthenticationHelper::answerChallenge(const QByteArray& challenge,
                                                                                QByteArray& response)
{
    // Cleared first so that every FAILED return, a parse error included, leaves the response
    // empty.
    response.clear();
    QMap<QString, QString> directives;
    if (!parseDirectives(challenge, directives))
        return fail(QStringLiteral("The challenge is not well formed"));

    // m_answered is set only after a successful first answer, so if the first challenge fails, the
    // next challenge is again treated as a first one.
    if (!m_answered)
        return answerFirstChallenge(directives, response);

    // The second challenge carries the server's proof and nothing to answer.
    if (!directives.contains(QStringLiteral("rspauth")))
        return fail(QStringLiteral("The server sent a second challenge without its proof"));
    if (!checkProof(directives.value(QStringLiteral("rspauth"))))
        return fail(QStringLiteral("The server's proof does not match"));
    // Returns with the empty response cleared above; m_serverVerified is now true, which lets a
    // later acceptSuccess with empty data pass.
    return ANSWER;
}

DigestAuthenticationHelper::Outcome
DigestAuthenticationHelper::answerFirstChallenge(const QMap<QString, QString>& directives, QByteArray& response)
{
    const QString nonce = directives.value(QStringLiteral("nonce"));
    if (nonce.isEmpty())
        return fail(QStringLiteral("The challenge has no nonce"));

    // A challenge without qop is still answered with qop auth; one that lists options, such as
    // "auth-int, auth", passes when any trimmed entry is exactly auth.
    if (directives.contains(QStringLiteral("qop"))) {
        bool authOffered = false;
        const QStringList offered = directives.value(QStringLiteral("qop")).split(QLatin1Char(','));
        for (const QString& option : offered) {
            if (option.trimmed() == QLatin1String("auth"))
                authOffered = true;
        }
        if (!authOffered)
            return fail(QStringLiteral("The server does not offer the quality of protection \"auth\""));
    }

    const QString charset = directives.value(QStringLiteral("charset"));
    DigestInput input;
    input.username = m_username;
    input.password = m_password;
    // Falls back to the domain both when realm is missing and when it is present but empty, as in
    // realm="".
    input.realm = directives.value(QStringLiteral("realm"), m_domain);
    if (input.realm.isEmpty())
        input.realm = m_domain;
    input.nonce = nonce;
    input.cnonce = generateCNOnce();
    input.qop = QStringLiteral("auth");
    // With realm chat.local the digest-uri is xmpp/chat.local; it enters A2, so the server's proof
    // only matches if it uses the same string.
    input.digestUri = QStringLiteral("xmpp/") + input.realm;
    // Only charset=utf-8, in any letter case, switches the user name and realm in the answer to
    // UTF-8; the hashes still take their bytes from hashBytes.
    input.utf8Charset = charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0;

    if (!isLatin1(m_username) || !isLatin1(m_password))
        LOG_ENTRY(INFO) << "DigestAuthenticationHelper: the credentials hold characters outside Latin-1";

    QByteArray answer;
    answer += "username=" + quoted(answerBytes(input.username, input.utf8Charset));
    answer += ",realm=" + quoted(answerBytes(input.realm, input.utf8Charset));
    answer += ",nonce=" + quoted(input.nonce.toUtf8());
    answer += ",cnonce=" + quoted(input.cnonce.toUtf8());
    // nc, qop and response go out unquoted as tokens; nc is always 00000001 because DigestInput's
    // default is never changed.
    answer += ",nc=" + input.nonceCount.toLatin1();
    answer += ",qop=" + input.qop.toLatin1();
    answer += ",digest-uri=" + quoted(input.digestUri.toUtf8());
    answer += ",response=" + generateHashedResponse(input).toLatin1();
    if (input.utf8Charset)
        answer += ",charset=utf-8";

    // m_sent is stored before m_answered flips, so checkProof always uses the cnonce and realm
    // that went into this answer.
    m_sent = input;
    m_answered = true;
    response = answer;
    return ANSWER;
}

bool DigestAuthenticationHelper::checkProof(const QString& rspauth)
{
    const QString expected = generateServerProof(m_sent);
    // The hex strings are compared without regard to case, so upper-case digits from the server
    // still match; the result is kept for acceptSuccess.
    m_serverVerified = rspauth.compare(expected, Qt::CaseInsensitive) == 0;
    return m_serverVerified;
}

bool DigestAuthenticationHelper::acceptSuccess(const QByteArray& additionalData)
{
    if (!m_answered) {
        fail(QStringLiteral("Success arrived before any challenge was answered"));
        return false;
    }
    // Empty data is accepted only when a second challenge has already verified the server;
    // otherwise the check below fails.
    if (!additionalData.isEmpty()) {
        QMap<QString, QString> directives;
        if (!parseDirectives(additionalData, directives) || !directives.contains(QStringLiteral("rspauth"))) {
            fail(QStringLiteral("The data of the success is not the server's proof"));
            return false;
        }
        if (!checkProof(directives.value(QStringLiteral("rspauth")))) {
            fail(QStringLiteral("The server's proof does not match"));
            return false;
        }
    }
    // Reached with empty data and no earlier proof: a success message alone never counts as proof.
    if (!m_serverVerified) {
        fail(QStringLiteral("The server never proved that it knows the password"));
        return false;
    }
    return true;
}

} // namespace stream_manager
