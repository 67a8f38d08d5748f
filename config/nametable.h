// NAMETABLE: a name table of the compiler (symbols, macros, built-in functions). The HASHTAB
// inside owns the records and keeps its fixed hash, bucket count and walk order (the symbol
// dump follows it); beside it an index of the same keys on a stronger hash finds a name in
// about one probe, and finds a token's text without building a string. Every change goes
// through this class, which keeps the two in step. Compiler thread only (as the state that
// holds the tables); no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/astring.h"
#include "foundation/hashtab.h"

template <class VALUE>
class NAMETABLE {
 public:
  using TABLE = HASHTAB<VALUE>;

  // The owning table takes its nodes nodesperblock at a time (HASHTAB).
  explicit NAMETABLE(int nodesperblock = 10) : table(nodesperblock) {}
  NAMETABLE(const NAMETABLE&) = delete;
  NAMETABLE& operator=(const NAMETABLE&) = delete;

  int getcount() const noexcept { return table.getcount(); }
  uint32_t gethashtablesize() const noexcept { return table.gethashtablesize(); }
  // Bucket count of the owning table (which must be empty), as HASHTAB::inithashtable.
  void inithashtable(uint32_t n, bool allocnow = true) { table.inithashtable(n, allocnow); }

  // True and the value copied out when the name is present. The name as text (length bytes,
  // or up to its terminator) needs no string built.
  bool lookup(const char* text, size_t length, VALUE& value) const {
    if (!mayhold(text, length)) return false;
    const typename TABLE::ASSOC* node = find(text, length, hashtext(text, length));
    if (!node) return false;
    value = node->value;
    return true;
  }
  bool lookup(const char* text, VALUE& value) const {
    return lookup(text ? text : "", text ? strlen(text) : 0, value);
  }
  bool lookup(const ASTRING& key, VALUE& value) const {
    return lookup(static_cast<const char*>(key), static_cast<size_t>(key.getlength()), value);
  }

  // The name's value; an absent name is added first with a zero value.
  VALUE& operator[](const ASTRING& key) {
    const char* text = key;
    size_t length = static_cast<size_t>(key.getlength());
    uint32_t hash = hashtext(text, length);
    if (typename TABLE::ASSOC* node = find(text, length, hash)) return node->value;
    table[key];
    uint32_t bucket;
    typename TABLE::ASSOC* node = table.getassocat(key, bucket);
    insert(hash, node);
    note(text, length);
    return node->value;
  }
  VALUE& operator[](const char* text) { return (*this)[ASTRING(text)]; }

  // True when the name was present; its key and value are destroyed.
  bool removekey(const ASTRING& key) {
    const char* text = key;
    size_t length = static_cast<size_t>(key.getlength());
    uint32_t hash = hashtext(text, length);
    if (!find(text, length, hash)) return false;
    erase(text, length, hash);
    return table.removekey(key);
  }

  // Destroys every key and value; the table then holds no memory.
  void removeall() {
    table.removeall();
    slots.reset();
    capacity = used = 0;
    for (uint64_t& bits : firsts) bits = 0;
    lengths = 0;
  }

  // A walk in the owning table's order (HASHTAB::getnextassoc); no change during the walk.
  bool getnextassoc(HASHPOS& pos, ASTRING& key, VALUE& value) const {
    return table.getnextassoc(pos, key, value);
  }

 private:
  using NODE = typename TABLE::ASSOC;

  // One index slot: the name's hash and its node in the owning table (null: free).
  struct SLOT {
    uint32_t hash;
    NODE* node;
  };

  // A quick test before the hash: most words of a description start with a character, or
  // have a length, that no name in the table has. Names removed leave their marks.
  bool mayhold(const char* text, size_t length) const noexcept {
    auto first = static_cast<unsigned char>(length ? text[0] : 0);
    return (firsts[first >> 6] >> (first & 63) & 1) != 0 &&
           (lengths >> (length < 63 ? length : 63) & 1) != 0;
  }
  void note(const char* text, size_t length) noexcept {
    auto first = static_cast<unsigned char>(length ? text[0] : 0);
    firsts[first >> 6] |= uint64_t{1} << (first & 63);
    lengths |= uint64_t{1} << (length < 63 ? length : 63);
  }

  // FNV-1a over the whole name.
  static uint32_t hashtext(const char* text, size_t length) noexcept {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
    return h;
  }

  static bool samekey(const NODE* node, const char* text, size_t length) noexcept {
    return static_cast<size_t>(node->key.getlength()) == length &&
           memcmp(static_cast<const char*>(node->key), text, length) == 0;
  }

  // Linear probing in a power-of-two array kept at most three quarters full (the slots carry
  // the hash, so a probe past a slot rarely looks at its name).
  NODE* find(const char* text, size_t length, uint32_t hash) const noexcept {
    if (!capacity) return nullptr;
    for (size_t i = hash & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
      const SLOT& s = slots[i];
      if (!s.node) return nullptr;
      if (s.hash == hash && samekey(s.node, text, length)) return s.node;
    }
  }

  void insert(uint32_t hash, NODE* node) {
    if ((used + 1) * 4 > capacity * 3) grow();
    size_t i = hash & (capacity - 1);
    while (slots[i].node) i = (i + 1) & (capacity - 1);
    slots[i] = SLOT{hash, node};
    ++used;
  }

  void grow() {
    size_t bigger = capacity ? capacity * 2 : 64;
    std::unique_ptr<SLOT[]> old = std::move(slots);
    size_t oldcapacity = capacity;
    slots = std::make_unique<SLOT[]>(bigger);  // zeroed: every slot free
    capacity = bigger;
    for (size_t i = 0; i < oldcapacity; ++i) {
      if (!old[i].node) continue;
      size_t j = old[i].hash & (capacity - 1);
      while (slots[j].node) j = (j + 1) & (capacity - 1);
      slots[j] = old[i];
    }
  }

  // Takes the name's slot out and moves later slots of its probe run back, so that no run
  // is broken.
  void erase(const char* text, size_t length, uint32_t hash) {
    size_t mask = capacity - 1, i = hash & mask;
    while (!(slots[i].hash == hash && samekey(slots[i].node, text, length))) i = (i + 1) & mask;
    for (size_t j = (i + 1) & mask; slots[j].node; j = (j + 1) & mask) {
      size_t home = slots[j].hash & mask;
      // The slot at j may move to i when its home does not lie cyclically in (i, j].
      bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (stays) continue;
      slots[i] = slots[j];
      i = j;
    }
    slots[i] = SLOT{0, nullptr};
    --used;
  }

  TABLE table;
  std::unique_ptr<SLOT[]> slots;
  size_t capacity = 0;
  size_t used = 0;
  uint64_t firsts[4] = {};  // a bit per first byte of the names added
  uint64_t lengths = 0;     // a bit per length of the names added (63: 63 and longer)
};
