#include "voice/soundmodule.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThreadPool>
#include <QtGlobal>

#include <atomic>
#include <mutex>

#include <dlfcn.h>

namespace voice {

namespace {

using SoundModuleEntry = SoundModule* (*)();

std::once_flag soundModuleOnce;
std::atomic<SoundModule*> soundModule {nullptr};

// Beside the program first (an installed copy), then where the build left it.
QStringList soundModulePlaces()
{
    QStringList places;
    if (QCoreApplication::instance())
        places << QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(SoundModule::FILE_NAME);
#ifdef VELMORA_SOUND_MODULE_PATH
    places << QStringLiteral(VELMORA_SOUND_MODULE_PATH);
#endif
    return places;
}

SoundModule* loadSoundModule()
{
    for (const QString& place : soundModulePlaces()) {
        if (!QFileInfo(place).isFile())
            continue;
        // Kept for the life of the process: what it makes is in use until
        // the end.
        void* handle = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qWarning("SoundModule: cannot load %s: %s", qPrintable(place), dlerror());
            continue;
        }
        if (auto entry = reinterpret_cast<SoundModuleEntry>(dlsym(handle, SoundModule::ENTRY)))
            return entry();
        qWarning("SoundModule: %s is not the sound module", qPrintable(place));
        dlclose(handle);
    }
    qWarning("SoundModule: the sound module was not found: no sound devices, sounds, G.729, AMR or echo control");
    return nullptr;
}

} // namespace

SoundModule* SoundModule::instance()
{
    std::call_once(soundModuleOnce, [] { soundModule.store(loadSoundModule()); });
    return soundModule.load();
}

bool SoundModule::isLoaded()
{
    return soundModule.load() != nullptr;
}

void SoundModule::preload()
{
    if (isLoaded())
        return;
    QThreadPool::globalInstance()->start([] { instance(); });
}

} // namespace voice
