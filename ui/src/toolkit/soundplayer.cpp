/*
 * Plays one sound file on demand through the voice sound module. The effect is created only on
 * first use, and m_loops keeps the chosen repetitions until then; the static play(fileName) fires
 * a sound that deletes itself.
 */
#include "ui/toolkit/soundplayer.h"

#include "logging/logmanager.h"
#include "voice/soundmodule.h"

#include <QCoreApplication>

namespace desktop_ui {

SoundPlayer::SoundPlayer(SoundType type, const QString& fileName, QObject* parent)
    : QObject(parent)
    , m_type(type)
    , m_fileName(fileName)
{
}

SoundPlayer::~SoundPlayer() = default;

voice::SoundEffect* SoundPlayer::effect()
{
    // Created on first use; without a sound module this returns null and is tried again on the
    // next call.
    if (!m_sound) {
        voice::SoundModule* module = voice::SoundModule::instance();
        if (!module)
            return nullptr;
        m_sound = module->createSoundEffect(m_fileName, this);
        // -1 repeats endlessly, and 0 becomes 1 because an effect plays at least once: 3 stays 3,
        // and 0 gives 1.
        m_sound->setLoops(m_loops < 0 ? -1 : qMax(1, m_loops));
    }
    return m_sound.get();
}

int SoundPlayer::loops() const
{
    return m_loops;
}

int SoundPlayer::loopsRemaining() const
{
    // 0 after stop() or before the effect exists.
    if (m_loops == 0 || !m_sound)
        return 0;
    return m_sound->loopsRemaining();
}

void SoundPlayer::setLoops(int loops)
{
    m_loops = loops < 0 ? -1 : loops;
    if (m_sound)
        m_sound->setLoops(loops < 0 ? -1 : qMax(1, loops));
}

bool SoundPlayer::isFinished() const
{
    return !m_sound || !m_sound->isPlaying();
}

void SoundPlayer::play()
{
    // After stop() has left 0, play() plays once.
    if (m_loops == 0)
        setLoops(1);
    if (voice::SoundEffect* sound = effect())
        sound->play();
    else
        LOG_ENTRY(WARNING) << "play" << ": no sound module to play " << m_fileName;
}

// The repetitions go to 0 first, so that a loop in progress does not start
// again.
void SoundPlayer::stop()
{
    m_loops = 0;
    if (!m_sound)
        return;
    m_sound->setLoops(1);
    m_sound->stop();
}

void SoundPlayer::play(const QString& fileName)
{
    voice::SoundModule* module = voice::SoundModule::instance();
    if (!module) {
        LOG_ENTRY(WARNING) << "play" << ": no sound module to play " << fileName;
        return;
    }
    // Deleted once it has played, or could not play, after the call that
    // says so returns.
    voice::SoundEffect* sound = module->createSoundEffect(fileName).release();
    // Shared with the handler, so the effect is logged about and deleted only once, even if the
    // handler runs again.
    auto done = std::make_shared<bool>(false);
    sound->setFinishedHandler([sound, done, fileName](bool failed) {
        if (*done)
            return;
        *done = true;
        if (failed)
            LOG_ENTRY(WARNING) << "play" << ": cannot play " << fileName;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [sound] { delete sound; }, Qt::QueuedConnection);
    });
    sound->play();
}

bool SoundPlayer::isAvailable()
{
    voice::SoundModule* module = voice::SoundModule::instance();
    // Needs both a module and an audio output.
    return module && module->hasAudioOutput();
}

} // namespace desktop_ui
