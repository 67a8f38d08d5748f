// Object addressing: the object of a dictionary type and indices, the object of an acronym
// path, the path of an object, and the assignments by path, type and long name.
//
// Paths come from outside the program (engine text lines, the graphic console, the debug
// window's command line, state files): every slot and index read from a text is checked
// against the arrays before it is used, and indices are read without overflow.
#include "core/addressing.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "config/textscanner.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/acronym.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "core/aobject.h"
#include "platform/ticks.h"

namespace {

constexpr int TYPECHAIN_MAX = 100;
// An index read from a text stops growing here: above every 16-bit element count.
constexpr int INDEX_LIMIT = 0x10000;
constexpr int ERROR_WRITETO = 12;
constexpr int RECALLBIT_FIRST = 3;  // bit of element 0 of a channel's recall enables
constexpr size_t PATHTEXT_MAX = 8192;

bool validtype(int type) { return type >= 0 && type < OBJTYPE_COUNT; }
bool numbered(int type) {
  return validtype(type) && (objtype(type).flags & OBJFLAG_NUMBERED) != 0;
}
bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits at p (saturating at INDEX_LIMIT); returns the position after them.
const char* readindex(const char* p, int& index) {
  int v = 0;
  while (isdigitchar(*p)) {
    v = v * 10 + (*p - '0');
    if (v > INDEX_LIMIT) v = INDEX_LIMIT;
    p++;
  }
  index = v;
  return p;
}

// Element count of a member slot and one element, both checked against the arrays.
int slotcount(const AOBJECT* o, int slot) {
  if (slot < 0 || slot >= o->nmembers || o->membercount == nullptr || o->members == nullptr ||
      o->members[slot] == nullptr) {
    return 0;
  }
  return o->membercount[slot];
}
AOBJECT* element(const AOBJECT* o, int slot, int index) {
  if (index < 0 || index >= slotcount(o, slot)) return nullptr;
  return o->members[slot][index];
}

// The level of a comma list: the array (parent object and slot) of the deepest numbered
// level of the path, the element last used and the path text after that level's index.
struct LISTLEVEL {
  AOBJECT* parent = nullptr;
  int slot = -1;
  int index = 0;
  const char* rest = nullptr;
};

enum WALKRESULT { WALK_BAD, WALK_OUTOFRANGE, WALK_FOUND };

// Walks a path for an assignment: a missing index is 0, a digit where an acronym belongs or
// an unknown acronym is bad, an index beyond the array is out of range. Records the deepest
// numbered level in list when given.
WALKRESULT walkassign(AOBJECT* root, const char* path, AOBJECT*& found, LISTLEVEL* list) {
  AOBJECT* current = root;
  const char* p = path;
  while (*p != '\0') {
    if (isdigitchar(*p)) return WALK_BAD;
    const int slot = findacronym(current->item, p);
    if (slot < 0 || slot >= current->nmembers) return WALK_BAD;
    int index = 0;
    if (isdigitchar(*p)) p = readindex(p, index);
    AOBJECT* next = element(current, slot, index);
    if (next == nullptr) return WALK_OUTOFRANGE;
    if (list != nullptr && numbered(next->type)) {
      list->parent = current;
      list->slot = slot;
      list->index = index;
      list->rest = p;
    }
    current = next;
  }
  found = current;
  return WALK_FOUND;
}

// Walks the rest of a path below a comma list's level: every level must hold one element.
bool walkrest(AOBJECT* start, const char* p, AOBJECT*& found) {
  AOBJECT* current = start;
  while (*p != '\0') {
    if (isdigitchar(*p)) return false;
    const int slot = findacronym(current->item, p);
    if (slot < 0 || slot >= current->nmembers) return false;
    int ignored = 0;
    if (isdigitchar(*p)) p = readindex(p, ignored);
    if (slotcount(current, slot) != 1) return false;
    current = element(current, slot, 0);
    if (current == nullptr) return false;
  }
  found = current;
  return true;
}

// Walks a path for a lookup. stopatequals: the text may end at "=" and "*" takes the given
// index (clamped; the clamped value stands for later "*").
AOBJECT* walklookup(AOBJECT* root, const char* path, bool stopatequals, int given) {
  AOBJECT* current = root;
  const char* p = path;
  while (*p != '\0' && !(stopatequals && *p == '=')) {
    if (isdigitchar(*p)) return nullptr;
    const int slot = findacronym(current->item, p);
    if (slot < 0 || slot >= current->nmembers) return nullptr;
    const int count = slotcount(current, slot);
    int index = 0;
    if (isdigitchar(*p)) {
      p = readindex(p, index);
    } else if (stopatequals && *p == '*') {
      p++;
      if (given < 0 || given > count - 1) given = count - 1;
      index = given;
    } else if (count > 1) {
      return nullptr;
    }
    current = element(current, slot, index);
    if (current == nullptr) return nullptr;
  }
  return current;
}

// The "Write to" report of an engine write to an object whose type does not allow it; the
// write itself goes ahead.
void reportwrite(VORTHANE& core, AOBJECT* object, int source) {
  if (source != SRC_EXTERN || consoleoptions.uncheckedengine != 0) return;
  if (validtype(object->type) && (objtype(object->type).flags & OBJFLAG_ENGINEWRITE) != 0) return;
  char name[1024];
  name[0] = '\0';
  object->longname(name, sizeof name);
  char text[300];
  snprintf(text, sizeof text, "Write to%.256s", name);
  core.reporterror(ERROR_WRITETO, text, 0);
}

// The integer value of one item: through the object's first input map (or its own value
// table) when converting, else the real truncated.
int32_t convertvalue(AOBJECT* object, double x, bool convert) {
  VALUETABLE* table = nullptr;
  int letter = 0;
  double factor = 1.0;
  double offset = 0.0;
  if (convert) {
    bool mapped = false;
    for (SUBOBJECT* s = object->subobjects; s != nullptr && !mapped; s = s->next) {
      if (auto* m = dynamic_cast<SUBOBJECT_ENGINE_INMAP*>(s)) {
        table = m->table;
        letter = m->letter;
        mapped = true;
      } else if (auto* g = dynamic_cast<SUBOBJECT_GRC_INMAP*>(s)) {
        table = g->table;
        factor = g->factor;
        offset = g->offset;
        mapped = true;
      }
    }
    if (!mapped) {
      table = object->table;
      letter = 'R';
    }
  }
  if (table != nullptr) {
    if (letter == 'R') return table->nearest(x);
    if (letter == 'S') return table->indexof(x);
    return table->get(truncatevalue(x));
  }
  if (factor != 1.0 && factor != 0.0) return truncatevalue((x - offset) / factor + 0.5);
  return truncatevalue(x);
}

// One item of a comma list on one object.
void applyitem(VORTHANE& core, AOBJECT* object, uint8_t flagvalue, bool hasvalue, int32_t n,
               int source, bool skiptouched) {
  const CHANGE_SOURCE src = static_cast<CHANGE_SOURCE>(source);
  uint8_t touched;
  uint8_t flag;
  {
    SCOPEDLOCK lock(core.consolelock);
    touched = object->touched;
    flag = object->flag;
  }
  if (skiptouched && touched != 0) return;
  if (source == SRC_EXTERN || source == SRC_REMOTE) {
    if (flagvalue != flag) object->changeflag(flagvalue, src);
    if (hasvalue) object->change(n, src);
  } else if (source == SRC_GRC) {
    object->operate(n, src);
    object->changetouch(1, src);
  } else {
    object->change(n, src);
  }
}

// A recall-enable element that received a non-zero value marks its channel's enable mask.
void markrecall(VORTHANE& core, AOBJECT* object, double x) {
  if (x == 0.0 || object->typemask != 2) return;
  AOBJECT* channel = owningchannel(object);
  if (channel == nullptr) return;
  const int type = channel->chantype();
  const int number = channel->index;
  if (type < 0 || type >= VORTHANE::RECALLMASK_TYPES || number < 0 ||
      number >= VORTHANE::RECALLMASK_CHANNELS) {
    return;
  }
  // Only the bits of a 32-bit mask exist: elements beyond them mark nothing.
  const int bit = object->index + RECALLBIT_FIRST;
  if (bit < RECALLBIT_FIRST || bit >= 32) return;
  // The masks are also cleared and filled by a settings read on another thread.
  SCOPEDLOCK lock(core.consolelock);
  core.enablemask[type][number] |= uint32_t{1} << bit;
}

// The recall mask that governs an object: that of the deepest channel on its chain whose
// number has a mask (enables without isolates); 0 outside every channel.
uint32_t recallmask(VORTHANE& core, AOBJECT* object) {
  for (int steps = 0; object != nullptr && steps <= TYPECHAIN_MAX; steps++) {
    const int type = object->chantype();
    if (type != CHANTYPE_NONE && object->index >= 0 &&
        object->index < VORTHANE::RECALLMASK_CHANNELS) {
      if (type < 0 || type >= VORTHANE::RECALLMASK_TYPES) return 0;
      SCOPEDLOCK lock(core.consolelock);
      return core.enablemask[type][object->index] & ~core.isolatemask[type][object->index];
    }
    object = object->parent;
  }
  return 0;
}

int32_t valueof(VORTHANE& core, AOBJECT* object) {
  SCOPEDLOCK lock(core.consolelock);
  return object->getvalue();
}

// The member type of a keyword below one parent type, looked up once for a run of objects
// of that type (a list line's elements share their types).
struct MEMBERTYPE {
  const char* keyword;
  int parent = -1;
  int type = -1;

