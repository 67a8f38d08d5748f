// The soft recorder displays: their commands, the recorder maps, the items out and the three
// kinds of thread.
#include "links/softorv.h"

#include <arpa/inet.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/expr.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/checkedformat.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "links/companion.h"
#include "links/linkhooks.h"
#include "objects/consolestate.h"
#include "objects/transport.h"
#include "platform/event.h"
#include "platform/ticks.h"

namespace {

struct ORVTYPES {
  int orv = typeofpath("ORV");
  int layer = typeofpath("ORV/LAYER");
  int modify = typeofpath("ORV/MODIFY");
  int metermode = typeofpath("ORV/METERMODE");
  int groupmode = typeofpath("ORV/GROUPMODE");
  int chansel = typeofpath("ORV/CHAN/SEL");
  int monorv = typeofpath("MONORV");
  int scroll = typeofpath("MONORV/SCROLL");
  int chair = typeofpath("MONLOWER/CHAIR");
  int korvo = typeofpath("MONLOWER/KORVO");
  int ancilkorvo = typeofpath("ANCIL/LOWER/KORVO");
};
constexpr ORVTYPES ot{};

constexpr int DEBUGIN = 32;
constexpr int DEBUGOUT = 33;
constexpr int64_t SILENCESECONDS = 10;
constexpr int64_t REFRESHSECONDS = 10;
constexpr size_t ITEMTEXT = 1024;
constexpr int AUTOMODE_OFFCHOICE = 6;

bool validsection(long s) { return s == 0 || s == 1; }

// ---- Command arguments: blank-separated decimal numbers ----

void skipblanks(const char*& p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
}

// A decimal integer (optional sign) after blanks at p; p moves past it.
bool readint(const char*& p, long& value) {
  skipblanks(p);
  return companionreadint(p, value);
}

// The arguments of a command taking two numbers and nothing else of note.
bool readpair(const char* p, long& a, long& b) { return readint(p, a) && readint(p, b); }

AOBJECT* object(VORTHANE& core, int type, int i1 = 0, int i2 = 0) {
  return core.getobject(type, i1, i2);
}
bool ison(VORTHANE& core, int type) {
  AOBJECT* o = object(core, type);
  return o != nullptr && o->getvalue() != 0;
}
void pressrelease(AOBJECT* o) {
  if (o == nullptr) return;
  o->press(SRC_INTERN);
  o->release(SRC_INTERN);
}
void resendorv(VORTHANE& core, int section) {
  if (AOBJECT* o = object(core, ot.orv, section)) o->resendorvout();
}

// ---- The maps (under the map lock) ----

// Every entry of both maps equal to the display becomes -1. Map lock held.
void clearmaps(SOFTORVLINKS& links, int display) {
  for (int s = 0; s < SOFTORV_SECTIONS; s++) {
    for (int d = 0; d < SOFTORV_STRIPS; d++) {
      if (links.valuemap[s][d].load(std::memory_order_relaxed) == display)
        links.valuemap[s][d].store(-1, std::memory_order_release);
      if (links.selectmap[s][d].load(std::memory_order_relaxed) == display)
        links.selectmap[s][d].store(-1, std::memory_order_release);
    }
  }
}

// The value map (first column 0) or select map (2) of the display rebuilt from its ranges.
// Map lock held.
void rebuildmap(SOFTORVLINKS& links, int display, bool selectmap) {
  const SOFTORVTHREAD& t = links.displays[display];
  const int section = t.section.load(std::memory_order_relaxed);
  auto& map = selectmap ? links.selectmap : links.valuemap;
  for (int s = 0; s < SOFTORV_SECTIONS; s++) {
    for (int d = 0; d < SOFTORV_STRIPS; d++) {
      bool covered = false;
      if (s == section) {
        for (int r = 0; r < t.rangecount; r++) {
          const int64_t first = selectmap ? t.ranges[r][2] : t.ranges[r][0];
          const int64_t count = t.ranges[r][1];
          if (first <= d && d < first + count) covered = true;
        }
      }
      if (covered) {
        map[s][d].store(int8_t(display), std::memory_order_release);
      } else if (map[s][d].load(std::memory_order_relaxed) == display) {
        map[s][d].store(-1, std::memory_order_release);
      }
    }
  }
}

// ---- "SoftOrv" ----

bool softorvstatus(VORTHANE& core, int n, const char* p) {
  SOFTORVLINKS& links = core.softorv;
  SOFTORVTHREAD& t = links.displays[n];
  // 1. The section token.
  skipblanks(p);
  const char* word = p;
  while (*p != 0 && *p != ' ' && *p != '\t') p++;
  const std::string token(word, size_t(p - word));
  long section = 0;
  {
    const char* q = token.c_str();
    if (*q < '0' || *q > '9') return false;
    if (!readint(q, section) || !validsection(section)) return false;
  }
  const bool fullresend = token.find('.') != std::string::npos;
  const bool meterhold = token.find('*') != std::string::npos;

  // 2. The address, ':' and a number (not used).
  skipblanks(p);
  const char* colon = strchr(p, ':');
  if (colon == nullptr || colon - p >= 32) return false;
  char dotted[32] = {};
  memcpy(dotted, p, size_t(colon - p));
  in_addr address{};
  if (inet_pton(AF_INET, dotted, &address) != 1) return false;
  p = colon + 1;
  long unused = 0;
  if (*p < '0' || *p > '9' || !readint(p, unused)) return false;

  // 3. The zoom.
  long zoom = 0;
  bool haszoom = false;
  if (const char* dollar = strchr(p, '$')) {
    const char* z = dollar + 1;
    haszoom = readint(z, zoom);
    skipblanks(p);
    if (p == dollar) p = haszoom ? z : dollar + 1;
  }

  // 4. Up to three ranges a:b:k separated by ','.
  int32_t given[SOFTORV_RANGES][3] = {};
  int count = 0;
  while (count < SOFTORV_RANGES) {
    const char* q = p;
    long a = 0, b = 0, k = 0;
    skipblanks(q);
    if (!readint(q, a) || *q != ':') break;
    q++;
    if (!readint(q, b) || *q != ':') break;
    q++;
    if (!readint(q, k)) break;
    given[count][0] = int32_t(a);
    given[count][1] = int32_t(b);
    given[count][2] = int32_t(k);
    count++;
    p = q;
    skipblanks(p);
    if (*p != ',') break;
    p++;
  }

  // The command parsed: apply it.
  if (meterhold) {
    consolestate.meterholdtime = linknow();
    consolestate.meterhold = 1;
  } else {
    consolestate.meterhold = 0;
  }
  if (haszoom) {
    for (int i = 0; i < 3; i++) {
      if (AOBJECT* o = object(core, ot.scroll, i)) o->change(int32_t(zoom), SRC_UI);
    }
  }
  bool resend = fullresend;
  // A display that gives no address (0.0.0.0) stores no ranges and takes no strips: it never
  // becomes active, so strips of the maps given to it would only be taken from a display
  // that is (its "V0c" strips, the text outputs, the recorder selection would go to the one
  // that shows nothing), and its announcement would ask for a full resend every time.
  if (address.s_addr != 0) {
    SCOPEDLOCK hold(links.maplock);
    bool valuemap = false;
    bool selectmap = false;
    const bool announce = t.active.load(std::memory_order_relaxed) == 0;
    if (announce) {
      // 5. The display announces itself: its ranges and section (its address once its maps
      // are built, so a reader that sees it active sees its maps).
      for (int r = 0; r < SOFTORV_RANGES; r++)
        for (int c = 0; c < 3; c++) t.ranges[r][c] = r < count ? given[r][c] : 0;
      t.rangecount = count;
      t.section.store(int32_t(section), std::memory_order_release);
      valuemap = selectmap = resend = true;
    }
    // 6. Changed ranges.
    for (int r = 0; r < count; r++) {
      if (t.ranges[r][0] != given[r][0] || t.ranges[r][1] != given[r][1]) {
        t.ranges[r][0] = given[r][0];
        t.ranges[r][1] = given[r][1];
        valuemap = true;
      }
      if (t.ranges[r][2] != given[r][2]) {
        t.ranges[r][2] = given[r][2];
        selectmap = true;
      }
    }
    if (count > t.rangecount) t.rangecount = count;
    if (valuemap) rebuildmap(links, n, false);
    if (selectmap) rebuildmap(links, n, true);
    if (announce) t.active.store(address.s_addr, std::memory_order_release);
  }
  // 7. The full resend of the section the display shows.
  if (resend && t.active.load(std::memory_order_acquire) != 0) {
    resendorv(core, t.section.load(std::memory_order_acquire));
    if (AOBJECT* o = object(core, ot.monorv)) o->resendorvout();
  }
  // 8.
  t.laststatus.store(linknow(), std::memory_order_release);
  return true;
}

// The console is idle for a deferred select: no scene memory current, the automation-mode
// choice Off, nothing latched, no inject pending.
bool consoleidle() {
  const CONSOLESTATE& cs = consolestate;
  COREHOLD hold;
  return cs.membit < 0 && cs.automodesel == AUTOMODE_OFFCHOICE && cs.latched == nullptr &&
         cs.injectchan == nullptr && cs.injectlatched.load() == nullptr &&
         cs.injectarmed.load() == nullptr;
}

}  // namespace

