#include "qtsingleapplication.h"

#include "logging/logmanager.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

namespace desktop_ui {

namespace {

// A message larger than this is no hand-over of ours.
constexpr quint32 MAX_MESSAGE_BYTES = 64 * 1024;
constexpr char ACK = '\x06';
constexpr int RETRY_PAUSE_MS = 50;

QString runtimeFolderOr(const QString& given)
{
    if (!given.isEmpty())
        return given;
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    // Qt makes a private folder of its own when the session has none.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace

QtSingleApplication::QtSingleApplication(const QString& id, int& argc, char** argv,
                                         const QString& runtimeFolder)
    : QApplication(argc, argv), identifier(id)
{
    const QByteArray hash =
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString folder = runtimeFolderOr(runtimeFolder);
    const QString base = folder + QStringLiteral("/velmora-") + QString::fromLatin1(hash);
    lockPath = base + QStringLiteral(".lock");
    socketPath = base + QStringLiteral(".socket");
    lock = std::make_unique<QLockFile>(lockPath);
    // Held as long as the holder runs, however long: only a dead holder's
    // lock is stale.
    lock->setStaleLockTime(0);
}

QtSingleApplication::~QtSingleApplication()
{
    if (server) {
        server->close();
        delete server;
        server = nullptr;
    }
    if (lockHeld)
        lock->unlock();
}

bool QtSingleApplication::takeLock()
{
    if (lockHeld)
        return true;
    if (lock->tryLock(0)) {
        lockHeld = true;
        return true;
    }
    // tryLock removes a stale lock (its holder is gone) by itself; any other
    // failure means a living holder or an unwritable folder.
    if (lock->error() == QLockFile::PermissionError || lock->error() == QLockFile::UnknownError)
        LOG_ENTRY(WARNING) << "The instance lock " << lockPath << " cannot be taken (error "
                           << int(lock->error()) << ")";
    return false;
}

bool QtSingleApplication::isRunning()
{
    return !takeLock();
}

bool QtSingleApplication::isServing() const
{
    return server && server->isListening();
}

bool QtSingleApplication::initialize(bool)
{
    if (isServing())
        return true;
    if (!takeLock()) {
        LOG_ENTRY(INFO) << "Another instance serves " << identifier << "; this one does not";
        return false;
    }
    // We hold the lock, so a socket file left behind is a dead holder's.
    QLocalServer::removeServer(socketPath);
    server = new QLocalServer;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        LOG_ENTRY(WARNING) << "The instance socket " << socketPath
                           << " cannot be served: " << server->errorString();
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &QtSingleApplication::acceptConnection);
    return true;
}

void QtSingleApplication::acceptConnection()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Each connection carries one message: its length (32 bits, big
        // endian) and its UTF-8 bytes; the answer is one acknowledgement byte.
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket]() {
            if (socket->property("done").toBool())
                return;
            if (socket->bytesAvailable() < 4)
                return;
            QByteArray head = socket->peek(4);
            QDataStream lengthStream(head);
            quint32 length = 0;
            lengthStream >> length;
            if (length > MAX_MESSAGE_BYTES) {
                LOG_ENTRY(WARNING) << "An instance message of " << length << " bytes was refused";
                socket->setProperty("done", true);
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 4 + qint64(length))
                return;
            socket->read(4);
            const QString message = QString::fromUtf8(socket->read(length));
            socket->setProperty("done", true);
            socket->write(&ACK, 1);
            socket->flush();
            QPointer<QLocalSocket> guard(socket);
            emit messageReceived(message);
            if (guard)
                guard->disconnectFromServer();
        });
    }
}

bool QtSingleApplication::sendMessage(const QString& message, int timeoutMs)
{
    const QByteArray body = message.toUtf8();
    if (quint32(body.size()) > MAX_MESSAGE_BYTES)
        return false;
    QByteArray frame;
    QDataStream frameStream(&frame, QIODevice::WriteOnly);
    frameStream << quint32(body.size());
    frame.append(body);

    QDeadlineTimer deadline(timeoutMs);
    // The holder takes its lock before it serves, so the first attempts may
    // find no socket yet.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(frame);
            bool acknowledged = false;
            if (socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))
                || socket.bytesToWrite() == 0) {
                while (!acknowledged && !deadline.hasExpired()) {
                    if (socket.bytesAvailable() > 0 ||
                        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                        acknowledged = socket.read(1) == QByteArray(1, ACK);
                    else
                        break;
                }
            }
            socket.abort();
            if (acknowledged)
                return true;
        }
        QThread::msleep(qMin<qint64>(RETRY_PAUSE_MS, qMax<qint64>(0, deadline.remainingTime())));
    }
    return false;
}

} // namespace desktop_ui
