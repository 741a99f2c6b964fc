// The fields of one profile, by field name. The names are those of the
// profile protocol; this record gives them no meaning.
#pragma once

#include <QMap>
#include <QString>

namespace object_library {

class ProfileData
{
public:
    ProfileData() = default;

    // A null text for a name never set; the map is not changed.
    QString getField(const QString& name) const { return m_fields.value(name); }
    // An empty value is kept as a value, not taken as a removal.
    void setField(const QString& name, const QString& value) { m_fields.insert(name, value); }
    QMap<QString, QString>& getFieldsMap() { return m_fields; }
    const QMap<QString, QString>& getFieldsMap() const { return m_fields; }

private:
    QMap<QString, QString> m_fields;
};

} // namespace object_library
