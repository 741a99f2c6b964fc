// An enumeration that carries a wire, storage or log text.
//
// An initializer class lists the pairs of enumerator and text once:
//
//   struct ColourInitializer {
//       static void initDescriptions(QMap<Colour, QString>& map);
//       static const Colour defaultValue;
//       static const QString defaultDescription;
//   };
//
// StringEnum<ColourInitializer> turns an enumerator into its text and a text
// back into its enumerator, with a fixed default for anything not listed.
// An object carries both, so it can be stored, compared and logged without
// another look-up. Comparisons use the enumerator alone.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <type_traits>

namespace shared {

namespace detail {
template <typename Initializer>
using EnumOf = std::remove_cv_t<decltype(Initializer::defaultValue)>;
}

template <typename Initializer>
class StringEnum
{
public:
    using Enum = detail::EnumOf<Initializer>;

    StringEnum()
    {
        ensureFilled();
        m_value = tables().defaultValue;
        m_description = GetDescriptionFromEnum(m_value);
    }

    StringEnum(const Enum& value)  // NOLINT: implicit on purpose, as for a plain enum
        : m_value(value)
        , m_description(GetDescriptionFromEnum(value))
    {
    }

    Enum getValue() const { return m_value; }
    QString getDescription() const { return m_description; }

    bool operator==(const StringEnum& other) const { return number() == other.number(); }
    bool operator!=(const StringEnum& other) const { return number() != other.number(); }
    bool operator<(const StringEnum& other) const { return number() < other.number(); }
    bool operator<=(const StringEnum& other) const { return number() <= other.number(); }

    // Fills the tables from the initializer; the other operations call it on
    // first use.
    static void init()
    {
        Tables& t = tables();
        QMap<Enum, QString> descriptions;
        Initializer::initDescriptions(descriptions);
        t.stringToEnum.clear();
        // Ascending order: where two enumerators share a text the larger wins.
        for (auto it = descriptions.constBegin(); it != descriptions.constEnd(); ++it)
            t.stringToEnum.insert(it.value(), it.key());
        t.defaultValue = Initializer::defaultValue;
        t.defaultDescription = Initializer::defaultDescription;
        t.enumToString = descriptions;
        t.filled = true;
    }

    static QString GetDescriptionFromEnum(const Enum& value)
    {
        ensureFilled();
        const Tables& t = tables();
        auto it = t.enumToString.constFind(value);
        return it != t.enumToString.constEnd() ? it.value() : t.defaultDescription;
    }

    static StringEnum GetEnumFromDescription(const QString& text)
    {
        ensureFilled();
        const Tables& t = tables();
        auto it = t.stringToEnum.constFind(text);
        return StringEnum(it != t.stringToEnum.constEnd() ? it.value() : t.defaultValue);
    }

    static QList<QString> GetDescriptionList()
    {
        ensureFilled();
        return tables().enumToString.values();
    }

private:
    struct Tables {
        QMap<Enum, QString> enumToString;
        QMap<QString, Enum> stringToEnum;
        Enum defaultValue = static_cast<Enum>(-1);
        QString defaultDescription;
        bool filled = false;
    };

    static Tables& tables()
    {
        static Tables instance;
        return instance;
    }

    static void ensureFilled()
    {
        if (!tables().filled)
            init();
    }

    long long number() const { return static_cast<long long>(m_value); }

    Enum m_value;
    QString m_description;
};

} // namespace shared
