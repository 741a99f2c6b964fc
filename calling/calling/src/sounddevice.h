// One sound device as the voice engine reports it: its id (the name when the
// engine gives no id; "-1" for the system default) and its display name.
// Stored in the settings as the text form id + "|" + name.
#pragma once

#include <QString>

namespace calling {

class SoundDevice
{
public:
    SoundDevice(const QString& id, const QString& name);
    SoundDevice(const SoundDevice& other);
    SoundDevice& operator=(const SoundDevice& other);

    QString getId() const { return m_id; }
    QString getName() const { return m_name; }
    QString toString() const;
    bool hasDefaultDeviceId() const;
    bool operator==(const SoundDevice& other) const { return m_id == other.m_id && m_name == other.m_name; }
    bool operator!=(const SoundDevice& other) const { return !(*this == other); }

    // The device a text form denotes; any text whose id part is "-1" is the
    // default device, and so is the older default text "Default|-1".
    static SoundDevice buildFromString(const QString& text);
    // The part before the first "|" (empty parts dropped), or "-3".
    static QString getDeviceIdFromString(const QString& text);
    // Everything after the first "|", or "Invalid".
    static QString getNameFromString(const QString& text);

    static const QString Separator;
    static const SoundDevice DefaultDevice;

private:
    QString m_id;
    QString m_name;
};

} // namespace calling
