// The console object base: construction and copy, the base bodies of the virtual
// operations, the expansion of member arrays, release, long names and expression context.
#include "core/aobject.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "config/expr.h"
#include "core/objectlayer.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/sysutil.h"

namespace {

// Counts are stored as uint16_t in membercount, so a larger one would lose its upper bits in the
// cast in allocslot.
constexpr uint32_t MEMBERCOUNT_MAX = 0xFFFF;

// Guards the dictionary lookups in longname against a type outside the table.
bool validtype(int type) { return type >= 0 && type < OBJTYPE_COUNT; }

}  // namespace

// ---- Copy ----

AOBJECT::AOBJECT(const AOBJECT& other)
    : type(other.type),
      classcode(other.classcode),
      parent(other.parent),
      item(other.item),
      table(other.table),
      index(other.index),
      // A copy is on no queue and in no group chain of its own yet.
      buttonvalue(other.buttonvalue),
      range(other.range),
      timedpending(other.timedpending),
      heldvalue(other.heldvalue),
      group(other.group),
      automode(other.automode),
      touched(other.touched),
      touchforce(other.touchforce),
      touchtime(other.touchtime),
      flag(other.flag),
      delta(other.delta.load()),
      latcheddelta(other.latcheddelta.load()),
      status(other.status),
      scenestart(other.scenestart),
      scenetarget(other.scenetarget),
      scenestarttime(other.scenestarttime),
      scenefade(other.scenefade),
      typemask(other.typemask),
      force(other.force),
      value(other.value) {}

// Builds the copy in place, so the destination must hold at least objectsize() bytes. A derived
// class needs its own override of this and of objectsize, as clonefrom and replicate rely on both.
AOBJECT* AOBJECT::copyto(void* destination) const { return new (destination) AOBJECT(*this); }

size_t AOBJECT::objectsize() const { return sizeof(AOBJECT); }

// Called by qualified name because the derived part is already gone at this point. For an element
// whose parent ran freemembers first, nmembers is 0 and only freebindings runs again.
AOBJECT::~AOBJECT() { AOBJECT::freemembers(); }

// ---- Virtual operations: base bodies ----

void AOBJECT::latchdelta() { latcheddelta.store(delta.exchange(0)); }

// Releases the whole subtree below this object but not the object itself. It may be called
// repeatedly: the reset at the end leaves nothing to walk, and allocmembers can then build a new
// set.
void AOBJECT::freemembers() {
  if (nmembers > 0) treeshapecount.fetch_add(1, std::memory_order_acq_rel);
  for (int i = 0; i < nmembers && members != nullptr; i++) {
    AOBJECT** slot = members[i];
    if (slot == nullptr) continue;
    for (int j = 0; j < membercount[i]; j++) {
      // A first pass through the virtual call empties each element's subtree while the elements
      // are still complete objects; the destructors follow in a second pass.
      if (slot[j] != nullptr) slot[j]->freemembers();
    }
    // Elements never built (a slot released before its expansion) have no pointer and are
    // not destroyed.
    for (int j = 0; j < membercount[i]; j++) {
      // Elements lie side by side in one raw block, so each is destroyed explicitly and the block
      // is freed once afterwards. A delete per element would hand back addresses that were never
      // allocated singly.
      if (slot[j] != nullptr) slot[j]->~AOBJECT();
    }
    ::operator delete(storage[i]);
    delete[] slot;
  }
  delete[] membercount;
  delete[] members;
  delete[] storage;
  membercount = nullptr;
  members = nullptr;
  storage = nullptr;
  nmembers = 0;
  freebindings();
}

bool AOBJECT::change(int32_t v, CHANGE_SOURCE source) {
  return setvalue(v, CHANGE_ORIGIN(1), source);
}

void AOBJECT::changetext(const char*, CHANGE_SOURCE) {}

// Scales a raw reading linearly and passes it on as an operation: raw 100 with factor 0.5 and
// offset 3 operates the object with 53.
void AOBJECT::input(int32_t raw, double factor, double offset) {
  operate(truncatevalue(static_cast<double>(raw) * factor + offset), SRC_INTERN);
}

bool AOBJECT::operate(int32_t v, CHANGE_SOURCE source) { return change(v, source); }

void AOBJECT::press(CHANGE_SOURCE) {}
void AOBJECT::release(CHANGE_SOURCE) {}

