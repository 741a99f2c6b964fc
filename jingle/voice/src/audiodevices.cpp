/*
 * Provides two sound backends behind the AudioBackend interface. QtAudioDevices holds a backend
 * made by the sound module and forwards each call to it. When the module supplied none, it answers
 * with empty lists, empty device infos or null streams. WavFileDevices offers exactly one device
 * each way. Its capture reads a WAV file into memory and hands it out in a loop, paced by a
 * started clock. Its playout writes to a WAV file and reports how many samples the clock says are
 * due.
 */
#include "voice/audiodevices.h"

#include "voice/soundmodule.h"
#include "voice/wavfile.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace voice {

namespace {

class WavCapture : public CaptureStream
{
public:
    explicit WavCapture(std::vector<int16_t> samples) : m_samples(std::move(samples)) { m_clock.start(); }
    int read(int16_t* out, int capacity) override
    {
        // At 8 kHz, eight samples fall due per elapsed millisecond, and due is that total minus
        // what was already handed out. Example: 50 ms after start with 320 samples consumed, 80
        // are due.
        const qint64 due = m_clock.elapsed() * 8 - m_consumed;
        const int count = int(std::min<qint64>(due, capacity));
        for (int i = 0; i < count; ++i) {
            // With no samples the stream reads silence. Otherwise the position wraps back to the
            // file's start, so the file plays in a loop.
            out[i] = m_samples.empty() ? int16_t(0) : m_samples[m_pos];
            if (!m_samples.empty())
                m_pos = (m_pos + 1) % m_samples.size();
        }
        m_consumed += std::max(0, count);
        return std::max(0, count);
    }

private:
    std::vector<int16_t> m_samples;
    size_t m_pos = 0;
    QElapsedTimer m_clock;
    qint64 m_consumed = 0;
};

class WavPlayout : public PlayoutStream
{
public:
    bool open(const QString& path)
    {
        m_clock.start();
        return m_writer.open(path);
    }
    // The 320 extra samples keep writing 40 ms ahead of the clock. Example: 100 ms after opening
    // with 800 samples written, 320 are wanted. The result never drops below 0.
    int wanted() override { return int(std::max<qint64>(0, m_clock.elapsed() * 8 + 320 - m_written)); }
    void write(const int16_t* samples, int count) override
    {
        m_writer.write(samples, count);
        m_written += count;
    }

private:
    WavWriter m_writer;
    QElapsedTimer m_clock;
    qint64 m_written = 0;
};

} // namespace

// The machine's devices are the sound module's; without the module there
// are none.
QtAudioDevices::QtAudioDevices()
{
    if (SoundModule* module = SoundModule::instance())
        m_devices = module->createQtAudioDevices();
}

QtAudioDevices::~QtAudioDevices() = default;

QList<DeviceInfo> QtAudioDevices::recordingDevices() const
{
    return m_devices ? m_devices->recordingDevices() : QList<DeviceInfo>{};
}

QList<DeviceInfo> QtAudioDevices::playoutDevices() const
{
    return m_devices ? m_devices->playoutDevices() : QList<DeviceInfo>{};
}

DeviceInfo QtAudioDevices::defaultRecordingDevice() const
{
    return m_devices ? m_devices->defaultRecordingDevice() : DeviceInfo{};
}

DeviceInfo QtAudioDevices::defaultPlayoutDevice() const
{
    return m_devices ? m_devices->defaultPlayoutDevice() : DeviceInfo{};
}

std::unique_ptr<CaptureStream> QtAudioDevices::openCapture(int index)
{
    return m_devices ? m_devices->openCapture(index) : nullptr;
}

std::unique_ptr<PlayoutStream> QtAudioDevices::openPlayout(int index)
{
    return m_devices ? m_devices->openPlayout(index) : nullptr;
}

WavFileDevices::WavFileDevices(QString inputPath, QString outputPath)
    : m_input(std::move(inputPath)), m_output(std::move(outputPath))
{
}

QList<DeviceInfo> WavFileDevices::recordingDevices() const
{
    return {defaultRecordingDevice()};
}

QList<DeviceInfo> WavFileDevices::playoutDevices() const
{
    return {defaultPlayoutDevice()};
}

DeviceInfo WavFileDevices::defaultRecordingDevice() const
{
    return {QStringLiteral("wav:") + m_input, QStringLiteral("WAV file ") + QFileInfo(m_input).fileName()};
}

DeviceInfo WavFileDevices::defaultPlayoutDevice() const
{
    return {QStringLiteral("wav:") + m_output, QStringLiteral("WAV file ") + QFileInfo(m_output).fileName()};
}

std::unique_ptr<CaptureStream> WavFileDevices::openCapture(int index)
{
    // Only index 0 or -1, the default, names the single file device; any other index gives null.
    if (index != -1 && index != 0)
        return nullptr;
    // No input file is a silent microphone; a file that cannot be read is a
    // broken one.
    if (m_input.isEmpty())
        return std::make_unique<WavCapture>(std::vector<int16_t>());
    auto samples = readWavMono8k(m_input);
    if (!samples)
        return nullptr;
    return std::make_unique<WavCapture>(std::move(*samples));
}

std::unique_ptr<PlayoutStream> WavFileDevices::openPlayout(int index)
{
    if (index != -1 && index != 0)
        return nullptr;
    auto stream = std::make_unique<WavPlayout>();
    // The clock starts as the file is opened, so wanted counts from that moment. An output file
    // that cannot be opened gives null.
    if (!stream->open(m_output))
        return nullptr;
    return stream;
}

} // namespace voice
