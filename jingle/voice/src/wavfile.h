// WAV files of 16-bit PCM: a reader that checks every chunk against the
// file's length and gives 8 kHz mono (channels averaged, other rates
// resampled), and a writer of 8 kHz mono files whose header is completed on
// close.
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace voice {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved as stored
};

// Empty for a file that is not a well-formed 16-bit PCM WAV file.
std::optional<WavData> parseWav(const QByteArray& bytes);
// The file's audio as 8 kHz mono; empty when it cannot be read.
std::optional<std::vector<int16_t>> readWavMono8k(const QString& path);

class WavWriter
{
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const QString& path, int sampleRate = 8000);
    bool isOpen() const { return m_file.isOpen(); }
    void write(const int16_t* samples, int count);
    void close();

private:
    QFile m_file;
    qint64 m_dataBytes = 0;
    int m_sampleRate = 8000;
};

} // namespace voice
