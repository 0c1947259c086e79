#pragma once

namespace devodeVuder {
// The skeleton library's version text.
extern const char* const VERSION;
}
