#include "registration.h"

#include "logging/logmanager.h"

namespace registration {

const RegistrationErrorValue RegistrationErrorInitializer::defaultValue = NO_ERROR;
const QString RegistrationErrorInitializer::defaultDescription = QStringLiteral("Unknown Error");

void RegistrationErrorInitializer::initDescriptions(QMap<RegistrationErrorValue, QString>& map)
{
    //: We were unable to create your account. Please try again later while we look into it.
    map.insert(SERVICE_UNAVAILABLE, QStringLiteral("Registration service is unavailable. Please try again later"));
    //: We were unable to create your account. Please try again later.
    map.insert(BAD_REQUEST, QStringLiteral("Bad request"));
    //: The picture does not match with the entered characters.
    map.insert(CAPTCHA_MISMATCH, QStringLiteral("The picture does not matches with the entered code"));
    //: Registration time expired. Please enter the new picture characters again.
    map.insert(REQUEST_TIMEOUT, QStringLiteral("Request timeout"));
    //: The entered username is already in use.
    map.insert(DUPLICATED_USERNAME, QStringLiteral("Duplicated username"));
    map.insert(NETWORK_CONNECTION_ERROR, QStringLiteral("Network connection error"));
    //: We were unable to connect. Please check your internet connection and try again.
    map.insert(NETWORK_NOT_WORKING, QStringLiteral("The network is not working ok. Please check it and try again"));
    //: We were unable to connect because port 5222 is not opened in your network.
    map.insert(PORT_UNAVAILABLE, QStringLiteral("Connection error: port 5222 is unavailable"));
}

Registration::Registration()
{
    qRegisterMetaType<registration::Registration::RegistrationState>();
    LOG_ENTRY(INFO) << "Registration: Registration started";
}

Registration::~Registration() = default;

void Registration::changeState(RegistrationState newState, const QString& message)
{
    const RegistrationState oldState = m_state;
    LOG_ENTRY(DEBUG) << "Registration: Changing state from: " << static_cast<int>(oldState)
                     << " to: " << static_cast<int>(newState) << " message " << message;
    m_state = newState;
    Q_EMIT notifyRegistrationStateUpdated(newState, oldState);
}

} // namespace registration
