#pragma once
// Heap allocations made through the global operator new since the program started. Only an
// executable that links keel_counting_new (which replaces operator new to count) may call it.

namespace keel::testsupport {
long AllocationCount();
}  // namespace keel::testsupport
