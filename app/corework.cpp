// The core's share of the main window's timers: the periodic housekeeping (every 2.5 s),
// the tick (50 ms), the meter decay (30 ms) and the engine's meter blocks. All run on the
// main window's thread and take no lock of their own: the object setters they call take the
// console lock; the meter lists are built at start-up and only read here.
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/kvxconnect.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/mailslot.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/outside.h"
#include "objects/channel.h"
#include "objects/casts.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/lamps.h"
#include "objects/meterlists.h"
#include "objects/pages.h"
#include "objects/pots.h"
#include "objects/select.h"

namespace {

struct COREWORKTYPES {
  int workchan = typeofpath("WORK/CHAN");
  int hold = typeofpath("WORK/CHAN/HOLD");
  int fadertouch = typeofpath("WORK/CHAN/FADERTOUCH");
  int level = typeofpath("WORK/CHAN/LEVEL");
  int auxlevel = typeofpath("WORK/CHAN/AUX/AUXLEVEL");
  int faderactive = typeofpath("FADERPANEL/ACTIVE");
  int progress = typeofpath("DIALOGPAGE/PROGRESS");
  int chnum = typeofpath("SELECT/CHNUM");
  int postselno = typeofpath("POSTPANEL/GROUP0/SELNO");
  int mixchan = typeofpath("MIX/CHAN");
  int chanmeter = typeofpath("MIX/CHAN/METER");
  int xportmeter = typeofpath("XPORT/METER");
  int xportfield = typeofpath("XPORT/FIELD");
  int fieldlevel = typeofpath("XPORT/FIELD/LEVEL");
};
constexpr COREWORKTYPES types{};

// Page states and function modes the periodic call looks at.
constexpr int PAGE_CONNECT = 47;
constexpr int PAGEVIEW_CONNECT = 39;
constexpr int PAGE_FIRMWARE = 75;
constexpr int FMODE_NETWORK = 35;
constexpr int AUTOMODE_SELOFF = 6;

constexpr int PANELDEAD_SECONDS = 15;
constexpr int CONNECTDISMISS_SECONDS = 300;
constexpr int NETAPPLY_SECONDS = 30;
constexpr int FILLSTRIPS_MISSING = 20;  // strips filled at start with the console missing
constexpr int MAXMETERSTEPS = 10;
constexpr int WORKMETER_CALLS = 10;
constexpr int DISKERROR = 16;  // "Disk space low"
// "Meter drop time": milliseconds per step, 8 to 100 (a file may hold 0).
constexpr int METERDROP_MIN = 8;
constexpr int METERDROP_MAX = 100;

constexpr const char* STRIPIMAGE = "images.bmp";
constexpr const char* STRIPIMAGECOPY = "temp\\vfd.bmp";
constexpr const char* GUIFLAVOURKEY = "Software\\KorvoAV Zembo";

// The working folder's free space for the program.
bool workingfolderspace(uint64_t* bytes) {
  struct statvfs s {};
  if (::statvfs(".", &s) != 0) return false;
  *bytes = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
  return true;
}

// The unit address of a panel binding as one IPv4 word in network byte order.
uint32_t unitaddress(const SUBOBJECT_HWARE& b) {
  uint32_t address;
  std::memcpy(&address, b.address, sizeof address);
  return address;
}

// The object's value; 0 for none.
int32_t valueof(AOBJECT* object) { return object != nullptr ? object->getvalue() : 0; }

}  // namespace

int64_t KVXCONNECT_IMPL::now() const { return clock != nullptr ? clock() : perfcounter(); }

int64_t KVXCONNECT_IMPL::ticks() const { return frequency > 0 ? frequency : perffrequency; }

// ---- periodic ----

