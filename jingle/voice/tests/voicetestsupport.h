// Helpers of the engine's tests: WAV files made and judged with sox, a
// Goertzel filter, two engines wired to each other on 127.0.0.1.
#pragma once

#include "voice/voiceengine.h"
#include "voice/voiceenginecore.h"
#include "voice/wavfile.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace voice_test {

// A sine tone (or silence for frequency 0) of `seconds` at 8 kHz mono.
inline QString writeTone(const QString& path, int frequency, double seconds, double amplitude = 0.5)
{
    voice::WavWriter writer;
    writer.open(path);
    const int count = int(seconds * 8000);
    std::vector<int16_t> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[size_t(i)] = frequency ? int16_t(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / 8000.0)) : 0;
    writer.write(s.data(), count);
    writer.close();
    return path;
}

struct SoxStat {
    double roughFrequency = -1;
    double rms = -1;
    QString text;
};

// `sox file -n trim <from> <length> stat`.
inline SoxStat soxStat(const QString& path, double from, double length)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {path, QStringLiteral("-n"), QStringLiteral("trim"), QString::number(from),
                                      QString::number(length), QStringLiteral("stat")});
    sox.waitForFinished(test_support::scaled(10000));
    SoxStat stat;
    stat.text = QString::fromUtf8(sox.readAllStandardError());
    const auto frequency = QRegularExpression(QStringLiteral("Rough\\s+frequency:\\s+(-?\\d+)")).match(stat.text);
    const auto rms = QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.]+)")).match(stat.text);
    if (frequency.hasMatch())
        stat.roughFrequency = frequency.captured(1).toDouble();
    if (rms.hasMatch())
        stat.rms = rms.captured(1).toDouble();
    return stat;
}

// Relative power of one frequency in the samples.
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

// Seconds of audio in a WAV file written so far.
inline double wavSeconds(const QString& path)
{
    QFile f(path);
    return f.exists() ? double(std::max<qint64>(0, f.size() - 44)) / 16000.0 : 0;
}

// One engine with WAV devices, initialised, and one channel on 127.0.0.1.
class TestEngine
{
public:
    TestEngine(const QString& input, const QString& output)
    {
        voice::DeviceOptions options;
        options.wavFiles = true;
        options.wavInput = input;
        options.wavOutput = output;
        engine = voice::VoiceEngine::Create(options);
        base = voice::VoiceBase::GetInterface(engine);
        base->Init();
    }
    ~TestEngine()
    {
        base->Terminate();
        base->Release();
        voice::VoiceEngine::Delete(engine);
    }
    // A channel receiving on 127.0.0.1 (RTCP on the same port when `shared`).
    int openChannel(bool shared = true)
    {
        const int channel = base->CreateChannel();
        if (shared) {
            base->SetLocalReceiver(channel, 0, -1, "127.0.0.1");
        } else {
            // Two neighbouring free ports: ask for an even one until both bind.
            for (int port = 30000 + int(QCoreApplication::applicationPid() % 5000) * 2; port < 60000; port += 2)
                if (base->SetLocalReceiver(channel, port) == 0)
                    break;
        }
        return channel;
    }
    int port(int channel)
    {
        int rtp = 0, rtcp = 0;
        base->GetLocalReceiver(channel, rtp, rtcp);
        return rtp;
    }
    voice::Channel* channel(int id)
    {
        voice::Channel* c = nullptr;
        engine->core().onMedia([&] { c = engine->core().channel(id); });
        return c;
    }
    template <typename F> void onMedia(F fn) { engine->core().onMedia(fn); }

    voice::VoiceEngine* engine = nullptr;
    voice::VoiceBase* base = nullptr;
};

inline voice::CodecInst codecNamed(const char* name, int payloadType)
{
    voice::CodecInst c;
    std::strncpy(c.plname, name, sizeof c.plname - 1);
    c.pltype = payloadType;
    c.plfreq = 8000;
    return c;
}

} // namespace voice_test
