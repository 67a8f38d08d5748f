// The graphic consoles: messages in, items out, the status item and the command list.
#include "links/grclink.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/devices.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/checkedformat.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "links/companion.h"
#include "links/linkhooks.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/pots.h"
#include "platform/event.h"
#include "platform/ticks.h"

namespace {

// Turns what companion consoles send into object changes and sends object changes back as text
// items. A receiving thread per console hands each message to grcmessage, which picks keep-alive,
// knob-list, keyboard or assignment handling by its prefix. One sending thread runs grcpass on a
// wake or a time-out: it drops silent consoles, sends the status, drains the output queue and
// repeat ring into one batch per console, then sends part of the command list. The two sides share
// the per-console link records, the pending marks and the list state, each kept by atomics or its
// own lock. Accepting a console queues the full state again and wakes the sender.
struct GRCTYPES {
  int orv = typeofpath("ORV");
  int knob = typeofpath("HKILPANEL/CTRL/KNOB");
  int workknob = typeofpath("HKILPANEL/WORKCTRL/KNOB");
  int insparm = typeofpath("SELECT/INSERT/PARM");
  int auxlevel = typeofpath("WORK/CHAN/AUX/AUXLEVEL");
  int auxlevels = typeofpath("WORK/CHAN/AUX/LEVELS");
  int auxsel = typeofpath("WORK/CHAN/AUX/AUXSEL");
  int scenename = typeofpath("SCENEPAGE/SCENENAME");
  int back = typeofpath("SYSPAGE/BACK");
};
// Being constexpr, the paths are turned into type numbers at compile time, so a message is
// compared with plain integers and no path text is looked up for it.
constexpr GRCTYPES gt{};

// The full state sent to a console that connects, top-level sections after ORV section 0.
constexpr int RESENDTYPES[] = {typeofpath("WORK"),      typeofpath("SELECT"),
                               typeofpath("XPORT"),     typeofpath("SYSPAGE"),
                               typeofpath("POSTPANEL"), typeofpath("PLUGPAGE"),
                               typeofpath("ANCIL/LOWER"), typeofpath("DOVRASTATE")};

// How a work knob's new target names the active parameter (work strip 0's knobs only): by the
// target's type, the parameter code and where its argument and its extra come from. Types
// not listed name nothing.
enum NAMEFROM : uint8_t {
  FROM_ZERO,         // 0
  FROM_FIXED,        // the row's number
  FROM_ACTIVEINDEX,  // the current parameter index
  FROM_PARENT,       // the target's parent's instance index
  FROM_TARGET,       // the target's own instance index
  FROM_KNOBINDEX,    // the knob's index parameter i
};
// The number in fixed counts only where argument or extra is FROM_FIXED; in the other rows it is 0
// and unread. A knob put on an EQBANDK/GAIN whose parent has index 2 gives code 34, argument 2,
// extra 0.
struct KNOBNAMING {
  int type;
  int code;
  NAMEFROM argument;
  int fixed;
  NAMEFROM extra;
};
// nametarget takes the first row of the target's type, so a second row for the same type would
// have no effect. AUXLEVEL and LEVELS share code 49 but find their argument differently: the first
// in the knob's parentheses, the second in the target's own index.
constexpr KNOBNAMING KNOBNAMINGS[] = {
    {typeofpath("WORK/CHAN/XPAN"), 18, FROM_ACTIVEINDEX, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/YPAN"), 19, FROM_ACTIVEINDEX, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/DIV"), 20, FROM_ACTIVEINDEX, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/SUB"), 23, FROM_ACTIVEINDEX, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/EQBANDK/GAIN"), 34, FROM_PARENT, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/EQBANDK/FREQ"), 35, FROM_PARENT, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/EQBANDK/Q"), 36, FROM_PARENT, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/EQBANDK/TYPE"), 36, FROM_PARENT, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/DYNK/PARM"), 40, FROM_PARENT, 0, FROM_TARGET},
    {typeofpath("WORK/CHAN/AUX/AUXLEVEL"), 49, FROM_KNOBINDEX, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/AUX/LEVELS"), 49, FROM_TARGET, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/IPAD"), 8, FROM_FIXED, 0, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/PHANTOM"), 8, FROM_FIXED, 1, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/ANALGAIN"), 8, FROM_FIXED, 2, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/TRIM"), 8, FROM_FIXED, 8, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/IPHASE"), 8, FROM_FIXED, 10, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/SRCIND"), 8, FROM_FIXED, 11, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/PFL"), 8, FROM_FIXED, 12, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/OPAD"), 8, FROM_FIXED, 13, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/LINEIN"), 8, FROM_FIXED, 14, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/PHLEVEL"), 8, FROM_FIXED, 15, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/AGC"), 8, FROM_FIXED, 16, FROM_ZERO},
    {typeofpath("WORK/CHAN/MIC/PHASE"), 8, FROM_FIXED, 17, FROM_ZERO},
};

