// Start at login, as the user's XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/velmora.desktop, ~/.config/autostart by
// default). The entry is read afresh on every check, so changes made outside
// the application (a desktop's session settings) show at once.
#pragma once

#include <QByteArray>
#include <QString>

namespace settings {

class RunOnStartupHandler
{
public:
    RunOnStartupHandler() = delete;

    // Whether the entry exists and is not switched off ("Hidden=true" or
    // "X-GNOME-Autostart-enabled=false").
    static bool isAutostartEnabled();
    // Writes the entry or removes it; true when the entry is as asked
    // afterwards, false (with an ERROR log line) when the change failed.
    static bool startOnOsStartup(bool enable);

    // Where the entry lives.
    static QString autostartEntryPath();
    // The program the entry starts: this executable, or "/usr/bin/velmora"
    // when its path cannot be had.
    static QString getVelmoraPath();
    // The whole entry that starts the program at the path.
    static QByteArray entryText(const QString& programPath);
    // The path as one argument of an "Exec" value: quoted, with the
    // characters the desktop entry format reserves escaped.
    static QString execArgument(const QString& programPath);
};

} // namespace settings
