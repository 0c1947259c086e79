// gloamreach: the game in a desktop window, or headless with a virtual clock.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "devodeVuder/core/DevodeVuder.h"
#include "game/Version.h"
#include "lumen/Version.h"
#include "platform/host/HostOptions.h"

int main(int argc, char** argv) {
    CLI::App app{"Gloamreach: a dungeon-crawling role-playing game"};
    app.set_version_flag("--version", std::string("gloamreach ") + game::VERSION + " (Lumen " + lumen::VERSION +
                                          ", devodeVuder " + devodeVuder::DevodeVuder::VERSION + ")");

    platform::HostOptions options;
    platform::addHostOptions(app, options);

    CLI11_PARSE(app, argc, argv);

    std::printf("gloamreach %s\n", game::VERSION);
    std::printf("The game itself is not built yet; run with --help to see the options.\n");
    return 0;
}
