// OUTRING: a fixed ring of (32-bit word, binding) entries that carries events an output
// thread must see one by one, where a queue would fold them into one: the engine's key
// events and the graphic console's repeated values.
//
// One consumer thread takes entries; producers are serialised by the console lock. The
// entry is written before the write index moves (release), and the consumer moves the read
// index only after it has taken the entry (release), so neither side ever sees a half entry.
// The ring holds at most SIZE - 1 entries: it is full when the write index + 1 (modulo SIZE)
// equals the read index. An entry offered to a full ring is dropped; every drop is counted
// and traced with the ring's name, so a consumer that falls behind shows up in the trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class SUBOBJECT;

class OUTRING {
 public:
  static constexpr uint32_t SIZE = 16384;

  struct ENTRY {
    uint32_t word = 0;              // event word or value
    SUBOBJECT* binding = nullptr;   // the binding it belongs to
  };

  // An empty ring; name is a constant text used in the drop trace.
  explicit OUTRING(const char* name);
  OUTRING(const OUTRING&) = delete;
  OUTRING& operator=(const OUTRING&) = delete;

  // Appends (word, binding). False when the ring is full: the entry is dropped, the drop
  // count goes up by one and a trace line names the ring, the binding's kind and the count.
  // Producers only, serialised by the console lock.
  bool append(uint32_t word, SUBOBJECT* binding);
  // Takes the oldest entry into *entry; false when the ring is empty. Consumer thread only.
  bool take(ENTRY* entry);
  // Entries waiting (a snapshot). Any thread.
  uint32_t count() const;
  // Entries dropped because the ring was full, since construction. Any thread.
  uint64_t dropped() const { return drops.load(std::memory_order_relaxed); }
  // Empties the ring. Only while no producer or consumer runs (threads stopped).
  void clear();

 private:
  // An entry as the ring stores it: left uninitialised until appended, so that the pages
  // of a ring are touched only as far as entries are written (entries are read only after
  // they were written).
  struct SLOT {
    uint32_t word;
    SUBOBJECT* binding;
  };

  const char* name;
  std::unique_ptr<SLOT[]> entries;
  std::atomic<uint32_t> writeindex{0};
  std::atomic<uint32_t> readindex{0};
  std::atomic<uint64_t> drops{0};
};
