// Helpers for tests that drive Qt event loops, files and child processes.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

namespace test_support {

// How long tests wait. A test run shares its machine with builds and other
// test programs, so no verdict may depend on how fast the machine is: every
// deadline for work to finish, every time-out a test hands to the code under
// test that the real answer must beat, and every period a case waits to see
// that something does NOT happen is multiplied by one factor, timeScale():
// VELMORA_TEST_TIME_SCALE (a number, at least 1; default 4: the deadlines
// written in the tests already leave the work several times its idle time, so
// four times that holds on a machine loaded several times over). Deadlines
// cost their time only when the condition never comes; quiet periods always
// cost theirs, so VELMORA_TEST_TIME_SCALE=1 gives a quicker run on an idle
// machine, and a higher value a longer one where the machine is busier.
// Test programs pass the factor on to the peers and helpers they start, and
// the fixture scripts under tests/peers read the same variable.
double timeScale();

// The time, scaled by timeScale().
int scaled(int ms);

// A deadline that many milliseconds away, scaled by timeScale().
QDeadlineTimer scaledDeadline(int ms);

// Runs the event loop until the condition holds or the deadline, scaled by
// timeScale(), passes; returns whether it held. The way to wait for work to
// finish.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for a period of the code under test (a debounce, a
// retry interval, a time-out), scaled by timeScale(): for a case that checks
// that something does NOT happen within it.
void waitPeriod(int periodMs);

// Runs the event loop for the given time, not scaled. Only for letting the
// loop turn (pending deletes, a repaint); never the wait before a verdict:
// work to finish is waited for with waitUntil, quiet with waitPeriod.
void processEventsFor(int ms);

// The source tree and the build tree of this build. The build tree is the
// nearest folder above the running program that holds CMakeCache.txt; the
// source tree is found from it. Paths handed to tests through definitions
// are relative to one of them (so a clone at another path compiles the same
// text); these resolve them.
QString sourceDir();
QString binaryDir();
QString sourcePath(const QString& relative);
QString buildPath(const QString& relative);

// Every test program runs in a throw-away home: HOME and the XDG folders
// point into a temporary folder made when the program starts, so no test
// reads or writes the real user's settings, keyring or data, and test
// programs running side by side never share a settings file. A caller that
// prepared its own home (the secret-service script) sets
// VELMORA_KEEP_TEST_HOME=1 to keep it.
void useThrowAwayHome();
QString testHome();        // $HOME
QString testConfigHome();  // $XDG_CONFIG_HOME
QString testDataHome();    // $XDG_DATA_HOME

// A test certificate authority with the certificates that
// tests/peers/make-certs.sh makes for the domain (ca.crt, server.crt/.key,
// wronghost, expired, selfsigned), made the first time a program asks for
// the pair (domain, set) and kept until the program ends: key generation
// is the dearest part of many cases, so suites share one set. Another set
// name gives another authority for the same domain. Returns the folder, or
// an empty string when the certificates could not be made. The folder is
// only to be read.
QString testCertificates(const QString& domain, const QString& set = QString());

// Reads a whole file (empty when missing).
QByteArray readFile(const QString& path);

// Where a server of the program's own runs, as ctest tells a program that
// velmora_test_servers gave servers: the value of the variable
// (VELMORA_EJABBERD_DIR, VELMORA_XDESKTOP_DISPLAY_FILE); empty when the
// program was started without one.
QString serverPath(const char* variable);

// Whether ctest started this program: every test that velmora_test
// registers runs with VELMORA_UNDER_CTEST=1 in its environment.
bool runByCtest();

} // namespace test_support

// For a case that needs a server, a tool or a display: under ctest a missing
// one fails the case (the fixture or the install script should have provided
// it); a program started by hand, outside its fixture, skips the case.
// Only in functions that return nothing (SetUp, TEST bodies).
#define VELMORA_REQUIRE_PEER(available, what)                                      \
    do {                                                                           \
        if (!(available)) {                                                        \
            if (::test_support::runByCtest())                                      \
                FAIL() << (what) << " (required under ctest)";                     \
            GTEST_SKIP() << (what) << " (started outside ctest)";                  \
        }                                                                          \
    } while (false)

// Readable values in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (int i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *os << '}';
}
