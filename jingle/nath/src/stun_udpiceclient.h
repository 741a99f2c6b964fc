// The STUN agent of the ICE connectivity checks on one local UDP socket:
// sends the checks to its destinations with retransmissions, answers the
// peer's checks after validating USERNAME, MESSAGE-INTEGRITY and FINGERPRINT,
// reports each valid check with its sender and PRIORITY, and sends one-byte
// NAT punches.
//
// An answer counts only when it comes from the address and port its request
// went to and carries that request's transaction id.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class CStunPacket;
class QUdpSocket;

namespace nath {

class Timer;

class STUNUdpICEClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int FIRST_RETRY_MS = 300;
    static constexpr int MAX_ATTEMPTS = 4;

    struct CheckDestinationRequest {
        QString transactionId;
        QElapsedTimer sentAt;
    };

    struct CheckDestination {
        QHostAddress address;
        unsigned int port = 0;
        unsigned int priority = 0;
        int checkingId = -1;
        QList<CheckDestinationRequest> requests;
        // 0 for the first request sent at once, -1 while a delayed first
        // request waits.
        int attempts = 0;
        std::shared_ptr<Timer> timer;
        bool ended = false;
    };

    STUNUdpICEClient(const QHostAddress& address, unsigned int port);
    ~STUNUdpICEClient() override;

    void SetValidationData(const QString& requestUserName, const QString& requestPassword,
                           QString expectedUserName, QString localPassword, bool controlling);
    unsigned int getLocalPort() const;
    QHostAddress getLocalAddress() const;

    // Starts a check of the destination after delay milliseconds (at once
    // below 1); checkingID, or -1 when the immediate first request could not
    // be sent (checkFailed has then been emitted).
    int AddCheckingDestination(const QHostAddress& address, unsigned int port, unsigned int priority,
                               int checkingID, int delay);
    void StopCheckingDestinations();
    void sendNATPunch(const QHostAddress& address, unsigned int port);

    const QList<CheckDestination>& destinations() const { return m_destinations; }

Q_SIGNALS:
    void remoteSTUNArrived(const QHostAddress& localAddress, uint localPort, const QHostAddress& remoteAddress,
                           uint remotePort, uint priority);
    void checkSuccess(int checkingID, int roundTripTime);
    void checkFailed(int checkingID);
    void checkEnded();

protected Q_SLOTS:
    void onSocketReadyRead();
    void onTimeout(int checkingID);

protected:
    virtual bool sendSTUNRequest(CheckDestination& destination);
    virtual void createPacket(CheckDestination& destination, unsigned char** buffer, unsigned int& length);
    virtual void processDataFromSocket(const QHostAddress& address, unsigned int port, QByteArray& data);
    virtual bool sendSTUNResponse(unsigned char* buffer, unsigned int length, const QHostAddress& address,
                                  const unsigned int& port);

    void processBindingRequest(const QHostAddress& address, unsigned int port, CStunPacket* packet);
    void processBindingResponse(const QHostAddress& address, unsigned int port, CStunPacket* packet);
    void processErrorBindingResponse(const QHostAddress& address, unsigned int port, CStunPacket* packet);
    void checkRemainningChecks();

private:
    bool sendPacket(CStunPacket* packet, const QHostAddress& address, unsigned int port);
    bool isDestination(const CheckDestination& destination, const QHostAddress& address, unsigned int port) const;
    void failDestination(CheckDestination& destination);
    // The destination and request that sent this transaction id to exactly
    // this address and port; -1 when none.
    int findRequest(const QString& transactionId, const QHostAddress& address, unsigned int port,
                    int& requestIndex) const;

    QUdpSocket* m_socket = nullptr;
    QList<CheckDestination> m_destinations;
    bool m_controlling = false;
    QString m_requestUserName;
    QString m_requestPassword;
    QString m_expectedUserName;
    QString m_localPassword;
    bool m_succeeded = false;
};

} // namespace nath
