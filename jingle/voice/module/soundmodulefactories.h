// The makers of the sound module's parts, one file each; soundmodule.cpp
// answers SoundModule with them.
#pragma once

#include "voice/soundmodule.h"

namespace voice {

std::unique_ptr<AudioEncoder> createSpeechEncoder(const QString& name);
std::unique_ptr<AudioDecoder> createSpeechDecoder(const QString& name);
std::unique_ptr<VqeProcessor> createVqeProcessor();
std::unique_ptr<AudioBackend> createQtAudioDeviceBackend();
std::unique_ptr<SoundEffect> createQtSoundEffect(const QString& fileName, QObject* parent);
bool qtHasAudioOutput();

} // namespace voice
