// gloamreach-ctf: turns a PNG into a CTF texture file ("bgra", "compressed" or "compressedAlpha")
// with its mip chain, the levels made as the framework makes those of a bitmap texture. Same input, same bytes.

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>

#include "CtfMaker.h"
#include "OutputFile.h"
#include "platform/image/ImageCodec.h"
#include "platform/gpu/CtfFile.h"

int main(int argc, char** argv) {
    CLI::App app{"Turns a PNG (sides powers of two up to " + std::to_string(platform::MAX_IMAGE_SIDE) +
                 ") into a CTF texture file with its mip chain."};
    std::string input, output, formatName = "compressedAlpha";
    bool single = false;
    app.add_option("input", input, "the PNG to read")->required();
    app.add_option("output", output, "the CTF file to write")->required();
    app.add_option("-f,--format", formatName, "bgra (raw), compressed (BC1, no alpha) or compressedAlpha (BC3)")
        ->check(CLI::IsMember({"bgra", "compressed", "compressedAlpha"}))
        ->capture_default_str();
    app.add_flag("--no-mips", single, "write the full-size level only");
    CLI11_PARSE(app, argc, argv);

    try {
        // A path the result could not safely take is refused before any work is done.
        ctftool::checkOutput(output);
        const platform::TextureFormat format = platform::gpu::parseTextureFormat(formatName);
        const platform::Ref<platform::BitmapData> image = platform::loadImageFile(input);
        const std::vector<uint8_t> bytes = ctftool::makeCtf(*image, format, !single);
        const platform::gpu::CtfHeader header = platform::gpu::readCtfHeader(bytes);
        ctftool::writeOutput(output, bytes);
        std::cout << output << ": " << formatName << ", " << header.width << " x " << header.height << ", "
                  << header.levels << (header.levels == 1 ? " level, " : " levels, ") << bytes.size() << " bytes\n";
    } catch (const std::exception& e) {
        std::cerr << "gloamreach-ctf: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
