// The process-wide keeper of the interface language: the table of offered
// languages, the locale chosen at start (also the application's default
// locale), the one translator of the interface texts, and date and time texts
// in that locale.
//
// The setting holds a Windows language identifier (LCID); the table maps each
// offered one to its Qt language and two-letter code. A language chosen later
// is stored at once but takes effect at the next start.
#pragma once

#include "shared/manager.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QTranslator>

#include <memory>

namespace internationalization {

class International : public shared::Manager
{
    Q_OBJECT
public:
    struct LanguageData {
        qint32 lcid = 1033;
        QString code = QStringLiteral("en");
    };

    static International* getInstance();

    // The Qt language (QLocale::Language) of the stored setting; English when
    // the setting is missing or names no offered language.
    int getLanguage();
    // Stores the LCID of the language (English's when it is not offered).
    void setLanguage(int language) const;

    // Renews the locale from the stored setting and makes it the default.
    void startup() override;
    // Drops the locale.
    void shutdown() override;

    // Loads the interface translation (a file of the current folder when
    // given, else the resource of the stored language, else English) and
    // installs it into the application.
    void installTranslator(const QString& file);

    // The two-letter code of the stored language; "en" without a locale.
    QString getStringLanguage();
    // Every offered language with its English name, in ascending Qt order.
    QMap<int, QString> getAvailableLanguages() const;
    bool isCurrentLanguage(int language) const;

    QString getDateFormat() const;
    QString getDateLongFormat() const;
    QString getDateTimeFormat() const;
    QString getDateTimeLongFormat() const;
    QString getMonthName(int month) const;
    QString getStringDate(const QDate& date, const QString& format) const;
    QString getStringDateTime(const QDateTime& dateTime, const QString& format) const;
    QString getStringDateShort(const QDate& date) const;
    QString getStringDateLong(const QDate& date) const;
    QString getStringDateTimeShort(const QDateTime& dateTime) const;
    // The long date-and-time form without the weekday, the seconds and the
    // AM/PM marker.
    QString getStringDateTimeLong(const QDateTime& dateTime) const;

    // The resource name of a language's translation, without ".qm".
    static QString translationResource(const QString& code);

private:
    International();
    Q_DISABLE_COPY(International)

    void renewLocale();

    std::shared_ptr<QLocale> m_locale;
    QTranslator m_translator;
    QMap<int, LanguageData> m_languages;
};

} // namespace internationalization