bool AOBJECT::changeautomode(int32_t mode, CHANGE_SOURCE source) {
  return setautomode(mode, CHANGE_ORIGIN(3), source);
}

bool AOBJECT::changestatus(int32_t s, CHANGE_SOURCE source) {
  return setstatus(s, CHANGE_ORIGIN(3), source);
}

void AOBJECT::changetouch(int32_t state, CHANGE_SOURCE source) {
  // A touch change that comes from a copy leaves the touch state as it is.
  if (source == SRC_COPY) return;
  settouch(state, CHANGE_ORIGIN(3), source);
}

bool AOBJECT::changeflag(uint8_t f, CHANGE_SOURCE source) {
  return setflag(f, CHANGE_ORIGIN(3), source);
}

bool AOBJECT::uichange(int32_t v) { return setvalue(v, CHANGE_ORIGIN(2), SRC_UI); }

void AOBJECT::recall(AOBJECT*, int32_t) {}

int AOBJECT::chantype() { return CHANTYPE_NONE; }

bool AOBJECT::capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) {
  // The hook is an optional function pointer; while it is unset the answer is false.
  return objectlayer.capturemode != nullptr &&
         objectlayer.capturemode(this, memoryset, markchannels, valueobject);
}

bool AOBJECT::capturelearn() {
  return objectlayer.capturelearn != nullptr && objectlayer.capturelearn(this);
}

bool AOBJECT::settext(const char*, CHANGE_ORIGIN, CHANGE_SOURCE) { return true; }

bool AOBJECT::isswitch() { return false; }
bool AOBJECT::ischanfader() { return false; }
bool AOBJECT::ismeter() { return false; }
bool AOBJECT::ischannel() { return false; }
// Five virtual operations beyond the protocol's 39 (isspecificchannel, isworkstrip,
// fadeseconds, takerecallmark and objectsize): class questions the behaviour would otherwise
// answer with a run-time type test on every change, and the element size the member arrays
// need to step through objects of any class. The protocol's own operations keep their order
// and meaning.
bool AOBJECT::isspecificchannel() { return false; }
bool AOBJECT::isworkstrip() { return false; }
double AOBJECT::fadeseconds(int32_t) { return 0.0; }
int AOBJECT::controlkind() { return 0; }
int AOBJECT::automationkind() { return 0; }
bool AOBJECT::takerecallmark() { return false; }
ASTRING AOBJECT::gettext() { return ASTRING(); }

// ---- Tree building and expansion ----

void AOBJECT::allocmembers(int count) {
  KVX_CHECK(members == nullptr && count >= 0, "aobject");
  treeshapecount.fetch_add(1, std::memory_order_acq_rel);
  nmembers = count;
  if (count == 0) return;
  // The trailing parentheses zero the arrays, so a slot not yet allocated reads as count 0 with a
  // null pointer.
  membercount = new uint16_t[count]();
  members = new AOBJECT**[count]();
  storage = new void*[count]();
}

// Reserves raw memory for all elements of a slot and a null pointer table, but constructs nothing.
// The caller builds each object in the block and registers it with setelement. A count of 0 leaves
// the slot empty and returns null.
void* AOBJECT::allocslot(int slot, int count, size_t elementsize) {
  KVX_CHECK(slot >= 0 && slot < nmembers && members[slot] == nullptr, "aobject");
  KVX_CHECK(count >= 0 && static_cast<uint32_t>(count) <= MEMBERCOUNT_MAX, "aobject");
  if (count == 0) return nullptr;
  storage[slot] = ::operator new(static_cast<size_t>(count) * elementsize);
  members[slot] = new AOBJECT*[count]();
  membercount[slot] = static_cast<uint16_t>(count);
  return storage[slot];
}

// Parent and index are set here because a cloned element still carries those of its prototype.
void AOBJECT::setelement(int slot, int j, AOBJECT* element) {
  KVX_CHECK(slot >= 0 && slot < nmembers && j >= 0 && j < membercount[slot], "aobject");
  treeshapecount.fetch_add(1, std::memory_order_acq_rel);
  members[slot][j] = element;
  element->parent = this;
  element->index = j;
}

