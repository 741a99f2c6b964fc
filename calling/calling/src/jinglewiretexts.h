// The wire texts of the Jingle library's enumerations. A text is found by
// exact comparison; a number without text gives the default text and a
// text without number the default number.
#pragma once

#include "jingle/JingleTypes.h"
#include "stringenum/stringenum.h"

#include <QMap>
#include <QString>

namespace translator {

struct JingleActionInitializer {
    static void initDescriptions(QMap<TJingleAction, QString>& map);
    static const TJingleAction defaultValue;
    static const QString defaultDescription;
};

// Reasons 4 and 7 share "connectivity-error"; read back it is 7.
struct JingleTerminationReasonInitializer {
    static void initDescriptions(QMap<TJingleTerminationReason, QString>& map);
    static const TJingleTerminationReason defaultValue;
    static const QString defaultDescription;
};

struct JingleICECandidateTypeInitializer {
    static void initDescriptions(QMap<TJingleICECandidateType, QString>& map);
    static const TJingleICECandidateType defaultValue;
    static const QString defaultDescription;
};

struct JingleSocketTypeInitializer {
    static void initDescriptions(QMap<TJingleSocketType, QString>& map);
    static const TJingleSocketType defaultValue;
    static const QString defaultDescription;
};

struct SessionInfoTypeInitializer {
    static void initDescriptions(QMap<TJingleSessionInfoType, QString>& map);
    static const TJingleSessionInfoType defaultValue;
    static const QString defaultDescription;
};

using JingleActionEnum = shared::StringEnum<JingleActionInitializer>;
using JingleTerminationReasonEnum = shared::StringEnum<JingleTerminationReasonInitializer>;
using JingleICECandidateTypeEnum = shared::StringEnum<JingleICECandidateTypeInitializer>;
using JingleSocketTypeEnum = shared::StringEnum<JingleSocketTypeInitializer>;
using SessionInfoTypeEnum = shared::StringEnum<SessionInfoTypeInitializer>;

} // namespace translator
