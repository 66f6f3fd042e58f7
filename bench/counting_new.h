#pragma once
// Heap allocations made through the global operator new since the program started; the
// benchmark executables that link counting_new.cpp replace operator new to count them.

namespace keel::bench {
long AllocationCount();
}  // namespace keel::bench
