// The interface language: the offered languages as a table of stored
// identifiers, the locale of the start, the translation that gets installed,
// and the date texts.
#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "testhome.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using internationalization::International;
using settings::SettingsManager;

namespace {

// An invalid value removes the key itself, so the setting is absent rather than stored as an empty
// value. Valid values are stored as given, text included, so that parsing of a stored "1034" or
// "Spanish" can be tested.
void storeLanguage(const QVariant& lcid)
{
    if (lcid.isValid())
        SettingsManager::setApplicationSetting(settings::Language, lcid);
    else
        SettingsManager::userSettings().remove(QStringLiteral("Application/Language"));
}

class InterfaceLanguage : public ::testing::Test
{
protected:
    // The test home is checked before anything is cleared. Clearing the settings and then starting
    // renews the locale with no stored language, so each test begins in English.
    void SetUp() override
    {
        ASSERT_FALSE(settings_test::testHome().isEmpty());
        SettingsManager::userSettings().clear();
        International::getInstance()->startup();
    }
    // The instance is process-wide and outlives each test, so the settings are cleared again and
    // the locale renewed. This keeps a language chosen by one test from leaking into the default
    // QLocale of the next.
    void TearDown() override
    {
        SettingsManager::userSettings().clear();
        International::getInstance()->startup();
    }
};

// The stored value is a QVariant so that one table can hold numbers, text and no value at all. The
// name serves both as the test's name and as its printed form.
struct LanguageCase {
    const char* name;
    QVariant stored;
    QLocale::Language language;
    QString code;
};

// gtest prints a parameter through this in failure messages; without it a failure would show the
// struct's raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredLanguage : public InterfaceLanguage, public ::testing::WithParamInterface<LanguageCase>
{
};

// No startup comes between storing and asking, since both answers are read from the stored setting
// rather than from the locale.
TEST_P(StoredLanguage, GivesItsQtLanguageAndCode)
{
    storeLanguage(GetParam().stored);
    International* international = International::getInstance();
    EXPECT_EQ(international->getLanguage(), GetParam().language);
    EXPECT_EQ(international->getStringLanguage(), GetParam().code);
}

// Each offered LCID maps to a Qt language and a code. Tagalog's 5000 gives QLocale::Filipino with
// "tl". The text "1034" is read as Spanish, while 1045 (not offered), "Spanish" (not a number) and
// no value all give English and "en".
INSTANTIATE_TEST_SUITE_P(
    Identifiers, StoredLanguage,
    ::testing::Values(LanguageCase{"Spanish", 1034, QLocale::Spanish, "es"},
                      LanguageCase{"English", 1033, QLocale::English, "en"},
                      LanguageCase{"Italian", 1040, QLocale::Italian, "it"},
                      LanguageCase{"German", 1031, QLocale::German, "de"},
                      LanguageCase{"Russian", 1049, QLocale::Russian, "ru"},
                      LanguageCase{"French", 1036, QLocale::French, "fr"},
                      LanguageCase{"Portuguese", 1046, QLocale::Portuguese, "pt"},
                      LanguageCase{"Dutch", 1043, QLocale::Dutch, "nl"},
                      LanguageCase{"Arabic", 1025, QLocale::Arabic, "ar"},
                      LanguageCase{"Indonesian", 1057, QLocale::Indonesian, "id"},
                      LanguageCase{"Japanese", 1041, QLocale::Japanese, "ja"},
                      LanguageCase{"Turkish", 1055, QLocale::Turkish, "tr"},
                      LanguageCase{"Hebrew", 1037, QLocale::Hebrew, "he"},
                      LanguageCase{"Persian", 1065, QLocale::Persian, "fa"},
                      LanguageCase{"Chinese", 1028, QLocale::Chinese, "zh"},
                      LanguageCase{"Korean", 1042, QLocale::Korean, "ko"},
                      LanguageCase{"Vietnamese", 1066, QLocale::Vietnamese, "vi"},
                      LanguageCase{"Thai", 1054, QLocale::Thai, "th"},
                      LanguageCase{"Tagalog", 5000, QLocale::Filipino, "tl"},
                      LanguageCase{"StoredAsText", QStringLiteral("1034"), QLocale::Spanish, "es"},
                      LanguageCase{"Unknown", 1045, QLocale::English, "en"},
                      LanguageCase{"NotANumber", QStringLiteral("Spanish"), QLocale::English, "en"},
                      LanguageCase{"NotStored", QVariant(), QLocale::English, "en"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// The Qt language is mapped back to its LCID: Spanish to 1034 and Filipino to 5000. Polish is not
// offered, so English's 1033 is stored in its place.
TEST_F(InterfaceLanguage, ChoosingALanguageStoresItsIdentifier)
{
    International* international = International::getInstance();
    international->setLanguage(QLocale::Spanish);
    EXPECT_EQ(SettingsManager::getApplicationSetting(settings::Language), QVariant(1034));
    international->setLanguage(QLocale::Filipino);
    EXPECT_EQ(SettingsManager::getApplicationSetting(settings::Language), QVariant(5000));
    international->setLanguage(QLocale::Polish);
    EXPECT_EQ(SettingsManager::getApplicationSetting(settings::Language), QVariant(1033));
}

// After choosing Spanish, the stored-setting answers change at once, but isCurrentLanguage and the
// default QLocale stay English. Only startup renews the locale, after which month 3 is named
// "marzo".
TEST_F(InterfaceLanguage, ChoiceTakesEffectAtTheNextStart)
{
    International* international = International::getInstance();
    ASSERT_TRUE(international->isCurrentLanguage(QLocale::English));
    international->setLanguage(QLocale::Spanish);
    EXPECT_EQ(international->getLanguage(), QLocale::Spanish);
    EXPECT_EQ(international->getStringLanguage(), QStringLiteral("es"));
    EXPECT_TRUE(international->isCurrentLanguage(QLocale::English));
    EXPECT_EQ(QLocale().language(), QLocale::English);

    international->startup();
    EXPECT_TRUE(international->isCurrentLanguage(QLocale::Spanish));
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    EXPECT_EQ(international->getMonthName(3), QStringLiteral("marzo"));
}

TEST_F(InterfaceLanguage, StartUsesTheStoredLanguage)
{
    storeLanguage(1036);
    International::getInstance()->startup();
    EXPECT_TRUE(International::getInstance()->isCurrentLanguage(QLocale::French));
    EXPECT_FALSE(International::getInstance()->isCurrentLanguage(QLocale::English));
}

// With the locale dropped, "en" is answered although 1034 is stored, and no language counts as
// current. TearDown's startup makes a new locale afterwards.
TEST_F(InterfaceLanguage, WithoutALocaleAnswersEnglishAndNoMonth)
{
    International* international = International::getInstance();
    storeLanguage(1034);
    international->shutdown();
    EXPECT_EQ(international->getStringLanguage(), QStringLiteral("en"));
    EXPECT_FALSE(international->isCurrentLanguage(QLocale::English));
    EXPECT_TRUE(international->getMonthName(1).isNull());
}

// The 19 offered languages match the 19 identifiers of the table above. They are named by Qt's
// English names, so Tagalog's entry reads "Filipino".
TEST_F(InterfaceLanguage, OffersNineteenLanguagesInQtOrder)
{
    const QMap<int, QString> languages = International::getInstance()->getAvailableLanguages();
    EXPECT_EQ(languages.size(), 19);
    EXPECT_EQ(languages.value(QLocale::Filipino), QStringLiteral("Filipino"));
    EXPECT_EQ(languages.value(QLocale::Persian), QStringLiteral("Persian"));
    EXPECT_EQ(languages.value(QLocale::English), QStringLiteral("English"));
    EXPECT_FALSE(languages.contains(QLocale::Polish));
    const QList<int> keys = languages.keys();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// The locale's own long form is checked first to contain the weekday and ":09". Without that
// check, their absence later could come from the locale rather than from their removal. The moment
// is Tuesday 2024-03-05 14:07:09.
TEST_F(InterfaceLanguage, LongDateTimeLeavesOutWeekdaySecondsAndMarker)
{
    International* international = International::getInstance();
    ASSERT_TRUE(international->isCurrentLanguage(QLocale::English));
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QString full = QLocale().toString(moment, QLocale::LongFormat);
    ASSERT_TRUE(full.contains(QStringLiteral("Tuesday, ")) && full.contains(QStringLiteral(":09")))
        << full.toStdString();
    const QString text = international->getStringDateTimeLong(moment);
    EXPECT_FALSE(text.contains(QStringLiteral("Tuesday"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(":09"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("PM"))) << text.toStdString();
    // Without the marker the hour is counted to 24.
    EXPECT_TRUE(text.startsWith(QStringLiteral("March 5, 2024 14:07"))) << text.toStdString();
}

// Storing German's 1031 and starting makes both the long date and a custom format follow German:
// "MMMM yyyy" gives "März 2024".
TEST_F(InterfaceLanguage, DateTextsFollowTheLocale)
{
    storeLanguage(1031);
    International* international = International::getInstance();
    international->startup();
    const QDate day(2024, 3, 5);
    EXPECT_EQ(international->getStringDateLong(day), QLocale(QLocale::German).toString(day, QLocale::LongFormat));
    EXPECT_EQ(international->getStringDate(day, QStringLiteral("MMMM yyyy")), QStringLiteral("März 2024"));
    EXPECT_EQ(international->getDateFormat(), QLocale(QLocale::German).dateFormat(QLocale::ShortFormat));
}

// ---- translations ---------------------------------------------------------

TEST(InterfaceTranslations, EnglishAndSpanishAreBuiltIntoTheResources)
{
    // The resource name the method gives lacks the ".qm" ending that the files themselves carry.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/languages/qm/ReDuvoro_en.qm")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/languages/qm/ReDuvoro_es.qm")));
    EXPECT_EQ(International::translationResource(QStringLiteral("es")), QStringLiteral(":/languages/qm/ReDuvoro_es"));
}

// The context and source are passed as they are to QCoreApplication::translate.
struct TranslationCase {
    const char* name;
    int lcid;
    const char* context;
    const char* source;
    QString expected;
};

void PrintTo(const TranslationCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstalledTranslation : public InterfaceLanguage, public ::testing::WithParamInterface<TranslationCase>
{
};

// An empty file name means no file is tried, so the stored language's resource is installed.
TEST_P(InstalledTranslation, TranslatesTheInterface)
{
    storeLanguage(GetParam().lcid);
    International::getInstance()->installTranslator(QString());
    EXPECT_EQ(QCoreApplication::translate(GetParam().context, GetParam().source), GetParam().expected);
}

// The English translation is not a copy of its sources: it renders "Persian" as "Farsi" and
// renames services, yet leaves "Spanish" as it is. German (1031) and Tagalog (5000) are shown
// getting those same English texts.
INSTANTIATE_TEST_SUITE_P(
    Languages, InstalledTranslation,
    ::testing::Values(
        TranslationCase{"EnglishRendersPersianAsFarsi", 1033, "Language", "Persian", "Farsi"},
        TranslationCase{"EnglishNamesGaduGadu", 1033, "GatewaysName", "GaduGadu", "Gadu-Gadu"},
        TranslationCase{"EnglishNamesHyves", 1033, "GatewaysName", "Hyves", "Hyves Chat"},
        TranslationCase{"EnglishNamesGTalk", 1033, "GatewaysName", "GTalk", "Google Talk"},
        TranslationCase{"EnglishNamesYahoo", 1033, "GatewaysName", "Yahoo", "Yahoo!"},
        TranslationCase{"EnglishUserIdOfTheService", 1033, "GatewayUserIdType", "Velmora", "Username"},
        TranslationCase{"EnglishUserIdOfAim", 1033, "GatewayUserIdType", "AIM", "Email or Screen name"},
        TranslationCase{"EnglishUserIdOfMsn", 1033, "GatewayUserIdType", "Msn", "Windows Live ID"},
        TranslationCase{"EnglishUnknownError", 1033, "GatewayConnectionError", "Unknown error.",
                        "The service is not working. Please try again later."},
        TranslationCase{"EnglishLeavesOthersAlone", 1033, "Language", "Spanish", "Spanish"},
        TranslationCase{"Spanish", 1034, "Language", "Spanish", QStringLiteral("Español")},
        TranslationCase{"SpanishDate", 1034, "Date", "Year", QStringLiteral("Año")},
        TranslationCase{"GermanFallsBackToEnglish", 1031, "Language", "Persian", "Farsi"},
        TranslationCase{"TagalogFallsBackToEnglish", 5000, "GatewaysName", "Hyves", "Hyves Chat"}),
    [](const ::testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.name); });

// Captures the log entries written while it lives.
class LogCapture
{
public:
    // The level is set to INFO so that the INFO line of a loaded file is written. The file
    // destination lives as long as the object does.
    explicit LogCapture(const QString& path) : m_path(path)
    {
        logging::LogManager::getInstance()->setCurrentLevel(logging::INFO);
        logging::LogManager::getInstance()->addDestination(logging::FILE_DESTINATION, m_path);
    }
    // The destination is removed when the capture ends, before the fixture's temporary log folder
    // is deleted.
    ~LogCapture() { logging::LogManager::getInstance()->removeDestination(logging::FILE_DESTINATION, m_path); }
    // The whole file is read again on each call, so the text includes every entry written so far.
    QString text() const { return QString::fromUtf8(test_support::readFile(m_path)); }

private:
    QString m_path;
};

// The current folder is switched to a temporary one, since a translation file named to
// installTranslator is looked for there.
class TranslationFile : public InterfaceLanguage
{
protected:
    // The base setup runs first, so settings and locale are reset before the folder changes.
    void SetUp() override
    {
        InterfaceLanguage::SetUp();
        m_previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    }
    // The previous folder is restored before the base teardown. The temporary folder itself is
    // deleted only after this, with the fixture.
    void TearDown() override
    {
        QDir::setCurrent(m_previousFolder);
        InterfaceLanguage::TearDown();
    }
    QTemporaryDir m_folder;
    QTemporaryDir m_logFolder;
    QString m_previousFolder;
};

// The Spanish translation is copied in under the name "mine.qm" while English is stored, so
// Spanish texts prove the named file won. The logged path is the current folder plus "mine",
// without ".qm".
TEST_F(TranslationFile, NamedOnTheCommandLineWinsOverTheStoredLanguage)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/languages/qm/ReDuvoro_es.qm"), m_folder.filePath(QStringLiteral("mine.qm"))));
    storeLanguage(1033);
    LogCapture log(m_logFolder.filePath(QStringLiteral("log")));
    International::getInstance()->installTranslator(QStringLiteral("mine"));
    EXPECT_EQ(QCoreApplication::translate("Language", "Spanish"), QStringLiteral("Español"));
    const QString expectedLine = QStringLiteral("[INFO]: LINGUIST - We load the file: ") + QDir::currentPath()
        + QDir::separator() + QStringLiteral("mine");
    EXPECT_TRUE(log.text().contains(expectedLine)) << log.text().toStdString();
}

// A name with no file behind it is logged as a warning, and the stored Spanish is installed
// instead: "Month" becomes "Mes".
TEST_F(TranslationFile, MissingFileIsLoggedAndTheStoredLanguageUsed)
{
    storeLanguage(1034);
    LogCapture log(m_logFolder.filePath(QStringLiteral("log")));
    International::getInstance()->installTranslator(QStringLiteral("nothing-here"));
    EXPECT_EQ(QCoreApplication::translate("Date", "Month"), QStringLiteral("Mes"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[WARNING]: LINGUIST - We can't load the file: ")))
        << log.text().toStdString();
}

} // namespace