constexpr int DEBUGKEEPALIVE = 38;
constexpr int DEBUGKNOBS = 39;
constexpr int DEBUGASSIGN = 40;
constexpr int DEBUGOUT = 41;
constexpr int DEBUGKEY = 42;
// Multiplied by perffrequency in grcpass, since keep-alive times are stored in clock ticks and not
// in seconds.
constexpr int64_t SILENCESECONDS = 10;
// Room for one item with its closing ';' and its terminator, so the longest item that can leave is
// 1023 characters.
constexpr size_t ITEMTEXT = 1024;
// Longest name in characters; the buffer edited by kpress must hold one byte more for the
// terminator.
constexpr int NAMEMAX = 100;
constexpr int LISTPASS = 40;

void skipblanks(const char*& p) {
  while (*p == ' ' || *p == '\t') p++;
}

bool readint(const char*& p, long& value) {
  skipblanks(p);
  return companionreadint(p, value);
}

// Apart from the blanks skipped, p and value change only on success, so a caller that gets false
// still has its default.
bool readreal(const char*& p, double& value) {
  skipblanks(p);
  char* end = nullptr;
  const double v = strtod(p, &end);
  // "nan", "inf" and a number past the double range are not a scale a knob can use.
  if (end == p || !std::isfinite(v)) return false;
  value = v;
  p = end;
  return true;
}

// The acronym path up to the first of the stop characters, copied into path.
bool readpath(const char*& p, const char* stops, std::string& path) {
  // The stop character is left at p, and each caller tests which one it was. A stop character or
  // the end of the text right at the start gives false, so an empty path is never looked up.
  const size_t n = strcspn(p, stops);
  if (n == 0) return false;
  path.assign(p, n);
  p += n;
  return true;
}

// ---- Knob lists ----

void vknobs(VORTHANE& core, const char* p) {
  // Entries have the form knob>path:scale, parted by commas. In "0>A/B:0.5,1>,2>" knob 0 gets the
  // object found at A/B with scale 0.5, while knobs 1 and 2 lose their targets. The flag records
  // whether at least one entry ended with a real target.
  bool targeted = false;
  for (;;) {
    long k = 0;
    if (!readint(p, k)) break;
    auto* knob = dynamic_cast<AOBJECT_HKLKNOB*>(core.getobject(gt.knob, int(k), 0));
    // A knob that does not exist or a missing '>' ends the reading, because the start of the next
    // entry can't be relied on. Entries already handled stay in force.
    if (knob == nullptr || *p != '>') break;
    p++;
    if (*p == 0 || *p == ',') {
      // The console lock is taken for each entry and not for the list, so another thread may see
      // some knobs already moved and others not yet.
      COREHOLD hold;
      knob->target = nullptr;
      knob->scale = 1.0;
      if (*p == 0) break;
      p++;
      continue;
    }
    std::string path;
    if (!readpath(p, ":,", path) || *p != ':') break;
    p++;
    // A path that finds nothing doesn't end the list here: its scale is still read, and the knob
    // is left with no target.
    AOBJECT* target = core.findpathat(path.c_str(), 0);
    if (target != nullptr && target->type == gt.insparm && *p == '+') {
      p++;
      COREHOLD hold;
      // Turns the parameter's index into a row of the visible part: with parmoffset 8, index 10 is
      // row 2. The '+' before the scale asks for this selection, and a row already selected is
      // left alone.
      const int row = target->index - consolestate.parmoffset;
      if (row != consolestate.insparmsel) consolestate.selectinsparm(SRC_UI, row, false);
    }
    double factor = 1.0;
    if (!readreal(p, factor)) break;
    {
      COREHOLD hold;
      knob->target = target;
      knob->scale = factor;
    }
    if (target != nullptr) targeted = true;
    if (*p != ',') break;
    p++;
  }
  // A list that only clears knobs, such as "0>,1>", also goes on to the default below, as does one
  // that breaks off before its first complete entry with a target.
  if (targeted) return;
  // No knob got a target: every knob follows its function knob.
  AOBJECT* first = core.getobject(gt.knob, 0, 0);
  // With no knob 0, or one without a parent to count by, the count is 0 and the default does
  // nothing.
  const int count = first != nullptr && first->parent != nullptr
                        ? core.arraycount(first->parent)
                        : 0;
  COREHOLD hold;
  for (int k = 0; k < count; k++) {
    if (auto* knob = dynamic_cast<AOBJECT_HKLKNOB*>(core.getobject(gt.knob, k, 0)))
      knob->target = core.rootobject;
  }
}