bool softorvcommand(VORTHANE& core, int n, char* text) {
  if (n < 0 || n >= SOFTORV_DISPLAYS || text == nullptr) return false;
  debugprint(DEBUGIN, "%.1024s", text);
  const char* p = text;
  skipblanks(p);
  const char* name = p;
  while (*p != 0 && *p != ' ' && *p != '\t') p++;
  const std::string command(name, size_t(p - name));
  long s = 0, v = 0;
  if (command == "SoftOrv") return softorvstatus(core, n, p);
  if (command == "SOLayer") {
    if (!readpair(p, s, v) || !validsection(s)) return false;
    if (v < 0 || v >= workingconfig.recorderlayers) return true;  // no such layer: ignored
    if (AOBJECT* o = object(core, ot.layer, int(s), int(v))) o->press(SRC_INTERN);
    resendorv(core, int(s));
    return true;
  }
  if (command == "SOChrome" || command == "SOMeter") {
    if (!readpair(p, s, v) || !validsection(s)) return false;
    if (v < 0) return true;
    pressrelease(object(core, command == "SOChrome" ? ot.modify : ot.metermode, int(s), int(v)));
    return true;
  }
  if (command == "SOGroup") {
    if (!readpair(p, s, v) || !validsection(s)) return false;
    if (AOBJECT* o = object(core, ot.groupmode, int(s))) o->change(int32_t(v), SRC_UI);
    core.buildorvmap();
    return true;
  }
  if (command == "SOChan") {
    if (!readpair(p, s, v) || !validsection(s)) return false;
    if (v < 0) return true;
    if (ison(core, ot.chair) && consoleidle()) {
      SOFTORVTHREAD& t = core.softorv.displays[n];
      {
        SCOPEDLOCK hold(t.selectlock);
        t.pendingsection = int32_t(s);
        t.pendingchannel = int32_t(v);
      }
      core.corethreads.orvchanselevent[n].set();
    } else {
      pressrelease(object(core, ot.chansel, int(s), int(v)));
    }
    return true;
  }
  return true;  // any other command is ignored
}

