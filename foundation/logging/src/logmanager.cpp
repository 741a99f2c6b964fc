/*
 * Routes each log entry from a level check to its writers. LogManager::target picks the main
 * Logger, an XMPP or peer-to-peer sink, or nothing for a level; getLogger prints a head through
 * the chosen logger and returns it, so the caller appends values piece by piece. Logger sends each
 * piece, under its mutex, to every Destination in its DestinationList. The sinks re-emit each
 * piece as a signal and pass it on to the same main Logger. File destinations can be created held,
 * keeping pieces in memory until openHeldFiles opens them under that same mutex, and every head
 * producer shares one process-wide running number.
 */
#include "logmanager.h"

#include <QDateTime>
#include <QFileInfo>

#include <iostream>
#include <utility>

namespace logging {

const LogLevel LogLevelInitializer::defaultValue = DEBUG;
const QString LogLevelInitializer::defaultDescription = QStringLiteral("Unknown Level");

// Lower-case names for LogLevelEnum; ENABLE_ALL and DISABLE_ALL get none here.
void LogLevelInitializer::initDescriptions(QMap<LogLevel, QString>& map)
{
    map.insert(MEMORY, QStringLiteral("memory"));
    map.insert(HTTP, QStringLiteral("http"));
    map.insert(XMPP, QStringLiteral("xmpp"));
    map.insert(P2P, QStringLiteral("p2p"));
    map.insert(DEBUG, QStringLiteral("debug"));
    map.insert(INFO, QStringLiteral("info"));
    map.insert(WARNING, QStringLiteral("warning"));
    map.insert(ERROR, QStringLiteral("error"));
    map.insert(FATAL, QStringLiteral("fatal"));
}

// ---- destinations ---------------------------------------------------------

std::shared_ptr<Destination> Destination::createDestination(const DestinationType& type, QString path)
{
    // STD and FILE are the only types built here; XMPP_DESTINATION and P2P_DESTINATION give an
    // empty pointer, which DestinationList::addDestination then skips.
    switch (type) {
    case STD_DESTINATION:
        return std::make_shared<StdDestination>();
    case FILE_DESTINATION:
        return std::make_shared<FileDestination>(path);
    default:
        return {};
    }
}

void StdDestination::operator<<(QString text)
{
    // toLatin1 turns characters outside Latin-1 into '?'; nothing flushes, so this output can lag
    // behind the file.
    std::cout << text.toLatin1().constData();
}

bool StdDestination::equals(const DestinationType& type, const QString& path)
{
    // Standard output matches only with an empty path, so removing STD_DESTINATION with any other
    // path removes nothing.
    return type == STD_DESTINATION && path.isEmpty();
}

const char* const FileDestination::banner = "\n\n############### RE Duvoro Log ############";

FileDestination::FileDestination(QString path, bool held)
    : Destination(FILE_DESTINATION)
    , m_file(path)
    , m_path(path)
    , m_held(held)
{
    // A held file is not opened here, so an existing file on the path is neither truncated nor
    // re-moded until open().
    if (!m_held)
        openFile(QStringList());
}

void FileDestination::open()
{
    if (!m_held)
        return;
    // The flag is cleared first and the kept texts are moved out and emptied, so a second open()
    // returns at once and can neither truncate the file again nor write the texts twice.
    m_held = false;
    openFile(std::exchange(m_heldTexts, QStringList()));
}

void FileDestination::openFile(const QStringList& texts)
{
    // The log holds traffic at the XMPP levels: it is the user's alone, also
    // when an older version left it readable by others.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Truncate drops an earlier run's text; the permissions argument applies only when the file is
    // created, which is why an existing file is checked below.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text, ownerOnly)) {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Example: an existing file at 0644 has ReadGroup and ReadOther set, so it is set to 0600;
        // a file already at 0600 is left as it is.
        if (m_file.permissions() & others)
            m_file.setPermissions(ownerOnly);
        // If the open failed the stream keeps no device, and operator<< then drops every text.
        m_stream.setDevice(&m_file);
        m_stream << banner;
        // Kept texts follow the banner in the order they arrived.
        for (const QString& text : texts)
            m_stream << text;
        m_stream.flush();
    }
}

void FileDestination::operator<<(QString text)
{
    // Until open(), every text is kept in memory.
    if (m_held) {
        m_heldTexts << text;
        return;
    }
    if (!m_stream.device())
        return;
    m_stream << text;
    // Each piece reaches the file as soon as it is printed.
    m_stream.flush();
}

