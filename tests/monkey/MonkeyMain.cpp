// main() of test_monkey: GoogleTest's, after the process-wide defaults, with one option of its
// own: --minutes N runs the long run (MonkeySoak) alone, for N minutes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/ProcessDefaults.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--minutes") continue;
        if (i + 1 >= argc || std::atof(argv[i + 1]) <= 0) {
            std::fprintf(stderr, "test_monkey: --minutes wants a number of minutes above 0\n");
            return 2;
        }
        ::setenv("GLOAMREACH_MONKEY_MINUTES", argv[i + 1], 1);
        testing::GTEST_FLAG(filter) = "MonkeySoak.*";
        break;
    }
    testsupport::installProcessDefaults();
    return RUN_ALL_TESTS();
}
