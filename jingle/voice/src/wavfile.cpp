/*
 * Reads 16-bit PCM WAV bytes by walking RIFF chunks, each checked against the buffer's length, and
 * turns a file's audio into 8 kHz mono by averaging its channels and, for other rates, handing the
 * samples to the sound module's resampler. WavWriter writes a header with a zero data length on
 * open, then appends little-endian samples. When the file can seek, it rewrites that header at
 * offset 0 after each write and on close. The header always declares one 16-bit channel at the
 * rate given to open.
 */
#include "voice/wavfile.h"

#include "voice/soundmodule.h"

#include <QtEndian>

#include <cstring>

namespace voice {

namespace {

uint32_t wavLe32(const char* p) { return qFromLittleEndian<quint32>(p); }
uint16_t wavLe16(const char* p) { return qFromLittleEndian<quint16>(p); }

// RIFF size is 36 plus the data length, the bytes after the first 8; byte rate is rate times 2 and
// block align 2, as for one 16-bit channel: 8000 Hz with 320 data bytes gives 356 and 16000.
QByteArray wavHeader(int sampleRate, qint64 dataBytes)
{
    QByteArray h(44, '\0');
    char* p = h.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + dataBytes), p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(quint32(sampleRate), p + 24);
    qToLittleEndian<quint32>(quint32(sampleRate * 2), p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(dataBytes), p + 40);
    return h;
}

} // namespace

std::optional<WavData> parseWav(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    const char* p = bytes.constData();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavData data;
    bool haveFormat = false;
    // Chunks follow the 12-byte RIFF/WAVE preamble, each a 4-byte id and a 4-byte little-endian
    // length.
    qint64 offset = 12;
    while (offset + 8 <= size) {
        const qint64 chunkSize = wavLe32(p + offset + 4);
        const qint64 body = offset + 8;
        // The unsigned 32-bit length widened to qint64 is compared with the remaining bytes, so a
        // huge claim cannot wrap.
        if (chunkSize > size - body) {
            // A data chunk whose length was never completed (a recording cut
            // short) is read up to the end of the file; any other is refused.
            if (std::memcmp(p + offset, "data", 4) != 0)
                return std::nullopt;
        }
        // A data chunk claiming 1 << 30 bytes with 8 left gives 8 available, four samples.
        const qint64 available = std::min(chunkSize, size - body);
        if (std::memcmp(p + offset, "fmt ", 4) == 0) {
            if (available < 16)
                return std::nullopt;
            const int format = wavLe16(p + body);
            data.channels = wavLe16(p + body + 2);
            data.sampleRate = int(wavLe32(p + body + 4));
            // Format tag 0xFFFE (extensible) is accepted on the strength of the 16-bit sample size
            // alone; the tag's extra fields are not read.
            const int bits = wavLe16(p + body + 14);
            if ((format != 1 && format != 0xFFFE) || bits != 16 || data.channels < 1 || data.channels > 8 ||
                data.sampleRate < 1000 || data.sampleRate > 192000)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(p + offset, "data", 4) == 0) {
            // A data chunk before any fmt chunk is refused, so returned data always carries a
            // checked rate and channel count.
            if (!haveFormat)
                return std::nullopt;
            // An odd trailing byte is dropped.
            const qint64 count = available / 2;
            data.samples.resize(size_t(count));
            for (qint64 i = 0; i < count; ++i)
                data.samples[size_t(i)] = int16_t(wavLe16(p + body + 2 * i));
            return data;
        }
        // Odd-length chunks carry one pad byte, skipped here; a file that ends with no data chunk
        // is refused below.
        offset = body + available + (available & 1);
    }
    return std::nullopt;
}

std::optional<std::vector<int16_t>> readWavMono8k(const QString& path)
{
    QFile file(path);
    // Files over 64 MiB are refused before being read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return std::nullopt;
    const auto wav = parseWav(file.readAll());
    if (!wav)
        return std::nullopt;
    // parseWav guarantees at least one channel, so no division by zero; a last incomplete frame is
    // dropped (stereo with 5 samples gives 2).
    std::vector<int16_t> mono(wav->samples.size() / size_t(wav->channels));
    for (size_t i = 0; i < mono.size(); ++i) {
        int sum = 0;
        for (int c = 0; c < wav->channels; ++c)
            sum += wav->samples[i * size_t(wav->channels) + size_t(c)];
        // Integer division truncates toward zero: -3 and 0 average to -1.
        mono[i] = int16_t(sum / wav->channels);
    }
    if (wav->sampleRate == 8000)
        return mono;
    // Other rates go through the sound module's resampler.
    SoundModule* module = SoundModule::instance();
    if (!module)
        return std::nullopt;
    return module->resampleTo8k(mono, wav->sampleRate);
}

WavWriter::~WavWriter()
{
    close();
}

bool WavWriter::open(const QString& path, int sampleRate)
{
    // Reopening first completes the previous file's header.
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    m_sampleRate = sampleRate;
    m_dataBytes = 0;
    return m_file.write(wavHeader(sampleRate, 0)) == 44;
}

void WavWriter::write(const int16_t* samples, int count)
{
    if (!m_file.isOpen() || count <= 0)
        return;
    QByteArray bytes(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
    m_dataBytes += m_file.write(bytes);
    // A sequential device cannot seek, so its header keeps the zero length written by open; close
    // skips it too.
    if (m_file.isSequential())
        return;
    // Keep the header current, so that a reader sees every sample written so far.
    const qint64 end = m_file.pos();
    m_file.seek(0);
    m_file.write(wavHeader(m_sampleRate, m_dataBytes));
    m_file.seek(end);
}

void WavWriter::close()
{
    if (!m_file.isOpen())
        return;
    if (!m_file.isSequential()) {
        m_file.seek(0);
        m_file.write(wavHeader(m_sampleRate, m_dataBytes));
    }
    m_file.close();
}

} // namespace voice
