// main() of test_monkey: GoogleTest's, after the process-wide defaults, with one option of its
// own: --minutes N runs the long run (MonkeySoak) alone, for N minutes. The long run's minutes and
// first seed, from --minutes or the environment, are whole numbers in their ranges, or the program
// refuses to start with one line that names the range.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "monkey/Monkey.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "support/ProcessDefaults.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string what;
    try {
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) != "--minutes") continue;
            what = "--minutes";
            platform::parseWholeNumber(i + 1 < argc ? argv[i + 1] : "", 1, monkey::MAX_MINUTES);
            ::setenv("GLOAMREACH_MONKEY_MINUTES", argv[i + 1], 1);
            testing::GTEST_FLAG(filter) = "MonkeySoak.*";
            break;
        }
        what = "GLOAMREACH_MONKEY_MINUTES";
        if (const char* minutes = std::getenv(what.c_str()); minutes && *minutes)
            platform::parseWholeNumber(minutes, 1, monkey::MAX_MINUTES);
        what = "GLOAMREACH_MONKEY_SEED";
        if (const char* seed = std::getenv(what.c_str()); seed && *seed)
            platform::parseWholeNumber(seed, 0, UINT64_MAX);
    } catch (const platform::ArgumentError& e) {
        std::fprintf(stderr, "test_monkey: %s: %s\n", what.c_str(), e.message().c_str());
        return 2;
    }
    testsupport::installProcessDefaults();
    return RUN_ALL_TESTS();
}