// Names the active parameter after a work knob's new target (work strip 0's knobs only). The
// naming is the console's own doing on a graphic console's request (source INTERN), not a
// touch on one of its screens.
void nametarget(AOBJECT* target, int subindex) {
  CONSOLESTATE& cs = consolestate;
  for (const KNOBNAMING& row : KNOBNAMINGS) {
    // A target whose type has no row runs through the whole table and leaves the active parameter
    // as it was.
    if (row.type != target->type) continue;
    auto from = [&](NAMEFROM f) {
      switch (f) {
        case FROM_FIXED: return row.fixed;
        case FROM_ACTIVEINDEX: return cs.activeindex;
        case FROM_PARENT: return target->parent != nullptr ? target->parent->index : 0;
        case FROM_TARGET: return target->index;
        case FROM_KNOBINDEX: return subindex;
        case FROM_ZERO: break;
      }
      return 0;
    };
    cs.nameactiveparm(SRC_INTERN, row.code, from(row.argument), from(row.extra));
    return;
  }
}

// Reads a console number and then entries of the form knob>path(i):scale, where "(i)" may be left
// out and counts as 0. Each entry is read to its end before its knob is written, so a broken entry
// changes nothing on its knob, while the earlier ones stay applied.
void wknobs(VORTHANE& core, const char* p) {
  long number = 0;
  if (!readint(p, number)) return;
  // A number other than 0 is accepted only when the configured layout has at least two console
  // inputs.
  if (number != 0 && grcinputcount(workingconfig.extbaylayout) < 2) return;
  for (;;) {
    skipblanks(p);
    long k = 0;
    if (!readint(p, k)) break;
    auto* knob = dynamic_cast<AOBJECT_HKLWKNOB*>(core.getobject(gt.workknob, int(k), 0));
    if (knob == nullptr || *p != '>') break;
    p++;
    if (*p == ',') {
      COREHOLD hold;
      knob->target = nullptr;
      p++;
      continue;
    }
    std::string path;
    if (!readpath(p, ":(,", path)) break;
    AOBJECT* target = core.findpathat(path.c_str(), 0);
    // Unlike in a Vknobs list, a path that finds nothing ends the reading; the knob keeps its
    // former target.
    if (target == nullptr) break;
    long i = 0;
    if (*p == '(') {
      p++;
      if (!readint(p, i) || *p != ')') break;
      p++;
    }
    if (*p != ':') break;
    p++;
    double factor = 1.0;
    if (!readreal(p, factor)) break;
    // For this type the target's own index replaces whatever stood in the parentheses, so the
    // knob's subindex and the selection made below agree with the target.
    if (target->type == gt.auxlevels) i = target->index;
    bool changed = false;
    {
      COREHOLD hold;
      // Compared before the new values are written, since afterwards nothing would differ. A list
      // sent again with only another scale therefore doesn't name the active parameter a second
      // time.
      changed = knob->target != target || knob->subindex != int32_t(i);
    }
    if (changed && knob->parent != nullptr && knob->parent->index == 0) {
      nametarget(target, int(i));
    }
    {
      COREHOLD hold;
      knob->target = target;
      knob->subindex = int32_t(i);
      knob->scale = factor;
    }
    if ((target->type == gt.auxlevel || target->type == gt.auxlevels) &&
        target->parent != nullptr) {
      // The aux selection beside the target follows the knob to i. This is done for each such
      // entry, on any strip and also when the target is the same as before.
      if (AOBJECT* sel = target->parent->member(objtype(gt.auxsel).slot, 0))
        sel->change(int32_t(i), SRC_INTERN);
    }
    if (*p != ',') break;
    p++;
  }
}

