// The output rings of the engine's key events and the graphic console's repeated values.
#include "core/outring.h"

#include "core/subobject.h"
#include "foundation/trace.h"

OUTRING::OUTRING(const char* ringname)
    : name(ringname), entries(std::make_unique_for_overwrite<SLOT[]>(SIZE)) {}

bool OUTRING::append(uint32_t word, SUBOBJECT* binding) {
  // Producers are serialised, so nobody else moves the write index and a relaxed load is enough.
  const uint32_t w = writeindex.load(std::memory_order_relaxed);
  const uint32_t next = (w + 1) % SIZE;
  // The acquire pairs with the release in take, so a slot is reused only after its entry was
  // copied out. With w = 16383, next is 0; a read index of 0 then means full.
  if (next == readindex.load(std::memory_order_acquire)) {
    const uint64_t n = drops.fetch_add(1, std::memory_order_relaxed) + 1;
    trace("%s ring full: entry 0x%X of %s dropped (%llu dropped)", name, word,
          binding != nullptr ? subobjkeyword(binding->kind) : "", static_cast<unsigned long long>(n));
    return false;
  }
  entries[w].word = word;
  entries[w].binding = binding;
  writeindex.store(next, std::memory_order_release);
  return true;
}

bool OUTRING::take(ENTRY* entry) {
  const uint32_t r = readindex.load(std::memory_order_relaxed);
  if (r == writeindex.load(std::memory_order_acquire)) return false;
  entry->word = entries[r].word;
  entry->binding = entries[r].binding;
  readindex.store((r + 1) % SIZE, std::memory_order_release);
  return true;
}

uint32_t OUTRING::count() const {
  const uint32_t w = writeindex.load(std::memory_order_acquire);
  const uint32_t r = readindex.load(std::memory_order_acquire);
  // Adding SIZE keeps the difference from going below zero after a wrap: w = 2 and r = 16380 give
  // 6.
  return (w + SIZE - r) % SIZE;
}

void OUTRING::clear() {
  // Relaxed stores suffice because no other thread uses the ring now; the drop count is kept.
  writeindex.store(0, std::memory_order_relaxed);
  readindex.store(0, std::memory_order_relaxed);
}
