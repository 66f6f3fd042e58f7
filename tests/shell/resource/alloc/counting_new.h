#pragma once
// Heap allocations made through the global operator new since the program started; this test
// executable replaces operator new to count them.

namespace keel::test {
long AllocationCount();
}  // namespace keel::test
