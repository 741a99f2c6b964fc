// Links every foundation library into one program with nothing above them
// and calls into each, so that a foundation library reaching up into the
// command bus or a feature fails to link here.
#include "error_codes/errorcodes.h"
#include "logging/logmanager.h"
#include "shared/manager.h"
#include "stringenum/stringenum.h"
#ifdef HAVE_VELMORA_OBJECT_LIBRARY
#include "object_library/availabilitydata.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#endif
#ifdef HAVE_VELMORA_SERVICE_DOMAINS
#include "service_domains/serviceenums.h"
#endif
#ifdef HAVE_VELMORA_SETTINGS
#include "settings/settingsmanager.h"
#endif
#ifdef HAVE_VELMORA_INTERNATIONALIZATION
#include "internationalization/internationalization.h"
#endif

#include <QCoreApplication>

#include <cstdio>

namespace {

class IdleManager : public shared::Manager
{
public:
    void startup() override { Q_EMIT notifyStartupSuccess(); }
    void shutdown() override {}
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    logging::LogManager::getInstance()->setCurrentLevel(logging::FATAL);
    LOG_ENTRY(INFO) << "foundation link check";
    IdleManager manager;
    manager.startup();
    int checks = logging::LogLevelEnum::GetDescriptionList().isEmpty() ? 0 : 1;
#ifdef HAVE_VELMORA_OBJECT_LIBRARY
    object_library::JabberId jid(QStringLiteral("user@example.org/home"));
    checks += jid.getResource() == QLatin1String("home") ? 1 : 0;
    object_library::AvailabilityData presence(object_library::STATUS_AWAY, QString(), 0, 0, QString());
    checks += presence.getShow().getValue() == object_library::STATUS_AWAY ? 1 : 0;
    checks += object_library::AvatarData::DEFAULT_WIDTH > 0 ? 1 : 0;
#endif
#ifdef HAVE_VELMORA_SERVICE_DOMAINS
    shared::ServiceEnums::getInstance()->getGatewayFromDomain(QStringLiteral("example.org"));
    ++checks;
#endif
#ifdef HAVE_VELMORA_SETTINGS
    // Taking the address links the library without touching the user's
    // settings file.
    volatile auto setDefaults = &settings::SettingsManager::setDefaults;
    checks += setDefaults ? 1 : 0;
#endif
#ifdef HAVE_VELMORA_INTERNATIONALIZATION
    volatile auto translationResource = &internationalization::International::translationResource;
    checks += translationResource ? 1 : 0;
#endif
    std::printf("foundation links alone (%d checks)\n", checks);
    return checks > 0 ? 0 : 1;
}
