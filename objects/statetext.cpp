// Console state as text: the state lines of the set and cue files (dumpstate, readsettings
// with the recall masks), the mode-memory lines, the group texts and the stored time codes.
//
// Files come from the disk, possibly edited by hand or cut short: every line is checked
// before it is used, indices are bounded, and no line is cut at a fixed length, so that a
// line this program wrote always reads back whole.
#include "objects/statetext.h"

#include <sys/types.h>

#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/numtext.h"
#include "foundation/trace.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "objects/ergo.h"
#include "platform/ticks.h"

// ---- State lines ----

namespace {

int64_t recallstart() { return scenenow(); }

bool validtype(int type) { return type >= 0 && type < OBJTYPE_COUNT; }
bool numbered(int type) {
  return validtype(type) && (objtype(type).flags & OBJFLAG_NUMBERED) != 0;
}

int slotcount(const AOBJECT* o, int slot) {
  if (o == nullptr || slot < 0 || slot >= o->nmembers || o->membercount == nullptr ||
      o->members == nullptr || o->members[slot] == nullptr) {
    return 0;
  }
  return o->membercount[slot];
}
AOBJECT* element(const AOBJECT* o, int slot, int index) {
  if (index < 0 || index >= slotcount(o, slot)) return nullptr;
  return o->members[slot][index];
}

// The member slot of the child keyword of an object's type; -1 when the dictionary has none.
int memberslot(const AOBJECT* object, const char* keyword) {
  if (object == nullptr) return -1;
  const int type = findobjtype(object->type, keyword);
  return type < 0 ? -1 : objtype(type).slot;
}

constexpr int DUMPDEPTH_MAX = 100;

// One step of a leaf type's lines: a value (its object and the path that names it, and
// whether it continues the list of the open line) or, without an object, the end of a
// list.
struct DUMPSTEP {
  AOBJECT* object;
  uint32_t path;    // offset of the path in the plan's text
  uint16_t length;  // its length
  bool continuing;
};

// What a dump writes for one leaf type of the tree: its saved flags, the level one line
// lists (-1: each value on a line of its own) and its steps [first, end) in the plan.
struct DUMPLEAF {
  uint32_t flags;
  int lists;
  size_t first;
  size_t end;
};

// The state lines of a tree as a plan: its leaf types in the order of the dump (depth first
// from the root, element 0 of every slot in slot order), and for each the objects it writes
// with their paths, every element of every array on the path from the root, outer levels
// slowest. Taken once per tree and kept per thread: a dump then reads the values of the
// objects it writes and nothing else of the tree.
class DUMPPLAN {
 public:
  bool current(const VORTHANE* c, const AOBJECT* r) const { return stamp.current(c, r); }
  void take(const VORTHANE* c, AOBJECT* r) {
    stamp.take(c, r);
    leaves.clear();
    steps.clear();
    paths.clear();
    depth = 0;
    visit(r);
  }

  std::vector<DUMPLEAF> leaves;
  std::vector<DUMPSTEP> steps;
  std::string paths;

 private:
  struct LEVEL {
    int slot;
    const char* acronym;
  };

  TREESTAMP stamp;
  LEVEL levels[DUMPDEPTH_MAX];
  AOBJECT* parents[DUMPDEPTH_MAX];
  int depth = 0;
  // The walk of one leaf type's elements.
  int listlevel = -1;
  bool continuing = false;
  std::string path;

  void visit(AOBJECT* object) {
    if (object->nmembers == 0) {
      if (depth > 0) leaf(object);
      return;
    }
    if (depth == DUMPDEPTH_MAX) return;
    for (int slot = 0; slot < object->nmembers; slot++) {
      AOBJECT* first = element(object, slot, 0);
      if (first == nullptr || !validtype(first->type)) continue;
      parents[depth] = object;
      levels[depth] = {slot, objtype(first->type).acronym};
      depth++;
      visit(first);
      depth--;
    }
  }