void KVXCONNECT_IMPL::periodic() {
  VORTHANE& c = *core;
  CONSOLESTATE& cs = consolestate;
  const int64_t t = now();
  if (c.networkready == 0) return;

  // Hardware requests: every request object's panel outputs (SUBOBJ_HWOUT_INT, not its
  // inputs) ask their unit for the value: the output binding names the unit and control
  // whose value the panel then reports back through the object's input.
  for (AOBJECT_HWREQUEST* r = requestlisthead(); r != nullptr; r = r->requestnext) {
    for (SUBOBJECT* b = r->subobjects; b != nullptr; b = b->next) {
      if (b->kind != SUBOBJ_HWOUT_INT) continue;
      const auto& hw = static_cast<const SUBOBJECT_HWARE&>(*b);
      c.hwrequest(unitaddress(hw), hw.control, 1, 1);
    }
  }

  // The strip image: copied for the strip displays, the channel picture reloads it.
  if (cs.newstripimage != 0) {
    if (const char* folder = lumevardfolder()) {
      char source[4200];
      std::snprintf(source, sizeof source, "%s%s", folder, STRIPIMAGE);
      if (cs.copyfile(source, STRIPIMAGECOPY)) {
        trace("Copied strip image");
        cs.newstripimage = 0;
        if (auto* picture = castchanpic(c.getobject(types.chnum))) {
          picture->reload = 1;
          picture->refreshviews(SRC_UI, false);
        }
      } else {
        trace("Copy fail %d %.256s %.256s", errno, source, STRIPIMAGECOPY);
      }
      c.corethreads.imagepending.store(1, std::memory_order_release);
      c.corethreads.imageevent.set();
    }
  }

  faderpanels(t);
  connectpage(t);

  // Pages that need the engine's connection leave when it is not complete.
  ENGINE_IFACE* engine = c.engine.load(std::memory_order_acquire);
  if (consoleoptions.noconnectdialog == 0 && engine != nullptr &&
      (cs.fmode == 40 || cs.fmode == 42 || cs.fmode == 43 || cs.fmode == 79)) {
    if (engine->progress() < 100) cs.resetpage();
  }

  // The post-panel window: the unit alive in hardware group 9 names its first work strip.
  const int unit = c.groupunit[9].load(std::memory_order_relaxed);
  int first = -1;
  if (unit > 0) {
    AOBJECT* selno = c.getobject(types.postselno);
    const VALUETABLE* table = selno != nullptr ? selno->table : nullptr;
    for (int k = 0; table != nullptr && k < table->count; k++) {
      if (table->values[k] == static_cast<double>(unit)) {
        first = 4 * k;
        break;
      }
    }
  }
  if (first != cs.postwindow) {
    cs.postwindow = first;
    cs.refreshworkstrips();
  }

  if (c.firmwarejob.load(std::memory_order_acquire) != 0 && cs.page == PAGE_FIRMWARE) {
    c.showdialogpage();
  }

  // Auto-save of the current set.
  const uint32_t minutes = consoleoptions.autosave;
  if (minutes > 0 && t - c.autosavetime > static_cast<int64_t>(minutes) * 60 * ticks()) {
    trace("Auto-saving");
    cs.changeset(-1);
    c.autosavetime = t;
  }

  diskspace();

  // The network page's applied settings time out.
  if (cs.fmode == FMODE_NETWORK && netrecord().applied != 0) {
    const int64_t span = NETAPPLY_SECONDS * ticks();
    withnetrecord([t, span](NETPAGE& page) {
      if (page.applied != 0 && t - page.applytime > span) {
        page.applied = 0;
        page.edited = 0;
      }
    });
    c.showippage();
  }

  // The GUI flavour the graphic consoles are told.
  ASTRING flavour = getregstring(GUIFLAVOURKEY, "GUIFLAVOUR");
  // Under the console lock: "Graphic Console Out" copies it there.
  COREHOLD hold;
  cs.guiflavour = flavour.getlength() > 0 ? flavour : ASTRING("STD");
}

