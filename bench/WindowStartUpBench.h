#pragma once

// A start-up in a window runs in a process of its own: this program, started again with the
// renderer and a pipe named in its environment. Called first in main(): runs that start-up and
// returns the process's exit status, or -1 in any other process.
int runWindowStartUpIfAsked();
