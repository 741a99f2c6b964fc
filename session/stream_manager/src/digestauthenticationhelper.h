// The client side of SASL DIGEST-MD5 (RFC 2831) for the XMPP stream.
//
// One object serves one authentication: it answers the server's first
// challenge with the md5-sess response (qop "auth", digest-uri "xmpp/" and
// the realm, no authorization identity), remembers what it needs to check
// the server's proof (rspauth), and checks that proof when the server sends
// it, either as a second challenge or as the data of <success>. A server
// that cannot prove it knows the password fails the exchange.
//
// Nothing of the exchange (password, challenge, answer) is ever logged.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace stream_manager {

class DigestAuthenticationHelper
{
public:
    enum Outcome {
        ANSWER = 0,   // send the response built (it may be empty)
        FAILED = 1,   // abort the exchange: see failureReason()
    };

    // The values that enter the response value and the server's proof.
    struct DigestInput {
        QString username;
        QString realm;
        QString password;
        QString nonce;
        QString cnonce;
        QString nonceCount = QStringLiteral("00000001");
        QString qop = QStringLiteral("auth");
        QString digestUri;
        bool utf8Charset = false;  // the server sent charset=utf-8
    };

    DigestAuthenticationHelper(const QString& username, const QString& password, const QString& domain);

    // Answers one challenge (the decoded bytes of the <challenge> element).
    // The first challenge gets the digest response; a later one must carry
    // the server's proof and gets an empty response.
    Outcome answerChallenge(const QByteArray& challenge, QByteArray& response);

    // Checks the additional data of <success> (decoded, possibly empty).
    // True when the server has proved itself, now or by an earlier challenge.
    bool acceptSuccess(const QByteArray& additionalData);

    QString failureReason() const { return m_failureReason; }
    bool serverVerified() const { return m_serverVerified; }

    // Splits a challenge into its directives after RFC 2831: elements
    // separated by commas with optional blanks, empty elements allowed, a
    // name and a token or quoted string (with backslash escapes) split at
    // the first "=". Names are returned in lower case. False on bad syntax.
    static bool parseDirectives(const QByteArray& text, QMap<QString, QString>& directives);

    // The response value, 32 lower-case hexadecimal digits.
    static QString generateHashedResponse(const DigestInput& input);
    // The value the server must send back as rspauth.
    static QString generateServerProof(const DigestInput& input);

    // A fresh client nonce: 16 random bytes as base64 (24 characters).
    static QString generateCNOnce();

    // Whether every character of the text lies in Latin-1 (U+0000-U+00FF).
    static bool isLatin1(const QString& text);

private:
    Outcome fail(const QString& reason);
    Outcome answerFirstChallenge(const QMap<QString, QString>& directives, QByteArray& response);
    bool checkProof(const QString& rspauth);

    QString m_username;
    QString m_password;
    QString m_domain;
    DigestInput m_sent;            // what the answer was built from
    bool m_answered = false;
    bool m_serverVerified = false;
    QString m_failureReason;
};

} // namespace stream_manager