// ---- The on-screen keyboard on the name-entry pages ----


void kpress(VORTHANE& core, const char* p) {
  CONSOLESTATE& cs = consolestate;
  errno = 0;
  char* end = nullptr;
  // The key is a hexadecimal number: "Kpress 41" is 0x41 and inserts 'A'. Text without a digit or
  // a number too large for the type is dropped before any state is touched.
  const unsigned long key = strtoul(p, &end, 16);
  if (end == p || errno != 0) return;
  AOBJECT* nameobject = core.getobject(gt.scenename);
  int32_t cursor = 0;
  bool edit = true;
  {
    COREHOLD hold;
    // Keys count only while one of the two name-entry pages is shown. The page is tested under the
    // same lock as the edit, so it can't change between the test and the edit.
    if (cs.page != 13 && cs.page != 17) return;
    char* name = cs.dovraname;
    const int length = int(strnlen(name, NAMEMAX));
    int& at = cs.namecursor;
    // The name may have become shorter since the last key, and the moves below need a cursor from
    // 0 to length to stay inside it.
    at = std::clamp(at, 0, length);
    auto insert = [&](char c) {
      if (length >= NAMEMAX) return;
      // The count includes the terminator. With "ABCD" and the cursor at 1, four bytes ("BCD" and
      // the zero) move up by one, which leaves place 1 free for the new character.
      memmove(name + at + 1, name + at, size_t(length - at + 1));
      name[at] = c;
      at++;
    };
    if (key < 0x100) {
      // Printable in the console's single-byte text (Latin-1, as the views draw it): 0x20 to
      // 0x7E and 0xA0 to 0xFF; the characters a file name cannot hold are refused.
      const bool printable = (key >= 0x20 && key < 0x7F) || key >= 0xA0;
      if (printable && strchr("\\/:*?\"<>|", int(key)) == nullptr) insert(char(key));
    } else if (key == 0x8020) {
      insert(' ');
    } else if (key == 0x8008) {
      if (at > 0) {
        // With "ABCD" and the cursor at 2, three bytes ("CD" and the zero) move down over the 'B',
        // giving "ACD" with the cursor at 1.
        memmove(name + at - 1, name + at, size_t(length - at + 1));
        at--;
      }
    } else if (key == 0x802E) {
      if (at < length) memmove(name + at, name + at + 1, size_t(length - at));
      // Deleting at the cursor leaves its position as it was, so the change() further down passes
      // the same number again; force is set ahead of that call.
      if (nameobject != nullptr) nameobject->force = 1;
    } else if (key == 0x8025) {
      if (at > 0) at--;
    } else if (key == 0x8027) {
      if (at < length && at < NAMEMAX) at++;
    } else if (key == 0x800D || key == 0x801B) {
      edit = false;
    }
    // Copied out because the object calls below are made after the lock is released, when
    // namecursor may already be another.
    cursor = at;
  }
  if (key == 0x800D) {
    if (AOBJECT* back = core.getobject(gt.back)) back->change(1, SRC_UI);
  } else if (key == 0x801B) {
    // Page state 16: the set page, drawn, on page view 13.
    gotostate(16, SRC_UI);
  }
  // The two keys that leave the page skip the cursor change, but setdovraname is still called
  // after them.
  if (edit && nameobject != nullptr) nameobject->change(cursor, SRC_UI);
  cs.setdovraname(SRC_UI);
}

// ---- Formats ----

bool formatkey(const char* format, const SUBOBJECT_GRC_OUT& output, char* key, size_t size) {
  const char* why = nullptr;
  // The three parameters are offered to the format as its arguments. A refusal is traced and no
  // key is made, so the callers drop the whole item.
  if (checkedformat(key, size, format, {output.p1, output.p2, output.p3}, &why)) return true;
  trace("Graphic console format refused (%s): %.256s", why != nullptr ? why : "", format);
  return false;
}

