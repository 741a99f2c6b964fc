#include "ui/toolkit/soundplayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

#include "logging/logmanager.h"

namespace desktop_ui {

SoundPlayer::SoundPlayer(SoundType type, const QString& fileName, QObject* parent)
    : QObject(parent)
    , m_type(type)
    , m_fileName(fileName)
{
}

SoundPlayer::~SoundPlayer() = default;

QSoundEffect* SoundPlayer::effect()
{
    if (!m_sound) {
        m_sound = new QSoundEffect(this);
        m_sound->setSource(QUrl::fromLocalFile(m_fileName));
        m_sound->setLoopCount(m_loops < 0 ? int(QSoundEffect::Infinite) : qMax(1, m_loops));
    }
    return m_sound;
}

int SoundPlayer::loops() const
{
    return m_loops;
}

int SoundPlayer::loopsRemaining() const
{
    if (m_loops == 0 || !m_sound)
        return 0;
    const int count = m_sound->loopsRemaining();
    return count == QSoundEffect::Infinite ? -1 : count;
}

void SoundPlayer::setLoops(int loops)
{
    m_loops = loops < 0 ? -1 : loops;
    if (m_sound)
        m_sound->setLoopCount(loops < 0 ? int(QSoundEffect::Infinite) : qMax(1, loops));
}

bool SoundPlayer::isFinished() const
{
    return !m_sound || !m_sound->isPlaying();
}

void SoundPlayer::play()
{
    if (m_loops == 0)
        setLoops(1);
    effect()->play();
}

// The repetitions go to 0 first, so that a loop in progress does not start
// again.
void SoundPlayer::stop()
{
    m_loops = 0;
    if (!m_sound)
        return;
    m_sound->setLoopCount(1);
    m_sound->stop();
}

void SoundPlayer::play(const QString& fileName)
{
    auto* sound = new QSoundEffect;
    sound->setSource(QUrl::fromLocalFile(fileName));
    QObject::connect(sound, &QSoundEffect::playingChanged, sound, [sound] {
        if (!sound->isPlaying())
            sound->deleteLater();
    });
    QObject::connect(sound, &QSoundEffect::statusChanged, sound, [sound] {
        if (sound->status() == QSoundEffect::Error) {
            LOG_ENTRY(WARNING) << "play" << ": cannot play " << sound->source().toLocalFile();
            sound->deleteLater();
        }
    });
    sound->play();
}

bool SoundPlayer::isAvailable()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

} // namespace desktop_ui
