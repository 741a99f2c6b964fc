/*
 * Keeps the program's interface language as a process-wide singleton: a table ties each offered
 * QLocale language to a numeric identifier, stored in the application settings, and to a short
 * code that names a translation file. The constructor builds the table and calls renewLocale,
 * which reads the stored identifier, makes a QLocale for it and sets it as Qt's default.
 * installTranslator loads and installs the translation for the code, and the date and time getters
 * format through the held locale. setLanguage only stores the identifier, so renewLocale and
 * installTranslator must follow for a change to show. The format getters use the locale unchecked,
 * so they belong between construction or startup and shutdown.
 */
#include "internationalization.h"

#include "logging/logmanager.h"
#include "settings/settingsmanager.h"

#include <QCoreApplication>
#include <QDir>

namespace internationalization {

namespace {

// Texts the interface translates wherever it shows them; declared here so
// that the translation tools carry them. No effect at run time.
const char* const declaredTexts[] = {
    QT_TRANSLATE_NOOP("Language", "Spanish"),
    QT_TRANSLATE_NOOP("Language", "English"),
    QT_TRANSLATE_NOOP("Language", "Arabic"),
    QT_TRANSLATE_NOOP("Language", "Indonesian"),
    QT_TRANSLATE_NOOP("Language", "Portuguese"),
    QT_TRANSLATE_NOOP("Language", "Russian"),
    QT_TRANSLATE_NOOP("Language", "German"),
    QT_TRANSLATE_NOOP("Language", "French"),
    QT_TRANSLATE_NOOP("Language", "Japanese"),
    QT_TRANSLATE_NOOP("Language", "Italian"),
    QT_TRANSLATE_NOOP("Language", "Polish"),
    QT_TRANSLATE_NOOP("Language", "Turkish"),
    QT_TRANSLATE_NOOP("Language", "Dutch"),
    QT_TRANSLATE_NOOP("Language", "Hebrew"),
    QT_TRANSLATE_NOOP("Language", "Farsi"),
    QT_TRANSLATE_NOOP("Language", "Persian"),
    QT_TRANSLATE_NOOP("Language", "Chinese"),
    QT_TRANSLATE_NOOP("Language", "Korean"),
    QT_TRANSLATE_NOOP("Language", "Vietnamese"),
    QT_TRANSLATE_NOOP("Language", "Thai"),
    QT_TRANSLATE_NOOP("Language", "Tagalog"),

    QT_TRANSLATE_NOOP("GatewaysName", "SchuelerVZ"),
    QT_TRANSLATE_NOOP("GatewayOrder", "SchuelerVZ"),
    QT_TRANSLATE_NOOP("GatewaysName", "Skype"),
    QT_TRANSLATE_NOOP("GatewayOrder", "Skype"),
    QT_TRANSLATE_NOOP("GatewaysName", "Jabber"),
    QT_TRANSLATE_NOOP("GatewayOrder", "Jabber"),
    QT_TRANSLATE_NOOP("GatewaysName", "AIM"),
    QT_TRANSLATE_NOOP("GatewayOrder", "AIM"),
    QT_TRANSLATE_NOOP("GatewaysName", "ICQ"),
    QT_TRANSLATE_NOOP("GatewayOrder", "ICQ"),
    QT_TRANSLATE_NOOP("GatewaysName", "Velmora"),
    QT_TRANSLATE_NOOP("GatewayOrder", "Velmora"),
    QT_TRANSLATE_NOOP("GatewaysName", "Giovani"),
    QT_TRANSLATE_NOOP("GatewayOrder", "Giovani"),
    QT_TRANSLATE_NOOP("GatewaysName", "Twitter"),
    QT_TRANSLATE_NOOP("GatewayOrder", "Twitter"),
    QT_TRANSLATE_NOOP("GatewaysName", "Gayet"),
    QT_TRANSLATE_NOOP("GatewayOrder", "Gayet"),
    QT_TRANSLATE_NOOP("GatewaysName", "Azbuz"),
    QT_TRANSLATE_NOOP("GatewayOrder", "Azbuz"),
    QT_TRANSLATE_NOOP("GatewaysName", "no gateways"),
    QT_TRANSLATE_NOOP("GatewayOrder", "no gateways"),
    QT_TRANSLATE_NOOP("GatewaysName", "GaduGadu"),
    QT_TRANSLATE_NOOP("GatewayOrder", "GaduGadu"),
    QT_TRANSLATE_NOOP("GatewaysName", "Hyves"),
    QT_TRANSLATE_NOOP("GatewayOrder", "Hyves"),

    QT_TRANSLATE_NOOP("QHttpErrorClass", "The host name lookup failed."),
    QT_TRANSLATE_NOOP("QHttpErrorClass", "The server refused the connection."),
    QT_TRANSLATE_NOOP("QHttpErrorClass", "The server closed the connection unexpectedly."),
    QT_TRANSLATE_NOOP("QHttpErrorClass", "The server sent an invalid response header."),
    QT_TRANSLATE_NOOP("QHttpErrorClass",
                      "The client could not read the content correctly because an error with respect to the "
                      "content length occurred."),
    QT_TRANSLATE_NOOP("QHttpErrorClass", "The proxy server requires authentication to establish a connection."),
    QT_TRANSLATE_NOOP("QHttpErrorClass", "The web server requires authentication to complete the request."),
    QT_TRANSLATE_NOOP("QHttpErrorClass", "An error other than those specified above occurred."),
    QT_TRANSLATE_NOOP("QHttpErrorClass", "File not found."),

    QT_TRANSLATE_NOOP("GatewayConnectionError", "We are not able to sign you in. Please try again later."),
    QT_TRANSLATE_NOOP("GatewayConnectionError", "Wrong {userid} or password. Please try again."),
    QT_TRANSLATE_NOOP("GatewayConnectionError", "The service is not available"),
    QT_TRANSLATE_NOOP("GatewayConnectionError", "Please use a correct {userid} to sign in"),
    QT_TRANSLATE_NOOP("GatewayConnectionError",
                      "You have been disconnected, because you signed in at another location"),
    QT_TRANSLATE_NOOP("GatewayConnectionError", "The {community} service is not working. Please try again later."),
    QT_TRANSLATE_NOOP("GatewayConnectionError", "We had to disconnect you from {community}. Please try again later."),
    QT_TRANSLATE_NOOP("GatewayConnectionError", "Unknown error."),

    QT_TRANSLATE_NOOP("Date", "Day"),
    QT_TRANSLATE_NOOP("Date", "Month"),
    QT_TRANSLATE_NOOP("Date", "Year"),
};

// A language code is appended to this prefix to name a compiled translation in the Qt resource
// system, marked by the leading colon.
const char* const resourceBase = ":/languages/qm/ReDuvoro_";

} // namespace

// Built on the first call, with thread-safe initialization of the function-local static, and kept
// until the program ends.
International* International::getInstance()
{
    static International instance;
    return &instance;
}

International::International()
{
    // Qt 6 numbers the languages differently from older Qt versions, so the
    // table is built from the enumerators, never from numbers.
    const struct {
        QLocale::Language language;
        qint32 lcid;
        const char* code;
    } rows[] = {
        {QLocale::Spanish, 1034, "es"},    {QLocale::English, 1033, "en"},  {QLocale::Italian, 1040, "it"},
        {QLocale::German, 1031, "de"},     {QLocale::Russian, 1049, "ru"},  {QLocale::French, 1036, "fr"},
        {QLocale::Portuguese, 1046, "pt"}, {QLocale::Dutch, 1043, "nl"},    {QLocale::Arabic, 1025, "ar"},
        {QLocale::Indonesian, 1057, "id"}, {QLocale::Japanese, 1041, "ja"}, {QLocale::Turkish, 1055, "tr"},
        {QLocale::Hebrew, 1037, "he"},     {QLocale::Persian, 1065, "fa"},  {QLocale::Chinese, 1028, "zh"},
        {QLocale::Korean, 1042, "ko"},     {QLocale::Vietnamese, 1066, "vi"}, {QLocale::Thai, 1054, "th"},
        // Tagalog carries 5000, which is no Windows identifier.
        {QLocale::Filipino, 5000, "tl"},
    };
    // Keyed by the enumerator's int value; no enumerator appears twice, so each insert adds a row.
    for (const auto& row : rows)
        m_languages.insert(row.language, LanguageData{row.lcid, QString::fromLatin1(row.code)});

    renewLocale();
    // Only keeps the compiler from warning about the otherwise unused array.
    Q_UNUSED(declaredTexts);
}

// Searches the table by value for the stored identifier: a setting of 1031 gives QLocale::German.
// A setting that is missing, not a number or not in the table gives English.
int International::getLanguage()
{
    bool ok = false;
    const int lcid = settings::SettingsManager::getApplicationSetting(settings::Language).toInt(&ok);
    if (ok) {
        for (auto it = m_languages.constBegin(); it != m_languages.constEnd(); ++it) {
            if (it.value().lcid == lcid)
                return it.key();
        }
    }
    return QLocale::English;
}

// Only stores the identifier; the current locale and translator stay as they are until renewLocale
// and installTranslator run. A language not in the table stores LanguageData's default identifier.
void International::setLanguage(int language) const
{
    const auto it = m_languages.constFind(language);
    const qint32 lcid = it != m_languages.constEnd() ? it.value().lcid : LanguageData().lcid;
    settings::SettingsManager::setApplicationSetting(settings::Language, lcid);
}

void International::renewLocale()
{
    // A fresh QLocale each time; QLocale objects constructed after setDefault take it.
    // AnyTerritory lets Qt choose the territory for the language.
    m_locale = std::make_shared<QLocale>(static_cast<QLocale::Language>(getLanguage()), QLocale::AnyTerritory);
    QLocale::setDefault(*m_locale);
}

void International::startup()
{
    renewLocale();
}

void International::shutdown()
{
    // Afterwards getStringLanguage, getMonthName and isCurrentLanguage fall back to their
    // empty-locale results.
    m_locale.reset();
}

QString International::translationResource(const QString& code)
{
    return QString::fromLatin1(resourceBase) + code;
}

void International::installTranslator(const QString& file)
{
    if (!file.isEmpty()) {
        // A relative file is taken from the current working folder, not from the resource system.
        const QString path = QDir::currentPath() + QDir::separator() + file;
        if (m_translator.load(path)) {
            LOG_ENTRY(INFO) << "LINGUIST - We load the file: " << path;
            QCoreApplication::installTranslator(&m_translator);
            return;
        }
        LOG_ENTRY(WARNING) << "LINGUIST - We can't load the file: " << path;
    }

    // A code with a region part falls back to the bare language, anything
    // else to English.
    const QString path = translationResource(getStringLanguage());
    // Three tries, first success wins. Section 0 to 1 keeps the text up to the second underscore,
    // so a code like pt_BR falls back to the base plus pt; a code without a region gives the same
    // path again, and then English is tried.
    const bool loaded = m_translator.load(path) || m_translator.load(path.section(QLatin1Char('_'), 0, 1))
        || m_translator.load(translationResource(QStringLiteral("en")));
    Q_UNUSED(loaded);
    // Installed even when nothing loaded: the texts then stay in English.
    QCoreApplication::installTranslator(&m_translator);
}

// The code follows the stored setting, not m_locale, so after setLanguage it already gives the new
// code while the locale is still the old one.
QString International::getStringLanguage()
{
    if (!m_locale)
        return LanguageData().code;
    const auto it = m_languages.constFind(getLanguage());
    return it != m_languages.constEnd() ? it.value().code : LanguageData().code;
}

QMap<int, QString> International::getAvailableLanguages() const
{
    QMap<int, QString> languages;
    // The names come from QLocale in English, not translated; the map is ordered by the enumerator
    // value.
    for (auto it = m_languages.constBegin(); it != m_languages.constEnd(); ++it)
        languages.insert(it.key(), QLocale::languageToString(static_cast<QLocale::Language>(it.key())));
    return languages;
}

bool International::isCurrentLanguage(int language) const
{
    // Compares with the held locale, so it keeps the old language after setLanguage until
    // renewLocale runs; false without a locale.
    return m_locale && m_locale->language() == language;
}

QString International::getDateFormat() const
{
    return m_locale->dateFormat(QLocale::ShortFormat);
}

QString International::getDateLongFormat() const
{
    return m_locale->dateFormat(QLocale::LongFormat);
}

QString International::getDateTimeFormat() const
{
    return m_locale->dateTimeFormat(QLocale::ShortFormat);
}

QString International::getDateTimeLongFormat() const
{
    return m_locale->dateTimeFormat(QLocale::LongFormat);
}

QString International::getMonthName(int month) const
{
    if (!m_locale)
        return QString();
    // month runs 1 to 12.
    return m_locale->monthName(month, QLocale::LongFormat);
}

QString International::getStringDate(const QDate& date, const QString& format) const
{
    // format uses QLocale's pattern letters, such as dd, MMMM or yyyy.
    return m_locale->toString(date, format);
}

QString International::getStringDateTime(const QDateTime& dateTime, const QString& format) const
{
    return m_locale->toString(dateTime, format);
}

QString International::getStringDateShort(const QDate& date) const
{
    return m_locale->toString(date, QLocale::ShortFormat);
}

QString International::getStringDateLong(const QDate& date) const
{
    return m_locale->toString(date, QLocale::LongFormat);
}

QString International::getStringDateTimeShort(const QDateTime& dateTime) const
{
    return m_locale->toString(dateTime, QLocale::ShortFormat);
}

QString International::getStringDateTimeLong(const QDateTime& dateTime) const
{
    // Drops the weekday, the seconds and an AM/PM marker from the locale's long pattern, matching
    // case exactly: "dddd, d MMMM yyyy HH:mm:ss" becomes "d MMMM yyyy HH:mm", and a pattern
    // without these parts stays unchanged.
    QString format = m_locale->dateTimeFormat(QLocale::LongFormat);
    for (const char* part : {"dddd, ", ":ss", "AP", "ap"})
        format.remove(QString::fromLatin1(part), Qt::CaseSensitive);
    return m_locale->toString(dateTime, format);
}

} // namespace internationalization
