// One release: its numbers, date, whether it is tested, language, page and
// notes. Releases are ordered by major, minor and build alone.
#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace version_manager {

class Version
{
public:
    Version(int major, int minor, int build, QDateTime releaseDate, bool tested, QString language,
            QUrl descriptiveUrl, QString description);

    bool operator<(const Version& other) const;

    // "major.minor.build".
    QString versioToString() const;
    // One line for the log.
    QString toString() const;

    int getMajor() const { return m_major; }
    int getMinor() const { return m_minor; }
    int getBuild() const { return m_build; }
    QDateTime getReleaseDate() const { return m_releaseDate; }
    bool isTested() const { return m_tested; }
    QString getLanguage() const { return m_language; }
    QUrl getDescriptiveUrl() const { return m_descriptiveUrl; }
    QString getDescription() const { return m_description; }

private:
    int m_major;
    int m_minor;
    int m_build;
    QDateTime m_releaseDate;
    bool m_tested;
    QString m_language;
    QUrl m_descriptiveUrl;
    QString m_description;
};

} // namespace version_manager
