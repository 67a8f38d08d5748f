// Page predicates, strip display texts and the bank and layer stepping of the work strips.
#include "objects/striptext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/textscanner.h"
#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "core/aobject.h"
#include "core/change.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/texts.h"
#include "objects/casts.h"
#include "objects/consolestate.h"
#include "objects/membertypes.h"
#include "objects/workassign.h"

// Indexed by a band's EQTYPE, which eqdynlines checks against EQGLYPH_TYPES first. Rows 0 and 4
// repeat one pair, so cut and boost look the same; these are also the two types drawn with the
// gain at its middle.
const EQGLYPHS eqglyphs[EQGLYPH_TYPES] = {
    {128, 129, 128, 129}, {135, ' ', 128, 131}, {137, ' ', 128, 133},
    {136, ' ', 128, 132}, {128, 130, 128, 130}, {138, ' ', 128, 134},
};

namespace {

// Indexed by channel type; chantypelabel takes its bound from the array's size, so a new label
// needs no other change there.
constexpr const char* typelabels[] = {"", "Group", "Aux", "Mix", "Extra"};

// The object of a dictionary type, with indices per numbered level; null without a core.
AOBJECT* objectat(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}

// Elements of the type's array below the first element of each level above it.
int countof(int type) {
  AOBJECT* first = objectat(type);
  return first != nullptr ? thecore->arraycount(first) : 0;
}

// Element 0 of the object's member of the keyword, null when it has none.
AOBJECT* submember(AOBJECT* object, const char* keyword) {
  // Accepts null, so lookups can be chained without checks; a negative type number means the
  // object's type has no such keyword.
  if (object == nullptr) return nullptr;
  const int type = findobjtype(object->type, keyword);
  return type < 0 ? nullptr : object->member(objtype(type).slot, 0);
}

// A missing member reads as 0, the same as a member holding 0. Code that must tell them apart
// calls submember, as keepinwindow does for HOLD.
int32_t subvalue(AOBJECT* object, const char* keyword) {
  AOBJECT* m = submember(object, keyword);
  return m != nullptr ? m->getvalue() : 0;
}

int32_t rolevalue(const AOBJECT_CHAN* chan, int role) {
  AOBJECT* m = chanmember(chan, role);
  return m != nullptr ? m->getvalue() : 0;
}

int32_t nestedvalue(const AOBJECT_CHAN* chan, int role, int i) {
  AOBJECT* m = channested(chan, role, i);
  return m != nullptr ? m->getvalue() : 0;
}

// The text of a flat role's member cut to 10 characters; false when it is empty.
bool roletext(AOBJECT_CHAN* chan, int role, char* out, size_t size) {
  // On false, out is left untouched, so composestriptext can write its fallback into the same
  // line.
  AOBJECT* m = chanmember(chan, role);
  if (m == nullptr) return false;
  ASTRING text = m->gettext();
  if (text.isempty()) return false;
  std::snprintf(out, size, "%.10s", static_cast<const char*>(text));
  return true;
}

// Number of strips of a recorder section, counted once per tree and thread (every strip
// text asks).
int recorderstrips() {
  // Leaves before the stamp is taken, so no count of an unfinished tree is kept. Callers must cope
  // with the 0.
  if (thecore == nullptr || thecore->hierarchyready == 0 || thecore->rootobject == nullptr) return 0;
  thread_local TREESTAMP stamp;
  thread_local int count = 0;
  // Stamp and count are both per thread, so no lock is needed; the array is counted again only
  // when the core or its root no longer matches the stamp.
  if (!stamp.current(thecore, thecore->rootobject)) {
    stamp.take(thecore, thecore->rootobject);
    count = countof(typeofpath("ORV/CHAN"));
  }
  return count;
}

// The fader or pan text that replaces a line while the fader is touched.
void overridetext(AOBJECT_CHAN* chan, AOBJECT* strip, char* out, size_t size) {
  const int64_t mark = pandisplay(strip);
  if (mark != 0 && chan->chantype() == CHANTYPE_CHANNEL) {
    // The pan text runs out two seconds after its mark. This call still prints the pan; the
    // cleared mark makes the next one print the level.
    if (perfcounter() - mark > 2 * perffrequency) setpandisplay(strip, 0);
    AOBJECT* pan = channested(chan, ROLE_FIELD_XPAN, consolestate.fieldsel);
    // With a range of 201 the middle is 100: value 150 gives 150 * 100 / 100 - 100 = 50, "R 50",
    // and value 75 gives "L 25". A missing pan or a range below 3 leaves the middle at 0 and
    // prints the centre text, avoiding a division by zero.
    const int mid = pan != nullptr ? (pan->range - 1) / 2 : 0;
    const int p = mid > 0 ? pan->getvalue() * 100 / mid - 100 : 0;
    if (p < 0) {
      std::snprintf(out, size, "L %.0f", static_cast<double>(-p));
    } else if (p > 0) {
      std::snprintf(out, size, "R %.0f", static_cast<double>(p));
    } else {
      safecopy(out, "  C  ", size);
    }
    return;
  }
  AOBJECT* level = chanmember(chan, ROLE_LEVEL);
  const int32_t v = level != nullptr ? level->getvalue() : 0;
  // Tested before the table is used, so the lowest position reads as off, not as a dB figure. A
  // missing level member ends here too.
  if (v == 0) {
    safecopy(out, "-OFF-", size);
    return;
  }
  // Table values are hundredths of a dB: -1050 prints as "-10.5dB". Without a table the raw value
  // is scaled the same way.
  const double db = level->table != nullptr ? level->table->at(v) : static_cast<double>(v);
  std::snprintf(out, size, "%5.1fdB", db / 100.0);
}

// EQ glyphs, strip markers and dynamics on lines 2 and 3 (each ten characters).
void eqdynlines(AOBJECT_CHAN* chan, char* top, char* bottom) {
  // Both lines are filled with blanks to a fixed ten characters, because the code below writes
  // single columns: bands from column 0, markers in 6 and 7, dynamics in 8 and 9.
  std::memset(top, ' ', 10);
  top[10] = '\0';
  std::memset(bottom, ' ', 10);
  bottom[10] = '\0';
  const int bands = changroupcount(chan, ROLE_EQBAND);
  if (bands > 0 && rolevalue(chan, ROLE_EQEXIST) != 0) {
    const bool eqon = rolevalue(chan, ROLE_EQON) != 0;
    // At most eight bands, so the glyphs end before the dynamics columns.
    for (int b = 0; b < std::min(bands, 8); b++) {
      char t = static_cast<char>(GLYPH_EMPTY);
      char u = ' ';
      AOBJECT* gain = channested(chan, ROLE_EQBAND_GAIN, b);
      const int type = nestedvalue(chan, ROLE_EQBAND_EQTYPE, b);
      if (eqon && nestedvalue(chan, ROLE_EQBAND_ON, b) != 0 && type >= 0 &&
          type < EQGLYPH_TYPES) {
        // Without a gain member both numbers are 0, which counts as the middle.
        const int g = gain != nullptr ? gain->getvalue() : 0;
        const int mid = gain != nullptr ? (gain->range - 1) / 2 : 0;
        // A band at its middle gain changes nothing and keeps the empty glyph, except types 0 and
        // 4. With a range of 101 the middle is 50: 30 takes the cut pair, 70 the boost pair.
        if (g != mid || type == 0 || type == 4) {
          const EQGLYPHS& e = eqglyphs[type];
          t = static_cast<char>(g < mid ? e.cuttop : e.boosttop);
          u = static_cast<char>(g < mid ? e.cutbottom : e.boostbottom);
        }
      }
      top[b] = t;
      bottom[b] = u;
    }
  }
  AOBJECT* r = consolestate.channelstrip(chan, 0);
  static MEMBERTYPES upos("UPO");
  static MEMBERTYPES groups("GROUP");
  const int32_t upo = upos.value(r);
  const int32_t gr = groups.value(r);
  // Written after the bands, so a star replaces the lower glyph of band 7 or 8.
  if ((upo & 1) != 0) bottom[6] = '*';
  if ((upo & 0x80) != 0) bottom[7] = '*';
  AOBJECT* level = chanmember(chan, ROLE_LEVEL);
  // Both low bits are compared: 1 and 5 match, 3 does not. The 0x80 flag counts only when this
  // fails.
  if ((gr & 3) == 1) {
    top[7] = level != nullptr && level->group >= 0 ? 'G' : 'T';
  } else if ((gr & 0x80) != 0) {
    top[7] = 'A';
  } else {
    // Column 7 of the top line belongs to this marker even when blank, so an eighth band never
    // shows its top glyph.
    top[7] = ' ';
  }
  if (changroupcount(chan, ROLE_DYN) > 0 && rolevalue(chan, ROLE_DYNEXIST) != 0) {
    // Copies two characters without a terminator; the one at index 10 stays in place.
    if (nestedvalue(chan, ROLE_DYN_ON, 0) != 0) std::memcpy(top + 8, "D1", 2);
    if (changroupcount(chan, ROLE_DYN) > 1 && nestedvalue(chan, ROLE_DYN_ON, 1) != 0) {
      std::memcpy(bottom + 8, "D2", 2);
    }
  }
}

}  // namespace

