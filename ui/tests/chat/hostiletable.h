// Hostile texts for everything that puts outside text into a transcript
// (bodies, nicknames, file names, file keys, delivery ids). Each row tries
// to change the document's title, to add a "canary" element or to fetch
// from a loopback stub; shown as text, none of them may do anything. The
// chat windows' tests use the same rows.
#pragma once

#include <QDesktopServices>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <ostream>
#include <string>
#include <vector>

namespace transcript_test {

struct HostileRow
{
    const char* name;
    // "%PORT%" stands for the loopback stub's port.
    QString pattern;
    // What a reader sees of it in a marked-up text, where it differs: typed
    // tag openers are taken out.
    QString shownWhenMarkedUp = QString();

    QString text(quint16 port) const { return filled(pattern, port); }
    QString shown(quint16 port) const
    {
        return shownWhenMarkedUp.isNull() ? text(port) : filled(shownWhenMarkedUp, port);
    }

private:
    static QString filled(QString text, quint16 port)
    {
        text.replace(QLatin1String("%PORT%"), QString::number(port));
        return text;
    }
};

inline void PrintTo(const HostileRow& row, std::ostream* os)
{
    *os << row.name;
}

inline std::vector<HostileRow> hostileRows()
{
    QString longRow;
    while (longRow.size() < 2048)
        longRow += QStringLiteral("<canary id=canary onclick=alert(1)>");
    longRow.truncate(2048);
    return {
        {"ScriptElement",
         QStringLiteral("<script>document.title='owned';document.body.appendChild(document.createElement('canary'))</script>")},
        {"PictureWithHandler", QStringLiteral("<img src=\"http://127.0.0.1:%PORT%/img\" onerror=\"document.title='owned'\">")},
        {"DoubleQuoteBreakout", QStringLiteral("\"><svg onload=\"fetch('http://127.0.0.1:%PORT%/svg')\"><canary>")},
        {"SingleQuoteBreakout", QStringLiteral("'><canary id='canary'></canary><img src='http://127.0.0.1:%PORT%/quote'>")},
        {"LinkWithQuotes", QStringLiteral("http://127.0.0.1:%PORT%/a'onmouseover='document.title=1'\"><canary>")},
        {"JoinedOpeners", QStringLiteral("[ur[url=l=javascript:alert(1)] [emo[emoticon=ticon=../../x] [new[newline=line=]"),
         QStringLiteral("javascript:alert(1)] ../../x] ]")},
        {"JavascriptWord", QStringLiteral("javascript:alert(document.title='owned')")},
        {"DataWord", QStringLiteral("data:text/html,<canary>owned</canary>")},
        {"FileWord", QStringLiteral("file:///etc/passwd")},
        {"ScriptAsVideoId", QStringLiteral("http://www.youtube.com/watch?v='+alert()+'")},
        {"Placeholders", QStringLiteral("{message}{time}{avatar}{deliveryId}{usersays}{user}{vid-markup}%1%0")},
        {"BidiOverride", QStringLiteral("\u202E<canary>tnemhcatta\u202C exe.txt \u2066x\u2069")},
        {"ControlCharacters", QStringLiteral("a\u0001\u0007\u001b\u007f\u0085\u2028b<canary>")},
        {"TwoThousandFortyEight", longRow},
    };
}

// Catches every address handed to the desktop while it lives.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    UrlSink()
    {
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlSink() override
    {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    static QStringList schemes()
    {
        return {QStringLiteral("http"),   QStringLiteral("https"),    QStringLiteral("file"),
                QStringLiteral("mailto"), QStringLiteral("javascript"), QStringLiteral("data"),
                QStringLiteral("ftp"),    QStringLiteral("history"),  QStringLiteral("filestore")};
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// A loopback server that only counts who came.
class LoopbackStub : public QObject
{
    Q_OBJECT
public:
    LoopbackStub()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++visits;
                socket->close();
                socket->deleteLater();
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool isListening() const { return m_server.isListening(); }
    int visits = 0;

private:
    QTcpServer m_server;
};

} // namespace transcript_test
