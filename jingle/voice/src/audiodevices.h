// Sound devices of the engine. A backend lists the recording and playout
// devices (index -1 is the system default) and opens streams of 8 kHz mono
// 16-bit audio on them:
// - QtAudioDevices: the machine's devices through Qt Multimedia (PulseAudio
//   on Linux); speexdsp resamples where a device refuses 8 kHz. Both are the
//   sound module's (voice/soundmodule.h), loaded when the first of these is
//   made; without the module there are no devices;
// - WavFileDevices: one WAV file as the microphone (played in a loop, paced
//   by the clock) and one WAV file as the speaker, for tests.
// Listing runs on the caller's thread and is cheap; streams are opened, used
// and closed on the engine's media thread.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace voice {

struct DeviceInfo {
    QString id;
    QString name;
};

class CaptureStream
{
public:
    virtual ~CaptureStream() = default;
    // Samples recorded since the last call, at most `capacity`.
    virtual int read(int16_t* out, int capacity) = 0;
    virtual bool failed() const { return false; }
};

class PlayoutStream
{
public:
    virtual ~PlayoutStream() = default;
    // How many samples the device takes now without growing its delay.
    virtual int wanted() = 0;
    virtual void write(const int16_t* samples, int count) = 0;
    virtual bool failed() const { return false; }
    // Audio written but not played yet, in milliseconds.
    virtual int delayMs() const { return 0; }
};

class AudioBackend
{
public:
    virtual ~AudioBackend() = default;
    virtual QList<DeviceInfo> recordingDevices() const = 0;
    virtual QList<DeviceInfo> playoutDevices() const = 0;
    virtual DeviceInfo defaultRecordingDevice() const = 0;
    virtual DeviceInfo defaultPlayoutDevice() const = 0;
    // Index -1: the default device. Null when the device cannot be opened.
    virtual std::unique_ptr<CaptureStream> openCapture(int index) = 0;
    virtual std::unique_ptr<PlayoutStream> openPlayout(int index) = 0;
};

class QtAudioDevices : public AudioBackend
{
public:
    QtAudioDevices();
    ~QtAudioDevices() override;
    QList<DeviceInfo> recordingDevices() const override;
    QList<DeviceInfo> playoutDevices() const override;
    DeviceInfo defaultRecordingDevice() const override;
    DeviceInfo defaultPlayoutDevice() const override;
    std::unique_ptr<CaptureStream> openCapture(int index) override;
    std::unique_ptr<PlayoutStream> openPlayout(int index) override;

private:
    std::unique_ptr<AudioBackend> m_devices;
};

class WavFileDevices : public AudioBackend
{
public:
    WavFileDevices(QString inputPath, QString outputPath);
    QList<DeviceInfo> recordingDevices() const override;
    QList<DeviceInfo> playoutDevices() const override;
    DeviceInfo defaultRecordingDevice() const override;
    DeviceInfo defaultPlayoutDevice() const override;
    std::unique_ptr<CaptureStream> openCapture(int index) override;
    std::unique_ptr<PlayoutStream> openPlayout(int index) override;

private:
    QString m_input;
    QString m_output;
};

} // namespace voice