  explicit MEMBERTYPE(const char* keyword) : keyword(keyword) {}
  AOBJECT* of(AOBJECT* object) {
    if (object == nullptr) return nullptr;
    if (object->type != parent) {
      parent = object->type;
      type = findobjtype(parent, keyword);
    }
    return type < 0 ? nullptr : element(object, objtype(type).slot, 0);
  }
};

// The elements of one [ACRONYM] line on their way to the scene queues: each queue's lock
// is taken once for the line (or once per QUEUED_MAX elements), in the order the elements
// came; the scene members are looked up once per channel type.
class SCENEBATCH {
 public:
  // starttime: the counter time at which the line's fades start.
  SCENEBATCH(VORTHANE& core, int64_t starttime) : core(core), starttime(starttime) {}
  ~SCENEBATCH() { flush(); }
  SCENEBATCH(const SCENEBATCH&) = delete;
  SCENEBATCH& operator=(const SCENEBATCH&) = delete;

  // Queues one element: for a cross fade when the fade (pan) enable of its channel's scene
  // is on, else for an immediate change. The caller holds the console lock.
  void add(AOBJECT* object, int32_t x) {
    const int kind = object->automationkind();
    AOBJECT* scene = scenetype.of(owningchannel(object));
    AOBJECT* enable = nullptr;
    AOBJECT* time = nullptr;
    if (kind == 1) {
      enable = fadingtype.of(scene);
      time = fadetimetype.of(scene);
    } else if (kind != 0) {
      enable = panningtype.of(scene);
      time = pantimetype.of(scene);
    }
    ITEM item{object, x, 0, 0};
    if (enable != nullptr && valueof(core, enable) != 0) {
      const double seconds = time != nullptr ? time->fadeseconds(valueof(core, time)) : 0.0;
      const double ticks = seconds * static_cast<double>(plat::performancefrequency());
      item.start = valueof(core, object);
      item.fade = std::isnan(ticks) || ticks <= 0.0 ? 0
                  : ticks >= 9.2e18             ? INT64_MAX
                                                : static_cast<int64_t>(ticks);
      if (fades.count == QUEUED_MAX) flush(fades, core.queues.fadequeue);
      fades.items[fades.count++] = item;
    } else {
      if (changes.count == QUEUED_MAX) flush(changes, core.queues.scenequeue);
      changes.items[changes.count++] = item;
    }
  }

