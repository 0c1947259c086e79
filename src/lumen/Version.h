#pragma once

namespace lumen {
// The framework's version text.
extern const char* const VERSION;
}
