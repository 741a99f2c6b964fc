#include "module/soundmodulefactories.h"

#include <speex/speex_resampler.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <vector>

namespace voice {

namespace {

DeviceInfo infoOf(const QAudioDevice& device)
{
    QString id = QString::fromUtf8(device.id());
    return {id.isEmpty() ? device.description() : id, device.description()};
}

QAudioDevice qtDeviceAt(const QList<QAudioDevice>& list, const QAudioDevice& fallback, int index)
{
    if (index == -1)
        return fallback;
    if (index < 0 || index >= list.size())
        return {};
    return list.at(index);
}

// The format a device is opened with: 8 kHz mono 16-bit when it takes it,
// otherwise mono (or its channel count) at its preferred rate.
QAudioFormat qtFormatFor(const QAudioDevice& device)
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format))
        return format;
    format.setSampleRate(device.preferredFormat().sampleRate());
    if (!device.isFormatSupported(format))
        format.setChannelCount(std::max(1, device.preferredFormat().channelCount()));
    return format;
}

class QtResampler
{
public:
    QtResampler(int from, int to)
    {
        if (from != to) {
            int error = 0;
            m_state = speex_resampler_init(1, spx_uint32_t(from), spx_uint32_t(to), 3, &error);
        }
    }
    ~QtResampler()
    {
        if (m_state)
            speex_resampler_destroy(m_state);
    }
    std::vector<int16_t> run(const int16_t* in, int count, int ratioNum, int ratioDen)
    {
        if (!m_state)
            return std::vector<int16_t>(in, in + count);
        std::vector<int16_t> out(size_t(count) * size_t(ratioNum) / size_t(ratioDen) + 32);
        spx_uint32_t inLength = spx_uint32_t(count);
        spx_uint32_t outLength = spx_uint32_t(out.size());
        speex_resampler_process_int(m_state, 0, in, &inLength, out.data(), &outLength);
        out.resize(outLength);
        return out;
    }

private:
    SpeexResamplerState* m_state = nullptr;
};

class QtCapture : public CaptureStream
{
public:
    QtCapture(const QAudioDevice& device)
        : m_format(qtFormatFor(device)), m_source(device, m_format),
          m_resampler(m_format.sampleRate(), 8000)
    {
        m_source.setBufferSize(m_format.bytesForDuration(40000));
        m_io = m_source.start();
    }
    bool ok() const { return m_io && m_source.error() == QAudio::NoError; }
    bool failed() const override { return m_source.error() != QAudio::NoError; }
    int read(int16_t* out, int capacity) override
    {
        if (!m_io)
            return 0;
        m_pending.append(m_io->readAll());
        const int channels = m_format.channelCount();
        const int frames = int(m_pending.size()) / (2 * channels);
        std::vector<int16_t> mono(static_cast<size_t>(frames));
        const auto* in = reinterpret_cast<const int16_t*>(m_pending.constData());
        for (int i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += in[i * channels + c];
            mono[size_t(i)] = int16_t(sum / channels);
        }
        m_pending.remove(0, frames * 2 * channels);
        const auto resampled = m_resampler.run(mono.data(), frames, 8000, m_format.sampleRate());
        m_ready.insert(m_ready.end(), resampled.begin(), resampled.end());
        const int count = std::min(capacity, int(m_ready.size()));
        std::copy(m_ready.begin(), m_ready.begin() + count, out);
        m_ready.erase(m_ready.begin(), m_ready.begin() + count);
        return count;
    }

private:
    QAudioFormat m_format;
    QAudioSource m_source;
    QtResampler m_resampler;
    QIODevice* m_io = nullptr;
    QByteArray m_pending;
    std::vector<int16_t> m_ready;
};

// What the engine plays, waiting for the sink to pull it. The sink is fed
// from here rather than written to: a pushed sink takes each underrun for the
// end of its data and asks the sound server to drain the stream, with itself
// as the request's callback target; when the answer comes after the sink was
// closed (a call that ends while the speaker runs dry), the server's thread
// calls into a deleted object. A queue that is never at its end while the
// stream lasts keeps every underrun a plain underrun.
class PlayoutQueue : public QIODevice
{
public:
    PlayoutQueue()
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_untaken.start();
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }
    qint64 bytesAvailable() const override { return m_data.size() + QIODevice::bytesAvailable(); }
    void push(const QByteArray& bytes)
    {
        if (m_data.isEmpty())
            m_untaken.restart();
        m_data.append(bytes);
        Q_EMIT readyRead();
    }
    // How long what waits here has gone untaken: since the sink last read,
    // or since the queue last filled from empty.
    qint64 untakenMs() const { return m_data.isEmpty() ? 0 : m_untaken.elapsed(); }
    void restartWait() { m_untaken.restart(); }

protected:
    qint64 readData(char* out, qint64 capacity) override
    {
        const qint64 count = std::min<qint64>(capacity, m_data.size());
        std::copy_n(m_data.constData(), count, out);
        m_data.remove(0, count);
        if (count > 0)
            m_untaken.restart();
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    QElapsedTimer m_untaken;
};

