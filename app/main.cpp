// gloamreach: the game in a desktop window, or headless with a virtual clock.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "devodeVuder/core/DevodeVuder.h"
#include "game/Version.h"
#include "lumen/Version.h"

int main(int argc, char** argv) {
    CLI::App app{"Gloamreach: a dungeon-crawling role-playing game"};
    app.set_version_flag("--version", std::string("gloamreach ") + game::VERSION + " (Lumen " + lumen::VERSION +
                                          ", devodeVuder " + devodeVuder::DevodeVuder::VERSION + ")");

    bool headless = false;
    int frames = 0;
    std::string inputFile, dataDir, lang, renderer = "gl", size = "640x960", resDir;
    std::vector<std::string> screenshots;
    unsigned long long seed = 0;
    app.add_flag("--headless", headless, "Run without a window on a virtual clock");
    app.add_option("--frames", frames, "Stop after N frames (0: run until quit)")->check(CLI::NonNegativeNumber);
    app.add_option("--input", inputFile, "Script of touches and keys by frame")->check(CLI::ExistingFile);
    app.add_option("--screenshot", screenshots, "FRAME:FILE.png, write the frame as a PNG (repeatable)");
    app.add_option("--seed", seed, "Seed of the random source (also GLOAMREACH_SEED)");
    app.add_option("--data-dir", dataDir, "Folder of the saved stores");
    app.add_option("--lang", lang, "Language of captions")->check(CLI::IsMember({"eng", "chn"}));
    app.add_option("--renderer", renderer, "GPU backend")->check(CLI::IsMember({"soft", "gl"}));
    app.add_option("--size", size, "Window size WxH");
    app.add_option("--res", resDir, "Folder of the game's assets");

    CLI11_PARSE(app, argc, argv);

    std::printf("gloamreach %s\n", game::VERSION);
    std::printf("The game itself is not built yet; run with --help to see the options.\n");
    return 0;
}
