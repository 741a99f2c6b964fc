// Plays one sound file: the call's ring tone (repeating until stopped) or
// the notification sound of a new message. WAV files, played through the
// desktop's sound server (PulseAudio or PipeWire). The sound effect, and with
// it the sound module (voice/soundmodule.h: Qt Multimedia), the sound
// server's connection and the decoding of the file, is made with the first
// play: a player that never plays costs nothing. Without the module nothing
// plays.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace voice {
class SoundEffect;
}

namespace desktop_ui {

class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    enum SoundType {
        CALL_RING_TONE = 0,
        NOTIFICATION_SOUND = 1,
    };

    SoundPlayer(SoundType type, const QString& fileName, QObject* parent = nullptr);
    ~SoundPlayer() override;

    SoundType soundType() const { return m_type; }
    QString fileName() const { return m_fileName; }
    int loops() const;
    int loopsRemaining() const;
    // -1 repeats until stop().
    void setLoops(int loops);
    bool isFinished() const;

    // Plays a file once, without a player object of the caller's.
    static void play(const QString& fileName);
    // Whether there is a sound output to play to.
    static bool isAvailable();

public Q_SLOTS:
    void play();
    void stop();

private:
    // The sound effect, made on first use; null without the sound module.
    voice::SoundEffect* effect();
    std::unique_ptr<voice::SoundEffect> m_sound;
    SoundType m_type;
    // The sound effect treats 0 as 1; the player keeps the set number.
    int m_loops = 1;
    QString m_fileName;
};

} // namespace desktop_ui