const char* chantypelabel(int type) {
  return type >= 0 && type < static_cast<int>(std::size(typelabels)) ? typelabels[type] : "";
}

void setpandisplay(AOBJECT* strip, int64_t ticks) {
  AOBJECT_WORKCHAN* w = toworkchan(strip);
  if (w == nullptr) return;
  // The time first: a reader that sees the byte set sees this time.
  if (ticks != 0) w->pantime = ticks;
  // Clearing lowers only this flag and leaves the old time behind, so the time means nothing while
  // the flag is 0.
  w->panshown = ticks != 0 ? 1 : 0;
}

int64_t pandisplay(AOBJECT* strip) {
  AOBJECT_WORKCHAN* w = toworkchan(strip);
  // Reads the flag before the time, the reverse of the order setpandisplay writes them in.
  if (w == nullptr || w->panshown.load() == 0) return 0;
  return w->pantime.load();
}

// False only for a post text while the post panel is switched off; the lines are then empty and
// striptext sends nothing. The strip is used only when post is false, so postpaneltext may pass
// null.
bool composestriptext(AOBJECT* object, AOBJECT* strip, bool post, STRIPLINES& lines) {
  for (char* line : lines.line) line[0] = '\0';
  if (post && workingconfig.postpanel == 0) return false;
  char* const name = lines.line[0];
  char* const second = lines.line[1];
  AOBJECT_CHAN* chan = tochan(object);
  // Without a channel the two lines tell the console's state; scan mode wins over image loading.
  if (chan == nullptr) {
    const char* a = " ";
    const char* b = "__";
    if (consolestate.scanmode != 0) {
      a = "Scan";
      b = "Mode";
    } else if (consolestate.loadingimages != 0) {
      a = "Loading";
      b = "Images";
    }
    safecopy(name, a, STRIPLINE_SIZE);
    safecopy(second, b, STRIPLINE_SIZE);
    return true;
  }
  const int type = chan->chantype();
  const int number = chan->index;
  const int strips = recorderstrips();
  // With 96 strips per section, channel index 100 is on layer 1, shown as " Layer B  ". With no
  // strips counted yet, the layer stays 0.
  const int layer = strips > 0 ? number / strips : 0;
  const bool nameoption = consoleoptions.vfdname != 0;
  // Type 0 shows names only with the name option on, and types above 5 show none; their lines stay
  // empty unless a rule below fills them.
  const bool blank = (!nameoption && type == 0) || type > 5;

  if (nameoption && rolevalue(chan, ROLE_INUSE) == 0) {
    safecopy(name, "x", STRIPLINE_SIZE);
  } else if (!blank && !roletext(chan, ROLE_CURRENT, name, STRIPLINE_SIZE)) {
    // The fallback for an unnamed channel is its number counted from 1: index 4 prints "05".
    std::snprintf(name, STRIPLINE_SIZE, "%02d", number + 1);
  }

  if (type == 0 && layer != 0) {
    std::snprintf(second, STRIPLINE_SIZE, " Layer %c  ", static_cast<char>('A' + layer % 26));
  } else if (type == 0 && number > 98 && !post) {
    // roletext fills the line itself when it has a text; the type label is only the fallback.
    std::snprintf(second, STRIPLINE_SIZE, "    %d   ", number + 1);
  } else if (!blank && !roletext(chan, ROLE_INUSE, second, STRIPLINE_SIZE)) {
    safecopy(second, chantypelabel(type), STRIPLINE_SIZE);
  }

  if (post) {
    std::snprintf(lines.line[3], STRIPLINE_SIZE, "    %03d   ", number + 1);
    return true;
  }
  const int fader = consoleoptions.vfdfaderdb;
  static MEMBERTYPES fadertouch("FADERTOUCH");
  // Option 1 replaces the name line, other nonzero values the second. Option 2 also fills an empty
  // second line when the fader isn't touched.
  if (fader != 0 && (fadertouch.value(strip) != 0 || (fader == 2 && second[0] == '\0'))) {
    overridetext(chan, strip, fader == 1 ? name : second, STRIPLINE_SIZE);
  }
  if (consoleoptions.vfdeq != 0) eqdynlines(chan, lines.line[2], lines.line[3]);
  return true;
}