// Dead fader panels hold their strips; the first passes that see the console fill the work
// strips with the first channels.
void KVXCONNECT_IMPL::faderpanels(int64_t t) {
  VORTHANE& c = *core;
  const bool zembo = workingconfig.zembo != 0;
  const bool missing = consoleoptions.consolemissing != 0;
  if (zembo || missing || c.groupunit[4].load(std::memory_order_relaxed) != 0) panelpasses++;
  if (panelpasses < 2) return;
  const int strips = c.countobjects(types.workchan);
  const int faderstrips = workingconfig.faderstrips;
  const int64_t dead = PANELDEAD_SECONDS * ticks();
  const int panels = c.countobjects(types.faderactive);
  auto eachstrip = [&](int panel, auto&& f) {
    for (int j = 4 * panel; j < 4 * panel + 4 && j < strips; j++) f(j);
  };
  for (int i = 0; i < panels; i++) {
    AOBJECT_ACTIVE* active = toactive(c.getobject(types.faderactive, i));
    if (active == nullptr) continue;
    const bool isdead = (!zembo || i >= faderstrips / 4) && !missing &&
                        t - active->lastseen > dead && t - active->alivetime > dead;
    if (isdead) {
      eachstrip(i, [&](int j) {
        if (AOBJECT* o = c.getobject(types.hold, j)) o->change(1, SRC_UI);
        if (AOBJECT* o = c.getobject(types.fadertouch, j)) o->change(0, SRC_UI);
      });
    } else if (panelpasses == 2) {
      eachstrip(i, [&](int j) {
        if (AOBJECT* o = c.getobject(types.hold, j)) o->change(0, SRC_UI);
      });
    }
  }
  if (panelpasses != 2) return;
  for (int b = 0; b < strips && (!zembo || b < faderstrips) && (!missing || b < FILLSTRIPS_MISSING);
       b++) {
    consolestate.assignstrip(CHANTYPE_CHANNEL, b, -1, 1, 0, 0);
  }
  selectworkchannel(c.getobject(types.workchan, 0));
}

// The engine-connection page comes while the engine's connection is not complete and goes
// once it is; dismissed, it stays away for 300 s.
void KVXCONNECT_IMPL::connectpage(int64_t t) {
  VORTHANE& c = *core;
  CONSOLESTATE& cs = consolestate;
  if (cs.page != PAGE_CONNECT && cs.page != 1 && cs.page != 0) return;
  if (c.connectdismissed != 0 && t - c.connectdismisstime <= CONNECTDISMISS_SECONDS * ticks()) {
    return;
  }
  c.connectdismissed = 0;
  ENGINE_IFACE* engine = c.engine.load(std::memory_order_acquire);
  const int progress = engine != nullptr ? engine->progress() : 0;  // no engine: nothing yet
  if (cs.page == PAGE_CONNECT) {
    c.showconnectpage();
    if (AOBJECT* bar = c.getobject(types.progress)) bar->change(progress, SRC_UI);
  }
  if (progress >= 100) {
    // Closed once: with the page away there is nothing to close and no one to wake.
    if (cs.page == PAGE_CONNECT) {
      cs.resetpage();
      c.grcoutevent.set();
    }
  } else if (cs.page != PAGE_CONNECT && !cs.pagetest(PAGE_CONNECT) &&
             consoleoptions.noconnectdialog == 0) {
    cs.page = PAGE_CONNECT;
    cs.fmode = PAGE_CONNECT;
    c.showconnectpage();
    // The bar shows the progress just read, not what the last connection left in it (a full
    // bar while the tracks are read again).
    if (AOBJECT* bar = c.getobject(types.progress)) bar->change(progress, SRC_UI);
    c.showpage(PAGEVIEW_CONNECT);
    c.grcoutevent.set();
  }
}

// Low disk space enters error 16 once and removes it once when space is back.
void KVXCONNECT_IMPL::diskspace() {
  VORTHANE& c = *core;
  uint64_t bytes = 0;
  const bool known = freespace != nullptr ? freespace(&bytes) : workingfolderspace(&bytes);
  if (!known) return;
  const uint64_t megabytes = bytes / 1000000;
  const int low = megabytes < static_cast<uint32_t>(consoleoptions.diskwarn) ? 1 : 0;
  if (low == c.lowdisk) return;
  c.lowdisk = low;
  if (low != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%u Mbytes left", static_cast<unsigned>(megabytes));
    c.reporterror(DISKERROR, text, 0);
  } else {
    c.clearerror(DISKERROR);
  }
}

// ---- tick ----

