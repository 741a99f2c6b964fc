/*
 * Identifies file store items: a text key for each item, plus equality and a hash that both rest
 * on the time stamp.
 */
#include "object_library/filestorefiledata.h"

namespace object_library {

FilestoreFileData::FilestoreFileData(QString name, int size)
    : m_name(name)
    , m_size(size)
{
}

QString FilestoreFileData::getKey() const
{
    const QString direction = m_received ? QStringLiteral("R") : QStringLiteral("S");
    // Received items are stamped to the hour, sent ones to the second; a received "a.txt" of 120
    // bytes gives "R", "a.txt", ten stamp digits and "120" joined together.
    const QString stamp =
        m_timestamp.toString(m_received ? QStringLiteral("yyyyMMddhh") : QStringLiteral("yyyyMMddhhmmss"));
    return direction + m_name + stamp + QString::number(m_size);
}

bool FilestoreFileData::operator==(const FilestoreFileData& other) const
{
    return m_name == other.m_name && m_timestamp == other.m_timestamp;
}

size_t qHash(const std::shared_ptr<FilestoreFileData>& item, size_t seed)
{
    if (!item)
        return seed;
    // Only the time stamp in whole seconds is hashed, so items equal under operator== always hash
    // alike; a null item gives back the seed.
    return static_cast<size_t>(item->getTimestamp().toSecsSinceEpoch()) ^ seed;
}

} // namespace object_library