bool CONSOLESTATE::pagetest(int p) const {
  // The argument matters only on page 49, which accepts every p except 49 itself.
  if (page == 25 || (page >= 45 && page <= 48)) return true;
  return page == 49 && p != 49;
}

bool CONSOLESTATE::pagekeytest(int k) const {
  // Keys 12 to 15 work on every page but those listed; all other keys work only on the pages
  // listed below.
  if (k >= 12 && k <= 15) {
    return !(page == 22 || page == 25 || page == 29 || (page >= 61 && page <= 63) ||
             page == 69 || (page >= 73 && page <= 78));
  }
  return (page >= 0 && page <= 6) || page == 15 || page == 16 || (page >= 18 && page <= 20) ||
         page == 31 || page == 40 || page == 41 || page == 50 || page == 51 || page == 79;
}

int CONSOLESTATE::engineautomode(int a, int n, AOBJECT* v, AOBJECT* m) {
  // -1 means the entry has no automatic mode here; 0 and 1 are the real answers.
  if (v == nullptr) return -1;
  const int32_t value = v->getvalue();
  // A missing mode member becomes -1, which fails the mode comparisons below.
  const int32_t mode = m != nullptr ? m->getvalue() : -1;
  switch (workingconfig.enginefilekind) {
    case 0:
      if (a == 0) return value != 0 ? 1 : 0;
      // The last entry is compared with the top of its range, where the first is compared with 0.
      if (a == 7) return value != v->range - 1 ? 1 : 0;
      return -1;
    case 3:
      if (a == 0 && mode == 0) return value != 0 ? 1 : 0;
      if (a == n - 1 && mode == 4) return value != v->range - 1 ? 1 : 0;
      return -1;
    case 10:
    case 13:
      if (a == 0 && mode == 0) return value != 0 ? 1 : 0;
      return -1;
    default:
      return -1;
  }
}

