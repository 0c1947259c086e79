// The counting allocation functions of the test programs, so that benchmarks can report the heap
// allocations of a steady frame.
#include "../tests/lumen/AllocationCounter.cpp"