  void leaf(AOBJECT* object) {
    if (!validtype(object->type)) return;
    const uint32_t flags = objtype(object->type).flags;
    if (flags == 0) return;
    // The reader continues a comma list at the deepest numbered level of the path; a line
    // lists the elements of the deepest multi-element level only where that is the same
    // level, otherwise each element is written on a line of its own.
    int multi = -1;
    int deepestnumbered = -1;
    for (int k = 0; k < depth; k++) {
      if (slotcount(parents[k], levels[k].slot) > 1) multi = k;
      AOBJECT* first = element(parents[k], levels[k].slot, 0);
      if (first != nullptr && numbered(first->type)) deepestnumbered = k;
    }
    listlevel = multi >= 0 && multi == deepestnumbered ? multi : -1;
    continuing = false;
    path.clear();
    const size_t first = steps.size();
    walk(0, parents[0]);
    leaves.push_back(DUMPLEAF{flags, listlevel, first, steps.size()});
  }

  void walk(int k, AOBJECT* current) {
    if (k == depth) {
      steps.push_back(DUMPSTEP{current, static_cast<uint32_t>(paths.size()),
                               static_cast<uint16_t>(path.size()), continuing});
      paths += path;
      return;
    }
    const int n = slotcount(current, levels[k].slot);
    const size_t keep = path.size();
    for (int i = 0; i < n; i++) {
      AOBJECT* next = element(current, levels[k].slot, i);
      if (next == nullptr) continue;
      path += levels[k].acronym;
      if (n > 1) path += std::to_string(i);
      if (k <= listlevel) continuing = k == listlevel && i > 0;
      walk(k + 1, next);
      path.resize(keep);
    }
    if (k == listlevel) steps.push_back(DUMPSTEP{nullptr, 0, 0, false});
  }
};

// Writes the lines of the plan's leaf types that have a flag of the mask. A value joins the
// open line's list while the line stays below the sink's size; a list that would not fit
// goes on with a new line that names the element it continues at.
class STATEDUMP {
 public:
  STATEDUMP(TEXTSINK& sink, const DUMPPLAN& plan) : sink(sink), plan(plan) {
    line.reserve(TEXTSINK::SIZE);
  }

  bool dump(uint32_t mask) {
    for (const DUMPLEAF& leaf : plan.leaves) {
      if ((leaf.flags & mask) == 0) continue;
      if (!dumpleaf(leaf)) return false;
    }
    return true;
  }

 private:
  // How many steps ahead the value of an object is fetched.
  static constexpr size_t AHEAD = 8;

  bool dumpleaf(const DUMPLEAF& leaf) {
    lists = leaf.lists >= 0;
    open = false;
    const DUMPSTEP* steps = plan.steps.data();
    for (size_t i = leaf.first; i < leaf.end; i++) {
      if (i + AHEAD < leaf.end && steps[i + AHEAD].object != nullptr) {
        __builtin_prefetch(&steps[i + AHEAD].object->value);
      }
      const DUMPSTEP& step = steps[i];
      if (step.object == nullptr) {
        if (open && !endline()) return false;
        continue;
      }
      // No class answers getvalue other than from the stored value.
      if (!item(step, step.object->storedvalue())) return false;
    }
    return !open || endline();
  }

  // One value: added to the open line's list, or the start of a new line.
  bool item(const DUMPSTEP& step, int32_t value) {
    char number[16];
    size_t n = 0;
    if (value != 0) {
      n = static_cast<size_t>(std::to_chars(number, number + sizeof number, value).ptr - number);
    }
    if (open && step.continuing && line.size() + 1 + n < static_cast<size_t>(TEXTSINK::SIZE)) {
      line += ',';
      line.append(number, n);
      return true;
    }
    if (open && !endline()) return false;
    line.assign(plan.paths, step.path, step.length);
    line += '=';
    line.append(number, n);
    open = true;
    if (!lists) return endline();
    return true;
  }

  bool endline() {
    open = false;
    if (!sink.append(line.data(), line.size())) return false;
    return sink.flush();
  }