// The table lookup comes first, then factor and offset. Value 50 with no table, factor 0.5 and
// offset -10 gives 15. A factor of 0 means no scaling, and then the offset is left out as well.
double scaled(const SUBOBJECT_GRC_OUT& output, int32_t value) {
  double d = output.table != nullptr ? output.table->at(value) : double(value);
  if (output.factor != 0.0) d = d * output.factor + output.offset;
  return d;
}

bool formatvalue(const char* format, double d, char* out, size_t size) {
  const char* why = nullptr;
  if (checkedformat(out, size, format, {d}, &why)) return true;
  trace("Graphic console format refused (%s): %.256s", why != nullptr ? why : "", format);
  return false;
}

void sendall(VORTHANE& core, const char* item) {
  for (GRCTHREAD& g : core.grclinks.consoles) {
    if (g.connected.load(std::memory_order_acquire) == 0) continue;
    core.grcsend(g.console, item);
  }
}

}  // namespace

bool VORTHANE::grcsend(int console, const char* text) {
  if (console < 0 || console >= GRC_CONSOLES || text == nullptr) return false;
  return companionsend(grclinks.consoles[console], DEBUGOUT, console, text);
}

void grcmessage(VORTHANE& core, int n, char* text) {
  if (text == nullptr || n < 0 || n >= GRC_CONSOLES) return;
  GRCTHREAD& g = core.grclinks.consoles[n];
  if (strncmp(text, "Dovra ", 6) == 0) {
    debugprint(DEBUGKEEPALIVE, "%d:%.1024s", n, text);
    const char* p = text + 6;
    skipblanks(p);
    // Any colon-ended address short enough for the buffer is tried: fewer than 32 characters
    // leaves room for the terminator. It is stored only when a number follows the colon and
    // inet_pton accepts it.
    const char* colon = strchr(p, ':');
    if (colon != nullptr && colon - p < 32) {
      char dotted[32] = {};
      memcpy(dotted, p, size_t(colon - p));
      const char* q = colon + 1;
      long number = 0;
      in_addr a{};
      if (*q >= '0' && *q <= '9' && readint(q, number) && inet_pton(AF_INET, dotted, &a) == 1)
        g.announced.store(a.s_addr, std::memory_order_release);
    }
    // Reached also when the address part can't be read: any message with this prefix proves the
    // console alive and restarts its silence time.
    g.lastkeepalive.store(linknow(), std::memory_order_release);
    return;
  }
  if (strncmp(text, "Vknobs ", 7) == 0) {
    debugprint(DEBUGKNOBS, "%d:%.1024s", n, text);
    vknobs(core, text + 7);
    return;
  }
  // The blank isn't part of this prefix; the number reader behind it skips blanks itself.
  if (strncmp(text, "Wknobs", 6) == 0) {
    debugprint(DEBUGKNOBS, "%d:%.1024s", n, text);
    wknobs(core, text + 6);
    return;
  }
  if (strncmp(text, "Kpress ", 7) == 0) {
    debugprint(DEBUGKEY, "%d:%.1024s", n, text);
    kpress(core, text + 7);
    return;
  }
  // The first of the three characters decides the kind, so later ones belong to the value.
  // "A/B=x#1" sets A/B to "x#1" by '='. A text with none of them is only written to the debug
  // output.
  char* cut = strpbrk(text, "=#\"");
  if (cut == nullptr) {
    debugprint(DEBUGASSIGN, "%d:%.1024s", n, text);
    return;
  }
  const char kind = *cut;
  *cut = 0;
  debugprint(DEBUGASSIGN, "%d:%.1024s", n, text);
  const char* rest = cut + 1;
  if (kind == '"') {
    core.settextbypath(text, rest, SRC_GRC);
  } else {
    core.setbypath(text, rest, kind == '#', SRC_GRC, false);
  }
}

