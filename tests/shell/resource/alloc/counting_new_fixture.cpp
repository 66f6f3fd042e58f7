// Replaces the global operator new/delete with malloc/free plus a counter.
#include <cstdlib>
#include <new>

#include "tests/shell/resource/alloc/counting_new.h"

namespace {
long g_allocations = 0;  // main thread only in this executable
}  // namespace

namespace keel::test {
long AllocationCount() {
    return g_allocations;
}
}  // namespace keel::test

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