void CONSOLESTATE::setdovraname(int source) {
  AOBJECT* target = objectat(typeofpath("SCENEPAGE/DOVRANAME"));
  if (target != nullptr) target->changetext(dovraname, static_cast<CHANGE_SOURCE>(source));
}

void CONSOLESTATE::striptext(AOBJECT* chan, AOBJECT* strip, AOBJECT* display, bool post,
                             bool force) {
  STRIPLINES lines;
  if (!composestriptext(chan, strip, post, lines) || display == nullptr) return;
  const char* const texts[4] = {lines.line[0], lines.line[1], lines.line[2], lines.line[3]};
  display->sethwtexts(SRC_UI, texts, 4, force);
}

void CONSOLESTATE::refreshworkpicture(AOBJECT* strip, bool force) {
  if (strip == nullptr) return;
  AOBJECT* chan = nullptr;
  bool post = false;
  // Eight strips from postwindow on show the post groups: with postwindow 8, strip 10 shows group
  // 2. A negative postwindow means no strip does.
  if (postwindow >= 0 && strip->index >= postwindow && strip->index < postwindow + 8) {
    AOBJECT* group = objectat(typeofpath("POSTPANEL/GROUP0"), strip->index - postwindow);
    if (group != nullptr) {
      chan = channel(subvalue(group, "SELTYPE"), subvalue(group, "SELNO"));
    }
    // Set even when the group is missing, so the strip then gets the post placeholder and not its
    // own channel.
    post = true;
  } else {
    chan = workchannel(strip);
  }
  static MEMBERTYPES picture("PICTURE");
  striptext(chan, strip, picture.first(strip), post, force);
}

void CONSOLESTATE::postpaneltext(int n, bool force) {
  AOBJECT* group = objectat(typeofpath("POSTPANEL/GROUP0"), n);
  if (group == nullptr) return;
  striptext(channel(subvalue(group, "SELTYPE"), subvalue(group, "SELNO")), nullptr,
            submember(group, "VFD"), true, force);
}