bool FileDestination::equals(const DestinationType& type, const QString& path)
{
    return type == FILE_DESTINATION && path == m_path;
}

void DestinationList::operator<<(QString text)
{
    // Every destination gets each text, in the order the destinations were added.
    for (const auto& destination : std::as_const(m_destinations))
        *destination << text;
}

void DestinationList::addDestination(const DestinationType& type, QString path)
{
    // An empty pointer from createDestination is not stored.
    if (auto destination = Destination::createDestination(type, path))
        m_destinations.append(destination);
}

void DestinationList::addHeldFile(const QString& path)
{
    // Held files bypass createDestination, which only builds unheld ones.
    m_destinations.append(std::make_shared<FileDestination>(path, true));
}

void DestinationList::openHeldFiles(const QString& path)
{
    for (const auto& destination : std::as_const(m_destinations)) {
        // Among the destinations shown, only a FileDestination answers true to FILE_DESTINATION,
        // which the cast relies on; every file destination on the path is opened.
        if (destination->equals(FILE_DESTINATION, path))
            static_cast<FileDestination*>(destination.get())->open();
    }
}

void DestinationList::removeDestination(DestinationType type, QString& path)
{
    // Removes every matching destination, duplicates included; a removed file destination is
    // destroyed with its last owner.
    m_destinations.removeIf([&](const std::shared_ptr<Destination>& d) { return d->equals(type, path); });
}

// ---- heads ----------------------------------------------------------------

QAtomicInt Headline::lineCounter(0);

std::shared_ptr<Headline> Headline::createHeadline(HeadlineType type)
{
    switch (type) {
    case BASIC_HEADLINE:
        return std::make_shared<BasicHeadline>();
    case EXTENDED_HEADLINE:
        return std::make_shared<ExtendedHeadline>();
    default:
        return {};
    }
}

static QString now() { return QDateTime::currentDateTime().toString(Qt::ISODate); }

QString BasicHeadline::getHeadline(QString levelName, int, QString)
{
    // fetchAndAddOrdered returns the value before the add, so the first entry of the process is
    // numbered 1; the counter moves only when a head is made, that is, for written entries.
    const int number = lineCounter.fetchAndAddOrdered(1) + 1;
    // Example: the third entry at INFO gives "\n3 <date>T<time> [INFO]: "; line and file are
    // ignored.
    return QStringLiteral("\n%1 %2 [%3]: ").arg(number).arg(now(), levelName);
}

QString ExtendedHeadline::getHeadline(QString levelName, int line, QString file)
{
    const int number = lineCounter.fetchAndAddOrdered(1) + 1;
    return QStringLiteral("\n%1 %2 File: %3.%4 [%5]: ").arg(number).arg(now(), file).arg(line).arg(levelName);
}

// ---- loggers --------------------------------------------------------------

Logger::Logger() : m_destinations(std::make_shared<DestinationList>()) {}

LoggerBase& Logger::print(const QString& text)
{
    // The lock covers one piece, not a whole entry: the head and each appended value are separate
    // prints.
    QMutexLocker lock(&m_mutex);
    *m_destinations << text;
    return *this;
}

void Logger::addDestination(const DestinationType& type, QString path)
{
    m_destinations->addDestination(type, path);
}

void Logger::addHeldFile(const QString& path)
{
    m_destinations->addHeldFile(path);
}

void Logger::openHeldFiles(const QString& path)
{
    // Under the printing lock: the kept entries go first, whole.
    QMutexLocker lock(&m_mutex);
    m_destinations->openHeldFiles(path);
}

void Logger::removeDestination(DestinationType type, QString& path)
{
    m_destinations->removeDestination(type, path);
}

XMPPLogger::XMPPLogger(std::shared_ptr<Logger> mainLogger) : m_mainLogger(std::move(mainLogger)) {}

LoggerBase& XMPPLogger::print(const QString& text)
{
    // The signal carries every piece, head included, before the main logger writes it; a head
    // makes one emission and each appended value another.
    Q_EMIT printMessage(text);
    m_mainLogger->print(text);
    return *this;
}

P2PLogger::P2PLogger(std::shared_ptr<Logger> mainLogger) : m_mainLogger(std::move(mainLogger)) {}

LoggerBase& P2PLogger::print(const QString& text)
{
    Q_EMIT printMessage(text);
    m_mainLogger->print(text);
    return *this;
}

// ---- manager --------------------------------------------------------------

LogManager* LogManager::getInstance()
{
    // A function-local static is built once, on first use, even with several threads.
    static LogManager instance;
    return &instance;
}

