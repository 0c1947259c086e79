// The main() of every test program: GoogleTest's, after the process-wide defaults.

#include <gtest/gtest.h>

#include "support/ProcessDefaults.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::installProcessDefaults();
    return RUN_ALL_TESTS();
}