namespace {

AOBJECT* workstripat(int s) { return objectat(typeofpath("WORK/CHAN"), s); }

// Recorder strip i of the first section; null outside the section.
AOBJECT* firstsectionstrip(int i) {
  return i >= 0 && i < recorderstrips() ? objectat(typeofpath("ORV/CHAN"), 0, i) : nullptr;
}

// A held strip's HOLD flashes (129) and returns to 1 five seconds later.
void flashhold(AOBJECT* hold) {
  if (hold == nullptr) return;
  // The value is set before the blink is registered, whichever of the two routes registers it.
  hold->change(129, SRC_UI);
  if (workassignhooks.addblink != nullptr) {
    workassignhooks.addblink(hold, 0, 1, 5.0);
  } else {
    consolestate.addblink(hold, 0, 1, 5.0);
  }
}

// Channel window 0 takes a new origin through its setter (which keeps the console state's
// copy, the undo record and the channels in use).
void setwindoworigin(int origin) {
  if (AOBJECT* o = objectat(typeofpath("MIX/WINDOW/ORIGIN"), 0)) o->change(origin, SRC_INTERN);
}

// The window rules of the bank stepping for n strips starting at first: channel window 0
// follows the strips, held strips inside it stay in view (the one that limits the step
// flashes), window 1 and the channels in use bound it; returns the first strip to show.
int keepinwindow(CONSOLESTATE& state, int first, int n) {
  const int type = state.banks.type[0];
  bool held = false;
  int hi = 0;
  int lo = 0;
  AOBJECT* hihold = nullptr;
  AOBJECT* lohold = nullptr;
  const int strips = countof(typeofpath("WORK/CHAN"));
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = workstripat(s);
    AOBJECT* hold = submember(strip, "HOLD");
    if (hold == nullptr || hold->getvalue() == 0) continue;
    AOBJECT_SCHAN* chan = state.workchannel(strip);
    // A hold limits the step only if its channel has the bank's type and lies inside window 0 now.
    if (chan == nullptr || chan->chantype() != type) continue;
    const int e = chan->index;
    if (e < state.windoworigin[0] || e >= state.windoworigin[0] + state.windowwidth[0]) continue;
    // The first hold found sets both ends; later ones only widen the span.
    if (!held || e > hi) {
      hi = e;
      hihold = hold;
    }
    if (!held || e < lo) {
      lo = e;
      lohold = hold;
    }
    held = true;
  }
  const int w = std::min(state.windowwidth[0], n);
  if (first < state.windoworigin[0]) {
    // Moving down must not push the highest hold out at the top. With w 8, first 4 and a hold on
    // 13, the last channel in view would be 11, so first becomes 13 - 8 + 1 = 6.
    if (held && first - 1 + w < hi) {
      first = hi - w + 1;
      flashhold(hihold);
    }
    setwindoworigin(first);
  } else if (state.windoworigin[0] + w < first + n) {
    int o = first + n - w;
    // Window 0 must end before window 1 begins.
    if (state.windoworigin[1] < o + w) o = state.windoworigin[1] - w;
    // Moving up stops at the lowest hold: from origin 8 towards 12 with a hold on 10, the origin
    // becomes 10 and that hold flashes.
    if (state.windoworigin[0] < o && held && lo < o) {
      o = lo;
      flashhold(lohold);
    }
    o = std::min(o, namedchannels() - 8 + n - w);
    o = std::max(o, 0);
    // Lines the last strip up with the window's end: with n 24, w 8 and origin 40, the strips
    // start at 24 and both end at 47.
    first = o - n + w;
    setwindoworigin(o);
  }
  first = std::min(first, std::min(state.channelcount(type),
                                   state.windoworigin[1] + state.windowwidth[1]) - n);
  // Applied last, so the origin of window 0 wins over the upper bound.
  return std::max(first, state.windoworigin[0]);
}

// While this is set, stepbanklocked refuses a work strip step; a post group step goes on but skips
// the window rules.
bool banklocked() {
  AOBJECT* bame = objectat(typeofpath("MONLOWER/BAME"), 2);
  return bame != nullptr && bame->getvalue() != 0;
}

}  // namespace

int namedchannels() {
  const int n = countof(typeofpath("MIX/CHAN"));
  for (int i = 0; i < n; i++) {
    AOBJECT* chan = objectat(typeofpath("MIX/CHAN"), i);
    AOBJECT* title = submember(chan, "CURRENT");
    // Counting stops at the first gap: with channels 0 to 9 named, 10 empty and 11 named, the
    // answer is 10.
    if (title == nullptr || title->gettext().isempty()) return i;
  }
  return n;
}

bool CONSOLESTATE::stepbank(int layer, int step) {
  if (thecore == nullptr) return false;
  // The step and the assignments it makes hold the console lock; the selection that an
  // injected strip's step ends with runs after it, so it tells the engine and the pages
  // with the lock released.
  AOBJECT_SCHAN* selectafter = nullptr;
  bool moved = false;
  {
    SCOPEDLOCK hold(thecore->consolelock);
    selectafter = stepbanklocked(layer, step, &moved);
  }
  if (selectafter != nullptr) selectafter->select(SRC_UI);
  return moved;
}