 private:
  static constexpr int QUEUED_MAX = 128;
  struct ITEM {
    AOBJECT* object;
    int32_t target;
    int32_t start;
    int64_t fade;
  };
  struct PENDING {
    ITEM items[QUEUED_MAX];
    int count = 0;
  };

  // The console lock comes before a queue's lock, and a thread that holds it may queue
  // scenes too: the values were read under it before.
  void flush(PENDING& pending, OBJQUEUE& queue) {
    if (pending.count == 0) return;
    SCOPEDLOCK lock(queue.lock);
    const bool fading = &queue == &core.queues.fadequeue;
    for (int i = 0; i < pending.count; i++) {
      const ITEM& item = pending.items[i];
      AOBJECT* object = item.object;
      object->scenetarget = item.target;
      object->scenefade = item.fade;
      if (fading) {
        object->scenestart = item.start;
        object->scenestarttime = starttime;
      }
      queue.push(object);
    }
    pending.count = 0;
  }
  void flush() {
    flush(fades, core.queues.fadequeue);
    flush(changes, core.queues.scenequeue);
  }

  VORTHANE& core;
  const int64_t starttime;
  MEMBERTYPE scenetype{"SCENE"};
  MEMBERTYPE fadingtype{"FADING"};
  MEMBERTYPE fadetimetype{"FADETIME"};
  MEMBERTYPE panningtype{"PANNING"};
  MEMBERTYPE pantimetype{"PANTIME"};
  PENDING fades;
  PENDING changes;
};

// The integer of one list item (the text up to the next ',' or the end) as truncatevalue(atof)
// reads it, and the item's ',' (null when it is the last): a plain decimal number of up to
// nine digits, or an empty item, is read without the real-number conversion.
int32_t itemvalue(const char* v, const char*& comma) {
  const char* p = v;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (isdigitchar(*p)) {
    int32_t n = 0;
    int digits = 0;
    while (isdigitchar(*p) && digits < 9) {
      n = n * 10 + (*p++ - '0');
      digits++;
    }
    if (*p == ',' || *p == '\0') {
      comma = *p == ',' ? p : nullptr;
      return negative ? -n : n;
    }
  } else if (p == v && (*p == ',' || *p == '\0')) {
    comma = *p == ',' ? p : nullptr;
    return 0;
  }
  comma = strchr(v, ',');
  return truncatevalue(atof(v));
}

}  // namespace

