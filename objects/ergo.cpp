// The ERGO strip-layout lines: writer and line reader.
#include "objects/ergo.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/objtype.h"
#include "objects/statetext.h"  // WRITESINK
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "core/aobject.h"
#include "objects/consolestate.h"

namespace {

constexpr int STRIPS = 32;           // strip entries per record
constexpr int NOTYPE = 8;            // strip entry type of "no channel"
constexpr int MAXNUMBER = 239;       // highest channel number an entry takes
constexpr int MEMORYRECORDS = ERGORECORD_COUNT - ERGORECORD_STRIPS;

// The types the ERGO lines name.
struct ERGOTYPES {
  int workchan = typeofpath("WORK/CHAN");
  int workseltype = typeofpath("WORK/CHAN/SELTYPE");
  int workselno = typeofpath("WORK/CHAN/SELNO");
  int workinject = typeofpath("WORK/CHAN/INJECT");
  int postgroup = typeofpath("POSTPANEL/GROUP0");
  int postseltype = typeofpath("POSTPANEL/GROUP0/SELTYPE");
  int postselno = typeofpath("POSTPANEL/GROUP0/SELNO");
  int ergoled = typeofpath("MONLOWER/ERGO/LED");
  // Ordinary channels, aux sends, masters: the channel types of the SM, SA and ST lines.
  int slotchan[3] = {typeofpath("MIX/CHAN"), typeofpath("AUX/CHAN"), typeofpath("MASTER/CHAN")};
  int eqslot[3] = {typeofpath("MIX/CHAN/EQSLOT"), typeofpath("AUX/CHAN/EQSLOT"),
                   typeofpath("MASTER/CHAN/EQSLOT")};
  int dynslot[3] = {typeofpath("MIX/CHAN/DYNSLOT"), typeofpath("AUX/CHAN/DYNSLOT"),
                    typeofpath("MASTER/CHAN/DYNSLOT")};
};
constexpr const char* SLOTLETTERS = "MAT";  // SM, SA and ST lines

AOBJECT* objectat(VORTHANE& core, int type, int index) { return core.getobject(type, index); }
int32_t valueat(VORTHANE& core, int type, int index) {
  AOBJECT* o = objectat(core, type, index);
  return o != nullptr ? o->getvalue() : 0;
}
// Element j of the member slot of `type` in the object; null when the object lacks it.
AOBJECT* memberof(AOBJECT* object, int type, int j) {
  if (object == nullptr) return nullptr;
  return object->member(objtype(type).slot, j);
}
int32_t valueof(AOBJECT* object) { return object != nullptr ? object->getvalue() : 0; }

// ---- Reading ----

// A decimal integer with an optional '-' at p: true and *value set (clamped to 32 bits),
// p past it; false and p unchanged when no digit follows.
bool readint(const char*& p, int32_t* value) {
  const char* q = p;
  bool negative = false;
  if (*q == '-') {
    negative = true;
    q++;
  }
  if (*q < '0' || *q > '9') return false;
  int64_t v = 0;
  for (; *q >= '0' && *q <= '9'; q++) {
    if (v <= INT64_C(1) << 40) v = v * 10 + (*q - '0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  p = q;
  return true;
}

bool isend(char c) { return c == '\0' || c == '\n' || c == '\r'; }
void skipblanks(const char*& p) {
  while (*p == ' ' || *p == '\t') p++;
}

// One item "letter number" at p; p ends after the number (or where the item broke off).
// True when both parts are there; a separator or stop character is never taken as a letter.
bool readitem(const char*& p, char* letter, int32_t* number) {
  if (isend(*p) || strchr(", \t{", *p) != nullptr) return false;
  *letter = *p++;
  return readint(p, number);
}
bool channelitem(char letter, int32_t number) {
  return letter >= 'a' && letter <= 'h' && number >= 0 && number <= MAXNUMBER;
}

// Moves p to the next ',' (past it: true) or to one of the stop characters (false).
bool nextitem(const char*& p, const char* stops) {
  while (!isend(*p) && *p != ',' && strchr(stops, *p) == nullptr) p++;
  if (*p != ',') return false;
  p++;
  return true;
}

// The payload of a record line into the record; the record's used flag is the caller's.
void parserecord(ERGORECORD& record, const char* p) {
  for (ERGOSTRIP& s : record.strips) s = {NOTYPE, 0};
  record.pairs[0][0] = record.pairs[0][1] = record.pairs[1][0] = record.pairs[1][1] = 0;
  if (*p != '{') {
    for (int k = 0; k < STRIPS; k++) {
      char letter;
      int32_t number;
      if (readitem(p, &letter, &number) && channelitem(letter, number)) {
        record.strips[k].type = letter - 'a';
        record.strips[k].number = static_cast<int16_t>(number);
      }
      if (!nextitem(p, " \t{")) break;
    }
    while (!isend(*p) && *p != ' ' && *p != '\t' && *p != '{') p++;
  }
  skipblanks(p);
  if (*p == '{') {
    p++;
    for (;;) {
      int32_t j, first, second;
      if (*p != 'a') break;
      p++;
      if (!readint(p, &j) || *p != ':') break;
      p++;
      if (!readint(p, &first) || *p != '+') break;
      p++;
      if (!readint(p, &second)) break;
      if (j == 0 || j == 1) {
        record.pairs[j][0] = first;
        record.pairs[j][1] = second;
      }
      if (*p != ',') break;
      p++;
    }
    while (!isend(*p) && *p != '}') p++;
    if (*p == '}') p++;
    skipblanks(p);
  }
  if (*p == '[') {
    p++;
    for (int32_t& s : record.scroll) {
      if (!readint(p, &s) || *p != ',') break;
      p++;
    }
  }
}

// ---- Writing ----

bool printentry(WRITESINK& sink, int32_t type, int32_t number, char after) {
  return sink.print("%c%d%c", static_cast<char>('a' + type), number, after);
}

bool printrecord(WRITESINK& sink, char letter, int n, const ERGORECORD& r) {
  if (!sink.print("%c%d ", letter, n)) return false;
  if (r.used) {
    for (int k = 0; k < STRIPS; k++) {
      if (!printentry(sink, r.strips[k].type, r.strips[k].number, k + 1 < STRIPS ? ',' : ' ')) {
        return false;
      }
    }
    if (!sink.print("{")) return false;
    for (int j = 0; j < 2; j++) {
      if (!sink.print("a%d:%d+%d%c", j, r.pairs[j][0], r.pairs[j][1], j == 0 ? ',' : '}')) {
        return false;
      }
    }
    if (!sink.print(" [")) return false;
    for (int i = 0; i < 3; i++) {
      if (!sink.print("%d%c", r.scroll[i], i < 2 ? ',' : ']')) return false;
    }
  }
  return sink.print("\n");
}

}  // namespace

bool VORTHANE::writeergo(WRITESINK& sink) {
  // The records in use are copied under the console lock, so the lines show one consistent
  // state and nothing is printed while the lock is held; a record not in use prints its
  // number alone.
  std::vector<std::pair<int, ERGORECORD>> inuse;
  {
    SCOPEDLOCK lock(consolelock);
    size_t count = 0;
    for (const ERGORECORD& r : consolestate.chanrecs) count += r.used ? 1 : 0;
    inuse.reserve(count);
    for (int n = 0; n < ERGORECORD_COUNT; n++) {
      if (consolestate.chanrecs[n].used) inuse.emplace_back(n, consolestate.chanrecs[n]);
    }
  }
  static constexpr ERGORECORD unused{};
  size_t next = 0;
  for (int n = 0; n < ERGORECORD_COUNT; n++) {
    const bool used = next < inuse.size() && inuse[next].first == n;
    const ERGORECORD& r = used ? inuse[next++].second : unused;
    const bool memory = n >= ERGORECORD_STRIPS;
    if (!printrecord(sink, memory ? 'B' : 'A', memory ? n - ERGORECORD_STRIPS : n, r)) return false;
  }

  constexpr ERGOTYPES t{};
  // A line whose list is empty still ends, so the next line stays a line of its own.
  if (!sink.print("W ")) return false;
  const int strips = countobjects(t.workchan);
  for (int i = 0; i < strips; i++) {
    const int32_t type = valueat(*this, t.workseltype, i);
    const int32_t number = valueat(*this, t.workselno, i);
    const char after = i + 1 < strips ? ',' : '\n';
    const bool ok = type == NOTYPE || number == 0 ? sink.print("x0%c", after)
                                                  : printentry(sink, type, number - 1, after);
    if (!ok) return false;
  }
  if (strips == 0 && !sink.print("\n")) return false;

  if (!sink.print("P ")) return false;
  const int posts = countobjects(t.postgroup);
  for (int i = 0; i < posts; i++) {
    if (!printentry(sink, valueat(*this, t.postseltype, i), valueat(*this, t.postselno, i),
                    i + 1 < posts ? ',' : '\n')) {
      return false;
    }
  }
  if (posts == 0 && !sink.print("\n")) return false;

  for (int k = 0; k < 3; k++) {
    const int channels = countobjects(t.slotchan[k]);
    for (int n = 0; n < channels; n++) {
      AOBJECT* chan = objectat(*this, t.slotchan[k], n);
      const int32_t eq = valueof(memberof(chan, t.eqslot[k], 0));
      const int32_t dyn0 = valueof(memberof(chan, t.dynslot[k], 0));
      const int32_t dyn1 = valueof(memberof(chan, t.dynslot[k], 1));
      if (eq == 0 && dyn0 == 0 && dyn1 == 0) continue;
      if (!sink.print("S%c%d %d,%d,%d\n", SLOTLETTERS[k], n, eq, dyn0, dyn1)) return false;
    }
  }
  return sink.print("\n");
}

void VORTHANE::readergofile(FILE* file, READDAMAGE* damage) {
  if (file == nullptr) return;
  // Lines are read whole, however long: a line the writer produced always reads back.
  char* line = nullptr;
  size_t capacity = 0;
  int number = 0;
  for (ssize_t n; (n = getline(&line, &capacity, file)) >= 0;) {
    number++;
    size_t length = static_cast<size_t>(n);
    if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
    if (!ergolineusable(line, length) && damage != nullptr && damage->lines++ == 0)
      damage->first = number;
    parseergo(line);
  }
  free(line);
}

bool ergolineusable(const char* line, size_t length) {
  if (line == nullptr || strlen(line) != length) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  switch (line[0]) {
    case '\0':
    case '\r': return true;
    case 'A':
    case 'B': return digit(line[1]);
    case 'W':
    case 'P': return line[1] == ' ' || line[1] == '\0' || line[1] == '\r';
    case 'S': return (line[1] == 'M' || line[1] == 'A' || line[1] == 'T') && digit(line[2]);
    default: return false;
  }
}

void VORTHANE::parseergo(const char* line) {
  if (line == nullptr) return;
  const char* blank = strchr(line, ' ');
  const char* payload = blank != nullptr ? blank + 1 : line + strlen(line);
  constexpr ERGOTYPES t{};

  switch (line[0]) {
    case 'A':
    case 'B': {
      const char* p = line + 1;
      int32_t n;
      if (!readint(p, &n)) return;
      const bool memory = line[0] == 'B';
      if (n < 0 || n >= (memory ? MEMORYRECORDS : ERGORECORD_STRIPS)) return;
      const uint8_t used = isend(*payload) ? 0 : 1;
      {
        SCOPEDLOCK lock(consolelock);
        ERGORECORD& record = consolestate.chanrecs[memory ? ERGORECORD_STRIPS + n : n];
        record.used = used;
        parserecord(record, payload);
      }
      if (memory) {
        if (AOBJECT* led = objectat(*this, t.ergoled, n)) led->change(used, SRC_UI);
      }
      return;
    }
    case 'P': {
      const int posts = countobjects(t.postgroup);
      const char* p = payload;
      for (int i = 0; i < posts && !isend(*p); i++) {
        char letter;
        int32_t number;
        if (readitem(p, &letter, &number) && letter >= 'a' && letter <= 'z') {
          if (AOBJECT* o = objectat(*this, t.postseltype, i)) o->change(letter - 'a', SRC_UI);
          if (AOBJECT* o = objectat(*this, t.postselno, i)) o->change(number, SRC_UI);
        }
        if (!nextitem(p, "")) break;
      }
      return;
    }
    case 'S': {
      const char* kind = strchr(SLOTLETTERS, line[1]);
      if (line[1] == '\0' || kind == nullptr) return;
      const int k = static_cast<int>(kind - SLOTLETTERS);
      const char* p = line + 2;
      int32_t n;
      if (!readint(p, &n)) return;
      AOBJECT* chan = n < 0 ? nullptr : objectat(*this, t.slotchan[k], n);
      AOBJECT* eq = memberof(chan, t.eqslot[k], 0);
      if (eq == nullptr) return;
      int32_t values[3];
      p = payload;
      for (int i = 0; i < 3; i++) {
        if (!readint(p, &values[i])) return;
        if (i < 2 && *p++ != ',') return;
      }
      eq->change(values[0], SRC_UI);
      for (int j = 0; j < 2; j++) {
        if (AOBJECT* dyn = memberof(chan, t.dynslot[k], j)) dyn->change(values[1 + j], SRC_UI);
      }
      return;
    }
    case 'W': {
      const int strips = countobjects(t.workchan);
      const char* p = payload;
      for (int i = 0; i < strips && !isend(*p); i++) {
        char letter;
        int32_t number;
        if (readitem(p, &letter, &number) && channelitem(letter, number) &&
            valueat(*this, t.workinject, i) == 0) {
          consolestate.assignstrip(letter - 'a', number, i, 1, 0, 0);
        }
        if (!nextitem(p, "")) break;
      }
      return;
    }
    default:
      return;
  }
}