  TEXTSINK& sink;
  const DUMPPLAN& plan;
  bool lists = false;
  bool open = false;
  std::string line;
};

}  // namespace


bool VORTHANE::dumpstate(TEXTSINK& sink, int mask) {
  if (hierarchyready == 0 || rootobject == nullptr || mask == 0) return true;
  SCOPEDLOCK lock(consolelock);
  // Made on a thread's first dump: a thread that never dumps does not carry it.
  thread_local std::unique_ptr<DUMPPLAN> plan;
  if (plan == nullptr) plan = std::make_unique<DUMPPLAN>();
  if (!plan->current(this, rootobject)) plan->take(this, rootobject);
  STATEDUMP dump(sink, *plan);
  return dump.dump(static_cast<uint32_t>(mask));
}

// ---- Reading settings and cues ----

namespace {

// The next line of the file without its line feed, whatever its length; false at the end
// of the file when nothing was read. A NUL byte ends the line's text.
class LINEREADER {
 public:
  explicit LINEREADER(FILE* file) : file(file) {}
  ~LINEREADER() { free(buffer); }
  LINEREADER(const LINEREADER&) = delete;
  LINEREADER& operator=(const LINEREADER&) = delete;

  char* next() {
    if (file == nullptr) return nullptr;
    // Lines are read whole: a long line cut in two would become two lines, the second applied as
    // a value line of its own.
    const ssize_t n = getline(&buffer, &size, file);
    if (n < 0) return nullptr;
    length = static_cast<size_t>(n);
    if (n > 0 && buffer[n - 1] == '\n') buffer[--length] = '\0';
    number++;
    return buffer;
  }
  // The last line's length as read (a NUL byte inside makes it longer than its text) and
  // its number in the file (from 1).
  size_t length = 0;
  int number = 0;

 private:
  FILE* file;
  char* buffer = nullptr;
  size_t size = 0;
};

enum SECTION { SECTION_UNKNOWN, SECTION_RECALL, SECTION_ISOLATE, SECTION_ACRONYM, SECTION_ERGO,
               SECTION_SETTING };

struct SECTIONNAME {
  const char* name;
  SECTION section;
};
constexpr SECTIONNAME SECTIONNAMES[] = {
    {"RECALL", SECTION_RECALL},   {"ISOLATE", SECTION_ISOLATE}, {"ACRONYM", SECTION_ACRONYM},
    {"ERGO", SECTION_ERGO},       {"SETTING", SECTION_SETTING},
};

SECTION sectionof(const char* header) {
  const char* end = strchr(header, ']');
  const size_t n = end != nullptr ? static_cast<size_t>(end - header) : strlen(header);
  for (const SECTIONNAME& s : SECTIONNAMES) {
    if (strlen(s.name) == n && strncmp(s.name, header, n) == 0) return s.section;
  }
  return SECTION_UNKNOWN;
}

constexpr int ERGO_LEDS = 10;

struct CHANNELSECTION {
  int channeltype;
  int chantype;  // dictionary type of the section's channels
};
constexpr CHANNELSECTION RECALLSECTIONS[] = {{0, typeofpath("MIX/CHAN")},
                                             {1, typeofpath("BUS/CHAN")},
                                             {2, typeofpath("AUX/CHAN")},
                                             {3, typeofpath("MASTER/CHAN")}};

// A line's text without a carriage return and blanks at its end is empty.
bool blankline(const char* line) {
  for (const char* p = line; *p; p++)
    if (*p != '\r' && *p != ' ' && *p != '\t') return false;
  return true;
}

// Whether a value line can be read: no NUL byte inside, a path of printable characters
// before the first "=", and after it items separated by "," that are each an optional '@'
// and then nothing or a number (blanks and a carriage return may follow it). A path the
// console has no object for is still a usable line.
bool usableline(const char* line, size_t length) {
  if (strlen(line) != length) return false;
  const char* equals = strchr(line, '=');
  if (equals == nullptr || equals == line) return false;
  for (const char* p = line; p < equals; p++) {
    if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) > 0x7e)
      return false;
  }
  for (const char* v = equals + 1;;) {
    if (*v == '@') v++;
    // An empty item or a plain decimal number (blanks before it, blanks and a carriage
    // return after it) is read here, with the item's end; any other goes the general way.
    const char* p = v;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '\0') return true;  // an empty last item
    if (*p == ',') {              // an empty item
      v = p + 1;
      continue;
    }
    const char* digits = *p == '-' || *p == '+' ? p + 1 : p;
    const char* q = digits;
    while (*q >= '0' && *q <= '9') q++;
    if (q > digits && (*q == ',' || *q == '\0' || *q == ' ' || *q == '\t' || *q == '\r')) {
      while (*q == ' ' || *q == '\t' || *q == '\r') q++;
      if (*q == '\0') return true;
      if (*q != ',') return false;
      v = q + 1;
      continue;
    }
    const char* comma = strchr(v, ',');
    const char* end = comma != nullptr ? comma : v + strlen(v);
    p = v;
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    if (p < end && *p != '\r') {
      char* stop = nullptr;
      strtod(p, &stop);
      if (stop == p) return false;
      p = stop;
    }
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) p++;
    if (p != end) return false;
    if (comma == nullptr) return true;
    v = comma + 1;
  }
}