AOBJECT* owningchannel(AOBJECT* object) {
  for (int steps = 0; object != nullptr && steps <= TYPECHAIN_MAX; steps++) {
    if (object->ischannel()) return object;
    object = object->parent;
  }
  return nullptr;
}

namespace {

// Each type's path from the root: the member slot and the numbering of every level,
// outermost first, derived while compiling (every parent precedes its children in the
// dictionary, and a type's slot is its place among its parent's children).
constexpr int PATHLEVELS_MAX = 8;
struct TYPEPATH {
  int levels;  // -1: deeper than PATHLEVELS_MAX (none is: checked below)
  int16_t slot[PATHLEVELS_MAX];
  bool numbered[PATHLEVELS_MAX];
};

constexpr std::array<TYPEPATH, OBJTYPE_COUNT> buildtypepaths() {
  std::array<TYPEPATH, OBJTYPE_COUNT> paths{};
  std::array<int16_t, OBJTYPE_COUNT> children{};
  for (int t = 1; t < OBJTYPE_COUNT; ++t) {
    const OBJTYPE& row = OBJTYPE_ROWS[t];
    const int16_t slot = children[static_cast<size_t>(row.parent)]++;
    const TYPEPATH& up = paths[static_cast<size_t>(row.parent)];
    TYPEPATH& path = paths[static_cast<size_t>(t)];
    if (up.levels < 0 || up.levels == PATHLEVELS_MAX) {
      path.levels = -1;
      continue;
    }
    path = up;
    path.slot[up.levels] = slot;
    path.numbered[up.levels] = (row.flags & OBJFLAG_NUMBERED) != 0;
    path.levels = up.levels + 1;
  }
  return paths;
}
constinit const std::array<TYPEPATH, OBJTYPE_COUNT> typepaths = buildtypepaths();

constexpr bool everypathfits() {
  for (const TYPEPATH& path : buildtypepaths()) {
    if (path.levels < 0) return false;
  }
  return true;
}
static_assert(everypathfits(), "every type lies at most PATHLEVELS_MAX levels below the root");

}  // namespace

AOBJECT* VORTHANE::getobject(int type, int i1, int i2, int i3) {
  if (hierarchyready == 0 || rootobject == nullptr) return nullptr;
  if (type == 0) return rootobject;
  if (!validtype(type) || i1 < 0 || i2 < 0 || i3 < 0) return nullptr;
  const int indices[3] = {i1, i2, i3};
  int used = 0;
  AOBJECT* current = rootobject;
  const TYPEPATH& path = typepaths[static_cast<size_t>(type)];
  for (int k = 0; k < path.levels && current != nullptr; k++) {
    int index = 0;
    if (path.numbered[k]) {
      if (used < 3) index = indices[used];
      used++;
    }
    current = element(current, path.slot[k], index);
  }
  return current;
}