class QtPlayout : public PlayoutStream
{
public:
    QtPlayout(const QAudioDevice& device)
        : m_format(qtFormatFor(device)), m_sink(device, m_format), m_resampler(8000, m_format.sampleRate())
    {
        m_sink.setBufferSize(m_format.bytesForDuration(60000));
        m_sink.start(&m_queue);
    }
    bool ok() const { return m_sink.error() == QAudio::NoError && m_sink.state() != QAudio::StoppedState; }
    bool failed() const override { return m_sink.error() != QAudio::NoError && m_sink.error() != QAudio::UnderrunError; }
    // The sink's free room less what already waits in the queue: the queue
    // and the sink together hold no more than the sink's buffer.
    int wanted() override
    {
        restartIfStalled();
        const qint64 freeBytes = std::max<qint64>(0, m_sink.bytesFree() - m_queue.bytesAvailable());
        const int freeFrames = int(freeBytes / m_format.bytesPerFrame());
        return int(qint64(freeFrames) * 8000 / m_format.sampleRate());
    }
    void write(const int16_t* samples, int count) override
    {
        const auto resampled = m_resampler.run(samples, count, m_format.sampleRate(), 8000);
        const int channels = m_format.channelCount();
        QByteArray bytes(qsizetype(resampled.size()) * 2 * channels, Qt::Uninitialized);
        auto* out = reinterpret_cast<int16_t*>(bytes.data());
        for (size_t i = 0; i < resampled.size(); ++i)
            for (int c = 0; c < channels; ++c)
                out[i * size_t(channels) + size_t(c)] = resampled[i];
        m_queue.push(bytes);
    }
    int delayMs() const override
    {
        const qint64 queued = m_sink.bufferSize() - m_sink.bytesFree() + m_queue.bytesAvailable();
        return int(m_format.durationForBytes(int(std::max<qint64>(0, queued))) / 1000);
    }

private:
    // After an underrun the sound server plays again only once it holds a
    // full start-up buffer, and it asks for what it lacks in pieces that can
    // be smaller than the sink's read, which then waits for room that only
    // playing makes: the sound waits in the queue for good. When nothing has
    // been taken for a while, pausing and resuming the sink starts the
    // server playing what it holds, and its requests run again.
    void restartIfStalled()
    {
        constexpr qint64 kStallMs = 100;
        const QAudio::State state = m_sink.state();
        if (m_queue.untakenMs() < kStallMs || (state != QAudio::ActiveState && state != QAudio::IdleState))
            return;
        m_sink.suspend();
        m_sink.resume();
        m_queue.restartWait();
    }

    QAudioFormat m_format;
    // Declared before the sink: the sink lets go of it when it closes.
    PlayoutQueue m_queue;
    QAudioSink m_sink;
    QtResampler m_resampler;
};

// The machine's devices through Qt Multimedia.
class QtAudioDeviceBackend : public AudioBackend
{
public:
    QList<DeviceInfo> recordingDevices() const override;
    QList<DeviceInfo> playoutDevices() const override;
    DeviceInfo defaultRecordingDevice() const override;
    DeviceInfo defaultPlayoutDevice() const override;
    std::unique_ptr<CaptureStream> openCapture(int index) override;
    std::unique_ptr<PlayoutStream> openPlayout(int index) override;
};

} // namespace

QList<DeviceInfo> QtAudioDeviceBackend::recordingDevices() const
{
    QList<DeviceInfo> out;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        out.append(infoOf(device));
    return out;
}

QList<DeviceInfo> QtAudioDeviceBackend::playoutDevices() const
{
    QList<DeviceInfo> out;
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        out.append(infoOf(device));
    return out;
}

DeviceInfo QtAudioDeviceBackend::defaultRecordingDevice() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    return device.isNull() ? DeviceInfo{} : infoOf(device);
}

DeviceInfo QtAudioDeviceBackend::defaultPlayoutDevice() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return device.isNull() ? DeviceInfo{} : infoOf(device);
}

std::unique_ptr<CaptureStream> QtAudioDeviceBackend::openCapture(int index)
{
    const QAudioDevice device = qtDeviceAt(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), index);
    if (device.isNull())
        return nullptr;
    auto stream = std::make_unique<QtCapture>(device);
    if (!stream->ok())
        return nullptr;
    return stream;
}

std::unique_ptr<PlayoutStream> QtAudioDeviceBackend::openPlayout(int index)
{
    const QAudioDevice device = qtDeviceAt(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput(), index);
    if (device.isNull())
        return nullptr;
    auto stream = std::make_unique<QtPlayout>(device);
    if (!stream->ok())
        return nullptr;
    return stream;
}

std::unique_ptr<AudioBackend> createQtAudioDeviceBackend()
{
    return std::make_unique<QtAudioDeviceBackend>();
}

} // namespace voice
