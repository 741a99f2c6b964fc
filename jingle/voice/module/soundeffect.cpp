/*
 * Puts a QSoundEffect behind the SoundEffect interface and reports whether the machine has any
 * audio output. The constructor creates the effect as a child of the given Qt parent and routes
 * two of its signals to one finished handler: playback stopping calls it with false, and a status
 * of Error calls it with true. The effect is held through a QPointer, so the wrapper and the Qt
 * parent can each end its life.
 */
#include "module/soundmodulefactories.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace voice {

namespace {

class QtSoundEffect : public SoundEffect
{
public:
    QtSoundEffect(const QString& fileName, QObject* parent) : m_effect(new QSoundEffect(parent))
    {
        m_effect->setSource(QUrl::fromLocalFile(fileName));
        // The effect is the connection's context, so both connections go with it. The handler is
        // read only when a signal fires, so it may be set after construction. Any stop calls it
        // with false, whether the loops ran out or stop() was called.
        QObject::connect(m_effect, &QSoundEffect::playingChanged, m_effect, [this] {
            if (!m_effect->isPlaying() && m_finished)
                m_finished(false);
        });
        QObject::connect(m_effect, &QSoundEffect::statusChanged, m_effect, [this] {
            if (m_effect->status() == QSoundEffect::Error && m_finished)
                m_finished(true);
        });
    }
    // Unless a parent has deleted it already.
    ~QtSoundEffect() override { delete m_effect.data(); }

    void setLoops(int loops) override
    {
        // A negative count means endless play, and zero is raised to one, so setLoops(0) still
        // plays once.
        m_effect->setLoopCount(loops < 0 ? int(QSoundEffect::Infinite) : qMax(1, loops));
    }
    int loopsRemaining() const override
    {
        const int count = m_effect->loopsRemaining();
        // Infinite maps back to -1, the same value setLoops takes for endless play.
        return count == QSoundEffect::Infinite ? -1 : count;
    }
    bool isPlaying() const override { return m_effect->isPlaying(); }
    void play() override { m_effect->play(); }
    void stop() override { m_effect->stop(); }
    void setFinishedHandler(std::function<void(bool failed)> handler) override { m_finished = std::move(handler); }

private:
    QPointer<QSoundEffect> m_effect;
    std::function<void(bool)> m_finished;
};

} // namespace

std::unique_ptr<SoundEffect> createQtSoundEffect(const QString& fileName, QObject* parent)
{
    return std::make_unique<QtSoundEffect>(fileName, parent);
}

bool qtHasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

} // namespace voice