void notedamage(READDAMAGE* damage, int line) {
  if (damage == nullptr) return;
  if (damage->lines++ == 0) damage->first = line;
}

int32_t valueunderlock(VORTHANE& core, AOBJECT* object) {
  SCOPEDLOCK lock(core.consolelock);
  return object->getvalue();
}

}  // namespace

void VORTHANE::preparerecall(int channeltype, int dicttype) {
  if (hierarchyready == 0 || rootobject == nullptr || !validtype(dicttype)) return;
  const int channels = countobjects(dicttype);
  for (int i = 0; i < channels; i++) {
    AOBJECT* channel = getobject(dicttype, i);
    const int sceneslot = memberslot(channel, "SCENE");
    AOBJECT* scene = element(channel, sceneslot, 0);
    if (scene == nullptr) continue;
    const bool masked = channeltype >= 0 && channeltype < RECALLMASK_TYPES && i < RECALLMASK_CHANNELS;
    if (masked) enablemask[channeltype][i] |= (1u << 1) | (1u << 2);
    const int isolateslot = memberslot(scene, "ISOLATE");
    for (int j = 0; j < slotcount(scene, isolateslot); j++) {
      AOBJECT* isolate = element(scene, isolateslot, j);
      if (masked && isolate != nullptr && valueunderlock(*this, isolate) != 0) {
        isolatemask[channeltype][i] |= 1u << ((j + 3) % 32);
      }
    }
    const int recallslot = memberslot(scene, "RECALL");
    for (int j = 0; j < slotcount(scene, recallslot); j++) {
      if (AOBJECT* recall = element(scene, recallslot, j)) recall->change(1, SRC_RECALL);
    }
  }
}

