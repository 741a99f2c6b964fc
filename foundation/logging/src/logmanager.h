// The one logging facility of the client.
//
// Code takes a logger for each entry and appends values with <<:
//
//   LOG_ENTRY(INFO) << "Roster loaded: " << count << " contacts";
//
// which is LogManager::getInstance()->getLogger(logging::INFO, __LINE__,
// "src/<file>"). An entry is written when its level is at or above the
// threshold, except that with the threshold XMPP only XMPP and P2P entries
// are written; while an XMPP-traffic or peer-to-peer sink exists, its level is
// written whatever the threshold. Each entry starts with a newline, a running
// number, the local date and time, and the level name in brackets.
//
// Secrets (passwords, SASL data, session keys) never reach a destination:
// append them as logging::Secret and "***" is written in their place.
#pragma once

#include "stringenum/stringenum.h"

#include <QAtomicInt>
#include <QFile>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace logging {

enum LogLevel {
    ENABLE_ALL = 0,
    MEMORY = 1,
    HTTP = 2,
    XMPP = 3,
    P2P = 4,
    DEBUG = 5,
    INFO = 6,
    WARNING = 7,
    ERROR = 8,
    FATAL = 9,
    DISABLE_ALL = 10,
};

struct LogLevelInitializer {
    static void initDescriptions(QMap<LogLevel, QString>& map);
    static const LogLevel defaultValue;
    static const QString defaultDescription;
};

using LogLevelEnum = shared::StringEnum<LogLevelInitializer>;

enum DestinationType {
    STD_DESTINATION = 0,
    FILE_DESTINATION = 1,
    XMPP_DESTINATION = 2,
    P2P_DESTINATION = 3,
};

enum HeadlineType {
    BASIC_HEADLINE = 0,
    EXTENDED_HEADLINE = 1,
};

// A piece of text that must never be written: it is logged as "***".
struct Secret {
    QString text;
};
inline Secret secret(const QString& text) { return Secret{text}; }

// A target of texts.
class DestinationBase
{
public:
    virtual ~DestinationBase() = default;
    virtual void operator<<(QString text) = 0;
};

class Destination : public DestinationBase
{
public:
    explicit Destination(DestinationType type) : m_type(type) {}
    virtual bool equals(const DestinationType& type, const QString& path) = 0;
    DestinationType getType() const { return m_type; }

    // Type 0 gives standard output, type 1 a file on the path, any other an
    // empty pointer.
    static std::shared_ptr<Destination> createDestination(const DestinationType& type, QString path);

private:
    DestinationType m_type;
};

// Standard output, as Latin-1 (characters outside it become "?"), unflushed.
class StdDestination : public Destination
{
public:
    StdDestination() : Destination(STD_DESTINATION) {}
    void operator<<(QString text) override;
    bool equals(const DestinationType& type, const QString& path) override;
};

// The log file: truncated when opened, opened with the banner, flushed after
// every text. A file that cannot be opened writes nothing. Only its owner
// may read or write it (mode 0600).
//
// A held destination touches no file yet: it keeps its texts until open()
// truncates the file and writes them after the banner, so the file reads as
// if it had been open from the start. A start of the program that hands over
// to the copy already running (and ends) never opens its log, and so leaves
// that copy's log (the same file) as it is.
class FileDestination : public Destination
{
public:
    explicit FileDestination(QString path, bool held = false);
    void operator<<(QString text) override;
    bool equals(const DestinationType& type, const QString& path) override;
    // Opens a held destination; nothing for one that is open already.
    void open();
    bool isHeld() const { return m_held; }

    static const char* const banner;

private:
    void openFile(const QStringList& texts);

    QTextStream m_stream;
    QFile m_file;
    QString m_path;
    bool m_held = false;
    QStringList m_heldTexts;
};

class DestinationList : public DestinationBase
{
public:
    void operator<<(QString text) override;
    void addDestination(const DestinationType& type, QString path);
    void addHeldFile(const QString& path);
    void openHeldFiles(const QString& path);
    void removeDestination(DestinationType type, QString& path);
    int count() const { return m_destinations.size(); }

private:
    QList<std::shared_ptr<Destination>> m_destinations;
};

// Produces the head of an entry and counts the written entries.
class Headline
{
public:
    explicit Headline(HeadlineType type) : m_type(type) {}
    virtual ~Headline() = default;
    virtual QString getHeadline(QString levelName, int line, QString file) = 0;
    HeadlineType getType() const { return m_type; }

    static std::shared_ptr<Headline> createHeadline(HeadlineType type);

    // Number of the last written entry of the process; 0 before the first.
    static QAtomicInt lineCounter;

private:
    HeadlineType m_type;
};

class BasicHeadline : public Headline
{
public:
    BasicHeadline() : Headline(BASIC_HEADLINE) {}
    QString getHeadline(QString levelName, int line, QString file) override;
};

