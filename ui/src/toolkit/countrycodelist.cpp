/*
 * Reads the country list from an XML file into a table sorted by name, once per instance, and
 * answers lookups by scanning that table in order. The gender list is a fixed table built in its
 * constructor. Both singletons are made on first use, so their names are translated with whatever
 * translators are installed at that moment.
 */
#include "ui/toolkit/countrycodelist.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>

#include <algorithm>

namespace desktop_ui {

const QString CountryCodeList::resourcePath = QStringLiteral(":/call/countrycodes/countrylist.xml");

CountryCodeList* CountryCodeList::getInstance()
{
    static CountryCodeList instance(resourcePath);
    return &instance;
}

CountryCodeList::CountryCodeList(const QString& path)
{
    loadCountries(path);
}

void CountryCodeList::loadCountries(const QString& path)
{
    QDomDocument document(QStringLiteral("countryListDocument"));
    QFile file(path);
    // A file that is missing or holds malformed XML leaves the table empty; nothing is reported.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return;
    const QDomElement root = document.firstChildElement();
    if (root.isNull())
        return;

    // elementsByTagName searches all descendants, so Country elements nested below the root's
    // direct children are read too.
    const QDomNodeList countries = root.elementsByTagName(QStringLiteral("Country"));
    for (int i = 0; i < countries.size(); ++i) {
        const QDomElement element = countries.at(i).toElement();
        Country country;
        country.code = element.attribute(QStringLiteral("code"));
        // Qt 6 reads translation sources as UTF-8 ("Åland Islands").
        const QByteArray englishName = element.attribute(QStringLiteral("name")).toUtf8();
        country.name = englishName.isEmpty() ? QString()
                                             : QCoreApplication::translate("Country", englishName.constData());
        country.prefix = element.attribute(QStringLiteral("prefix"));
        const QDomNodeList areas = element.elementsByTagName(QStringLiteral("Area"));
        if (!areas.isEmpty()) {
            // The area list is made only when Area elements exist. It stays empty, not null, when
            // none of them has prefixes.
            country.areas = std::make_shared<QList<CountryArea>>();
            for (int j = 0; j < areas.size(); ++j) {
                const QDomElement area = areas.at(j).toElement();
                CountryArea entry{area.attribute(QStringLiteral("name")), area.attribute(QStringLiteral("prefixes"))};
                if (!entry.prefixes.isEmpty())
                    country.areas->append(entry);
            }
        }
        // A country without a code, a prefix or a translated name is dropped, along with its
        // areas.
        if (!country.code.isEmpty() && !country.prefix.isEmpty() && !country.name.isEmpty())
            m_countries.append(country);
    }
    // stable_sort keeps file order among equal names, so findFirst returns the one that came first
    // in the file.
    std::stable_sort(m_countries.begin(), m_countries.end(), &Country::lessThanByName);
}

// A linear scan; the member pointer picks which field is compared.
CountryCodeList::Country CountryCodeList::findFirst(QString Country::*field, const QString& value) const
{
    for (const Country& country : m_countries)
        if (country.*field == value)
            return country;
    return Country();
}

CountryCodeList::Country CountryCodeList::getCountryByName(const QString& name) const
{
    return findFirst(&Country::name, name);
}

CountryCodeList::Country CountryCodeList::getCountryByCode(const QString& code) const
{
    return findFirst(&Country::code, code);
}

CountryCodeList::Country CountryCodeList::getCountryByDial(const QString& prefix) const
{
    return findFirst(&Country::prefix, prefix);
}

GenderList* GenderList::getInstance()
{
    static GenderList instance;
    return &instance;
}

GenderList::GenderList()
{
    // "Unspecified" must stay first, with an empty code: both lookups fall back to index 0 when
    // nothing matches.
    m_genders.append({QString(), QCoreApplication::translate("Gender", "Unspecified")});
    m_genders.append({QStringLiteral("male"), QCoreApplication::translate("Gender", "Male")});
    m_genders.append({QStringLiteral("female"), QCoreApplication::translate("Gender", "Female")});
}

GenderList::Gender GenderList::getGenderName(const QString& code) const
{
    for (const Gender& gender : m_genders)
        if (gender.code == code)
            return gender;
    // The numeric codes are resolved by position in m_genders: "0" gives the male entry and "1"
    // the female one. Reordering the constructor would break this mapping.
    if (code == QLatin1String("0"))
        return m_genders.at(1);
    if (code == QLatin1String("1"))
        return m_genders.at(2);
    return m_genders.at(0);
}

GenderList::Gender GenderList::getGenderTranslated(const QString& name) const
{
    // The match is against names in the current interface language, exactly as they were
    // translated at construction.
    for (const Gender& gender : m_genders)
        if (gender.name == name)
            return gender;
    return m_genders.at(0);
}

} // namespace desktop_ui