namespace {

// Whether an item printed into item (length the print's result) fitted its limit; a cut item is
// emptied and traced, never sent: the display would read it as another.
bool fititem(char* item, size_t limit, int length, const char* key) {
  if (length >= 0 && size_t(length) < limit) return true;
  trace("Recorder item too long: %.64s", key);
  item[0] = 0;
  return false;
}

}  // namespace

bool softorvitem(VORTHANE& core, SUBOBJECT* output, char* item, size_t size, int* section) {
  if (size == 0 || output == nullptr || output->owner == nullptr) return false;
  item[0] = 0;
  const size_t limit = size < ITEMTEXT ? size : ITEMTEXT;
  char key[ITEMTEXT];
  const char* why = nullptr;
  AOBJECT* o = output->owner;
  switch (output->kind) {
    case SUBOBJ_XORV_OUT: {
      auto* out = static_cast<SUBOBJECT_XORV_OUT*>(output);
      if (!validsection(out->p1) || out->p2 < 0 || out->p2 >= SOFTORV_STRIPS) return false;
      const char* format = out->id;
      if (format == nullptr || format[0] == 0) return false;
      int32_t value = o->getvalue();
      if (format[0] == 'A') {
        if (out->factor != 1.0 || out->offset != 0.0)
          value = truncatevalue(out->offset + double(value) * out->factor);
        if (out->table != nullptr) value = out->table->nearest(double(value));
        if (out->p3 > 1000) trace("too big");
        if (!checkedformat(key, sizeof key, format, {out->p1, out->p2, out->p3}, &why)) break;
        *section = out->p1;
      } else {
        if (!checkedformat(key, sizeof key, format, {out->p1, out->p2}, &why)) break;
        *section = -1;
      }
      return fititem(item, limit, snprintf(item, limit, "%s=%d;", key, value), key);
    }
    case SUBOBJ_XORV_RCOUT: {
      auto* out = static_cast<SUBOBJECT_XORV_RCOUT*>(output);
      auto* recall = dynamic_cast<AOBJECT_RECALLITEM*>(o);
      if (!validsection(out->p1) || recall == nullptr) return false;
      const char* format = out->id;
      // As for a value output: without a format the item would be a bare "=%d;" that names
      // nothing on the display, so it is not sent.
      if (format == nullptr || format[0] == 0) return false;
      if (!checkedformat(key, sizeof key, format, {out->p1, out->p2}, &why)) break;
      int32_t value = 0;
      {
        COREHOLD hold;
        value = recall->pendingvalue;
      }
      if (!fititem(item, limit, snprintf(item, limit, "%s=%d;", key, value), key)) return false;
      *section = -2;
      return true;
    }
    case SUBOBJ_XORV_TEXTOUT: {
      auto* out = static_cast<SUBOBJECT_XORV_TEXTOUT*>(output);
      if (!validsection(out->p1) || out->p2 < 0 || out->p2 >= SOFTORV_STRIPS) return false;
      if (core.softorv.valuemap[out->p1][out->p2].load(std::memory_order_acquire) < 0) {
        return false;
      }
      const char* format = out->id;
      if (format == nullptr || format[0] == 0) return false;
      if (!checkedformat(key, sizeof key, format, {out->p1, out->p2}, &why)) break;
      const ASTRING text = o->gettext();
      if (!fititem(item, limit,
                   snprintf(item, limit, "%s\"%.256s;", key, static_cast<const char*>(text)), key))
        return false;
      *section = out->p1;
      return true;
    }
    default: return false;
  }
  trace("Recorder output format refused (%s): %.256s", why != nullptr ? why : "",
        static_cast<const char*>(output->kind == SUBOBJ_XORV_TEXTOUT
                                     ? static_cast<SUBOBJECT_XORV_TEXTOUT*>(output)->id
                                     : static_cast<SUBOBJECT_XORV_OUT*>(output)->id));
  return false;
}

