// How the CTF tool writes its result: through a part file it creates itself, over a regular file
// or nothing, and never into or over anything else.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "platform/core/Error.h"
#include "support/ErrorMessage.h"
#include "support/TempDataDir.h"

namespace fs = std::filesystem;
using testsupport::messageOf;

namespace {

const std::vector<uint8_t> RESULT = {'C', 'T', 'F', 1, 2, 3};

std::string textOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

TEST(CtfOutput, ReplacesARegularFileOrMakesOneAndLeavesNoPart) {
    testsupport::TempDataDir dir;
    for (bool existing : {false, true}) {
        const fs::path out = dir.file(existing ? "old.ctf" : "new.ctf");
        if (existing) put(out, "an older result, longer than the new one");
        ctftool::writeOutput(out.string(), RESULT);
        EXPECT_EQ(textOf(out), std::string(RESULT.begin(), RESULT.end())) << out;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(out.string() + ".part")));
    }
}

// Nothing in the output's place but a regular file is written into or replaced, and whatever sits
// in the part file's place is never opened: the run fails with the reason and leaves all as it was.
TEST(CtfOutput, RefusesAnythingButARegularFileInEitherPlace) {
    testsupport::TempDataDir dir;
    const fs::path victim = dir.file("victim.png");
    put(victim, "precious");
    const fs::path pipe = dir.file("pipe.ctf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir.file("folder.ctf"));
    fs::create_symlink(victim, dir.file("link.ctf"));
    // Part files in the way: a link to the victim, one leading nowhere, and one left by a run that
    // was stopped.
    fs::create_symlink(victim, dir.file("a.ctf.part"));
    fs::create_symlink(dir.file("nowhere"), dir.file("b.ctf.part"));
    put(dir.file("c.ctf.part"), "half");

    struct Case {
        const char* output;
        std::string message;
    };
    const std::string at = dir.path().string() + "/";
    const Case cases[] = {
        {"pipe.ctf", "will not write " + at + "pipe.ctf: it is a named pipe, not a regular file"},
        {"folder.ctf", "will not write " + at + "folder.ctf: it is a folder, not a regular file"},
        {"link.ctf", "will not write " + at + "link.ctf: it is a symbolic link, not a regular file"},
        {"a.ctf", "cannot write " + at +
                      "a.ctf.part: it exists already (left by a run that was stopped?); remove it and try again"},
        {"b.ctf", "cannot write " + at +
                      "b.ctf.part: it exists already (left by a run that was stopped?); remove it and try again"},
        {"c.ctf", "cannot write " + at +
                      "c.ctf.part: it exists already (left by a run that was stopped?); remove it and try again"},
        {"missing/x.ctf", "cannot write " + at + "missing/x.ctf.part: No such file or directory"},
    };
    for (const Case& c : cases) {
        const std::string out = at + c.output;
        EXPECT_EQ(messageOf<platform::IOError>([&] {
                      ctftool::checkOutput(out);
                      ctftool::writeOutput(out, RESULT);
                  }),
                  c.message)
            << c.output;
    }
    // The same refusals hold when the output only turns bad while the part file is written: the
    // check before the rename finds it, and the part file goes.
    for (const char* output : {"pipe.ctf", "folder.ctf", "link.ctf"}) {
        const std::string out = at + output;
        EXPECT_NE(messageOf<platform::IOError>([&] { ctftool::writeOutput(out, RESULT); }), "no error") << output;
        EXPECT_FALSE(fs::exists(fs::symlink_status(out + ".part"))) << output;
    }

    EXPECT_EQ(textOf(victim), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("nowhere"))));
    EXPECT_EQ(textOf(dir.file("c.ctf.part")), "half");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.ctf")));
    EXPECT_TRUE(fs::is_empty(dir.file("folder.ctf")));
}
