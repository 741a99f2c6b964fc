// The main of every test program: the Qt application object lives for the
// whole run, so QSignalSpy, timers and sockets work in any test.
#include <gtest/gtest.h>

#include <QtGlobal>
#ifdef VELMORA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "testsupport.h"

int main(int argc, char** argv)
{
    test_support::useThrowAwayHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
