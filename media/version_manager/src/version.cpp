/*
 * Holds one release's numbers, date, tested flag, language, page and notes, and renders them as
 * text. Ordering looks at major, minor and build only, so two records that differ only in date or
 * notes compare as equivalent.
 */
#include "version.h"

#include <tuple>

namespace version_manager {

Version::Version(int major, int minor, int build, QDateTime releaseDate, bool tested, QString language,
                 QUrl descriptiveUrl, QString description)
    : m_major(major)
    , m_minor(minor)
    , m_build(build)
    , m_releaseDate(std::move(releaseDate))
    , m_tested(tested)
    , m_language(std::move(language))
    , m_descriptiveUrl(std::move(descriptiveUrl))
    , m_description(std::move(description))
{
}

bool Version::operator<(const Version& other) const
{
    // std::tie compares lexicographically: 1.7.1 sorts above 1.7.0, and 2.0.0 above 1.9.9, because
    // major decides before minor is looked at.
    return std::tie(m_major, m_minor, m_build) < std::tie(other.m_major, other.m_minor, other.m_build);
}

QString Version::versioToString() const
{
    return QStringLiteral("%1.%2.%3").arg(m_major).arg(m_minor).arg(m_build);
}

QString Version::toString() const
{
    return QStringLiteral("Version: %1.%2").arg(m_major).arg(m_minor) + QStringLiteral(" - ")
           + QStringLiteral("Build: %1").arg(m_build) + QStringLiteral(" - ")
           + (m_tested ? QStringLiteral("TESTED") : QStringLiteral("NOT TESTED")) + QStringLiteral(" - ")
           + QStringLiteral("Language: %1").arg(m_language) + QStringLiteral(" - ")
           + QStringLiteral("Url: %1 ").arg(m_descriptiveUrl.toString()) + QStringLiteral(" - ");
}

} // namespace version_manager
