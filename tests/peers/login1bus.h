// A private bus standing for the system bus with logind played by
// login1-stub.py on it, for the tests of sleep and wake. start() sets
// DBUS_SYSTEM_BUS_ADDRESS to the private bus, so it must come before the
// program's first use of QDBusConnection::systemBus().
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>

namespace peers {

class Login1Bus
{
public:
    Login1Bus() = default;
    ~Login1Bus();
    Login1Bus(const Login1Bus&) = delete;
    Login1Bus& operator=(const Login1Bus&) = delete;

    // Starts dbus-daemon and the stub; false when either did not come up.
    bool start(int timeoutMs = 10000);
    void stop();
    QByteArray address() const { return m_address; }
    // What the stub reported since the last call (Inhibit, Released,
    // PrepareForSleep), oldest first.
    QList<QJsonObject> events();

private:
    QProcess m_daemon;
    QProcess m_stub;
    QByteArray m_address;
    QByteArray m_pending;
};

} // namespace peers
