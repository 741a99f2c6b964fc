#include "testhome.h"

#include "testsupport.h"

namespace settings_test {

// The common test main already gives every test program a throw-away home;
// these names stay for the tests that read its folders.
QString testHome() { return test_support::testHome(); }
QString testConfigHome() { return test_support::testConfigHome(); }
QString testDataHome() { return test_support::testDataHome(); }

} // namespace settings_test
