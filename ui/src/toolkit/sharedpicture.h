// Pictures of the program's own resources, decoded once and shared by every
// widget and painter that shows them.
#pragma once

#include <QPixmap>
#include <QString>

namespace desktop_ui {

// The picture at a resource path, kept in the pixmap cache: the first caller
// decodes it, later callers share that copy. A PNG picture is decoded by
// Qt's own reader, without asking every image plug-in whether it reads the
// format (the first such question loads all of them); other pictures load as
// QPixmap does. Null when the path names no picture.
QPixmap sharedPicture(const QString& path);

} // namespace desktop_ui
