// HASHTAB: the system's hash table, keyed by ASTRING (case-sensitive). Association nodes are
// taken from blocks (PLEX) of a fixed number of nodes and recycled through a free list, so a
// table that grows and shrinks does not allocate per key; an emptied table holds no memory.
// The table owns its keys and values. It has no lock: its users guard it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "foundation/astring.h"

// Position of a walk with HASHTAB::getnextassoc: bucket -1 and no node at the start.
struct HASHPOS {
  int bucket = -1;
  void* node = nullptr;
};

// The key's hash: the first (up to) 20 bytes XORed together as little-endian 32-bit words,
// the last 1 to 3 counted bytes XORed into the low bytes (first into the lowest). Reads the
// text without the string lock: a shared block is never changed in place.
uint32_t hashkey(const ASTRING& key) noexcept;
// Numeric keys (plug-in numbers) hash to themselves.
inline uint32_t hashkey(int key) noexcept { return static_cast<uint32_t>(key); }

// Key equality: character by character, case-sensitive. No lock, as for hashkey.
inline bool comparekeys(const ASTRING& stored, const ASTRING& key) noexcept {
  int length = stored.getlength();
  return length == key.getlength() &&
         std::memcmp(static_cast<const char*>(stored), static_cast<const char*>(key), length) == 0;
}
inline bool comparekeys(int stored, int key) noexcept { return stored == key; }

// How a table destroys the values it owns: pointer values are deleted, other values only
// destructed. A value type that needs another rule (a pointer to a static record, say)
// specialises this before its table is used.
template <class VALUE>
inline void destructelements(VALUE* values, int n) {
  for (int i = 0; i < n; ++i) {
    if constexpr (std::is_pointer_v<VALUE>) delete values[i];
    std::destroy_at(values + i);
  }
}

template <class VALUE, class KEY = ASTRING>
class HASHTAB {
 public:
  // One association: a node of a PLEX block, in a bucket chain or on the free list.
  struct ASSOC {
    ASSOC* next;
    uint32_t bucket;  // the hash already reduced by the bucket count
    KEY key;
    VALUE value;
  };

  // An empty table taking its nodes blocksize at a time (at least 1): no buckets yet,
  // 2049 of them once allocated.
  explicit HASHTAB(int nodesperblock = 10) : blocksize(nodesperblock) {
    KVX_CHECK(blocksize >= 1, SOURCEFILE);
  }
  ~HASHTAB() { removeall(); }
  HASHTAB(const HASHTAB&) = delete;
  HASHTAB& operator=(const HASHTAB&) = delete;

  // Number of associations.
  int getcount() const noexcept { return count; }
  // Bucket count (whether or not the buckets are allocated).
  uint32_t gethashtablesize() const noexcept { return bucketcount; }

  // True and the value copied out when the key is present.
  bool lookup(const KEY& key, VALUE& value) const {
    uint32_t bucket;
    ASSOC* node = getassocat(key, bucket);
    if (!node) return false;
    value = node->value;
    return true;
  }

  // The key's value; an absent key is inserted first with a zero value (the table keeps a
  // copy of the key). The reference stays valid until the key is removed.
  VALUE& operator[](const KEY& key) {
    uint32_t bucket;
    if (ASSOC* node = getassocat(key, bucket)) return node->value;
    if (!buckets) inithashtable(bucketcount, true);
    ASSOC* node = newassoc();
    node->bucket = bucket;
    node->key = key;
    node->next = buckets[bucket];
    buckets[bucket] = node;
    return node->value;
  }

  // True when the key was present; its key and value are destroyed.
  bool removekey(const KEY& key) {
    if (!buckets) return false;
    ASSOC** link = &buckets[hashkey(key) % bucketcount];
    for (ASSOC* node = *link; node; link = &node->next, node = node->next) {
      if (comparekeys(node->key, key)) {
        *link = node->next;
        freeassoc(node);
        return true;
      }
    }
    return false;
  }

