#include "config/compilepool.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define KVX_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_POOL_ASAN 1
#endif
#endif

#ifdef KVX_POOL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Free space and given-back objects are poisoned, so that the address sanitizer reports a
// use after delete or a write past an object into free space as it does on the heap. The
// leak checker scans the blocks for pointers, as it scans the heap: what an item owns (its
// texts, its acronym index) is not a leak while the item lives.
#define POOLPOISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOLUNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// A given-back object is cleared first, so that its old pointers hide no leak.
#define POOLCLEAR(p, n) memset(p, 0, n)
#define POOLMAPPED(p, n) __lsan_register_root_region(p, n)
#define POOLUNMAPPED(p, n) __lsan_unregister_root_region(p, n)
#else
#define POOLPOISON(p, n) ((void)(p), (void)(n))
#define POOLUNPOISON(p, n) ((void)(p), (void)(n))
#define POOLCLEAR(p, n) ((void)(p), (void)(n))
#define POOLMAPPED(p, n) ((void)(p), (void)(n))
#define POOLUNMAPPED(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t GRAIN = alignof(std::max_align_t);  // object sizes are rounded to this
constexpr size_t MAXPOOLED = 512;                    // larger objects use the heap
constexpr size_t CLASSES = MAXPOOLED / GRAIN;
// Blocks are the size of a huge page and aligned to it: faulting fresh pages in one by one
// costs more than the compile's work on them, and one huge page stands for 512.
constexpr size_t BLOCKSIZE = size_t{2} << 20;
constexpr size_t PAGESIZE = 4096;  // the smallest page a block may be made of

// The head of every block: the chain of blocks.
struct alignas(GRAIN) BLOCK {
  BLOCK* next;
};

