// What the sound module makes: the machine's sound devices (Qt Multimedia,
// and through it the sound server's client libraries), the G.729 and AMR
// codecs, echo and noise control (webrtc-audio-processing), the resampler
// (speexdsp) and the sound effects that play a file (a ring, a notification).
// The module is a library of its own (libvelmora_sound.so) that links all of
// these; a program loads it when it first needs one of them (a call's engine,
// a sound to play) or ahead of time in the background (preload), not at
// start: those libraries take longer to load than the rest of the start.
//
// The module is looked for beside the program, then where the build left
// it. It takes nothing from the program: everything it makes is reached
// through the classes of this header and of the headers it includes.
#pragma once

#include "voice/audiocodecs.h"
#include "voice/audiodevices.h"

#include <QString>

class QObject;

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace voice {

// Echo cancellation, noise suppression and gain control (see Vqe).
class VqeProcessor
{
public:
    virtual ~VqeProcessor() = default;
    virtual bool setEchoCancellation(bool on) = 0;
    virtual bool setNoiseSuppression(bool on, int mode) = 0;
    virtual bool setGainControl(bool on, int mode) = 0;
    // 160 samples each (two 10 ms frames).
    virtual void analyzePlayout(const int16_t* frame) = 0;
    virtual void processCapture(int16_t* frame, int delayMs, bool gainControl) = 0;
};

// One sound file played through the desktop's sound server, on the thread
// that made it (the GUI thread). The sound server's connection and the
// decoding of the file are made with the first play.
class SoundEffect
{
public:
    virtual ~SoundEffect() = default;
    // How many times play() plays the file; -1 repeats until stop().
    virtual void setLoops(int loops) = 0;
    // -1 while repeating until stopped.
    virtual int loopsRemaining() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    // Called when the effect stops playing, or with `failed` when its file
    // cannot be played. The effect may be deleted only after the call
    // returns (deleteLater, a queued call).
    virtual void setFinishedHandler(std::function<void(bool failed)> handler) = 0;
};

class SoundModule
{
public:
    virtual ~SoundModule() = default;

    // The module, loaded on the first call (from any thread; a second
    // caller waits for the first); none, after a warning, when it cannot be
    // found or loaded (and every later call answers the same).
    static SoundModule* instance();
    // Whether the module's code is in the process yet.
    static bool isLoaded();
    // Loads the module on a thread of the global pool, so that the first
    // call or sound finds it there.
    static void preload();

    // The name of the function the module exports; it answers the module.
    static constexpr char ENTRY[] = "velmora_sound_module";
    // The module's file name.
    static constexpr char FILE_NAME[] = "libvelmora_sound.so";

    // "G729" or "AMR" (upper case); null for any other name.
    virtual std::unique_ptr<AudioEncoder> createEncoder(const QString& name) = 0;
    virtual std::unique_ptr<AudioDecoder> createDecoder(const QString& name) = 0;
    virtual std::unique_ptr<VqeProcessor> createVqe() = 0;
    // The machine's devices through Qt Multimedia.
    virtual std::unique_ptr<AudioBackend> createQtAudioDevices() = 0;
    // Mono audio at sampleRate as 8 kHz mono.
    virtual std::vector<int16_t> resampleTo8k(const std::vector<int16_t>& mono, int sampleRate) = 0;
    // A WAV file played through the sound server. The Qt object that plays
    // it (a QSoundEffect) is a child of `parent` when one is given, until the
    // effect is deleted.
    virtual std::unique_ptr<SoundEffect> createSoundEffect(const QString& fileName, QObject* parent = nullptr) = 0;
    // Whether there is a sound output to play to.
    virtual bool hasAudioOutput() = 0;
};

} // namespace voice
