/*
 * Maps phone-number type values to translated descriptions and strips separators from typed
 * numbers. The constructor fills one map from a fixed table, translating each text once as the
 * shared instance is built. Lookups match the exact value only.
 */
#include "ui/calls/phonehelper.h"

#include <QCoreApplication>

namespace desktop_ui {

PhoneHelper* PhoneHelper::getInstance()
{
    static PhoneHelper instance;
    return &instance;
}

PhoneHelper::PhoneHelper()
{
    // Type value, the value with the preferred bit (0: none), source text.
    static const struct {
        unsigned int type;
        unsigned int preferred;
        const char* text;
    } types[] = {
        {1, 129, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Assistant")},
        {16, 144, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Mobile")},
        {24, 0, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Mobile (Home)")},
        {528, 0, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Mobile (Work)")},
        {8, 136, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Home")},
        {512, 640, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Work")},
        {2, 130, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Car")},
        {64, 192, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Pager")},
        {256, 384, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "SMS")},
        {1024, 1152, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Video")},
        {1032, 0, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Video (Home)")},
        {1536, 0, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Video (Work)")},
        {4, 132, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Fax")},
        {12, 0, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Fax (Home)")},
        {516, 0, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Fax (Work)")},
        {32, 0, QT_TRANSLATE_NOOP("PhoneTypeDescriptionHelper", "Other")},
    };
    // Each row stores its type and, when given, its value with the preferred bit, both with the
    // same text. Mobile sits under 16 and 144 (16 + 128). Combined types such as 528 (work and
    // mobile) have no preferred row, so 656 falls back to "Other".
    for (const auto& row : types) {
        // QT_TRANSLATE_NOOP only marks the texts for extraction; they are translated here, into
        // the language current when the instance is built.
        m_descriptions.insert(row.type, QCoreApplication::translate("PhoneTypeDescriptionHelper", row.text));
        if (row.preferred)
            m_descriptions.insert(row.preferred, QCoreApplication::translate("PhoneTypeDescriptionHelper", row.text));
    }
    m_default = QStringLiteral("Other");
}

QString PhoneHelper::getDescription(unsigned int type) const
{
    // Exact match only: 24 gives "Mobile (Home)", but 152 (24 with the preferred bit) gives
    // "Other".
    return m_descriptions.value(type, m_default);
}

void PhoneHelper::cleanNumber(QString& number) const
{
    // E.g. "(030) 123-45 67" becomes "0301234567"; a leading "+" or dots stay.
    number.remove(QLatin1Char('('), Qt::CaseSensitive);
    number.remove(QLatin1Char(')'), Qt::CaseSensitive);
    number.remove(QLatin1Char('-'), Qt::CaseSensitive);
    number.remove(QLatin1Char(' '), Qt::CaseSensitive);
}

} // namespace desktop_ui