// The pool's lock: it is held for a few instructions, so a waiter spins (yielding) rather
// than sleeps.
class POOLLOCK {
 public:
  void lock() noexcept {
    while (held.exchange(true, std::memory_order_acquire))
      while (held.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() noexcept { held.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held{false};
};

struct POOL {
  POOLLOCK lock;
  void* freelists[CLASSES] = {};  // per size class, linked through each object's first word
  char* next = nullptr;           // the unused rest of the newest block
  char* end = nullptr;
  BLOCK* blocks = nullptr;
  BLOCK* spares = nullptr;  // blocks faulted in ahead of need (compilepoolprepare)
  size_t reserved = 0;
  size_t live = 0;
};
// Never destroyed: trees deleted by static destructors still give their objects back.
static_assert(std::is_trivially_destructible_v<POOL>);
constinit POOL pool;

// A block's memory, aligned to its size and offered to huge pages.
char* mapblock() {
  void* m = mmap(nullptr, 2 * BLOCKSIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(m);
  uintptr_t aligned = (start + BLOCKSIZE - 1) & ~(uintptr_t{BLOCKSIZE} - 1);
  if (aligned > start) munmap(m, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + BLOCKSIZE), start + BLOCKSIZE - aligned);
  char* base = reinterpret_cast<char*>(aligned);
  madvise(base, BLOCKSIZE, MADV_HUGEPAGE);
  return base;
}

// A new block: a prepared one when there is one, else a fresh one. Lock held.
void newblock() {
  char* base;
  if (BLOCK* spare = pool.spares) {
    POOLUNPOISON(spare, sizeof(BLOCK));
    pool.spares = spare->next;
    base = reinterpret_cast<char*>(spare);
  } else {
    base = mapblock();
    pool.reserved += BLOCKSIZE;
    POOLMAPPED(base, BLOCKSIZE);
  }
  auto* block = reinterpret_cast<BLOCK*>(base);
  block->next = pool.blocks;
  pool.blocks = block;
  pool.next = base + sizeof(BLOCK);
  pool.end = base + BLOCKSIZE;
  POOLPOISON(pool.next, static_cast<size_t>(pool.end - pool.next));
}

// Gives a block back to the system. Lock held.
void unmapblock(BLOCK* block) {
  pool.reserved -= BLOCKSIZE;
  POOLUNPOISON(block, BLOCKSIZE);
  POOLUNMAPPED(block, BLOCKSIZE);
  munmap(block, BLOCKSIZE);
}

// Once no object is out, every block but the first goes back to the system, prepared ones
// too, and the first is free again (kept, so that short-lived trees do not map and unmap it
// each time). Lock held.
void releaseall() {
  for (void*& list : pool.freelists) list = nullptr;
  while (pool.blocks && pool.blocks->next) {
    BLOCK* block = pool.blocks;
    pool.blocks = block->next;
    unmapblock(block);
  }
  while (BLOCK* spare = pool.spares) {
    POOLUNPOISON(spare, sizeof(BLOCK));
    pool.spares = spare->next;
    unmapblock(spare);
  }
  BLOCK* first = pool.blocks;
  pool.next = first ? reinterpret_cast<char*>(first) + sizeof(BLOCK) : nullptr;
  pool.end = first ? reinterpret_cast<char*>(first) + BLOCKSIZE : nullptr;
  if (first) POOLPOISON(pool.next, static_cast<size_t>(pool.end - pool.next));
}

size_t roundup(size_t n) { return n == 0 ? GRAIN : (n + GRAIN - 1) & ~(GRAIN - 1); }

// Cuts size bytes (at most a block's room) aligned to align from the newest block, or from a
// new one when they do not fit. Lock held.
char* cut(size_t size, size_t align) {
  for (;;) {
    if (pool.next) {
      uintptr_t at = (reinterpret_cast<uintptr_t>(pool.next) + align - 1) & ~(uintptr_t{align} - 1);
      char* p = reinterpret_cast<char*>(at);
      if (p <= pool.end && static_cast<size_t>(pool.end - p) >= size) {
        pool.next = p + size;
        return p;
      }
    }
    newblock();
  }
}

constexpr size_t MAXTEXT = 4096;  // longer texts come from the heap

}  // namespace

void* compilepoolallocate(std::size_t n) {
  size_t size = roundup(n);
  if (size > MAXPOOLED) return ::operator new(n);
  std::lock_guard<POOLLOCK> hold(pool.lock);
  void*& list = pool.freelists[size / GRAIN - 1];
  void* p = list;
  if (p) {
    POOLUNPOISON(p, sizeof(void*));
    list = *static_cast<void**>(p);
  } else {
    p = cut(size, GRAIN);
  }
  POOLUNPOISON(p, size);
  ++pool.live;
  return p;
}

char* compilepooltext(const char* text, std::size_t n) {
  char* copy;
  if (n + 1 > MAXTEXT) {
    copy = new char[n + 1];
  } else {
    std::lock_guard<POOLLOCK> hold(pool.lock);
    copy = cut(n + 1, 1);
    POOLUNPOISON(copy, n + 1);
  }
  memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

void compilepoolforgettext(char* text) noexcept {
  if (!text) return;
  size_t n = strlen(text) + 1;
  std::lock_guard<POOLLOCK> hold(pool.lock);
  POOLCLEAR(text, n);
  POOLPOISON(text, n);
}

bool compilepoolowns(const void* p) noexcept {
  uintptr_t base = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{BLOCKSIZE} - 1);
  std::lock_guard<POOLLOCK> hold(pool.lock);
  for (const BLOCK* b = pool.blocks; b != nullptr; b = b->next)
    if (reinterpret_cast<uintptr_t>(b) == base) return true;
  return false;
}

void compilepoolrelease(void* p, std::size_t n) noexcept {
  if (!p) return;
  size_t size = roundup(n);
  if (size > MAXPOOLED) {
    ::operator delete(p);
    return;
  }
  std::lock_guard<POOLLOCK> hold(pool.lock);
  void*& list = pool.freelists[size / GRAIN - 1];
  POOLCLEAR(p, size);
  *static_cast<void**>(p) = list;
  list = p;
  POOLPOISON(p, size);
  if (--pool.live == 0) releaseall();
}

void compilepoolprepare(std::size_t bytes) {
  for (;;) {
    {
      std::lock_guard<POOLLOCK> hold(pool.lock);
      if (pool.reserved >= bytes) return;
    }
    // Mapped and faulted in without the lock: the compiler thread goes on meanwhile.
    char* base = mapblock();
    for (size_t at = 0; at < BLOCKSIZE; at += PAGESIZE) static_cast<volatile char*>(base)[at] = 0;
    std::lock_guard<POOLLOCK> hold(pool.lock);
    auto* block = reinterpret_cast<BLOCK*>(base);
    block->next = pool.spares;
    pool.spares = block;
    pool.reserved += BLOCKSIZE;
    POOLMAPPED(base, BLOCKSIZE);
    POOLPOISON(base, BLOCKSIZE);
  }
}

std::size_t compilepoolreserved() noexcept {
  std::lock_guard<POOLLOCK> hold(pool.lock);
  return pool.reserved;
}

std::size_t compilepoollive() noexcept {
  std::lock_guard<POOLLOCK> hold(pool.lock);
  return pool.live;
}
