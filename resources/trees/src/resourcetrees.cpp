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
