// What the browser module makes: the transcript views and the web windows.
// The module is a library of its own (libvelmora_browser.so) that links the
// web engine; the program loads it the first time one of these is needed,
// not at start. A program that links the module's classes in itself (the
// tests of those classes do) uses them without loading anything.
//
// The module is looked for beside the program, then where the build left
// it. Its classes use the program's own (a single logger, the live avatar
// caches, the settings): every program linking the user interface exports
// what the module takes from it (the list the build makes from the module).
#pragma once

#include <QString>

class QWidget;

namespace desktop_ui {

class TranscriptView;

class BrowserModule
{
public:
    virtual ~BrowserModule() = default;

    // The module, loaded on the first call; none, after a WARNING, when it
    // cannot be found or loaded (and every later call answers the same).
    static BrowserModule* instance();
    // Whether the module's code is in the process yet.
    static bool isLoaded();

    // Called before the web engine makes its first profile (the module's
    // loader and the classes that make profiles do). The engine's sandbox
    // cannot run for root, and the engine ends the whole process when asked
    // to start it there: run as root, the sandbox is switched off for this
    // process, with one WARNING in the log. Any other user keeps it.
    static void prepareWebEngine();

    // The name of the function the module exports; it answers the module.
    static constexpr char ENTRY[] = "velmora_browser_module";
    // The module's file name.
    static constexpr char FILE_NAME[] = "libvelmora_browser.so";

    virtual TranscriptView* createTranscriptView(QWidget* parent) = 0;
    // The Facebook Connect and Welkin windows, on their first address, not
    // shown yet.
    virtual QWidget* createFacebookWindow(const QString& url) = 0;
    virtual QWidget* createWelkinWindow(const QString& url) = 0;
};

} // namespace desktop_ui
