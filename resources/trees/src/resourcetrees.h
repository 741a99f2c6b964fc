// The built-in resource trees, "shared" and "linux", register themselves
// before main runs (rcc's registration objects, kept by linking the whole
// archive) and unregister at exit; code opens their files by ":/" paths.
#pragma once

#include <QString>

namespace resource_trees {

// The one family every picture, test and style rule is drawn with.
QString fontFamily();

// Maps the families the style sheet names ("Lucida Grande", "Helvetica") to
// DejaVu Sans, so text looks the same on every machine. Runs before main in
// every program linking the trees; calling it again changes nothing.
void substituteFonts();

} // namespace resource_trees
