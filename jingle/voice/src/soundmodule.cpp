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

// Beside the program first (an installed copy), then by its name alone, which
// the loader looks up along the run path: the build gives each of its
// programs and libraries the folder where it leaves the module.
QStringList soundModulePlaces()
{
    QStringList places;
    if (QCoreApplication::instance())
        places << QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(SoundModule::FILE_NAME);
    places << QLatin1String(SoundModule::FILE_NAME);
    return places;
}

SoundModule* loadSoundModule()
{
    for (const QString& place : soundModulePlaces()) {
        if (place.contains(QLatin1Char('/')) && !QFileInfo(place).isFile())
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