LogManager::LogManager()
    : m_mainLogger(std::make_shared<Logger>())
    , m_emptyLogger(std::make_shared<EmptyLogger>())
    , m_headline(Headline::createHeadline(BASIC_HEADLINE))
    , m_threshold(ERROR)
{
    // Standard output is present from the start, and the threshold starts at ERROR.
    m_mainLogger->addDestination(STD_DESTINATION, QString());
}

QString LogManager::levelName(int level)
{
    static const char* const names[] = {"ENABLE_ALL", "MEMORY", "HTTP", "XMPP", "P2P", "DEBUG",
                                        "INFO", "WARNING", "ERROR", "FATAL", "DISABLE_ALL"};
    // Names are indexed by level value, so ERROR (8) gives "ERROR"; values outside 0..10 give an
    // empty string.
    if (level < 0 || level > DISABLE_ALL)
        return QString();
    return QLatin1String(names[level]);
}

QString LogManager::sourcePath(const char* file)
{
    // Only the file name is kept: "a/b/roster.cpp" gives "src/roster.cpp".
    return QStringLiteral("src/") + QFileInfo(QString::fromUtf8(file)).fileName();
}

LoggerBase* LogManager::target(const LogLevel& level)
{
    const int threshold = m_threshold.getValue();
    // With the threshold XMPP, XMPP and P2P go to their sink if one exists and else to the main
    // logger; every other level is dropped.
    if (threshold == XMPP) {
        if (level == XMPP)
            return m_xmppSink ? static_cast<LoggerBase*>(m_xmppSink.get()) : m_mainLogger.get();
        if (level == P2P)
            return m_p2pSink ? static_cast<LoggerBase*>(m_p2pSink.get()) : m_mainLogger.get();
        return nullptr;
    }
    // Otherwise a sink takes its level whatever the threshold: with DISABLE_ALL and an XMPP sink,
    // XMPP entries still pass.
    if (level == P2P && m_p2pSink)
        return m_p2pSink.get();
    if (level == XMPP && m_xmppSink)
        return m_xmppSink.get();
    // Example: threshold INFO (6) lets WARNING (7) through and drops DEBUG (5); ENABLE_ALL (0)
    // passes every level, DISABLE_ALL (10) none.
    if (threshold <= static_cast<int>(level))
        return m_mainLogger.get();
    return nullptr;
}

LoggerBase& LogManager::getLogger(const LogLevel& level, int line, QString file)
{
    LoggerBase* logger = target(level);
    // A dropped entry gets the discarding logger, so no head is made and the running number does
    // not move.
    if (!logger)
        return *m_emptyLogger;
    // The head is printed before returning, so the caller's values follow it in the same logger.
    logger->print(m_headline->getHeadline(levelName(level), line, file));
    return *logger;
}

LoggerBase& LogManager::getLoggerAt(const LogLevel& level, int line, const char* sourceFile)
{
    LoggerBase* logger = target(level);
    if (!logger)
        return *m_emptyLogger;
    logger->print(m_headline->getHeadline(levelName(level), line, sourcePath(sourceFile)));
    return *logger;
}

void LogManager::setCurrentLevel(const LogLevelEnum& level)
{
    m_threshold = level;
}

void LogManager::addDestination(const DestinationType& type, QString path)
{
    switch (type) {
    case XMPP_DESTINATION:
        // Each call makes a new sink; the old one receives no more entries, so its listeners hear
        // nothing further.
        m_xmppSink = std::make_shared<XMPPLogger>(m_mainLogger);
        break;
    case P2P_DESTINATION:
        m_p2pSink = std::make_shared<P2PLogger>(m_mainLogger);
        break;
    default:
        m_mainLogger->addDestination(type, path);
    }
}

void LogManager::addHeldFile(const QString& path)
{
    m_mainLogger->addHeldFile(path);
}

void LogManager::openHeldFile(const QString& path)
{
    m_mainLogger->openHeldFiles(path);
}

void LogManager::removeDestination(DestinationType type, QString path)
{
    switch (type) {
    case XMPP_DESTINATION:
        // Resetting sends XMPP entries back to the threshold rule and the main logger.
        m_xmppSink.reset();
        break;
    case P2P_DESTINATION:
        m_p2pSink.reset();
        break;
    default:
        m_mainLogger->removeDestination(type, path);
    }
}

void LogManager::setHeadline(HeadlineType type)
{
    // An unknown type leaves the current head producer in place.
    if (auto headline = Headline::createHeadline(type))
        m_headline = headline;
}

} // namespace logging
