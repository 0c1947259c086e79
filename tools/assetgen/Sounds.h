#pragma once
// The placeholder sounds: the two music loops and the 24 sound effects, synthesised as short tones
// and encoded to MP3 by the external `lame` program (run with an argument vector, no shell).

#include <filesystem>
#include <string>

namespace assetgen {

void writeSounds(const std::filesystem::path& folder, const std::string& lameProgram);

}  // namespace assetgen