// Lines are read whole, whatever their length: a cut line would be applied as a different one.
bool VORTHANE::readsettings(FILE* file, READDAMAGE* damage) {
  const int64_t start = recallstart();
  {
    // The masks change under the console lock: an engine line setting a recall enable on
    // another thread marks them too.
    SCOPEDLOCK lock(consolelock);
    memset(enablemask, 0, sizeof enablemask);
    memset(isolatemask, 0, sizeof isolatemask);
    for (const CHANNELSECTION& s : RECALLSECTIONS)
      preparerecall(s.channeltype, s.chantype);
  }

  constexpr int ergoledtype = typeofpath("MONLOWER/ERGO/LED");
  AOBJECT* ergoenab = getobject(typeofpath("SCENEPAGE/ERGOENAB"));
  AOBJECT* ergoisol = getobject(typeofpath("SCENEPAGE/ERGOISOL"));

  SECTION section = SECTION_ACRONYM;
  LINEREADER reader(file);
  for (char* line = reader.next(); line != nullptr; line = reader.next()) {
    if (line[0] == '$') continue;
    if (line[0] == '[') {
      section = sectionof(line + 1);
      // The lines of an unknown section are passed over, but its header counts as damage:
      // the writers write no other section, so an unknown name is a known header spoilt, and
      // the settings under it would otherwise be lost without a word (the set or cue still
      // loads; the errors page names the file and the line).
      if (section == SECTION_UNKNOWN || strlen(line) != reader.length)
        notedamage(damage, reader.number);
      if (section == SECTION_ERGO) {
        {
          SCOPEDLOCK lock(consolelock);
          for (ERGORECORD& record : consolestate.chanrecs) record.used = 0;
        }
        for (int n = 0; n < ERGO_LEDS; n++) {
          if (AOBJECT* led = getobject(ergoledtype, n)) led->change(0, SRC_UI);
        }
      }
      continue;
    }
    if (section == SECTION_ERGO) {
      if (!ergolineusable(line, reader.length)) notedamage(damage, reader.number);
    // A value line that does not parse is skipped whole and noted as damage: applied item by item
    // it would set what happened to parse and hide the damage.
    } else if (section != SECTION_UNKNOWN && !usableline(line, reader.length) &&
               !(blankline(line) && strlen(line) == reader.length)) {
      notedamage(damage, reader.number);
      continue;
    }
    switch (section) {
      case SECTION_RECALL:
      case SECTION_ISOLATE:
      case SECTION_SETTING: {
        char* equals = strchr(line, '=');
        if (equals == nullptr) break;
        *equals = '\0';
        setbypath(line, equals + 1, false, SRC_RECALL, false);
        break;
      }
      case SECTION_ACRONYM:
        queuebypath(start, line, &consolestate.loadcount);
        break;
      case SECTION_ERGO: {
        const bool isolated = ergoisol != nullptr && valueunderlock(*this, ergoisol) != 0;
        const bool enabled = ergoenab != nullptr && valueunderlock(*this, ergoenab) != 0;
        if (enabled && !isolated) parseergo(line);
        break;
      }
      case SECTION_UNKNOWN:
        break;
    }
  }
  consolestate.refreshleds();
  corethreads.scenechangeevent.set();
  return true;
}

// ---- Mode memories ----

namespace {

constexpr int MEMORY_SETS = 2;
constexpr int MEMORIES = 4;
// The memory name letter of each memory set: D the channel memories, S the scene-attribute
// memories; written S before D for each memory.
constexpr char MEMORYLETTER[MEMORY_SETS] = {'D', 'S'};
constexpr int WRITEORDER[MEMORY_SETS] = {1, 0};

}  // namespace

bool VORTHANE::writememories(FILE* file) {
  WRITESINK_FILE sink(file);
  bool ok = true;
  SCOPEDLOCK console(consolelock);  // the console lock comes before the memory lock
  SCOPEDLOCK lock(consolestate.memlock);
  for (int n = 0; n < MEMORIES; n++) {
    for (int set : WRITEORDER) {
      const HASHTAB<int32_t>& memory = consolestate.modememories[set][n];
      HASHPOS pos;
      ASTRING key;
      int32_t value = 0;
      while (memory.getnextassoc(pos, key, value)) {
        // The key is written whole: a cut key would read back as another one.
        ok = sink.print("%c%d=%s,%d\n", MEMORYLETTER[set], n, static_cast<const char*>(key),
                        value) &&
             ok;
      }
    }
  }
  return ok;
}

