// MEMBERTYPES: the member type of one keyword under each parent type, looked up in the
// dictionary once per parent type and kept, for lookups that run on every change (the
// strips' members read by keyword). The keyword is a text that lives as long as the
// program (a literal). Any thread: the answers are stored atomically, and a lookup that
// races another stores the same answer.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/aobject.h"
#include "core/objtype.h"

class MEMBERTYPES {
 public:
  explicit MEMBERTYPES(const char* keyword) : keyword(keyword) {
    for (auto& t : types) t.store(-2, std::memory_order_relaxed);
  }
  // The child type of the keyword under parent, -1 when it has none.
  int of(int parent) {
    if (parent < 0 || parent >= OBJTYPE_COUNT) return -1;
    int type = types[size_t(parent)].load(std::memory_order_relaxed);
    if (type == -2) {
      type = findobjtype(parent, keyword);
      types[size_t(parent)].store(int16_t(type), std::memory_order_relaxed);
    }
    return type;
  }
  // Element 0 of the object's member of the keyword; null for a null object or one whose
  // type has no such member.
  AOBJECT* first(AOBJECT* object) {
    if (object == nullptr) return nullptr;
    const int type = of(object->type);
    return type < 0 ? nullptr : object->member(objtype(type).slot, 0);
  }
  // The value of that member, `missing` without one.
  int32_t value(AOBJECT* object, int32_t missing = 0) {
    AOBJECT* m = first(object);
    return m != nullptr ? m->getvalue() : missing;
  }

 private:
  const char* keyword;
  std::array<std::atomic<int16_t>, OBJTYPE_COUNT> types;  // -2: not looked up yet
};
