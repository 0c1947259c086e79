#pragma once
// Counts the heap allocations a piece of code makes. The program replaces the global allocation
// functions with counting ones (AllocationCounter.cpp); counting is on only while a CountAllocations
// lives.

namespace alloc_count {

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    // Allocations since construction.
    long count() const;
};

}  // namespace alloc_count
