#include "ui/toolkit/browsermodule.h"

#include "logging/logmanager.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QStringList>
#include <QSurfaceFormat>

#include <dlfcn.h>
#include <unistd.h>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace desktop_ui {

namespace {

using BrowserModuleEntry = BrowserModule* (*)();

struct BrowserModuleState
{
    bool tried = false;
    BrowserModule* module = nullptr;
};

BrowserModuleState& browserModuleState()
{
    static BrowserModuleState state;
    return state;
}

BrowserModuleEntry browserModuleEntry(void* handle)
{
    return reinterpret_cast<BrowserModuleEntry>(dlsym(handle, BrowserModule::ENTRY));
}

// Beside the program first (an installed copy), then by its name alone, which
// the loader looks up along the run path: the build gives each of its
// programs and libraries the folder where it leaves the module.
QStringList browserModulePlaces()
{
    QStringList places;
    if (QCoreApplication::instance())
        places << QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(BrowserModule::FILE_NAME);
    places << QLatin1String(BrowserModule::FILE_NAME);
    return places;
}

QOpenGLContext*& sharedOpenGLContext()
{
    static QOpenGLContext* context = nullptr;
    return context;
}

void deleteSharedOpenGLContext()
{
    delete sharedOpenGLContext();
    sharedOpenGLContext() = nullptr;
}

// The web engine draws its pages with OpenGL contexts that share a global
// one. Loaded with the program, it makes that context itself as the
// application object starts; loaded later, it expects to find it (without
// it, its first page crashes). Made here, just before the engine arrives.
void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    sharedOpenGLContext() = context;
    qAddPostRoutine(deleteSharedOpenGLContext);
    qt_gl_set_global_share_context(context);
    // As the engine does: the widgets that draw with OpenGL take it too.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

BrowserModule* loadBrowserModule()
{
    BrowserModule::prepareWebEngine();
    // Linked into this program (the tests of the module's classes).
    if (BrowserModuleEntry entry = browserModuleEntry(RTLD_DEFAULT))
        return entry();
    shareOpenGLContexts();
    for (const QString& place : browserModulePlaces()) {
        if (place.contains(QLatin1Char('/')) && !QFileInfo(place).isFile())
            continue;
        // Kept for the life of the process: its classes are in use until
        // the end.
        void* handle = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            LOG_ENTRY(WARNING) << "BrowserModule" << " cannot load " << place << ": " << QString::fromLocal8Bit(dlerror());
            continue;
        }
        if (BrowserModuleEntry entry = browserModuleEntry(handle))
            return entry();
        LOG_ENTRY(WARNING) << "BrowserModule" << " " << place << " is not the browser module";
        dlclose(handle);
    }
    LOG_ENTRY(WARNING) << "BrowserModule" << " the browser module was not found: no page can be shown";
    return nullptr;
}

} // namespace

BrowserModule* BrowserModule::instance()
{
    BrowserModuleState& state = browserModuleState();
    if (!state.tried) {
        state.tried = true;
        state.module = loadBrowserModule();
    }
    return state.module;
}

bool BrowserModule::isLoaded()
{
    return browserModuleState().module != nullptr;
}

void BrowserModule::prepareWebEngine()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    if (::geteuid() != 0)
        return;
    // The engine reads the switch once, when it starts; a user's own setting
    // of it stands.
    static const char* const sandboxSwitch = "QTWEBENGINE_DISABLE_SANDBOX";
    if (qEnvironmentVariableIsSet(sandboxSwitch))
        return;
    qputenv(sandboxSwitch, "1");
    LOG_ENTRY(WARNING) << "BrowserModule"
                       << " running as root: the web engine's sandbox cannot run for root, so it is switched off "
                          "for this process (pages are shown without it)";
}

} // namespace desktop_ui