// Expects the console lock to be held, as stepbank does. Only the step of a single injected strip
// returns a channel, for the caller to select once the lock is released.
AOBJECT_SCHAN* CONSOLESTATE::stepbanklocked(int layer, int step, bool* moved) {
  bool ignored = false;
  if (moved == nullptr) moved = &ignored;
  *moved = false;
  // Layer 8 stands for the layer stepped last, so bankstep keeps its value.
  if (layer != 8) bankstep = layer;
  if (bankstep == 8) bankstep = 0;
  // The layer offsets hold eight layers; any other layer number steps nothing.
  if (bankstep < 0 || bankstep >= static_cast<int>(std::size(layeroffsets))) return nullptr;
  const int layerindex = bankstep;
  const int sectionstrips = recorderstrips();

  if (poststep >= 0) {
    AOBJECT* group = objectat(typeofpath("POSTPANEL/GROUP0"), poststep);
    if (group == nullptr) return nullptr;
    const int before = subvalue(group, "SELNO");
    int first = before + step;
    // The lower bound is applied last, so an empty section gives 0 and not -1.
    first = std::max(std::min(first, sectionstrips - 1), 0);
    if (!banklocked()) first = keepinwindow(*this, first, 1);
    *moved = first != before;
    AOBJECT_SCHAN* chan = stripchannel(firstsectionstrip(first));
    if (chan != nullptr) {
      if (subvalue(group, "SELNO") != chan->index) *moved = true;
      if (AOBJECT* selno = submember(group, "SELNO")) selno->change(chan->index, SRC_UI);
      if (AOBJECT* seltype = submember(group, "SELTYPE")) {
        seltype->change(chan->chantype(), SRC_UI);
      }
      // Drawn after both changes, since the text reads SELNO and SELTYPE back from the group.
      postpaneltext(poststep, false);
    }
    return nullptr;
  }

  const int strips = countof(typeofpath("WORK/CHAN"));
  int injected = -1;
  int injectedcount = 0;
  int free = 0;
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = workstripat(s);
    if (subvalue(strip, "INJECT") != 0) {
      injected = s;
      injectedcount++;
    }
    if (subvalue(strip, "HOLD") == 0) free++;
  }
  // With several injected strips it is unclear which to step, so nothing moves.
  if (injectedcount > 1) return nullptr;
  int n = 1;
  if (injectedcount == 0) {
    n = free;
    if (n == 0) return nullptr;
    // One step moves at most one bankful: with 24 free strips, a step of 40 becomes 24.
    step = std::max(std::min(step, n), -n);
  }
  const int before = injectedcount == 0 ? layeroffsets[layerindex]
                                        : subvalue(workstripat(injected), "SELNO") - 1;
  int first = before + step;
  // Keeps the bank full at the end: 96 section strips and 24 free ones allow 72 at most. With
  // fewer section strips than free ones it starts at 0.
  first = std::max(std::min(first, sectionstrips - n), 0);
  if (banklocked()) return nullptr;
  first = keepinwindow(*this, first, n);
  *moved = first != before;
  // An injected strip moves alone, so the layer's stored offset stays as it was.
  if (injectedcount == 0) layeroffsets[layerindex] = first;

  AOBJECT_SCHAN* last = nullptr;
  for (int s = 0; s < strips; s++) {
    // Held strips are skipped without using up a channel: starting at 10 with strip 1 held, strips
    // 0, 2 and 3 take 10, 11 and 12.
    if (injectedcount != 0 ? s != injected : subvalue(workstripat(s), "HOLD") != 0) continue;
    AOBJECT_SCHAN* chan = stripchannel(firstsectionstrip(first));
    // Compared before the assignment below, so a strip that gets another channel counts as moved
    // even when the offset did not change.
    if (workchannel(workstripat(s)) != chan) *moved = true;
    if (chan != nullptr) {
      assignstrip(chan->chantype(), chan->index, s, 0, 0, 0);
    } else {
      // With no channel left for it, the strip is emptied, so it does not go on showing its former
      // channel.
      assignstrip(CHANTYPE_NONE, 0, s, 0, 0, 0);
    }
    last = chan;
    first++;
  }
  return injectedcount != 0 ? last : nullptr;
}