  // Destroys every key and value, frees the buckets and every node block.
  void removeall() {
    if (buckets) {
      for (uint32_t b = 0; b < bucketcount; ++b) {
        for (ASSOC* node = buckets[b]; node; node = node->next) {
          destructelements<VALUE>(&node->value, 1);
          std::destroy_at(&node->key);
        }
      }
      delete[] buckets;
      buckets = nullptr;
    }
    count = 0;
    freelist = nullptr;
    while (blocks) {
      PLEX* next = blocks->next;
      ::operator delete(blocks);
      blocks = next;
    }
  }

  // Sets the bucket count to n (above 0) on a table holding no associations; frees an
  // existing bucket array and allocates n empty buckets when allocnow is set.
  void inithashtable(uint32_t n, bool allocnow = true) {
    KVX_CHECK(count == 0, SOURCEFILE);
    KVX_CHECK(n > 0, SOURCEFILE);
    delete[] buckets;
    buckets = allocnow ? new ASSOC*[n]() : nullptr;
    bucketcount = n;
  }

  // The key's node or nullptr, and the key's bucket index.
  ASSOC* getassocat(const KEY& key, uint32_t& bucket) const {
    bucket = hashkey(key) % bucketcount;
    if (!buckets) return nullptr;
    for (ASSOC* node = buckets[bucket]; node; node = node->next)
      if (comparekeys(node->key, key)) return node;
    return nullptr;
  }

  // The next association of a walk in bucket order (within a bucket the latest key first):
  // true with its key and value copied out; false past the last bucket or with no buckets.
  // The table must not change during the walk.
  bool getnextassoc(HASHPOS& pos, KEY& key, VALUE& value) const {
    if (!buckets) return false;
    auto* node = static_cast<ASSOC*>(pos.node);
    if (node && node->next) {
      node = node->next;
    } else {
      node = nullptr;
      while (static_cast<int64_t>(pos.bucket) + 1 < static_cast<int64_t>(bucketcount)) {
        ++pos.bucket;
        if ((node = buckets[pos.bucket])) break;
      }
      if (!node) {
        pos.bucket = static_cast<int>(bucketcount);
        pos.node = nullptr;
        return false;
      }
    }
    key = node->key;
    value = node->value;
    pos.node = node;
    return true;
  }

 private:
  static constexpr const char* SOURCEFILE = "hashtab";

  // A raw block: the link to the next block, then blocksize nodes.
  struct alignas(alignof(std::max_align_t)) PLEX {
    PLEX* next;
    ASSOC* nodes() noexcept { return reinterpret_cast<ASSOC*>(this + 1); }
  };
  static_assert(alignof(ASSOC) <= alignof(PLEX), "nodes follow the block link");

  // Takes a free node (a new block when none is free): empty key, zero value, count + 1.
  ASSOC* newassoc() {
    if (!freelist) {
      size_t bytes = sizeof(PLEX) + sizeof(ASSOC) * static_cast<size_t>(blocksize);
      auto* block = static_cast<PLEX*>(::operator new(bytes));
      std::memset(static_cast<void*>(block), 0, bytes);
      block->next = blocks;
      blocks = block;
      ASSOC* nodes = block->nodes();
      for (int i = blocksize - 1; i >= 0; --i) {  // the block's first node ends up first
        nodes[i].next = freelist;
        freelist = &nodes[i];
      }
    }
    KVX_CHECK(count < INT32_MAX, SOURCEFILE);
    ASSOC* node = freelist;
    freelist = node->next;
    ++count;
    ::new (static_cast<void*>(&node->key)) KEY();
    ::new (static_cast<void*>(&node->value)) VALUE();
    return node;
  }

  // Gives a node back: value and key destroyed, node on the free list, count - 1; the last
  // one empties the whole table so that it holds no memory.
  void freeassoc(ASSOC* node) {
    destructelements<VALUE>(&node->value, 1);
    std::destroy_at(&node->key);
    node->next = freelist;
    freelist = node;
    --count;
    KVX_CHECK(count >= 0, SOURCEFILE);
    if (count == 0) removeall();
  }

  ASSOC** buckets = nullptr;
  uint32_t bucketcount = 2049;
  int count = 0;
  ASSOC* freelist = nullptr;
  PLEX* blocks = nullptr;
  int blocksize;
};
