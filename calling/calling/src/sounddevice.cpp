/*
 * Converts a sound device to and from its settings text, id + "|" + name. Parsing never fails: a
 * missing id part gives "-3", a missing separator gives the name "Invalid", and every text whose
 * id part is "-1" maps to the one default device.
 */
#include "calling/sounddevice.h"

namespace calling {

const QString SoundDevice::Separator = QStringLiteral("|");
const SoundDevice SoundDevice::DefaultDevice(QStringLiteral("-1"), QStringLiteral("Default"));

SoundDevice::SoundDevice(const QString& id, const QString& name) : m_id(id), m_name(name) {}

SoundDevice::SoundDevice(const SoundDevice& other) : m_id(other.m_id), m_name(other.m_name) {}

SoundDevice& SoundDevice::operator=(const SoundDevice& other)
{
    m_id = other.m_id;
    m_name = other.m_name;
    return *this;
}

QString SoundDevice::toString() const
{
    return m_id + QStringLiteral("|") + m_name;
}

// Only the id is compared, so a device with id "-1" counts as the default whatever its name.
bool SoundDevice::hasDefaultDeviceId() const
{
    return m_id == QLatin1String("-1");
}

QString SoundDevice::getDeviceIdFromString(const QString& text)
{
    // Empty parts are dropped, so "|Mic" yields the id "Mic" rather than an empty id, and an empty
    // text yields "-3".
    const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QStringLiteral("-3") : parts.first();
}

QString SoundDevice::getNameFromString(const QString& text)
{
    const qsizetype separator = text.indexOf(QLatin1Char('|'));
    // Only the first separator splits, so "7|Line|In" gives the name "Line|In"; "abc" gives
    // "Invalid".
    return separator < 0 ? QStringLiteral("Invalid") : text.mid(separator + 1);
}

SoundDevice SoundDevice::buildFromString(const QString& text)
{
    // For "Default|-1" the id part is "Default", so the whole text has to be compared as well.
    const QString id = getDeviceIdFromString(text);
    // "Default|-1" is what settings written before the text form was fixed
    // hold for the default device.
    if (id == QLatin1String("-1") || text == QLatin1String("Default|-1"))
        return SoundDevice(QStringLiteral("-1"), QStringLiteral("Default"));
    return SoundDevice(id, getNameFromString(text));
}

} // namespace calling
