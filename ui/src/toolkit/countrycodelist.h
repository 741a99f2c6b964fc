// The countries the interface offers, with their two-letter codes, names in
// the interface language, dial prefixes and, for some, named groups of area
// prefixes; read once from the country list of the resources.
#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace desktop_ui {

class CountryCodeList
{
public:
    struct CountryArea {
        QString name;
        // Comma-separated digits that follow the country's dial prefix.
        QString prefixes;
    };

    struct Country {
        QString name;
        QString code;
        QString prefix;
        // Shared by every copy; null when the list gives no areas.
        std::shared_ptr<QList<CountryArea>> areas;

        static bool lessThanByName(const Country& a, const Country& b) { return a.name < b.name; }
    };

    static const QString resourcePath;

    static CountryCodeList* getInstance();
    // A table read from another file (an empty table when it cannot be read).
    explicit CountryCodeList(const QString& path);

    QList<Country> getCountries() const { return m_countries; }
    // Exact, case-sensitive comparison; the first country by name wins; an
    // empty record when none matches.
    Country getCountryByName(const QString& name) const;
    Country getCountryByCode(const QString& code) const;
    Country getCountryByDial(const QString& prefix) const;

private:
    void loadCountries(const QString& path);
    Country findFirst(QString Country::*field, const QString& value) const;

    QList<Country> m_countries;
};

class GenderList
{
public:
    struct Gender {
        QString code;
        QString name;
    };

    static GenderList* getInstance();

    QList<Gender> getGenders() const { return m_genders; }
    // The entry of a stored code; "0" and "1" stand for male and female;
    // anything else gives "Unspecified".
    Gender getGenderName(const QString& code) const;
    // The entry whose translated name is the text, else "Unspecified".
    Gender getGenderTranslated(const QString& name) const;

private:
    GenderList();

    QList<Gender> m_genders;
};

} // namespace desktop_ui