namespace {

bool isactive(const SOFTORVTHREAD& t) { return t.active.load(std::memory_order_acquire) != 0; }

}  // namespace

bool VORTHANE::softorvsend(int display, const char* text) {
  if (display < 0 || display >= SOFTORV_DISPLAYS || text == nullptr) return false;
  return companionsend(softorv.displays[display], DEBUGOUT, display, text);
}

void softorvpass(VORTHANE& core, SOFTORVOUT& state, int64_t now) {
  SOFTORVLINKS& links = core.softorv;
  char item[ITEMTEXT];
  // 3. Displays silent for more than 10 s are dropped.
  for (SOFTORVTHREAD& t : links.displays) {
    if (t.connected.load(std::memory_order_acquire) == 0) continue;
    if (now - t.laststatus.load(std::memory_order_acquire) <= SILENCESECONDS * perffrequency)
      continue;
    SCOPEDLOCK hold(links.maplock);
    t.active.store(0, std::memory_order_release);
    t.connected.store(0, std::memory_order_release);
    clearmaps(links, t.display);
  }
  // 4. The refresh every 10 s.
  if (!state.refreshed || now - state.lastrefresh > REFRESHSECONDS * perffrequency) {
    for (SOFTORVTHREAD& t : links.displays) {
      if (t.connected.load(std::memory_order_acquire) == 0) continue;
      for (int s = 0; s < SOFTORV_SECTIONS; s++) {
        for (int d = 0; d < SOFTORV_STRIPS; d++) {
          if (links.valuemap[s][d].load(std::memory_order_acquire) != t.display) continue;
          snprintf(item, sizeof item, "V0c%dX=1;", d);
          core.softorvsend(t.display, item);
        }
      }
    }
    for (SOFTORVTHREAD& t : links.displays) {
      if (!isactive(t)) continue;
      const int s = t.section.load(std::memory_order_acquire);
      if (!validsection(s)) continue;
      int32_t metermode = 0;
      {
        COREHOLD hold;
        metermode = consolestate.metermode;
      }
      // Layers, channels and meter mode of the section: one item, one NUL.
      snprintf(item, sizeof item, "l%d=%d;W%d=%d;F%d=%d;", s, workingconfig.recorderlayers, s,
               workingconfig.recorderchannels, s, metermode);
      core.softorvsend(t.display, item);
    }
    state.refreshed = true;
    state.lastrefresh = now;
  }
  // 5. The modify value, then the layer of each display's section.
  const int32_t modify = consolestate.orvmodifyindex.load();
  if (modify != links.lastmodify) {
    bool sent = false;
    for (SOFTORVTHREAD& t : links.displays) {
      const int s = t.section.load(std::memory_order_acquire);
      if (!isactive(t) || !validsection(s)) continue;
      snprintf(item, sizeof item, "C%d=%d;", s, modify);
      core.softorvsend(t.display, item);
      sent = true;
    }
    if (sent) links.lastmodify = modify;
  }
  const bool korvo = core.networkusable.load(std::memory_order_acquire) != 0 &&
                     (ison(core, ot.korvo) || ison(core, ot.ancilkorvo));
  for (SOFTORVTHREAD& t : links.displays) {
    const int s = t.section.load(std::memory_order_acquire);
    if (!isactive(t) || !validsection(s)) continue;
    int32_t layer = 0;
    {
      COREHOLD hold;
      layer = consolestate.banks.layer[s] + (korvo ? 100 : 0);
    }
    if (layer == t.lastlayer.load(std::memory_order_acquire)) continue;
    snprintf(item, sizeof item, "L%d=%d;", s, layer);
    core.softorvsend(t.display, item);
    t.lastlayer.store(layer, std::memory_order_release);
  }
  // 6. The queued outputs, each display's items of the pass in one write.
  COMPANIONBATCH batches[SOFTORV_DISPLAYS];
  for (int d = 0; d < SOFTORV_DISPLAYS; d++) batches[d].setlink(links.displays[d]);
  while (SUBOBJECT* output = core.queues.orvqueue.pop()) {
    int section = -1;
    if (!softorvitem(core, output, item, sizeof item, &section)) continue;
    for (SOFTORVTHREAD& t : links.displays) {
      if (!isactive(t)) continue;
      if (section == -2 ? t.display != static_cast<SUBOBJECT_XORV_OUT*>(output)->p1
                        : section >= 0 && t.section.load(std::memory_order_acquire) != section)
        continue;
      batches[t.display].add(DEBUGOUT, t.display, item);
    }
  }
}