int VORTHANE::arraycount(AOBJECT* object) {
  if (object == nullptr) return 0;
  if (object->parent == nullptr) return 1;
  if (!validtype(object->type)) return 0;
  return slotcount(object->parent, objtype(object->type).slot);
}

int VORTHANE::countobjects(int type) { return arraycount(getobject(type, 0, 0, 0)); }

AOBJECT* VORTHANE::findpath(const char* path) {
  if (hierarchyready == 0 || rootobject == nullptr || path == nullptr) return nullptr;
  return walklookup(rootobject, path, false, 0);
}

AOBJECT* VORTHANE::findpathat(const char* path, int given) {
  if (hierarchyready == 0 || rootobject == nullptr || path == nullptr) return nullptr;
  return walklookup(rootobject, path, true, given);
}

int VORTHANE::pathname(char* buffer, int size, AOBJECT* object) {
  if (hierarchyready == 0 || buffer == nullptr || size <= 0 || object == nullptr) return 0;
  const AOBJECT* chain[TYPECHAIN_MAX];
  int levels = 0;
  for (const AOBJECT* o = object; o != nullptr && o->parent != nullptr; o = o->parent) {
    if (levels == TYPECHAIN_MAX) break;
    chain[levels++] = o;
  }
  std::string text;
  for (int k = levels - 1; k >= 0; k--) {
    const AOBJECT* o = chain[k];
    if (!validtype(o->type)) break;
    char level[300];
    if (numbered(o->type)) {
      snprintf(level, sizeof level, "%.256s%d", objtype(o->type).acronym, o->index);
    } else {
      snprintf(level, sizeof level, "%.256s", objtype(o->type).acronym);
    }
    text += level;
  }
  safecopy(buffer, text.c_str(), static_cast<size_t>(size));
  return static_cast<int>(strlen(buffer));
}

const char* VORTHANE::pathassignment(AOBJECT* object, int value) {
  static char assignment[PATHTEXT_MAX];
  const int n = pathname(assignment, sizeof assignment - 16, object);
  snprintf(assignment + n, sizeof assignment - static_cast<size_t>(n), "=%d", value);
  return assignment;
}

bool VORTHANE::setbypath(const char* path, const char* values, bool convert, int source,
                         bool skiptouched) {
  if (hierarchyready == 0 || rootobject == nullptr || path == nullptr) return false;
  AOBJECT* object = nullptr;
  LISTLEVEL list;
  switch (walkassign(rootobject, path, object, &list)) {
    case WALK_BAD: return false;
    case WALK_OUTOFRANGE: return true;
    case WALK_FOUND: break;
  }
  reportwrite(*this, object, source);
  const char* v = values != nullptr ? values : "";
  for (;;) {
    uint8_t flagvalue = 0;
    if (*v == '@') {
      flagvalue = 1;
      v++;
    }
    const bool hasvalue = *v != '\0';
    const double x = atof(v);
    applyitem(*this, object, flagvalue, hasvalue, convertvalue(object, x, convert), source,
              skiptouched);
    markrecall(*this, object, x);
    const char* comma = strchr(v, ',');
    if (comma == nullptr || list.parent == nullptr) return true;
    v = comma + 1;
    list.index++;
    AOBJECT* next = element(list.parent, list.slot, list.index);
    if (next == nullptr) return true;
    if (!walkrest(next, list.rest, object)) return false;
  }
}

