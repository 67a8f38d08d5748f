// Checked down-casts of console objects.
#include "objects/casts.h"

#include <atomic>
#include <cstdint>
#include <typeinfo>

#include "objects/channels.h"
#include "objects/faders.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/pages.h"
#include "objects/pots.h"
#include "objects/selected.h"

namespace {

// The checked cast with a memory of the classes it has answered: a cast runs on every
// spread step, and the dynamic cast compares class names along the hierarchy. A class
// remembered as one that is (or is not) a T gets the same answer without that walk.
// Entries are single words written atomically; a race only costs a remembered class.
template <class T>
class CASTCACHE {
 public:
  T* cast(AOBJECT* object) {
    if (object == nullptr) return nullptr;
    const std::type_info* type = &typeid(*object);
    for (const auto& entry : entries) {
      const uintptr_t e = entry.load(std::memory_order_relaxed);
      if ((e & ~uintptr_t{1}) == reinterpret_cast<uintptr_t>(type)) {
        return (e & 1) != 0 ? static_cast<T*>(object) : nullptr;
      }
    }
    T* answer = dynamic_cast<T*>(object);
    // Only a cast that keeps the address is remembered (a base at offset 0).
    if (answer == nullptr || static_cast<AOBJECT*>(answer) == object) {
      const unsigned k = next.fetch_add(1, std::memory_order_relaxed) % ENTRIES;
      entries[k].store(reinterpret_cast<uintptr_t>(type) | (answer != nullptr ? 1 : 0),
                       std::memory_order_relaxed);
    }
    return answer;
  }

 private:
  static constexpr unsigned ENTRIES = 8;
  // A class's type_info address with bit 0 set when it is a T; 0 when empty.
  std::atomic<uintptr_t> entries[ENTRIES] = {};
  std::atomic<unsigned> next{0};
};

template <class T>
T* checkedcast(AOBJECT* object) {
  static CASTCACHE<T> cache;
  return cache.cast(object);
}

}  // namespace

AOBJECT_ACTIVE* toactive(AOBJECT* object) { return checkedcast<AOBJECT_ACTIVE>(object); }
AOBJECT_SELCURAUX* toselcuraux(AOBJECT* object) { return checkedcast<AOBJECT_SELCURAUX>(object); }
AOBJECT_METER* tometer(AOBJECT* object) { return checkedcast<AOBJECT_METER>(object); }
AOBJECT_SELCURFLD* toselcurfld(AOBJECT* object) { return checkedcast<AOBJECT_SELCURFLD>(object); }
AOBJECT_CHAN* tochan(AOBJECT* object) { return checkedcast<AOBJECT_CHAN>(object); }
AOBJECT_SCHAN* toschan(AOBJECT* object) { return checkedcast<AOBJECT_SCHAN>(object); }
AOBJECT_CHNFADER* tochnfader(AOBJECT* object) { return checkedcast<AOBJECT_CHNFADER>(object); }
AOBJECT_FLDMETER* tofldmeter(AOBJECT* object) { return checkedcast<AOBJECT_FLDMETER>(object); }
AOBJECT_SELPAN* toselpan(AOBJECT* object) { return checkedcast<AOBJECT_SELPAN>(object); }
AOBJECT_WORKCHAN* toworkchan(AOBJECT* object) { return checkedcast<AOBJECT_WORKCHAN>(object); }
AOBJECT_SWITCH* toswitch(AOBJECT* object) { return checkedcast<AOBJECT_SWITCH>(object); }
AOBJECT_CHANPIC* castchanpic(AOBJECT* object) { return checkedcast<AOBJECT_CHANPIC>(object); }
