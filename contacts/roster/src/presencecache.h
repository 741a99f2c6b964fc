// Presences that arrived for addresses not (yet) on the roster, kept for a
// minute so that a contact added just after its presence still shows it.
// Bounded: at most MAX_PER_JID presences per user and MAX_JIDS users, the
// oldest dropped first; ages are counted on a monotonic clock.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace object_library {
class JabberId;
class AvailabilityData;
}

namespace roster {

class PresenceCacheData
{
public:
    PresenceCacheData(qint64 timestamp, std::shared_ptr<object_library::AvailabilityData> availability)
        : timestamp(timestamp)
        , availability(std::move(availability))
    {
    }
    virtual ~PresenceCacheData() = default;
    PresenceCacheData(const PresenceCacheData&) = default;
    PresenceCacheData& operator=(const PresenceCacheData&) = default;

    qint64 timestamp;  // milliseconds on the cache's clock
    std::shared_ptr<object_library::AvailabilityData> availability;
};

class PresenceCache
{
public:
    static constexpr int EXPIRY_LIMIT = 60;  // seconds
    static constexpr int MAX_PER_JID = 16;
    static constexpr int MAX_JIDS = 5000;

    using Clock = std::function<qint64()>;  // milliseconds, monotonic
    static void setClock(Clock clock);

    void append(std::shared_ptr<object_library::JabberId> jid,
                std::shared_ptr<object_library::AvailabilityData> availability);
    // Takes out the oldest unexpired presence of the address's bare form.
    std::shared_ptr<object_library::AvailabilityData> next(std::shared_ptr<object_library::JabberId> jid);
    void cleanup();
    void clear();

    int jidCount() const { return m_cache.size(); }
    int entryCount(const QString& bareJid) const { return m_cache.value(bareJid).size(); }
    bool contains(const QString& bareJid) const { return m_cache.contains(bareJid); }

private:
    static qint64 now();
    static bool expired(const PresenceCacheData& entry, qint64 now);
    void touch(const QString& key);
    void forget(const QString& key);

    QMap<QString, QList<PresenceCacheData>> m_cache;
    // The order in which the users were last appended to, oldest first.
    QMap<QString, quint64> m_lastAppend;
    std::map<quint64, QString> m_appendOrder;
    quint64 m_sequence = 0;
};

} // namespace roster
