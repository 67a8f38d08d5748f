#include "alloccount.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long allocations = 0;
}

long alloccount::made() { return allocations; }

// The replacements stay out of line: inlined into a caller, the compiler would pair the malloc
// and free inside them with a delete or new of the caller's and warn of a mismatch that is none.
[[gnu::noinline]] void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