unsigned softorvout(const ROLECALL& call) {
  VORTHANE& core = call.core;
  if (!companionwaitready(call)) return 0;
  SOFTORVOUT state;
  plat::EVENT* events[] = {call.thread.stopevent(), &core.orvoutevent};
  while (!call.thread.stoprequested()) {
    if (plat::waitany(events, 2, 1000) == 0) break;
    softorvpass(core, state, linknow());
  }
  return 0;
}

namespace {

// A command that does not parse ends the handling of its receive.
bool orvcommand(void* context, int index, char* text) {
  return softorvcommand(*static_cast<VORTHANE*>(context), index, text);
}

void orvclosed(void* context, int index) {
  SOFTORVLINKS& links = static_cast<VORTHANE*>(context)->softorv;
  SCOPEDLOCK hold(links.maplock);
  SOFTORVTHREAD& t = links.displays[index];
  t.active.store(0, std::memory_order_release);
  // The layer last sent belongs to this connection: the display that connects next has been
  // told nothing, so it gets its "L" item as soon as it is active, even when the layer has
  // not changed since the last display went (it would otherwise wait for the next layer
  // change to learn it).
  t.lastlayer.store(-1, std::memory_order_release);
  clearmaps(links, index);
}

}  // namespace

unsigned softorvin(const ROLECALL& call) {
  if (call.index < 0 || call.index >= SOFTORV_DISPLAYS) return 1;
  COMPANIONSERVER server;
  server.fixedport = SOFTORV_PORT;
  server.readyfirst = false;
  SOFTORVTHREAD& t = call.core.softorv.displays[call.index];
  server.link = &t;
  server.lasttime = &t.laststatus;
  server.context = &call.core;
  server.command = orvcommand;
  server.onclose = orvclosed;
  return runcompanionserver(call, server);
}

unsigned softorvchanselect(const ROLECALL& call) {
  if (call.index < 0 || call.index >= SOFTORV_DISPLAYS) return 1;
  VORTHANE& core = call.core;
  SOFTORVTHREAD& t = core.softorv.displays[call.index];
  plat::EVENT* events[] = {call.thread.stopevent(), &core.corethreads.orvchanselevent[call.index]};
  while (!call.thread.stoprequested()) {
    if (plat::waitany(events, 2, 1000) == 0) break;
    int32_t section = -1;
    int32_t channel = 0;
    {
      SCOPEDLOCK hold(t.selectlock);
      section = t.pendingsection;
      channel = t.pendingchannel;
      t.pendingsection = -1;
    }
    if (section < 0) continue;
    if (workingconfig.zembo != 0) section = 0;
    pressrelease(object(core, ot.chansel, section, channel));
  }
  return 0;
}