void KVXCONNECT_IMPL::tick() {
  VORTHANE& c = *core;
  const int64_t t = now();
  const int64_t previous = lasttick;
  lasttick = t;
  if (ticked) c.tmtrdecay(static_cast<double>(t - previous) / static_cast<double>(ticks()));
  ticked = true;
  consolestate.runtimedchanges();
  // Automation or a mode memory can move the faders: their panel outputs go again.
  if (consolestate.automodesel != AUTOMODE_SELOFF || consolestate.membit >= 0) {
    const int strips = c.countobjects(types.workchan);
    for (int s = 0; s < strips; s++) {
      if (AOBJECT* level = c.getobject(types.level, s, 0)) level->sendhwout(SRC_UI);
      if (AOBJECT* aux = c.getobject(types.auxlevel, s, 0, 0)) aux->sendhwout(SRC_UI);
    }
  }
}

// ---- decaymeters ----

void KVXCONNECT_IMPL::decaymeters() {
  const int64_t t = now();
  int drop = consoleoptions.meterdrop;
  if (drop < METERDROP_MIN) drop = METERDROP_MIN;
  if (drop > METERDROP_MAX) drop = METERDROP_MAX;
  const double step = drop / 1000.0 * static_cast<double>(ticks());
  int64_t n = static_cast<int64_t>(static_cast<double>(t - laststep) / step);
  if (n > MAXMETERSTEPS) {
    // Steps lost in a stall are not caught up.
    n = MAXMETERSTEPS;
    laststep = t;
  } else if (n > 0) {
    laststep += static_cast<int64_t>(static_cast<double>(n) * step);
  }
  const int64_t f = ticks();
  if (n >= 1) {
    const int steps = static_cast<int>(n);
    const bool all = consolestate.meterrefresh != 0;
    for (AOBJECT_METER* m = meterlisthead(METERLIST_CHANNEL); m != nullptr; m = m->meternext) {
      bool due = all;
      if (!due) {
        auto* channelmeter = dynamic_cast<AOBJECT_CHNMETER*>(m);
        due = channelmeter != nullptr && channelmeter->meterflag[1] != 0;
      }
      if (!due) {
        auto* owner = dynamic_cast<AOBJECT_CHAN*>(ownerchannel(m));
        due = owner != nullptr && valueof(chanmember(owner, ROLE_SEL)) != 0;
      }
      if (due) m->meterfall(t, steps, f);
    }
    consolestate.meterrefresh = 0;
    for (AOBJECT_METER* m = meterlisthead(METERLIST_FIELD); m != nullptr; m = m->meternext) {
      m->meterfall(t, steps, f);
    }
    for (AOBJECT_METER* m = meterlisthead(METERLIST_GAIN); m != nullptr; m = m->meternext) {
      m->meterrise(t, steps, f);
    }
  }
  if (++decaycalls < WORKMETER_CALLS) return;
  decaycalls = 0;
  // Work-strip meters of strips that show no channel in use are cleared.
  for (AOBJECT_METER* m = meterlisthead(METERLIST_WORK); m != nullptr; m = m->meternext) {
    AOBJECT_SCHAN* channel = consolestate.workchannel(ownerchannel(m));
    if (channel == nullptr || valueof(chanmember(channel, ROLE_INUSE)) == 0) m->change(0, SRC_UI);
  }
}

// ---- setchannelvalues ----

void KVXCONNECT_IMPL::setchannelvalues(int32_t line, uint32_t flags, const ENGINEMETER* items,
                                       int32_t first, uint32_t count) {
  constexpr uint32_t SKIPFLAGS = 0x10 | 0x20;
  if ((flags & SKIPFLAGS) != 0 || items == nullptr) return;
  VORTHANE& c = *core;
  int64_t bound;
  if (line == 0) {
    bound = c.countobjects(types.mixchan);
  } else if (line == 1) {
    bound = c.countobjects(types.xportmeter);
  } else {
    return;
  }
  AOBJECT* field = line == 1 ? c.getobject(types.xportfield) : nullptr;
  const int levelslot = objtype(types.fieldlevel).slot;
  for (uint32_t i = 0; i < count && static_cast<int64_t>(first) + i < bound; i++) {
    const int64_t channel = static_cast<int64_t>(first) + i;
    if (channel < 0) continue;
    const int32_t reading = items[i].reading;
    AOBJECT* target = line == 0 ? c.getobject(types.chanmeter, static_cast<int>(channel), 0)
                      : field != nullptr ? field->member(levelslot, static_cast<int>(channel))
                                         : nullptr;
    if (target != nullptr) target->change(reading, SRC_UI);
  }
}
