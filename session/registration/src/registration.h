// Creation of a new service account over HTTPS, before any sign-in: a
// captcha picture is fetched from the sign-up host, the user's details are
// posted with the characters read from it, and every step is reported as a
// change of state. The new-account form drives one object per attempt.
#pragma once

#include "stringenum/stringenum.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace registration {

enum RegistrationErrorValue {
    NO_ERROR = 0,
    SERVICE_UNAVAILABLE = 1,
    BAD_REQUEST = 2,
    CAPTCHA_MISMATCH = 3,
    REQUEST_TIMEOUT = 4,
    DUPLICATED_USERNAME = 5,
    NETWORK_CONNECTION_ERROR = 6,
    NETWORK_NOT_WORKING = 7,
    PORT_UNAVAILABLE = 8,
};

struct RegistrationErrorInitializer {
    static void initDescriptions(QMap<RegistrationErrorValue, QString>& map);
    static const RegistrationErrorValue defaultValue;
    static const QString defaultDescription;
};

// The reason of the last failure, with the text the user reads (shown
// through the translation context "RegistrationError").
using RegistrationError = shared::StringEnum<RegistrationErrorInitializer>;

class Registration : public QObject
{
    Q_OBJECT
public:
    enum RegistrationState {
        REGISTRATION_IDLE = 0,
        CAPTCHA_REQUESTED = 1,
        CAPTCHA_READY = 2,
        REGISTRATION_POSTED = 3,
        REGISTRATION_REFUSED = 4,
        REGISTRATION_DONE = 5,
        REGISTRATION_FAILED = 6,
    };
    Q_ENUM(RegistrationState)

    Registration();
    ~Registration() override;

    // Posts the account request. False, and nothing is sent, unless a
    // picture is held and the form may be posted (states 2 and 4), or when
    // a field holds a line break, a zero character or a character that the
    // sign-up service cannot receive.
    virtual bool registerAccount(const QString& username, const QString& password, const QString& captchaCode,
                                 const QString& email, const QString& phoneNumber, const QString& country) = 0;
    virtual void cancelRegistration() = 0;
    // The held picture; with refresh a new one is requested first.
    virtual QByteArray getCaptcha(bool refresh) = 0;

    RegistrationState getState() const { return m_state; }
    RegistrationError getError() const { return m_error; }

Q_SIGNALS:
    void notifyRegistrationStateUpdated(registration::Registration::RegistrationState newState,
                                        registration::Registration::RegistrationState oldState);

protected:
    void changeState(RegistrationState newState, const QString& message);

    QByteArray m_captcha;
    RegistrationError m_error;
    RegistrationState m_state = REGISTRATION_IDLE;
};

} // namespace registration

Q_DECLARE_METATYPE(registration::Registration::RegistrationState)
