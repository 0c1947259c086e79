#pragma once
// What a test program or a benchmark installs before it runs, as the game's main() does for the
// game: the software GPU backend for every GPU stage made without one (the reference every golden
// frame is drawn with) and the FreeType text engine. The platform itself names neither.

namespace testsupport {

void installProcessDefaults();

}  // namespace testsupport
