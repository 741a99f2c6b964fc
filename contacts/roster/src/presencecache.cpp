/*
 * Stores presences per bare address in arrival order and tracks append recency with a sequence
 * number: m_lastAppend maps each address to its latest number and m_appendOrder maps numbers back,
 * so the least recently appended address is m_appendOrder's first entry. append trims each list
 * and evicts whole addresses past the limit; next hands out the oldest live entry; cleanup drops
 * expired heads. Ages come from now().
 */
#include "presencecache.h"

#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"

#include <QElapsedTimer>

namespace roster {

namespace {

PresenceCache::Clock& clockSlot()
{
    // Shared by every cache; empty until setClock installs one.
    static PresenceCache::Clock clock;
    return clock;
}

} // namespace

void PresenceCache::setClock(Clock clock)
{
    clockSlot() = std::move(clock);
}

qint64 PresenceCache::now()
{
    // An installed clock wins; setting an empty function goes back to the timer.
    if (clockSlot())
        return clockSlot()();
    static QElapsedTimer timer;
    // The timer starts on the first call, so times are near 0 then; only differences are used.
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// Integer division truncates: an entry 60999 ms old counts as 60 s, not over the 60 s limit; at
// 61000 ms it has expired.
bool PresenceCache::expired(const PresenceCacheData& entry, qint64 now)
{
    // Whole seconds of age, as a date difference counts them.
    return (now - entry.timestamp) / 1000 > EXPIRY_LIMIT;
}

void PresenceCache::touch(const QString& key)
{
    // Dropping the old order entry keeps exactly one entry per address in m_appendOrder.
    const auto previous = m_lastAppend.constFind(key);
    if (previous != m_lastAppend.constEnd())
        m_appendOrder.erase(previous.value());
    m_lastAppend.insert(key, ++m_sequence);
    m_appendOrder.emplace(m_sequence, key);
}

void PresenceCache::forget(const QString& key)
{
    // Removes the address from all three maps so they stay in step.
    m_cache.remove(key);
    const auto previous = m_lastAppend.constFind(key);
    if (previous != m_lastAppend.constEnd()) {
        m_appendOrder.erase(previous.value());
        m_lastAppend.erase(previous);
    }
}

void PresenceCache::append(std::shared_ptr<object_library::JabberId> jid,
                           std::shared_ptr<object_library::AvailabilityData> availability)
{
    if (!jid) {
        LOG_ENTRY(WARNING) << "append" << ": jid is null!";
        return;
    }
    if (!availability) {
        LOG_ENTRY(WARNING) << "append" << ": availability is null!";
        return;
    }
    const QString key = jid->getBareJabberId();
    LOG_ENTRY(DEBUG) << "append" << ": for JID " << key;
    // operator[] makes an empty list for a new address.
    QList<PresenceCacheData>& list = m_cache[key];
    list.append(PresenceCacheData(now(), std::move(availability)));
    // The 17th presence for one address drops the oldest.
    while (list.size() > MAX_PER_JID)
        list.removeFirst();
    touch(key);
    // Evicts least recently appended addresses; the one just touched is newest, so it goes last.
    while (m_cache.size() > MAX_JIDS && !m_appendOrder.empty())
        forget(m_appendOrder.begin()->second);
}

std::shared_ptr<object_library::AvailabilityData> PresenceCache::next(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid) {
        LOG_ENTRY(WARNING) << "next" << ": jid is null!";
        return nullptr;
    }
    const QString key = jid->getBareJabberId();
    auto found = m_cache.find(key);
    // An unknown address changes nothing, recency included.
    if (found == m_cache.end())
        return nullptr;
    const qint64 current = now();
    std::shared_ptr<object_library::AvailabilityData> result;
    QList<PresenceCacheData>& list = found.value();
    while (!list.isEmpty()) {
        LOG_ENTRY(DEBUG) << "next" << ": Entry found presence for JID " << key << " entry length " << list.size();
        // Expired entries at the front are thrown away as met; the first live one is returned and
        // later ones stay.
        const PresenceCacheData entry = list.takeFirst();
        if (!expired(entry, current)) {
            LOG_ENTRY(DEBUG) << "next" << ": Delivering stored presence for JID " << key << " entry length "
                             << list.size();
            result = entry.availability;
            break;
        }
    }
    // An emptied list removes the address, so contains() is false afterwards.
    if (list.isEmpty())
        forget(key);
    return result;
}

void PresenceCache::cleanup()
{
    const qint64 current = now();
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        // Relies on each list's timestamps never decreasing, as append stamps them with now(). A
        // list emptied here stays in m_cache and the append order, so jidCount and contains still
        // count it.
        while (!it.value().isEmpty() && expired(it.value().first(), current))
            it.value().removeFirst();
    }
}

void PresenceCache::clear()
{
    // m_sequence is not reset; numbers keep rising, which keeps the order correct.
    m_cache.clear();
    m_lastAppend.clear();
    m_appendOrder.clear();
}

} // namespace roster
