/*
 * Answers a client-information request command by filling in this client's name, system texts,
 * version and language, then queuing the same command back to the command processor.
 */
#include "clientinformationfunctor.h"

#include "command_library/sessioncommands.h"
#include "command_processor/commandprocessor.h"
#include "internationalization/internationalization.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QVersionNumber>

namespace session_manager {

const QString ClientInformationFunctor::CLIENT_NAME = QStringLiteral("RE Duvoro");

ClientInformationFunctor::~ClientInformationFunctor() = default;

QString ClientInformationFunctor::osBranch()
{
    return QSysInfo::kernelType();
}

QString ClientInformationFunctor::osBrand()
{
    return QSysInfo::productType();
}

QString ClientInformationFunctor::osModel()
{
    return QSysInfo::prettyProductName();
}

QString ClientInformationFunctor::clientVersion()
{
    QString text = QCoreApplication::applicationVersion();
    // The built-in version text is used only when the application has set no version.
    if (text.isEmpty())
        text = QStringLiteral(VELMORA_APPLICATION_VERSION);
    // QVersionNumber keeps the leading numeric parts and sets missing ones to zero: "2.5" gives
    // "2.5.0", "2.5.1-beta" gives "2.5.1", and text with no leading number gives "0.0.0".
    const QVersionNumber version = QVersionNumber::fromString(text);
    return QStringLiteral("%1.%2.%3").arg(version.majorVersion()).arg(version.minorVersion()).arg(version.microVersion());
}

void ClientInformationFunctor::operator()(std::shared_ptr<command_library::Command> command)
{
    auto information = std::dynamic_pointer_cast<command_library::GetClientInformation>(command);
    // Commands of any other type are logged and dropped without a reply.
    if (!information) {
        logCastError();
        return;
    }
    information->setClientName(CLIENT_NAME);
    information->setOs(osBranch(), osBrand(), osModel());
    information->setClientVersion(clientVersion());
    information->setLanguage(internationalization::International::getInstance()->getStringLanguage());
    command_processor::CommandProcessor::getInstance()->addCommand(information);
}

} // namespace session_manager