void VORTHANE::readmemories(FILE* file, READDAMAGE* damage) {
  LINEREADER reader(file);
  {
    SCOPEDLOCK console(consolelock);  // the console lock comes before the memory lock
  SCOPEDLOCK lock(consolestate.memlock);
    for (char* line = reader.next(); line != nullptr; line = reader.next()) {
      const int set = line[0] == 'D' ? 0 : line[0] == 'S' ? 1 : -1;
      if (set < 0 || line[1] < '0' || line[1] >= '0' + MEMORIES || line[2] != '=' ||
          strlen(line) != reader.length) {
        if (!blankline(line) || strlen(line) != reader.length) notedamage(damage, reader.number);
        continue;
      }
      const int n = line[1] - '0';
      char* key = line + 3;
      char* comma = strchr(key, ',');
      if (comma == nullptr) {
        notedamage(damage, reader.number);
        continue;
      }
      *comma = '\0';
      consolestate.modememories[set][n][ASTRING(key)] = decimal32(comma + 1);
      consolestate.memflags[set][n] = 1;
      consolestate.memaux[set][n] = 2;
    }
  }
  consolestate.refreshmemleds(-1);
}

// ---- Group texts ----

bool VORTHANE::writebase(FILE* file) {
  if (file == nullptr) return false;
  // The group text buffer is console state: printed and written under the console lock.
  SCOPEDLOCK lock(consolelock);
  bool ok = consolestate.printgroups(false);
  ok = fprintf(file, "[BASE]\n%s\n", consolestate.grouptext != nullptr ? consolestate.grouptext : "") > 0 && ok;
  ok = consolestate.printgroups(true) && ok;
  ok = fprintf(file, "[MONITOR]\n%s\n",
               consolestate.grouptext != nullptr ? consolestate.grouptext : "") > 0 &&
       ok;
  return ok && ferror(file) == 0;
}

// The whole file: a group table cut at a fixed size would lose its last groups silently.
void VORTHANE::readbase(FILE* file) {
  if (file == nullptr) return;
  std::string text;
  // The whole group file is read whatever its size: cut at 8 KB, a large file would lose its
  // last groups silently.
  char chunk[8192];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  SCOPEDLOCK lock(consolelock);
  consolestate.parsegroups(text.c_str());
}

// ---- Stored time codes ----

namespace {

constexpr int TIMECODES = 15;
constexpr int KEYPAD_TIMECODES = 10;

// Stored time code i: the keypad digits 0..9, then the locate keys 0..4.
int32_t& storedtimecode(int i) {
  return i < KEYPAD_TIMECODES ? consolestate.tcmemories[i]
                              : consolestate.locatememories[i - KEYPAD_TIMECODES];
}

}  // namespace

bool VORTHANE::writetimecodes(FILE* file) {
  if (file == nullptr) return false;
  bool ok = true;
  SCOPEDLOCK lock(consolelock);
  for (int i = 0; i < TIMECODES; i++) {
    ok = fprintf(file, "%d %x\n", i, static_cast<uint32_t>(storedtimecode(i))) > 0 && ok;
  }
  return ok && ferror(file) == 0;
}

void VORTHANE::readtimecodes(FILE* file, READDAMAGE* damage) {
  LINEREADER reader(file);
  for (char* line = reader.next(); line != nullptr; line = reader.next()) {
    const bool whole = strlen(line) == reader.length;
    if (whole && blankline(line)) continue;
    char* end = nullptr;
    errno = 0;
    const long index = strtol(line, &end, 10);
    if (!whole || end == line || errno != 0 || index < 0 || index >= TIMECODES) {
      notedamage(damage, reader.number);
      continue;
    }
    char* hex = end;
    while (*hex == ' ' || *hex == '\t') hex++;
    // A stored code is 32 bits: a longer one is damage, not its low bits. A minus sign
    // negates the 32-bit code as before ("-1" is ffffffff).
    const bool negative = *hex == '-';
    char* hexend = nullptr;
    errno = 0;
    const unsigned long long code = strtoull(hex, &hexend, 16);
    const unsigned long long magnitude = negative ? 0ULL - code : code;
    if (hexend == hex || errno != 0 || magnitude > UINT32_MAX) {
      notedamage(damage, reader.number);
      continue;
    }
    SCOPEDLOCK lock(consolelock);
    storedtimecode(static_cast<int>(index)) = static_cast<int32_t>(static_cast<uint32_t>(code));
  }
}