class ExtendedHeadline : public Headline
{
public:
    ExtendedHeadline() : Headline(EXTENDED_HEADLINE) {}
    QString getHeadline(QString levelName, int line, QString file) override;
};

class LoggerBase
{
public:
    virtual ~LoggerBase() = default;
    virtual LoggerBase& print(const QString& text) = 0;

    // Formats any value a QTextStream can write (numbers, strings, QDomNode...)
    // and prints it as one piece. Other components give their own types a
    // free operator<<(LoggerBase&, T).
    template <typename T>
    LoggerBase& operator<<(T value)
    {
        // An entry below the threshold is dropped before anything is
        // formatted: many are asked for on every stanza.
        if (m_discards)
            return *this;
        QString text;
        {
            QTextStream stream(&text, QIODevice::ReadWrite);
            stream << value;
        }
        return print(text);
    }

protected:
    // Set by a logger that drops every entry.
    bool m_discards = false;
};

inline LoggerBase& operator<<(LoggerBase& logger, const Secret&)
{
    return logger.print(QStringLiteral("***"));
}

inline LoggerBase& operator<<(LoggerBase& logger, bool value)
{
    return logger.print(value ? QStringLiteral("true") : QStringLiteral("false"));
}

class Logger : public LoggerBase
{
public:
    Logger();
    LoggerBase& print(const QString& text) override;
    void addDestination(const DestinationType& type, QString path);
    void addHeldFile(const QString& path);
    void openHeldFiles(const QString& path);
    void removeDestination(DestinationType type, QString& path);
    int destinationCount() const { return m_destinations->count(); }

private:
    std::shared_ptr<DestinationList> m_destinations;
    QRecursiveMutex m_mutex;
};

// Takes entries that are not written.
class EmptyLogger : public LoggerBase
{
public:
    EmptyLogger() { m_discards = true; }
    LoggerBase& print(const QString&) override { return *this; }
};

// Sink of the XMPP-traffic entries: re-emits every text, then prints it
// through the main logger.
class XMPPLogger : public QObject, public LoggerBase
{
    Q_OBJECT
public:
    explicit XMPPLogger(std::shared_ptr<Logger> mainLogger);
    LoggerBase& print(const QString& text) override;
Q_SIGNALS:
    void printMessage(const QString& text);

private:
    std::shared_ptr<Logger> m_mainLogger;
};

// Sink of the peer-to-peer entries, shaped like the XMPP-traffic sink.
class P2PLogger : public QObject, public LoggerBase
{
    Q_OBJECT
public:
    explicit P2PLogger(std::shared_ptr<Logger> mainLogger);
    LoggerBase& print(const QString& text) override;
Q_SIGNALS:
    void printMessage(const QString& text);

private:
    std::shared_ptr<Logger> m_mainLogger;
};

class LogManager
{
public:
    static LogManager* getInstance();

    LoggerBase& getLogger(const LogLevel& level, int line, QString file);
    // The same, with the source path of __FILE__, shortened to "src/<name>"
    // only when the entry is written.
    LoggerBase& getLoggerAt(const LogLevel& level, int line, const char* sourceFile);
    // Whether an entry of this level is written now: a value that is costly
    // to make (a whole stanza as text) is made only then.
    bool isWritten(const LogLevel& level) { return target(level) != nullptr; }

    void setCurrentLevel(const LogLevelEnum& level);
    LogLevelEnum getCurrentLevel() const { return m_threshold; }
    void addDestination(const DestinationType& type, QString path);
    // A log file that keeps its entries in memory until openHeldFile() with
    // the same path opens (and truncates) it; removeDestination drops it
    // without touching the file.
    void addHeldFile(const QString& path);
    void openHeldFile(const QString& path);
    void removeDestination(DestinationType type, QString path);
    void setHeadline(HeadlineType type);
    std::shared_ptr<XMPPLogger> getXMPPLogger() const { return m_xmppSink; }
    std::shared_ptr<P2PLogger> getP2PLogger() const { return m_p2pSink; }

    // The name of a level in the head of an entry ("INFO", "XMPP"...).
    static QString levelName(int level);
    // "src/" and the file name of a source path.
    static QString sourcePath(const char* file);

private:
    LogManager();
    LoggerBase* target(const LogLevel& level);

    // Destroyed in reverse order: sinks, threshold, head producer, discarding
    // logger, main logger.
    std::shared_ptr<Logger> m_mainLogger;
    std::shared_ptr<EmptyLogger> m_emptyLogger;
    std::shared_ptr<Headline> m_headline;
    LogLevelEnum m_threshold;
    std::shared_ptr<XMPPLogger> m_xmppSink;
    std::shared_ptr<P2PLogger> m_p2pSink;
};

} // namespace logging

#define LOG_ENTRY(level) \
    ::logging::LogManager::getInstance()->getLoggerAt(::logging::level, __LINE__, __FILE__)
