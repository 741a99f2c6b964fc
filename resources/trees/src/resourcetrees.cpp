#include "resource_trees/resourcetrees.h"

#include <QFont>
#include <QStringList>

namespace resource_trees {

QString fontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

void substituteFonts()
{
    for (const char* family : {"Lucida Grande", "Helvetica"})
        QFont::insertSubstitution(QLatin1String(family), fontFamily());
}

} // namespace resource_trees

namespace {

// Like the trees themselves, the mapping is in place before main runs in
// every program that links them (the archive is linked whole).
const bool fontsSubstituted = (resource_trees::substituteFonts(), true);

} // namespace
