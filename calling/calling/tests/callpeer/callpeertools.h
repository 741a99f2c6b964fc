// What the live tests of velmora-callpeer share: the microphone's tone, the
// recording's frequency and level, a Goertzel filter, and one callpeer
// process with its printed lines.
#pragma once

#include "testsupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace callpeer_tools {

inline QString callpeer()
{
    return test_support::buildPath(QStringLiteral(VELMORA_CALLPEER));
}

// 30 s of a sine at half scale, 16 kHz mono, as the microphone's WAV file.
inline bool makeTone(const QString& file, int frequency)
{
    return QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                                                     QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                                     QStringLiteral("16"), file, QStringLiteral("synth"),
                                                     QStringLiteral("30"), QStringLiteral("sine"),
                                                     QString::number(frequency), QStringLiteral("vol"),
                                                     QStringLiteral("0.5")})
           == 0;
}

// sox's "stat" of the recording without its silent ends: rough frequency and
// RMS amplitude.
struct ToneStat {
    double frequency = 0;
    double rms = 0;
};

// Measured over `length` s from `from` s after the sound starts; the 8 kHz
// recording is raised to 48 kHz first, where sox's zero-crossing estimate
// is exact enough.
inline ToneStat statOf(const QString& file, const QString& from = QStringLiteral("0.2"),
                       const QString& length = QStringLiteral("1.5"))
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {file, QStringLiteral("-n"), QStringLiteral("silence"), QStringLiteral("1"),
                                      QStringLiteral("0.1"), QStringLiteral("1%"), QStringLiteral("rate"),
                                      QStringLiteral("48000"), QStringLiteral("trim"),
                                      from, length, QStringLiteral("stat")});
    sox.waitForFinished(test_support::scaled(30000));
    const QString text = QString::fromUtf8(sox.readAllStandardError());
    ToneStat stat;
    const auto frequency = QRegularExpression(QStringLiteral("Rough\\s+frequency:\\s+(\\S+)")).match(text);
    const auto rms = QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+(\\S+)")).match(text);
    stat.frequency = frequency.captured(1).toDouble();
    stat.rms = rms.captured(1).toDouble();
    return stat;
}

// Relative power of one frequency in `count` samples of an 8 kHz recording.
inline double goertzel(const std::vector<int16_t>& s, size_t from, size_t count, double frequency)
{
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / 8000.0);
    double q1 = 0, q2 = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) {
        const double q0 = coefficient * q1 - q2 + s[i] / 32768.0;
        q2 = q1;
        q1 = q0;
    }
    return (q1 * q1 + q2 * q2 - q1 * q2 * coefficient) / double(count * count);
}

// One velmora-callpeer process; killed and reaped if still running at the end.
class Peer
{
public:
    ~Peer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(test_support::scaled(5000));
        }
    }
    void start(const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(callpeer(), arguments);
    }
    QString output()
    {
        out += QString::fromUtf8(process.readAllStandardOutput());
        err += QString::fromUtf8(process.readAllStandardError());
        return out;
    }
    std::string report()
    {
        output();
        return (out + QStringLiteral("\n--- log ---\n") + err.right(6000)).toStdString();
    }
    bool waitFor(const QString& line, int timeoutMs)
    {
        return test_support::waitUntil([&] { return output().contains(line); }, timeoutMs);
    }

    QProcess process;
    QString out;
    QString err;
};

} // namespace callpeer_tools
