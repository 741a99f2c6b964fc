// The logind stub on its private bus, as a client of sleep and wake sees
// it through QDBusConnection::systemBus(): a delay lock taken and released,
// and PrepareForSleep before and after sleeping.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QSignalSpy>

#include <unistd.h>

#include "login1bus.h"
#include "testsupport.h"

namespace {

// Records each PrepareForSleep argument in arrival order: true when sleep begins and false after
// waking.
class SleepSignals : public QObject
{
    Q_OBJECT
public:
    QList<bool> seen;
public Q_SLOTS:
    void onPrepareForSleep(bool start) { seen.append(start); }
};

// logind's well-known bus name, object path and manager interface, which the stub serves on the
// private bus.
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

TEST(Login1Stub, DelayLockAndPrepareForSleepOnThePrivateSystemBus)
{
    // Started before the first use of QDBusConnection::systemBus() in this program, so that
    // connection goes to the private bus.
    peers::Login1Bus bus;
    VELMORA_REQUIRE_PEER(bus.start(), "dbus-daemon and login1-stub.py");
    QDBusConnection system = QDBusConnection::systemBus();
    ASSERT_TRUE(system.isConnected());

    SleepSignals sleeps;
    ASSERT_TRUE(system.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), &sleeps,
                               SLOT(onPrepareForSleep(bool))));
    QDBusInterface manager(kService, kPath, kManager, system);
    // Asks for a delay lock on sleep. Inhibit answers with a file descriptor, and the lock lasts
    // while that descriptor is open.
    const QDBusReply<QDBusUnixFileDescriptor> lock =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("sleep"), QStringLiteral("Velmora"),
                     QStringLiteral("Signing out before sleep"), QStringLiteral("delay"));
    ASSERT_TRUE(lock.isValid()) << lock.error().message().toStdString();
    ASSERT_TRUE(lock.value().isValid());

    // The stub's control interface: HeldLocks is expected to count the open locks, and Sleep(true)
    // or Sleep(false) makes the stub emit PrepareForSleep with that value.
    QDBusInterface control(kService, kPath, QStringLiteral("org.velmora.test.Login1"), system);
    const QDBusReply<int> held = control.call(QStringLiteral("HeldLocks"));
    EXPECT_EQ(held.value(), 1);
    control.call(QStringLiteral("Sleep"), true);
    ASSERT_TRUE(test_support::waitUntil([&] { return sleeps.seen.size() == 1; }));
    EXPECT_TRUE(sleeps.seen.first());

    // The lock ends when the last copy of its descriptor is closed.
    QDBusUnixFileDescriptor descriptor = lock.value();
    ::close(descriptor.takeFileDescriptor());
    // events() returns only what arrived since its last call, so each poll adds to this list and
    // the search covers every event seen so far.
    QList<QJsonObject> events;
    ASSERT_TRUE(test_support::waitUntil([&] {
        events += bus.events();
        for (const QJsonObject& event : events) {
            if (event.value(QStringLiteral("kind")).toString() == QLatin1String("Released"))
                return true;
        }
        return false;
    }));
    // The first event reported is expected to be the Inhibit call with mode delay, made before the
    // release.
    EXPECT_EQ(events.first().value(QStringLiteral("kind")).toString(), QStringLiteral("Inhibit"));
    EXPECT_EQ(events.first().value(QStringLiteral("mode")).toString(), QStringLiteral("delay"));

    // Waking emits PrepareForSleep(false), which becomes the second entry in seen.
    control.call(QStringLiteral("Sleep"), false);
    ASSERT_TRUE(test_support::waitUntil([&] { return sleeps.seen.size() == 2; }));
    EXPECT_FALSE(sleeps.seen.last());
}

#include "login1test.moc"
