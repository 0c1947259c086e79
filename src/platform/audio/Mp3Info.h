#pragma once
// The playing time of an MP3 file, from its frame headers alone (no decoding): what the silent
// backend takes as a sound's length, so that a sound's length is the same on every machine.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::audio {

// Milliseconds of audio in MPEG audio data (layers I to III, MPEG 1, 2 and 2.5), skipping ID3
// tags and an encoder's information frame; nothing when no frame is found.
std::optional<double> mp3LengthMs(const uint8_t* data, size_t size);

}  // namespace platform::audio