bool VORTHANE::queuebypath(int64_t starttime, const char* line, int32_t* queued) {
  if (hierarchyready == 0 || rootobject == nullptr || line == nullptr) return false;
  const char* equals = strchr(line, '=');
  const std::string path(line, equals != nullptr ? static_cast<size_t>(equals - line)
                                                 : strlen(line));
  AOBJECT* object = nullptr;
  LISTLEVEL list;
  switch (walkassign(rootobject, path.c_str(), object, &list)) {
    case WALK_BAD: return false;
    case WALK_OUTOFRANGE: return true;
    case WALK_FOUND: break;
  }
  if (equals == nullptr) return true;
  const char* v = equals + 1;
  // The whole line under the console lock, taken once: every element's reads enter it
  // again, and the scene queues' locks come after it (the batch pushes before the hold
  // ends).
  SCOPEDLOCK hold(consolelock);
  SCENEBATCH batch(*this, starttime);
  for (;;) {
    const char* comma = nullptr;
    const int32_t x = itemvalue(v, comma);
    // The next element is found before this one is worked, and its object fetched into
    // the cache meanwhile: a list runs across channels, whose objects lie apart.
    bool more = comma != nullptr && list.parent != nullptr;
    AOBJECT* following = nullptr;
    bool followingok = true;
    if (more) {
      AOBJECT* next = element(list.parent, list.slot, list.index + 1);
      if (next == nullptr) {
        more = false;
      } else if ((followingok = walkrest(next, list.rest, following))) {
        __builtin_prefetch(following);
        __builtin_prefetch(&following->typemask);
      }
    }
    // Each element answers to its own channel's mask (a list may run across channels).
    if ((object->typemask & static_cast<int32_t>(recallmask(*this, object))) != 0 &&
        valueof(*this, object) != x) {
      batch.add(object, x);
      if (queued != nullptr) ++*queued;
    }
    if (!more) return true;
    if (!followingok) return false;
    v = comma + 1;
    list.index++;
    object = following;
  }
}

void VORTHANE::settextbypath(const char* path, const char* text, int source) {
  if (hierarchyready == 0 || rootobject == nullptr || path == nullptr) return;
  AOBJECT* object = nullptr;
  if (walkassign(rootobject, path, object, nullptr) != WALK_FOUND) return;
  reportwrite(*this, object, source);
  object->changetext(text != nullptr ? text : "", static_cast<CHANGE_SOURCE>(source));
}

void VORTHANE::setbytype(int type, const int* indices, const int* value) {
  if (hierarchyready == 0 || rootobject == nullptr || value == nullptr || !validtype(type)) return;
  int chain[TYPECHAIN_MAX];
  int levels = 0;
  for (int t = type; t != 0;) {
    if (levels == TYPECHAIN_MAX || !validtype(t)) return;
    chain[levels++] = t;
    t = objtype(t).parent;
  }
  int used = 0;
  AOBJECT* current = rootobject;
  for (int k = levels - 1; k >= 0 && current != nullptr; k--) {
    int index = 0;
    if (numbered(chain[k])) {
      if (indices == nullptr) return;
      index = indices[used++];
    }
    current = element(current, objtype(chain[k]).slot, index);
  }
  if (current != nullptr) current->change(*value, SRC_EXTERN);
}

void VORTHANE::setbylongname(const char* text, const int* value) {
  if (hierarchyready == 0 || rootobject == nullptr || text == nullptr || value == nullptr) return;
  AOBJECT* current = rootobject;
  const char* p = text;
  for (;;) {
    while (*p == ' ') p++;
    if (*p == '\0') break;
    const char* word = p;
    while (*p != '\0' && *p != ' ') p++;
    const size_t length = static_cast<size_t>(p - word);
    int childtype = -1;
    for (int t = current->type + 1; t < OBJTYPE_COUNT; t++) {
      const OBJTYPE& row = objtype(t);
      if (row.parent == current->type && strlen(row.keyword) == length &&
          strncasecmp(row.keyword, word, length) == 0) {
        childtype = t;
        break;
      }
    }
    if (childtype < 0) return;
    const int slot = objtype(childtype).slot;
    const int count = slotcount(current, slot);
    while (*p == ' ') p++;
    int index = 0;
    if (isdigitchar(*p)) {
      p = readindex(p, index);
      if (*p != '\0' && *p != ' ') return;
    } else if (count != 1) {
      return;
    }
    current = element(current, slot, index);
    if (current == nullptr) return;
  }
  current->change(*value, SRC_EXTERN);
}

bool posttextline(VORTHANE& core, const char* line, CHANGE_SOURCE source) {
  if (line == nullptr) return false;
  char copy[TEXTLINE_MAX + 1];
  safecopy(copy, line, sizeof copy);
  char* cut = strpbrk(copy, "=#\"");
  if (cut == nullptr) return false;
  const char separator = *cut;
  *cut = '\0';
  const char* rest = cut + 1;
  if (separator == '"') {
    core.settextbypath(copy, rest, source);
    return true;
  }
  return core.setbypath(copy, rest, separator == '#', source, false);
}