// The output's id is a template: key format, then '=' and a value format, or '"' and a text
// format. The part before the sign is filled from the output's parameters, the part after it from
// the owner's current value or text. As the mark is taken first, a refused format is not tried
// again until the output is queued anew.
bool grcitem(VORTHANE& core, SUBOBJECT_GRC_OUT& output, char* item, size_t size) {
  if (size == 0 || output.owner == nullptr) return false;
  item[0] = 0;
  char id[ITEMTEXT];
  snprintf(id, sizeof id, "%s", static_cast<const char*>(output.id));
  char* quote = strchr(id, '"');
  // A quote with nothing behind it doesn't make a text output; the id is then searched for '='
  // like any other.
  const bool textmode = quote != nullptr && quote[1] != 0;
  int32_t value = 0;
  uint8_t flag = 0;
  ASTRING text;
  if (textmode) {
    COREHOLD hold;
    SCOPEDLOCK marks(core.grclock);
    if (output.dirty == 0) return false;
    // Cleared before the value is read: a change that comes later can mark the output again, while
    // clearing afterwards could wipe out the mark of a change not yet read.
    output.dirty = 0;
    value = output.owner->getvalue();
    flag = output.owner->flag;
    text = output.owner->gettext();
  } else {
    // The value and the flag are read atomically: the changes that queue the output are
    // not held up on the console lock.
    {
      SCOPEDLOCK marks(core.grclock);
      if (output.dirty == 0) return false;
      output.dirty = 0;
    }
    value = output.owner->getvalue();
    flag = output.owner->getflag();
  }
  char* cut = textmode ? quote : strchr(id, '=');
  if (cut == nullptr) return false;
  *cut = 0;
  char key[ITEMTEXT];
  if (!formatkey(id, output, key, sizeof key)) return false;
  if (strlen(key) > 1021) return false;
  char formatted[ITEMTEXT * 4];
  if (textmode) {
    char shown[4096];
    snprintf(shown, sizeof shown, "%s", static_cast<const char*>(text));
    const char* why = nullptr;
    if (!checkedformat(formatted, sizeof formatted, cut + 1, {static_cast<const char*>(shown)},
                       &why)) {
      trace("Graphic console format refused (%s): %.256s", why != nullptr ? why : "", cut + 1);
      return false;
    }
    // A ';' closes an item, so one inside the text would make the console see two; it becomes a
    // blank.
    for (char* c = formatted; *c != 0; c++)
      if (*c == ';') *c = ' ';
  } else if (!formatvalue(cut + 1, scaled(output, value), formatted, sizeof formatted)) {
    return false;
  }
  std::string whole = key;
  whole += textmode ? '"' : '=';
  // The '@' stands between '=' and the value, as in "key=@12;". Text items carry no flag.
  if (!textmode && flag != 0) whole += '@';
  whole += formatted;
  // At most 1022 characters before the ';' make 1023 with it and 1024 with the terminator, just
  // what an ITEMTEXT buffer holds. The second test keeps the same rule for a smaller buffer.
  if (whole.size() > 1022 || whole.size() + 2 > size) return false;
  whole += ';';
  memcpy(item, whole.c_str(), whole.size() + 1);
  return true;
}

// Uses the value stored in the ring and not the owner's present one, so each step of a movement is
// sent as it was. No pending mark is tested or cleared.
bool grcrepeatitem(const SUBOBJECT_GRC_OUT& output, int32_t value, char* item, size_t size) {
  if (size == 0) return false;
  item[0] = 0;
  char id[ITEMTEXT];
  snprintf(id, sizeof id, "%s", static_cast<const char*>(output.id));
  char* equals = strchr(id, '=');
  if (equals == nullptr) return false;
  *equals = 0;
  char key[ITEMTEXT];
  char formatted[ITEMTEXT];
  if (!formatkey(id, output, key, sizeof key)) return false;
  if (!formatvalue(equals + 1, scaled(output, value), formatted, sizeof formatted)) return false;
  const size_t limit = size < ITEMTEXT ? size : ITEMTEXT;
  const int length = snprintf(item, limit, "%s=%s;", key, formatted);
  if (length < 0 || size_t(length) >= limit) {  // never sent cut: the console would misread it
    trace("Graphic console item too long: %.64s", key);
    item[0] = 0;
    return false;
  }
  return true;
}

