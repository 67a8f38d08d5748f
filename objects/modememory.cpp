// Mode and learn memories: capture into the memories and learn maps, and replay of a mode
// memory onto a channel.
#include "objects/modememory.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/trace.h"
#include "core/aobject.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/meterlists.h"

namespace {

constexpr int MEMORIES = 4;
constexpr int MAXLEVELS = 100;  // levels a path walk follows at most

// Memory states of memaux.
constexpr int MEM_EMPTY = 0;
constexpr int MEM_INUSE = 1;
constexpr int MEM_REPLACE = 2;

// The system's lock order puts the console lock before the memory lock: the memory
// operations call setters, which take the console lock, and their callers may hold it
// already. Nothing when there is no core.
using CONSOLEFIRST = COREHOLD;

// A memory is started afresh: its LED off, its entries gone, and the memory marks of every
// specific channel cleared. memlock held.
void restartmemory(int set, int c) {
  if (thecore != nullptr) {
    if (AOBJECT* o = thecore->getobject(typeofpath("MONLOWER/MEMORY/LED"), c)) {
      o->change(0, SRC_UI);
    }
  }
  consolestate.modememories[set][c].removeall();
  consolestate.memflags[set][c] = 0;
  consolestate.memaux[set][c] = MEM_INUSE;
  for (int type : {typeofpath("MIX/CHAN"), typeofpath("BUS/CHAN"), typeofpath("AUX/CHAN"),
                   typeofpath("MASTER/CHAN")}) {
    consolestate.clearmemstate(type, false);
  }
  consolestate.refreshleds();
}

}  // namespace

int capturepath(const AOBJECT* object, bool markchannels, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  const AOBJECT* chain[MAXLEVELS];
  int levels = 0;
  for (const AOBJECT* o = object; o != nullptr && o->parent != nullptr && levels < MAXLEVELS;
       o = o->parent) {
    chain[levels++] = o;
  }
  const int limit = size < CAPTUREPATH_SIZE ? size : CAPTUREPATH_SIZE;
  int length = 0;
  for (int k = levels - 1; k >= 0 && length < limit - 1; k--) {
    AOBJECT* o = const_cast<AOBJECT*>(chain[k]);
    if (o->type < 0 || o->type >= OBJTYPE_COUNT) break;
    const OBJTYPE& row = objtype(o->type);
    char level[300];
    if ((row.flags & OBJFLAG_NUMBERED) == 0) {
      snprintf(level, sizeof level, "%.256s", row.acronym);
    } else if (markchannels && o->ischannel()) {
      snprintf(level, sizeof level, "%.256s*", row.acronym);
    } else {
      snprintf(level, sizeof level, "%.256s%d", row.acronym, o->index);
    }
    const int n = snprintf(buffer + length, static_cast<size_t>(limit - length), "%s", level);
    length = n < limit - length ? length + n : limit - 1;
  }
  return length;
}

bool capturemodememory(AOBJECT* object, int memoryset, bool markchannels, AOBJECT* valueobject) {
  CONSOLESTATE& cs = consolestate;
  CONSOLEFIRST console;
  SCOPEDLOCK lock(cs.memlock);
  if (cs.capturing != 0) {
    object->changetouch(0, SRC_UI);
    object->changetouch(1, SRC_UI);
    cs.capturekey = 1;
    return true;
  }
  if (cs.captureflag != 0) {
    object->changetouch(1, SRC_UI);
    return true;
  }
  const int c = cs.membit;
  if (c < 0 || c >= MEMORIES || memoryset < 0 || memoryset > 1) return false;

  if (cs.memaux[memoryset][c] == MEM_EMPTY) {
    cs.memaux[memoryset][c] = MEM_INUSE;
  } else if (cs.memaux[memoryset][c] == MEM_REPLACE) {
    restartmemory(memoryset, c);
  }

  char path[CAPTUREPATH_SIZE];
  capturepath(object, markchannels, path, sizeof path);
  const int32_t v = valueobject != nullptr ? valueobject->getvalue() : object->getvalue();
  HASHTAB<int32_t>& memory = cs.modememories[memoryset][c];
  const ASTRING key(path);
  int32_t old = 0;
  const bool present = memory.lookup(key, old);
  if (!present || old != v) {
    const char* op = present ? "<-" : cs.memflags[memoryset][c] ? "+=" : "=";
    debugprint(MEMDEBUG_CAPTURE, "M%d %s \"%.256s = %d\"", c, op, path, v);
    memory[key] = v;
    cs.memflags[memoryset][c] = 1;
  }
  cs.refreshmemleds(c);
  return true;
}

bool capturelearnmap(AOBJECT* object) {
  CONSOLESTATE& cs = consolestate;
  SCOPEDLOCK lock(cs.learnlock);
  AOBJECT* owner = ownerchannel(object);
  if (owner == nullptr || owner != cs.lookchannel()) return false;
  if (cs.learnflags[0] == 0 && cs.learnflags[1] == 0 && cs.learnflags[2] == 0) return false;
  char path[CAPTUREPATH_SIZE];
  capturepath(object, true, path, sizeof path);
  const ASTRING key(path);
  const int32_t v = object->getvalue();
  for (int i = 0; i < 3; i++) {
    if (cs.learnflags[i] != 0) cs.learnmaps[i][key] = v;
  }
  return true;
}

void AOBJECT_CHAN::applymodememory(int memory) {
  if (memory < 0 || memory >= MEMORIES || thecore == nullptr) return;
  CONSOLESTATE& cs = consolestate;
  CONSOLEFIRST console;
  SCOPEDLOCK lock(cs.memlock);
  const int set = cs.fmode == 4 || cs.fmode == 5 ? 1 : 0;
  // The entries are taken out first: a recall that captures again (or restarts the memory)
  // must not change the table under the walk.
  std::vector<std::pair<ASTRING, int32_t>> entries;
  HASHPOS pos;
  ASTRING path;
  int32_t v;
  while (cs.modememories[set][memory].getnextassoc(pos, path, v)) entries.emplace_back(path, v);

  char name[300];
  for (const auto& [key, value] : entries) {
    AOBJECT* object = thecore->findpathat(key, index);
    if (object == nullptr) continue;
    if (strchr(key, '*') != nullptr) {
      if (!thecore->isancestortype(object->type, type)) continue;
      debugprint(MEMDEBUG_APPLYANY, "M%d: %.256s = %d", memory, object->longname(name, sizeof name),
                 value);
    } else {
      debugprint(MEMDEBUG_APPLY, "M%d: %.256s = %d", memory, object->longname(name, sizeof name),
                 value);
    }
    object->recall(this, value);
  }
}
