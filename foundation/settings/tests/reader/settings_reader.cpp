// Reads the settings as the next start of the client does: in a process of
// its own, from the file, without the typed values the writing process keeps
// in memory.
//
//   settings_reader keys     one line per stored key: "key", the key text,
//                            the type read back, and the value converted to
//                            bool, to int (or "-" when it is no number), to
//                            text and to a rectangle, tab-separated
//   settings_reader folders  the data, transfers and received-files folders
#include "settings/settingsmanager.h"

#include "logging/logmanager.h"

#include <QCoreApplication>
#include <QRect>
#include <QTextStream>

#include <functional>

using namespace settings;

namespace {

void printKey(QTextStream& out, const QString& text, const QVariant& value)
{
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    const QRect rect = value.toRect();
    // Each line stands on its own: log entries on standard output begin
    // with a line break but do not end with one.
    out << "\nkey\t" << text << '\t' << (value.isValid() ? value.metaType().name() : "invalid") << '\t'
        << (value.toBool() ? "true" : "false") << '\t' << (isNumber ? QString::number(number) : QStringLiteral("-"))
        << '\t' << value.toString() << '\t' << rect.x() << ',' << rect.y() << ',' << rect.width() << ','
        << rect.height() << '\n';
    out.flush();
}

template <typename Key, typename Initializer>
void printGroup(QTextStream& out, int count, const std::function<QVariant(Key)>& read)
{
    for (int i = 0; i < count; ++i) {
        const Key key = static_cast<Key>(i);
        printKey(out, shared::StringEnum<Initializer>(key).getDescription(), read(key));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Entries go to standard output at the client's usual threshold.
    logging::LogManager::getInstance()->setCurrentLevel(logging::INFO);
    QTextStream out(stdout);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("folders")) {
        out << SettingsManager::getVelmoraDirectory() << '\n'
            << SettingsManager::getTransfersDirectory() << '\n'
            << SettingsManager::getReceivedFilesFolder() << '\n';
        return 0;
    }
    if (mode != QLatin1String("keys"))
        return 2;
    // The password and start at login live outside the store.
    printGroup<ApplicationSettings, ApplicationSettingsInitializer>(out, SupressApplicationMoveWarning + 1,
                                                                    [](ApplicationSettings key) {
        return key == Password || key == RunOnStartup ? QVariant() : SettingsManager::getApplicationSetting(key);
    });
    printGroup<NotificationSettings, NotificationSettingsInitializer>(out, IncomingNudgeSound + 1,
                                                                      &SettingsManager::getNotificationSettings);
    printGroup<BehaviorSettings, BehaviorSettingsInitializer>(out, HandshakeKey3 + 1,
                                                              &SettingsManager::getBehaviorSetting);
    printGroup<VoiceSettings, VoiceSettingsInitializer>(out, MicDevice + 1, &SettingsManager::getVoiceSetting);
    return 0;
}