void grcstatus(VORTHANE& core, char* item, size_t size) {
  int page = 0;
  ASTRING flavour;
  {
    // Both are copied under one hold, so the page and the flavour sent belong to the same moment.
    COREHOLD hold;
    page = consolestate.page;
    flavour = consolestate.guiflavour;
  }
  const char* kind = "";
  if ((page >= 3 && page <= 12) || page == 14) kind = "scn";
  if (page == 13) kind = "sck";
  if (page == 17) kind = "key";
  if (page == 18 || page == 47) kind = "con";
  // Swapped to host order so that the first octet gives the leading hex digits; "%x" drops leading
  // zeros.
  const uint32_t engine = ntohl(core.dawip.load(std::memory_order_acquire));
  const char* f = static_cast<const char*>(flavour);
  if (f != nullptr && f[0] != 0) {
    snprintf(item, size, "XmS\"M:%s,E:%x,F:%.256s,;", kind, engine, f);
  } else {
    snprintf(item, size, "XmS\"M:%s,E:%x,;", kind, engine);
  }
}

void grcpass(VORTHANE& core, bool timedout, int64_t now) {
  GRCLINKS& links = core.grclinks;
  char item[ITEMTEXT];
  // 3. Consoles silent for more than 10 s are dropped (idle passes only).
  if (timedout) {
    for (GRCTHREAD& g : links.consoles) {
      if (g.connected.load(std::memory_order_acquire) == 0) continue;
      // Exactly 10 seconds of silence is still accepted. Only the two fields below are cleared:
      // the batches and sendall test connected and so pass the console by.
      if (now - g.lastkeepalive.load(std::memory_order_acquire) <= SILENCESECONDS * perffrequency)
        continue;
      g.announced.store(0, std::memory_order_release);
      g.connected.store(0, std::memory_order_release);
    }
  }
  // 4. The status item.
  grcstatus(core, item, sizeof item);
  for (GRCTHREAD& g : links.consoles) core.grcsend(g.console, item);
  // 5. The queue and the repeat ring, one entry of each per turn (not the whole queue first):
  // a burst of repeats (a fader moved by hand) then never holds back the latest values of the
  // other outputs, nor they the repeats. Each console's items of the pass go in one write.
  COMPANIONBATCH batches[GRC_CONSOLES];
  for (int c = 0; c < GRC_CONSOLES; c++) batches[c].setlink(links.consoles[c]);
  const auto batchall = [&](const char* text) {
    for (int c = 0; c < GRC_CONSOLES; c++) {
      GRCTHREAD& g = links.consoles[c];
      if (g.connected.load(std::memory_order_acquire) != 0) batches[c].add(DEBUGOUT, g.console, text);
    }
  };
  // The pass ends at the first turn that finds both sources empty. With three queued outputs and
  // one ring entry, turn 1 takes one of each, turns 2 and 3 take from the queue and turn 4 stops.
  // An entry that gives no item still counts as taken, or the rest would wait for the next pass.
  for (;;) {
    bool took = false;
    if (SUBOBJECT* s = core.queues.grcqueue.pop()) {
      took = true;
      // A repeat output is queued only by a change of its object's flag (its values go
      // through the ring): it is sent as a plain output, with its '@', so the graphic console
      // sees the flag change (the ring's items carry no flag).
      if (s->kind == SUBOBJ_GRC_OUT || s->kind == SUBOBJ_GRC_OUTRPT) {
        if (grcitem(core, *static_cast<SUBOBJECT_GRC_OUT*>(s), item, sizeof item))
          batchall(item);
      }
    }
    OUTRING::ENTRY entry;
    if (core.grcring.take(&entry)) {
      took = true;
      auto* output = dynamic_cast<SUBOBJECT_GRC_OUT*>(entry.binding);
      if (output != nullptr &&
          grcrepeatitem(*output, int32_t(entry.word), item, sizeof item)) {
        batchall(item);
      }
    }
    if (!took) break;
  }
  // Written out before the command list, whose items go straight to the consoles.
  for (COMPANIONBATCH& b : batches) b.flush();
  // 6. The command list, at most 40 entries a pass.
  {
    // The lock covers just the state change: the engine and video calls and the sending below run
    // without it, so an accepting thread isn't held up by them.
    SCOPEDLOCK hold(links.listlock);
    if (links.liststate == GRCLIST_REQUESTED) {
      links.liststate = GRCLIST_SENDING;
      links.listindex = 0;
      links.videoindex = 0;
    }
    if (links.liststate != GRCLIST_SENDING) return;
  }
  // The indexes live in the shared links record, so the next pass goes on where this one stopped.
  // For 100 names, two passes send 40 each and the third sends 20 and the end item.
  for (int sent = 0; sent < LISTPASS; sent++) {
    {
      // A console accepted meanwhile asked for the list again: it restarts next pass.
      SCOPEDLOCK hold(links.listlock);
      if (links.liststate != GRCLIST_SENDING) return;
    }
    ASTRING name;
    int32_t code = 0;
    ENGINE_IFACE* engine = core.engine.load(std::memory_order_acquire);
    char text[300] = {};
    uint32_t key = 0;
    const int i = links.listindex;
    // Engine names come first and the video commands continue the numbering: after five names,
    // numbers 0 to 4, the first video command is sent as number 5 while videoindex is 0.
    if (engine != nullptr && engine->keyname(i, &name, &code)) {
      snprintf(item, sizeof item, "$PPC %d,%d:%.256s;", i, code, static_cast<const char*>(name));
      links.listindex++;
    } else if (core.devices.video != nullptr &&
               core.devices.video->commandname(links.videoindex, text, sizeof text, &key)) {
      snprintf(item, sizeof item, "$PPC %d,%d:%.256s;", i, int32_t(key), text);
      links.listindex++;
      links.videoindex++;
    } else {
      {
        SCOPEDLOCK hold(links.listlock);
        // Tested again because a console may have connected since the top of the loop; writing
        // GRCLIST_SENT over its request would leave it without the list.
        if (links.liststate != GRCLIST_SENDING) return;
        links.liststate = GRCLIST_SENT;
      }
      // The end item has a number but no code or name; the number equals the count of entries
      // sent.
      snprintf(item, sizeof item, "$PPC %d;", i);
      sendall(core, item);
      return;
    }
    sendall(core, item);
  }
}

