// Small tree walks shared by the radio, post-panel, active and special keys: objects by
// dictionary type and indices, and the instances of one member type below an object. Read
// the tree only (built before the hierarchy is ready, read without a lock afterwards); null
// and 0 while there is no core.
#pragma once

#include <cstdint>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"

namespace keywalk {

inline AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
inline int countof(int type) { return thecore != nullptr ? thecore->countobjects(type) : 0; }
inline int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }

// Instances of the member slot `slot` of o (0 for a null object or a slot it lacks).
inline int slotcount(const AOBJECT* o, int slot) {
  if (o == nullptr || slot < 0 || slot >= o->nmembers || o->membercount == nullptr) return 0;
  return o->membercount[slot];
}

// Calls fn for every object of dictionary type `type` below scope (scope's own type must
// be an ancestor of it), in index order level by level. Nothing when scope is null or
// not an ancestor.
template <class FN>
void eachof(AOBJECT* scope, int type, FN&& fn) {
  if (scope == nullptr || type <= 0 || type == scope->type) return;
  int chain[32];
  int n = 0;
  for (int t = type; t != scope->type; t = objtype(t).parent) {
    if (t <= 0 || n == 32) return;  // scope is no ancestor of the type
    chain[n++] = t;
  }
  struct WALK {
    static void down(AOBJECT* o, const int* chain, int k, FN& fn) {
      const int slot = objtype(chain[k]).slot;
      const int count = slotcount(o, slot);
      for (int j = 0; j < count; j++) {
        AOBJECT* child = o->member(slot, j);
        if (child == nullptr) continue;
        if (k == 0) {
          fn(child);
        } else {
          down(child, chain, k - 1, fn);
        }
      }
    }
  };
  WALK::down(scope, chain, n - 1, fn);
}

// Calls fn for every instance of o's own member array (o included).
template <class FN>
void eachsibling(AOBJECT* o, FN&& fn) {
  if (o == nullptr || o->parent == nullptr) return;
  eachof(o->parent, o->type, fn);
}

// The n-th instance of o's own member array; null outside it.
inline AOBJECT* sibling(AOBJECT* o, int n) {
  if (o == nullptr || o->parent == nullptr || n < 0) return nullptr;
  const int slot = objtype(o->type).slot;
  return n < slotcount(o->parent, slot) ? o->parent->member(slot, n) : nullptr;
}

// The element of o's member type `type` (a child type of o's type) at index j.
inline AOBJECT* child(AOBJECT* o, int type, int j = 0) {
  if (o == nullptr || type <= 0 || objtype(type).parent != o->type) return nullptr;
  const int slot = objtype(type).slot;
  return j >= 0 && j < slotcount(o, slot) ? o->member(slot, j) : nullptr;
}

}  // namespace keywalk
