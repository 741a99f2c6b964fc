// A PulseAudio of a test's own: started on a socket in a temporary folder
// with null sinks of the given names (each with its monitor as a source
// "<sink>_mic" that Qt Multimedia lists), and PULSE_SERVER pointing at it for the
// process and its children. Nothing of the machine's sound is touched.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace voice_testing {

class PulseServer
{
public:
    explicit PulseServer(const QStringList& sinks = {QStringLiteral("velmora_test")});
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ready() const { return m_ready; }
    QString folder() const { return m_folder.path(); }
    // Runs pactl against this server; its standard output, or an empty text on failure.
    QString pactl(const QStringList& arguments) const;

private:
    QTemporaryDir m_folder;
    QProcess m_server;
    bool m_ready = false;
};

} // namespace voice_testing