unsigned grcout(const ROLECALL& call) {
  VORTHANE& core = call.core;
  if (!companionwaitready(call)) return 0;
  plat::EVENT* events[] = {call.thread.stopevent(), &core.grcoutevent};
  while (!call.thread.stoprequested()) {
    // The events are numbered in array order: 0 is the stop, 1 a wake for output, and a negative
    // result means that 1000 ms went by. An idle thread thus still sends a status item about once
    // a second.
    const int woke = plat::waitany(events, 2, 1000);
    if (woke == 0) break;
    grcpass(core, woke < 0, linknow());
  }
  return 0;
}

namespace {

void grcaccepted(void* context, int) {
  VORTHANE& core = *static_cast<VORTHANE*>(context);
  if (AOBJECT* o = core.getobject(gt.orv, 0)) o->resendgrcout();
  for (int type : RESENDTYPES) {
    if (AOBJECT* o = core.getobject(type)) o->resendgrcout();
  }
  {
    // Only a list under way or finished is asked for again; in another state nothing is changed.
    // grcpass then starts at entry 0 and sends to every connected console, not just the new one.
    SCOPEDLOCK hold(core.grclinks.listlock);
    if (core.grclinks.liststate == GRCLIST_SENDING || core.grclinks.liststate == GRCLIST_SENT)
      core.grclinks.liststate = GRCLIST_REQUESTED;
  }
  // Wakes the sender at once; otherwise the new console could wait up to a second for its state.
  core.grcoutevent.set();
}

// Every message of a receive is handled.
bool grccommand(void* context, int index, char* text) {
  grcmessage(*static_cast<VORTHANE*>(context), index, text);
  return true;
}

}  // namespace

unsigned grcin(const ROLECALL& call) {
  if (call.index < 0 || call.index >= GRC_CONSOLES) return 1;
  // The same record is used by grcpass, so the time written through lasttime is the one its
  // silence test reads.
  GRCTHREAD& g = call.core.grclinks.consoles[call.index];
  COMPANIONSERVER server;
  server.fixedport = GRC_PORT;
  server.readyfirst = true;
  server.link = &g;
  server.lasttime = &g.lastkeepalive;
  // Both callbacks cast this pointer back to VORTHANE, so it must be the core itself.
  server.context = &call.core;
  server.onaccept = grcaccepted;
  server.command = grccommand;
  return runcompanionserver(call, server);
}
