#pragma once
// Memory for the OpenGL driver's textures, ready before the driver asks for it.
//
// A software driver keeps each texture's levels in a block of process memory that it asks for
// with posix_memalign and zeroes at once, on the thread that makes the texture: the main thread.
// Fresh memory is dear on a virtual machine that hands the host back what the guest frees: every
// page is a fault that the host has to back, about 2 ms a megabyte, so a 2048 × 2048 atlas with
// its levels (22 MB) took 40–55 ms of the frame it arrived in. Programs that link the OpenGL device
// therefore carry their own posix_memalign, free and realloc (DriverMemory.cpp, exported to the
// driver by the link): blocks of a megabyte or more come out of a reserve that a worker thread
// has already written to, and go back to it when freed; everything else is the C library's.

#include <future>

namespace platform::gpu::gl {

// Starts filling the reserve on a worker thread, once per process; later calls return the same
// future, ready when all of it is written. Blocks come from the part written so far; where that
// has no room, and in sanitizer builds (which keep their allocator), from the C library.
std::shared_future<void> prepareDriverMemory();

}  // namespace platform::gpu::gl
