// Log entries of the Jingle library: every line, progress included, is
// written at ERROR with the prefix "Jingle Error: " under the source path of
// the class that writes it.
#pragma once

#include "logging/logmanager.h"

#define JINGLE_LOG(source)                                                                                      \
    (::logging::LogManager::getInstance()->getLogger(::logging::ERROR, __LINE__,                                 \
                                                     QStringLiteral("../../jingle/src/" source))                 \
     << "Jingle Error: ")