// Copies an object and, recursively, only element 0 of each member slot. Each block is
// nevertheless sized for the full count, so replicate can fill in the remaining elements later
// without moving anything.
AOBJECT* AOBJECT::clonefrom(const AOBJECT* prototype, void* destination) {
  AOBJECT* copy = prototype->copyto(destination);
  // A class without its own copyto would have been sliced to its base.
  KVX_CHECK(typeid(*copy) == typeid(*prototype), "aobject");
  if (prototype->nmembers > 0) {
    copy->allocmembers(prototype->nmembers);
    for (int i = 0; i < prototype->nmembers; i++) {
      const int count = prototype->membercount[i];
      if (count == 0) continue;
      const AOBJECT* first = prototype->members[i][0];
      void* block = copy->allocslot(i, count, first->objectsize());
      copy->setelement(i, 0, clonefrom(first, block));
    }
  }
  copy->clonebindings(prototype);
  return copy;
}

// Expands every slot from its element 0, then descends. With a count of 4, elements 1 to 3 are
// cloned at one, two and three strides into the block. Element 0 must already be built in each
// non-empty slot.
void AOBJECT::replicate() {
  for (int i = 0; i < nmembers; i++) {
    const int count = membercount[i];
    if (count == 0) continue;
    const AOBJECT* first = members[i][0];
    const size_t stride = first->objectsize();
    char* block = static_cast<char*>(storage[i]);
    for (int j = 1; j < count; j++) {
      // Cloning over a built element would overwrite a live object and lose its members, so a
      // repeated call skips it.
      if (members[i][j] != nullptr) continue;  // already expanded
      setelement(i, j, clonefrom(first, block + static_cast<size_t>(j) * stride));
    }
  }
  for (int i = 0; i < nmembers; i++) {
    // No null test is needed, since the loop above has filled every element after the first.
    for (int j = 0; j < membercount[i]; j++) members[i][j]->replicate();
  }
}

// ---- Names and expressions ----

const char* AOBJECT::longname(char* buffer, size_t size) const {
  // The buffer stays untouched here, so a caller that reads the buffer instead of the return value
  // must initialise it beforehand.
  if (classcode == 0) return "*";
  if (buffer == nullptr || size == 0) return "";
  const AOBJECT* chain[LONGNAME_MAXLEVELS];
  int levels = 0;
  // Climbs from the object towards the root, so on a chain that is too deep the outermost names
  // are dropped.
  for (const AOBJECT* o = this; o != nullptr && o->classcode != 0 && levels < LONGNAME_MAXLEVELS;
       o = o->parent) {
    chain[levels++] = o;
  }
  size_t used = 0;
  buffer[0] = '\0';
  for (int k = levels - 1; k >= 0 && used + 1 < size; k--) {
    const AOBJECT* o = chain[k];
    const bool known = validtype(o->type);
    const char* keyword = known ? objtype(o->type).keyword : "?";
    int n;
    if (known && (objtype(o->type).flags & OBJFLAG_NUMBERED) != 0) {
      n = snprintf(buffer + used, size - used, " %.256s %d", keyword, o->index);
    } else {
      n = snprintf(buffer + used, size - used, " %.256s", keyword);
    }
    if (n < 0) break;
    used += static_cast<size_t>(n);
    // snprintf returns the length it wanted, not what fitted. With size 10, used 6 and n 8, used
    // becomes 14 and is cut back to 9, which ends the loop.
    if (used >= size) used = size - 1;
  }
  return buffer;
}

// The arguments are the indices from this object outwards: element 3 of a parent with index 7
// passes 3, then 7. Ancestors beyond MAXARGS are left out.
double AOBJECT::evaldouble(const EXPRNODE* expression) const {
  if (expression == nullptr) return 0.0;
  EXPRARGS args;
  for (const AOBJECT* o = this; o != nullptr && args.argcount < EXPRARGS::MAXARGS; o = o->parent) {
    args.args[args.argcount++] = o->index;
  }
  return expression->evaluate(&args);
}

int32_t AOBJECT::evalint(const EXPRNODE* expression) const {
  if (expression == nullptr) return 0;
  return truncatevalue(evaldouble(expression));
}

// ---- The root ----

AOBJECT_ROOT::AOBJECT_ROOT() {
  // Class code 0 ends the climb in longname, so the root never appears in a name.
  type = 0;
  classcode = 0;
}

AOBJECT_ROOT::~AOBJECT_ROOT() = default;
