// Plug-ins and inserts through the HUI plug-in editing mode, and the channel EQ and dynamics
// played on the DAW's seven-band EQ and compressor plug-ins: the descriptors the console
// sees, the insert and parameter lines, the plug-in list resync and instantiation loops,
// and the engine functions that turn console moves into plug-in page moves.
//
// Plug-in numbers in the core's map: 2044-2047 fixed; channel x 5 + slot + 2048 an insert
// of a console channel; list number x 16 an entry of the DAW's plug-in list (list number =
// list index + 10, below 2048). Every index from the console or the DAW is checked against
// its table before use; one outside is traced and ignored.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/enginehost.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"
#include "hui/plugindisplay.h"
#include "hui/huilog.h"

namespace {

constexpr int CHANNELS = HUIENGSTATE::CHANNELS;
constexpr int INSERTS = HUIENGSTATE::INSERTS;
// Count of descriptor parameters on one plug-in page. It also sizes the per-plug-in tables that
// DescribeFullPlugin fills, so no parameter index may reach it.
constexpr int PARAMS = HUIENGSTATE::PLUGINPARAMS;
constexpr int PLUGINS = HUIENGSTATE::PLUGINS;
constexpr int SWITCHSTEPS = 2;
constexpr int CONTINUOUSSTEPS = 10000;
constexpr uint32_t PLUGINWAITMS = 60000;
constexpr uint32_t INSTANTIATEPAUSEMS = 100;
constexpr int KEY_PARAMSELECT = 0x1C02;
constexpr int VPOT_PAGES = 76;
constexpr int NUMBER_UNLOADING = 2044;
constexpr int NUMBER_NOTFOUND = 2045;
constexpr int NUMBER_LOADING = 2046;

// Descriptor parameter 0-15 to HUI page position (-1 none) and back.
constexpr int paramMap[PARAMS] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 0, 3, 2, 5, 4, 7, 6};
// The inverse of the last eight entries of paramMap: HUI position 0 belongs to parameter 9 and
// position 1 to parameter 8. The two tables must change together, since texts go out through this
// one and moves come in through the other.
constexpr int paramPosition[8] = {9, 8, 11, 10, 13, 12, 15, 14};

// ---- EQ positions by band 0-6 (page x 8 + position) ----
constexpr int EQBANDS = 7;
// A position divided by 8 is the page and the remainder is the place on that page, so 48 is page 6
// place 0 and 13 is page 1 place 5. Bands 0 and 6 have even gain positions (48 and 56), which
// DirectEntry moves by single steps only.
constexpr int eqGain[EQBANDS] = {48, 5, 13, 21, 29, 37, 56};
constexpr int eqFreq[EQBANDS] = {51, 3, 11, 19, 27, 35, 59};
constexpr int eqQ[EQBANDS] = {49, 1, 9, 17, 25, 33, 57};
constexpr int eqOn[EQBANDS] = {52, 4, 12, 20, 28, 36, 60};
// Bands 2 to 4 have no type position. The -1 can't match a reported position, because
// ParameterDisplay has already refused negative ones, and DirectEntry makes no move for it.
constexpr int eqType[EQBANDS] = {50, 2, -1, -1, -1, 34, 58};
constexpr int EQOVERALL = 43;
// The page that holds each band's positions, equal to eqFreq divided by 8: band 0 has 51 / 8 = 6
// and band 1 has 3 / 8 = 0. It must follow any change to the position tables.
constexpr int bandPage[EQBANDS] = {6, 0, 1, 2, 3, 4, 7};

// ---- dynamics positions by section 0-1 and console parameter / function parameter ----
constexpr int dynDirect[2][8] = {{11, 3, 5, 1, 7, 11, 9, 1}, {5, 9, 5, 7, 1, 11, 13, 15}};
constexpr int dynEntry[2][8] = {{5, 7, 3, 1, 11, 11, 9, 9}, {5, 9, 5, 7, 1, 11, 13, 15}};
// Steps sent per unit of encoder travel, indexed like dynEntry. At 0.01 a hundred units make one
// step, and at 5.0 one unit makes five.
constexpr double dynScale[2][8] = {{0.8, 0.8, 0.01, 0.1, 0.8, 0.8, 5.0, 5.0}, {0.8, 0.8, 0.01, 0.1, 0.8, 0.2, 2.0, 1.0}};
// The way back from a reported position to the console's parameter number, with -1 for positions
// that are not posted. In section 0, positions 5 and 13 both give parameter 2, and 7 and 15 both
// give 4, because these two appear on both pages.
constexpr int dynParamOfPos[2][16] = {{-1, 7, -1, 1, -1, 2, -1, 4, -1, 6, -1, 0, -1, 2, -1, 4},
                                      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, -1, 5, -1, 7}};

const char* const eqNames[] = {"7-BandEQ3", "7-BndEQ3.", "EQ37-Band", "EQ37Bnd=2", "EQ37-Bnd."};
const char* const dynNames[] = {"Cmprs/LD3", "Cmprs/LD3.", "Cmp/LD3=2", "Cmp/LD3."};

HUIENGSTATE& S() { return HuiEngineState(); }
HuiToTeskCallback& CB() { return HuiCallback(); }

bool validchannel(int c) { return c >= 0 && c < CHANNELS; }
bool validslot(int s) { return s >= 0 && s < INSERTS; }

// The comparison ignores case because InsertDisplay reads the case of an insert's name as its on
// or off state, so the same plug-in can arrive in either spelling.
bool namein(const char* name, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (EqualsNoCase(name, list[i])) return true;
  return false;
}

// The text form of an insert parameter: Mc<c>I<s>p"<parameter>,<text>.
void postparamtext(int c, int s, int parameter, const char* text) {
  // Both buffers are fixed and snprintf cuts what doesn't fit, so a very long text is shortened,
  // not written past the end. A null text is sent as an empty one.
  char name[32], body[96];
  std::snprintf(name, sizeof name, "Mc%dI%dp", c, s);
  std::snprintf(body, sizeof body, "%d,%s", parameter, text != nullptr ? text : "");
  CB().PostText(name, body);
}

// The text must not be null, since its length is taken at once. The copy comes from new[] and
// belongs to whoever receives it, here the parameter object made in setparam.
char* copyof(const char* text) {
  const size_t n = std::strlen(text);
  char* out = new char[n + 1];
  std::memcpy(out, text, n + 1);
  return out;
}

// The descriptor must already have been sized with setcount so that index i exists; the callers
// here do that first. The name is copied, so the caller's string may go away afterwards.
void setparam(PLUGINDESCR& d, int i, const char* name, int steps) {
  auto* p = new PLUGINPARMDESCR_IDENT();
  p->name = copyof(name);
  p->steps = steps;
  d.params[i] = p;
}

// The 16 parameters of an insert's plug-in page from the eight names of its HUI positions.
void pageparams(PLUGINDESCR& d, const ASTRING (&names)[8]) {
  d.setcount(PARAMS);
  for (int p = 0; p < PARAMS; ++p) {
    // Parameters 0, 2 and 6 have -1 in paramMap but carry fixed names, so they are tested before
    // the map. The other unmapped ones get an empty name to keep the count at 16. Odd HUI
    // positions are continuous and even ones are switches: parameter 8 takes names[1] with 10000
    // steps, parameter 9 takes names[0] with 2.
    if (p == 0)
      setparam(d, p, "Bypass", SWITCHSTEPS);
    else if (p == 2)
      setparam(d, p, "Plug-in Window", SWITCHSTEPS);
    else if (p == 6)
      setparam(d, p, "Page", CONTINUOUSSTEPS);
    else if (paramMap[p] < 0)
      setparam(d, p, "", CONTINUOUSSTEPS);
    else
      setparam(d, p, names[paramMap[p]], paramMap[p] % 2 == 1 ? CONTINUOUSSTEPS : SWITCHSTEPS);
  }
}

void readparamnames(ASTRING (&names)[8]) {
  for (int k = 0; k < 8; ++k) names[k] = huiPluginDisplay.ParameterName(k);
}

void describe(int number, const PLUGINDESCR& d, bool more) {
  if (ENGCONTEXT* h = CB().Host()) h->describeplugin(number, &d, more);
}

// Asks job 2 to make the current channel's slots current (an EQ or dynamics insert moved).
void requestcurrent(const char* tracetext) {
  HUIENGSTATE& s = S();
  // The time is written under the lock and before the event is set, so a job that wakes and takes
  // the same lock finds the time of this request.
  SCOPEDLOCK hold(s.mixCurrentLock);
  s.requestTime = HuiNow();
  trace("%s", tracetext);
  s.mixCurrentEvent.set();
}

// The plug-in wait: a list scan in progress is asked to stop and waited for.
void pluginwait() {
  HUIENGSTATE& s = S();
  // The flag stays set after the wait. PluginPageState clears it before it asks for a new scan; a
  // scan started without that would be told to stop from the beginning.
  s.pluginScanAbort.store(1, std::memory_order_release);
  HuiWait(s.resyncIdleEvent, PLUGINWAITMS);
}

// The instantiation wait.
void instantiationwait() {
  HUIENGSTATE& s = S();
  if (s.instantiating.load(std::memory_order_acquire)) HuiWait(s.instantiateDoneEvent, PLUGINWAITMS);
}

// The channel check of the EQ and dynamics handlers: the plug-in channel is the current
// channel and channel p1.
bool channelcheck(HUIManager& m, int p1) {
  const int plugin = m.GetPluginChannel();
  const int current = S().consoleChannel.load(std::memory_order_acquire);
  if (plugin != current) {
    TraceNotPluginChannel(current, plugin);
    return false;
  }
  // Reached only when the plug-in channel and the current channel agree, so this refuses a command
  // for a channel other than the one both stand on.
  if (plugin != p1) {
    trace("can not control non current plug-in channel");
    return false;
  }
  // The comparisons above also pass when all three numbers are -1, as with no plug-in channel, so
  // the range still has to be checked before the caller indexes its tables.
  return validchannel(p1);
}

// Moves an EQ or dynamics position of an insert by an amount, under engineJobLock.
void moveposition(HUIManager& m, int channel, int slot, int pos, int amount) {
  // Functions that already hold this lock, such as PluginParameter, call SetPluginParameter
  // themselves; those that come here have not taken it.
  SCOPEDLOCK hold(S().engineJobLock);
  m.SetPluginParameter(channel, slot, pos, amount);
}

// Keeps a move on page 1 when that was the page last used: position 5 becomes 13 and 7 becomes 15.
// On page 0, and for other positions, the number is unchanged.
int dynpagerule(int pos) {
  if (S().dynPage.load(std::memory_order_acquire) == 1 && (pos == 5 || pos == 7)) return pos + 8;
  return pos;
}

bool contains(const char* text, char c) { return text != nullptr && std::strchr(text, c) != nullptr; }

}  // namespace

// ---------------------------------------------------------------- shared pieces

bool ToInt(double v, int lo, int hi, int* out, const char* what) {
  // The check comes before the conversion, because converting a non-finite or too large double to
  // int is undefined. The margin of almost one admits what truncation brings back into range: with
  // 0 to 1000, both -0.5 and 1000.9 pass and give 0 and 1000. This relies on lo not being above 0
  // and hi not below it. On refusal the output is left untouched.
  if (!std::isfinite(v) || v < static_cast<double>(lo) - 0.999999 || v > static_cast<double>(hi) + 0.999999) {
    trace("%s %f outside %d-%d ignored", what, v, lo, hi);
    return false;
  }
  *out = truncatevalue(v);
  return true;
}

// Returns its own string: callers on several threads would overwrite one static buffer.
std::string DisplayName(const char* name) {
  if (name == nullptr || name[0] == 0) return std::string();
  // One leading '>' is dropped, then the first matching rule wins. "@Name" becomes "Name -
  // INACTIVE", "Name" becomes "M-Name", "Name=2" becomes "S-Name" and "Name=6" becomes "6-Name".
  // With anything but a digit after '=', the whole name is kept behind "?-".
  if (name[0] == '>') ++name;
  if (name[0] == '@') return std::string(name + 1) + " - INACTIVE";
  const char* eq = std::strchr(name, '=');
  if (eq == nullptr) return "M-" + std::string(name);
  const std::string before(name, eq);
  const char d = eq[1];
  if (d >= '0' && d <= '9') {
    if (d == '2') return "S-" + before;
    return std::string(1, d) + "-" + before;
  }
  return "?-" + std::string(name);
}

// Turns an encoder's absolute position into steps since the last call, remembering the position
// per kind and channel. PluginParameter uses kinds 11 to 25 and DirectEntry 27 to 41, so they
// don't disturb each other. Refused input returns 0, which callers can't tell from no movement,
// and leaves the stored position alone.
int EncoderSteps(int channel, int kind, double b, double scale) {
  if (!validchannel(channel) || kind < 0 || kind >= HUIENGSTATE::ENCODERKINDS) {
    trace("encoder kind %d of channel %d outside its table ignored", kind, channel);
    return 0;
  }
  int position = 0;
  if (!ToInt(b, -1000000000, 1000000000, &position, "encoder position")) return 0;
  if (!std::isfinite(scale) || scale <= 0.0) return 0;
  std::atomic<int>& stored = S().encoderPosition[kind][channel];
  // Positions wrap at 10000 and the shorter way round is taken. With 9990 stored and 10 arriving,
  // the difference is -9980, corrected to 20.
  int d = (position - stored.load(std::memory_order_acquire)) % 10000;
  if (d > 5000) d -= 10000;
  if (d < -5000) d += 10000;
  const int steps = truncatevalue(d * scale);
  // Travel too small for a whole step is kept for the next call. With a scale of 0.5 a difference
  // of 7 gives 3 steps, which use up 6 units, so the rest of 1 is taken off the stored position.
  // Without this, slow turning at a small scale would never produce a step.
  const int rest = truncatevalue(d - steps / scale);
  stored.store(truncatevalue(b - rest), std::memory_order_release);
  return steps;
}

void ShowPluginWindow(int shown) {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  // -1 repeats the stored state to the console without touching the DAW's window; other values are
  // sent to the DAW first.
  if (shown == -1) {
    shown = s.pluginWindowShown.load(std::memory_order_acquire);
  } else if (m != nullptr) {
    m->SetAltWindow(shown);
  }
  // Stored before the channel and slot are checked, so a state set while there is nothing to show
  // it on is kept, and PluginPage posts it later through -1.
  s.pluginWindowShown.store(shown, std::memory_order_release);
  const int c = m != nullptr ? m->GetPluginChannel() : -1;
  const int slot = s.currentSlot.load(std::memory_order_acquire);
  const int on = shown ? 1 : 0;
  if (!validchannel(c) || !validslot(slot)) {
    trace("plug-in window %d: no plug-in channel %d or insert %d to show it on", on, c, slot);
    return;
  }
  CB().Post("Mc%dI%dp=%d,%d", c, slot, 2, on);
  postparamtext(c, slot, 2, on ? "Displayed" : "Hidden");
  CB().Post("SI%dW=%d", slot, on);
}

int DescribeFullPlugin(ENGCONTEXT* host, const char* shortname, const char* fullname, int a, const ASTRING* names,
                       int count) {
  HUIENGSTATE& s = S();
  trace("@@@@@@@@@@@@@@@ DESCRIBE FULL PLUGIN");
  // Once the count has reached the table size, which happens when the last entry is described,
  // further descriptions are refused, including renewed ones.
  if (s.pluginCount.load(std::memory_order_acquire) >= PLUGINS) return 0;
  // Keeps n below PLUGINS, so the tables can be indexed without another upper check. The zero and
  // negative numbers that still pass are returned further down before anything is stored.
  if (a >= PLUGINS - 10 || a < -PLUGINS) return 0;
  const int n = a + 10;
  int c = s.pluginCount.load(std::memory_order_acquire);
  // Raises the shared count to at least n + 1 and never lowers it. A failed exchange reloads c, so
  // the loop ends as soon as this thread or another has made the count large enough. InsertDisplay
  // and PluginPage use the same pattern.
  while (c < n + 1 && !s.pluginCount.compare_exchange_weak(c, n + 1, std::memory_order_acq_rel)) {
  }
  if (fullname == nullptr || fullname[0] == 0) return 0;
  if (n <= 0) return n;
  if (names == nullptr || count < 0) count = 0;
  tracechan2("Storing plugin %s with %d parameters", fullname, count);
  PLUGINDESCR d;
  {
    SCOPEDLOCK hold(s.pluginNamesLock);
    s.pluginName[n] = fullname;
    s.pluginHuiName[n] = shortname != nullptr ? shortname : "";
    for (int k = 0; k < PARAMS; ++k) {
      s.pluginParamHui[n][k] = -1;
      s.pluginParamIndex[n][k] = -1;
    }
    int filled = 0;
    // A name starting with four spaces marks an unused position and gets no parameter. The total
    // adds one for the bypass and is capped at 16, so a plug-in with more names is described only
    // in part.
    for (int j = 0; j < count; ++j)
      if (std::strncmp(names[j], "    ", 4) != 0) ++filled;
    const int total = filled + 1 < PARAMS ? filled + 1 : PARAMS;
    d.setcount(total);
    setparam(d, 0, "Bypass", SWITCHSTEPS);
    int next = 1;
    for (int j = 0; j < count && next < total; ++j) {
      const bool blank = std::strncmp(names[j], "    ", 4) == 0;
      if (blank) {
        if (j < PARAMS) s.pluginParamIndex[n][j] = -1;
        continue;
      }
      setparam(d, next, names[j], CONTINUOUSSTEPS);
      // The two tables are each other's inverse. For the names "A", blank, "B", parameter 1 points
      // to name 0 and parameter 2 to name 2, while names 0, 1 and 2 point to 1, -1 and 2. The name
      // index can pass 15, so it needs its own bound; next is already bounded by total.
      s.pluginParamHui[n][next] = static_cast<int16_t>(j);
      if (j < PARAMS) s.pluginParamIndex[n][j] = static_cast<int16_t>(next);
      ++next;
    }
  }
  d.settitle(DisplayName(fullname).c_str());
  d.flags = 0;
  d.classes = 1;
  // The host is called after pluginNamesLock has been released, and the entry is marked as
  // described only once that call has returned.
  if (host != nullptr) host->describeplugin(16 * n, &d, false);
  s.pluginDescribed[n].store(1, std::memory_order_release);
  return n;
}

// ---------------------------------------------------------------- callbacks

void HuiToTeskCallback::InsertDisplay(int t) {
  HUIManager* m = HuiEngineManager();
  // The insert names read below are those of the DAW's plug-in channel, so a call for another
  // channel would file them under the wrong one.
  if (m == nullptr || t != m->GetPluginChannel()) return;
  if (!validchannel(t)) {
    trace("insert display of channel %d outside 0-287 ignored", t);
    return;
  }
  HUIENGSTATE& s = S();
  struct INSERT {
    ASTRING raw;
    bool on = true;
    bool empty = false;
    bool eq = false;
    bool dyn = false;
    std::string display;
  } ins[INSERTS];
  ASTRING names[8];
  bool pagenamesread = false;
  int neweq = -1, newdyn = -1;
  for (int i = 0; i < INSERTS; ++i) {
    INSERT& x = ins[i];
    x.raw = m->GetInsertName(i);
    std::string upper(static_cast<const char*>(x.raw));
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The DAW's spelling carries the state: a name without lower-case letters counts as on, one
    // with any as off. Digits and punctuation don't matter.
    x.on = upper == static_cast<const char*>(x.raw);
    x.empty = upper.rfind("NO INSERT", 0) == 0 || upper.compare(0, 8, ">NOINSER") == 0;
    if (!x.empty) {
      // The parameter names are read once, at the first insert in use, and serve all the
      // descriptors built in this call. With only empty inserts they aren't read at all.
      if (!pagenamesread) {
        readparamnames(names);
        pagenamesread = true;
      }
      std::string plain;
      for (const char* p = x.raw; *p; ++p)
        if (*p != '>') plain += *p;
      x.display = DisplayName(plain.c_str());
    }
    if (namein(x.raw, eqNames, std::size(eqNames))) {
      x.eq = true;
      // If several inserts hold a known EQ, the last one wins, because each match overwrites the
      // one before. The dynamics slot below works the same way.
      neweq = i;
    } else if (namein(x.raw, dynNames, std::size(dynNames))) {
      x.dyn = true;
      newdyn = i;
    }
  }
  int oldeq, olddyn[2];
  {
    // The three slots are replaced under one lock, and the old values are kept to find out below
    // what has moved. Dynamics section 1 is always cleared here; only section 0 is given an
    // insert.
    SCOPEDLOCK hold(s.insertTableLock);
    oldeq = s.eqSlot[t].exchange(neweq);
    olddyn[0] = s.dynSlot[t][0].exchange(newdyn);
    olddyn[1] = s.dynSlot[t][1].exchange(-1);
  }
  // True while EqDynFunction is switching a bypass on this channel itself. The on states are then
  // not posted back to the console that sent the change.
  const bool echo = t == s.eqDynEchoChannel.load(std::memory_order_acquire);
  const int current = s.currentSlot.load(std::memory_order_acquire);
  for (int i = 0; i < INSERTS; ++i) {
    INSERT& x = ins[i];
    PLUGINDESCR d;
    if (x.empty) {
      d.settitle("");
      d.flags = PLUGINFLAG_NOPAGE;
      d.classes = 0;
    } else {
      d.settitle(x.display.c_str());
      d.flags = 0;
      d.classes = 2;
      pageparams(d, names);
    }
    int c = s.pluginCount.load(std::memory_order_acquire);
    while (c < i + 1 && !s.pluginCount.compare_exchange_weak(c, i + 1, std::memory_order_acq_rel)) {
    }
    const int number = t * 5 + HUIENGSTATE::FIRSTINSERTNUMBER + i;
    describe(number, d, false);
    {
      // This table has no channel index: it holds the names for the plug-in channel only, and
      // PluginPage takes its title from it.
      SCOPEDLOCK hold(s.pluginNamesLock);
      s.insertNames[i] = x.empty ? "" : x.display.c_str();
    }
    if (!echo) {
      Post("Mc%dI%dp=0,%d", t, i, x.on ? 1 : 0);
      postparamtext(t, i, 0, x.on ? "On" : "Off");
      s.insertOn[t][i].store(x.on ? 1 : 0, std::memory_order_release);
    }
    if (x.eq) {
      // Work is requested only when the insert has moved to a slot other than the current one; if
      // it landed on the current slot, nothing has to be made current.
      if (i != oldeq && i != current) requestcurrent("MCCse10");
      // This line carries the bypass sense, 0 for on and 1 for off, the reverse of the insert's
      // own p=0 line above. The "@" marks a value whose insert is not the current slot.
      if (!echo) Post("Mc%dE=%s%d", t, current == i ? "" : "@", x.on ? 0 : 1);
    } else if (x.dyn) {
      if (i != olddyn[0] && i != current) requestcurrent("MCCse11");
      if (!echo) Post("Mc%dD%dO=%s%d", t, 0, current == i ? "" : "@", x.on ? 0 : 1);
    }
    Post("Mc%dI%di=%d", t, i, number);
    s.insertPluginId[t][i].store(number, std::memory_order_release);
  }
  // A moved, new or removed EQ makes the band gains shown so far stale, so every band gets a
  // marked 48 in their place. The dynamics sections are reset in the same way below.
  if (neweq != oldeq)
    for (int b = 0; b < EQBANDS; ++b) Post("Mc%de%dG=%s%d", t, b, "@", 48);
  const int newdyns[2] = {newdyn, -1};
  for (int d = 0; d < 2; ++d)
    if (newdyns[d] != olddyn[d]) {
      Post("Mc%dD%dP%d=0", t, d, 1);
      Post("Mc%dD%dP%d=%s0", t, d, 0, "@");
    }
  Post(neweq != -1 ? "Mc%dXe=1" : "Mc%dXe=0", t);
  for (int d = 0; d < 2; ++d) Post("Mc%dXd%d=%d", t, d, newdyns[d] != -1 ? 1 : 0);
}

void HuiToTeskCallback::PluginPage(int t) {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  const int slot = s.currentSlot.load(std::memory_order_acquire);
  // State 3 is the one in which PluginPageState requests a list scan; page displays arriving
  // during it are not passed on as the insert's page.
  if (m == nullptr || s.pluginPageState.load(std::memory_order_acquire) == 3 || t != m->GetPluginChannel() ||
      !validslot(slot))
    return;
  if (!validchannel(t)) {
    // -1: the DAW's plug-in window is on a track no console channel carries (or on none), an
    // ordinary state with nothing to show; only another number is a fault worth a line.
    if (t != -1) trace("plug-in page of channel %d outside 0-287 ignored", t);
    return;
  }
  int c = s.pluginCount.load(std::memory_order_acquire);
  while (c < slot + 1 && !s.pluginCount.compare_exchange_weak(c, slot + 1, std::memory_order_acq_rel)) {
  }
  ASTRING names[8];
  readparamnames(names);
  const int page = m->GetCurrentPage();
  char pagetext[16];
  // The console counts pages from 1, so page 0 is sent as "1". A negative page, meaning none, is
  // sent as "0".
  std::snprintf(pagetext, sizeof pagetext, "%d", page >= 0 ? page + 1 : 0);
  PLUGINDESCR d;
  {
    SCOPEDLOCK hold(s.pluginNamesLock);
    d.settitle(s.insertNames[slot]);
  }
  d.flags = 0;
  d.classes = 2;
  pageparams(d, names);
  describe(t * 5 + HUIENGSTATE::FIRSTINSERTNUMBER + slot, d, false);
  postparamtext(t, slot, 6, pagetext);
  // Positions without a name on this page would otherwise keep the text of the page before.
  // Position 0, for example, clears parameter 9.
  for (int k = 0; k < 8; ++k)
    if (names[k].isempty()) postparamtext(t, slot, paramPosition[k], "");
  ShowPluginWindow(-1);
}

void HuiToTeskCallback::EqDynInOut(int t, int i, int on) {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  // The echo channel is tested here for the same reason as in InsertDisplay: EqDynFunction sets it
  // around its own bypass calls.
  if (m == nullptr || t == s.eqDynEchoChannel.load(std::memory_order_acquire) || t != m->GetPluginChannel()) return;
  if (!validchannel(t) || !validslot(i)) {
    trace("insert %d of channel %d outside its table ignored", i, t);
    return;
  }
  const bool current =
      s.currentSlot.load(std::memory_order_acquire) == i && s.consoleChannel.load(std::memory_order_acquire) == t;
  const char* mark = current ? "" : "@";
  if (i == s.eqSlot[t].load(std::memory_order_acquire)) Post("Mc%dE=%s%d", t, mark, on ? 0 : 1);
  if (i == s.dynSlot[t][0].load(std::memory_order_acquire)) Post("Mc%dD%dO=%s%d", t, 0, mark, on ? 0 : 1);
  if (i == s.dynSlot[t][1].load(std::memory_order_acquire)) Post("Mc%dD%dO=%d", t, 1, on ? 0 : 1);
  Post("Mc%dI%dp=0,%d", t, i, on ? 1 : 0);
  postparamtext(t, i, 0, on ? "On" : "Off");
  s.insertOn[t][i].store(on ? 1 : 0, std::memory_order_release);
}

void HuiToTeskCallback::ChannelInserts(int shown) {
  S().pluginWindowByDaw.store(shown ? 1 : 0, std::memory_order_release);
  ShowPluginWindow(shown ? 1 : 0);
}

void HuiToTeskCallback::PluginSyncProgress(int index, const char* name, const char* fullname, const ASTRING* names,
                                           int count) {
  HUIENGSTATE& s = S();
  // During a list scan, entries whose name starts with '>' are not stored as plug-ins, though they
  // still advance the progress. Outside a scan every entry is described, also one with a null
  // name.
  if (!(s.pluginListScanning.load(std::memory_order_acquire) && name != nullptr && name[0] == '>'))
    DescribeFullPlugin(Host(), name, fullname, index, names, count);
  // The remainder keeps a non-negative index within 0 to 98, so only the 100 that ResyncPluginList
  // posts at its end can read as complete.
  Post("PDP=%d", index % 99);
}

void HuiToTeskCallback::ParameterDisplay(int t, int i, int pos, const char* text, int numeric) {
  HUIENGSTATE& s = S();
  // Positions run from 0 to 63, eight pages of eight. The check also protects the lookup of pos %
  // 8 and the slot tables below.
  if (!validchannel(t) || !validslot(i) || pos < 0 || pos >= 64) {
    trace("parameter display %d of channel %d insert %d outside its table ignored", pos, t, i);
    return;
  }
  if (s.insertPluginId[t][i].load(std::memory_order_acquire) < 0) return;
  if (text == nullptr) text = "";
  if (i == s.currentSlot.load(std::memory_order_acquire)) postparamtext(t, i, paramPosition[pos % 8], text);
  // strtof reads the leading number and stops at the unit, so the unit has to be looked for in the
  // text separately. Non-numeric text counts as 0.
  float x = numeric ? std::strtof(text, nullptr) : 0.0f;
  if (i == s.eqSlot[t].load(std::memory_order_acquire)) {
    int kind = 4, band = -1;
    // Finds which of the five position tables holds the number and for which band. Kind 4 with
    // band -1 means no match and leads to the empty default case.
    for (int b = 0; b < EQBANDS && band < 0; ++b) {
      if (pos == eqGain[b]) kind = 0, band = b;
      else if (pos == eqFreq[b]) kind = 1, band = b;
      else if (pos == eqQ[b]) kind = 2, band = b;
      else if (pos == eqOn[b]) kind = 3, band = b;
      else if (pos == eqType[b]) kind = 6, band = b;
    }
    if (band < 0 && pos == EQOVERALL) kind = 5;
    if (band >= 0) {
      s.currentEqBand.store(band, std::memory_order_release);
      // The reported band becomes the current one: its five lines are sent unmarked and those of
      // the other bands with "@".
      for (int b = 0; b < EQBANDS; ++b) {
        const char* mark = b == band ? "" : "@";
        Post("Mc%de%dG=%s", t, b, mark);
        Post("Mc%de%dF=%s", t, b, mark);
        Post("Mc%de%dQ=%s", t, b, mark);
        Post("Mc%de%dO=%s", t, b, mark);
        Post("Mc%de%dT=%s", t, b, mark);
      }
    }
    HUIManager* m = HuiEngineManager();
    switch (kind) {
      case 0:
        Post("Mc%de%dG#%f", t, band, x);
        break;
      case 1:
        // "1.5k" is read as 1.5 and becomes 1500, so the limits below compare in hertz.
        if (contains(text, 'k')) x *= 1000.0f;
        Post("Mc%de%dF#%f", t, band, x);
        if (!workingconfig.zembo && m != nullptr) {
          // Keeps the band's switch in line with its frequency: band 6 should be on below 20000
          // and band 0 above 20. One step is sent only when the switch disagrees. At 20000
          // exactly, band 6 should be off, so a step goes out if it is still on.
          if (band == 6 && (m->GetParameterSwitch(t, i, eqOn[6]) != 0) != (x < 20000.0f))
            m->SetPluginParameter(t, i, eqOn[6], 1);
          if (band == 0 && (m->GetParameterSwitch(t, i, eqOn[0]) != 0) != (x > 20.0f))
            m->SetPluginParameter(t, i, eqOn[0], 1);
        }
        break;
      case 2:
        Post("Mc%de%dQ#%f", t, band, x);
        break;
      case 3:
        Post(std::strncmp(text, " Out", 4) == 0 || std::strncmp(text, " Off", 4) == 0 ? "Mc%de%dO=0" : "Mc%de%dO=1", t,
             band);
        break;
      case 6: {
        int type = -1;
        // The texts are matched with their leading space. A shelf is type 1 on band 1 and type 3
        // on the other bands. An unknown text leaves the type at -1, and nothing is posted.
        if (std::strncmp(text, " Pea", 4) == 0) type = 2;
        else if (std::strncmp(text, " She", 4) == 0) type = band == 1 ? 1 : 3;
        else if (std::strncmp(text, " Not", 4) == 0) type = 5;
        else if (std::strncmp(text, " HiP", 4) == 0) type = 0;
        else if (std::strncmp(text, " LoP", 4) == 0) type = 4;
        if (type >= 0) Post("Mc%de%dT=%d", t, band, type);
        break;
      }
      case 5:
        Post("Mc%dG=%d", t, truncatevalue(x));
        break;
      default:
        break;
    }
    return;
  }
  for (int d = 0; d < 2; ++d) {
    if (i != s.dynSlot[t][d].load(std::memory_order_acquire)) continue;
    const int page = pos / 8;
    // Parameters 2 and 4 can be reached from page 0 and page 1, so they stay unmarked on both. The
    // others are unmarked only on the single page that holds them.
    const char* mark01 = page == 0 || page == 1 ? "" : "@";
    const char* mark0 = page == 0 ? "" : "@";
    const char* mark1 = page == 1 ? "" : "@";
    Post("Mc%dD%dP%d=%s", t, d, 2, mark01);
    Post("Mc%dD%dP%d=%s", t, d, 4, mark01);
    Post("Mc%dD%dP%d=%s", t, d, 1, mark0);
    Post("Mc%dD%dP%d=%s", t, d, 7, mark0);
    Post("Mc%dD%dP%d=%s", t, d, 6, mark1);
    Post("Mc%dD%dP%d=%s", t, d, 0, mark1);
    if (pos >= 16) continue;
    const int p = dynParamOfPos[d][pos];
    if (p < 0) continue;
    float y = x;
    // Parameter 2 is posted in milliseconds, so a text of 300 with a 'u' in its unit becomes 0.3.
    // Parameter 4 is too, so 1.5 without an 'm' is taken as seconds and becomes 1500. Parameter 1
    // goes out as read and the rest times 100.
    if (p == 2) {
      if (contains(text, 'u')) y /= 1000.0f;
    } else if (p == 4) {
      if (!contains(text, 'm')) y *= 1000.0f;
    } else if (p != 1) {
      y *= 100.0f;
    }
    Post("Mc%dD%dP%d#%f", t, d, p, y);
    if (p == 2) logline("Dyn Attack: %s %f %s", text, y, contains(text, 'u') ? "us" : "ms");
  }
}

void HuiToTeskCallback::SendExists(int t, int a, int b) {
  HUIENGSTATE& s = S();
  // Stays -1 unless insert a is the channel's EQ, and then no channel matches in the loop.
  // Otherwise only the band of channel t whose page is b gets 0, and all other channel and band
  // pairs get 1.
  const int e = validchannel(t) && validslot(a) && a == s.eqSlot[t].load(std::memory_order_acquire) ? t : -1;
  for (int c = 0; c < CHANNELS; ++c)
    for (int band = 0; band < EQBANDS; ++band)
      Post(c == e && b == bandPage[band] ? "Mc%dXE%d=0" : "Mc%dXE%d=1", c, band);
  const int current = s.consoleChannel.load(std::memory_order_acquire);
  for (int d = 0; d < 2; ++d) {
    if (t == current && validchannel(current) && validslot(a) && a == s.dynSlot[current][d].load()) {
      // The console parameter numbers of the direct-entry positions are all unassigned:
      // those lines name no console object and are not posted.
      continue;
    }
    for (int k = 0; k < 8; ++k) Post("SD%ds%d=%d", d, k, 1);
  }
}

// ---------------------------------------------------------------- engine functions

void PluginParameter(int slot, int p2, double v, bool delta) {
  HUIManager* mp = HuiEngineManager();
  if (mp == nullptr) return;
  HUIManager& m = *mp;
  HUIENGSTATE& s = S();
  if (s.pluginPageState.load(std::memory_order_acquire) == 3) return;
  const int c = m.GetPluginChannel();
  const int current = s.consoleChannel.load(std::memory_order_acquire);
  if (c != current) {
    TraceNotPluginChannel(current, c);
    return;
  }
  if (!validchannel(c) || !validslot(slot) || p2 < 0 || p2 >= PARAMS) {
    trace("plug-in parameter %d of insert %d on channel %d outside its table ignored", p2, slot, c);
    return;
  }
  if (!std::isfinite(v)) {
    trace("plug-in parameter value %f ignored", v);
    return;
  }
  SCOPEDLOCK hold(s.engineJobLock);
  // Bypass is a state and not a movement, so it is handled before the step arithmetic and leaves
  // the encoder memory alone.
  if (p2 == 0) {
    m.SetPluginBypass(c, slot, delta ? v > 0 : v != 0);
    return;
  }
  int steps = 0;
  if (delta) {
    if (!ToInt(v, -1000000, 1000000, &steps, "plug-in step")) return;
  } else {
    steps = EncoderSteps(c, p2 + 10, v, 1.0);
  }
  if (steps == 0) return;
  if (p2 == 2) {
    ShowPluginWindow(delta ? (v > 0 ? 1 : 0) : (v != 0 ? 1 : 0));
  } else if (p2 == 6) {
    // A delta moves one page whatever its size, while a position moves one page for every four
    // steps counted in this call.
    m.StepPluginPage(current, delta ? (steps > 0 ? 1 : -1) : steps / 4);
  } else {
    const int mm = paramMap[p2];
    if (mm < 0) {
      trace("plugin parm :%d not mapped", p2);
    } else if (mm % 2 == 0) {
      m.PressKey(KEY_PARAMSELECT + mm / 2, 2);
    } else if (s.insertPluginId[c][slot].load(std::memory_order_acquire) >= 0) {
      const int page = m.GetCurrentPage();
      // Adds the page to the place on it: parameter 8 is position 1, which on page 2 is 1 + 16 =
      // 17. A negative page counts as page 0.
      m.SetPluginParameter(c, slot, mm + 8 * (page > 0 ? page : 0), steps);
      if (!delta) trace("Plugin parm changed dif = %d", steps);
    }
  }
}

void PluginPageState(double v) {
  HUIENGSTATE& s = S();
  int state = 0;
  if (!ToInt(v, 0, 1000, &state, "plug-in page state")) return;
  SCOPEDLOCK hold(s.engineJobLock);
  // Leaving state 3 first stops a running list scan and lets an instantiation finish, so that the
  // new state doesn't take effect while either is still driving the DAW.
  if (s.pluginPageState.load(std::memory_order_acquire) == 3) {
    pluginwait();
    instantiationwait();
  }
  s.pluginPageState.store(state, std::memory_order_release);
  if (state == 2) {
    instantiationwait();
    SCOPEDLOCK cur(s.mixCurrentLock);
    s.requestedPage = 0;
    s.requestTime = HuiNow();
    trace("MCCse8");
    s.mixCurrentEvent.set();
  } else if (state == 3) {
    // The order matters: the old scan must be idle before the abort flag is cleared, or it would
    // miss the request to stop, and the flag must be clear before the event starts the new scan.
    pluginwait();
    s.pluginScanAbort.store(0, std::memory_order_release);
    s.resyncRequestEvent.set();
  }
}

void PluginWindowFunction(int slot, double v) {
  if (slot != S().currentSlot.load(std::memory_order_acquire)) return;
  if (!std::isfinite(v)) {
    trace("plug-in window %f ignored", v);
    return;
  }
  // -1 keeps the window as it is and 0 hides it; any other value shows it, so that a key of
  // more than two states shows the window in each of its lit states.
  const int32_t n = truncatevalue(v);
  ShowPluginWindow(n == -1 ? -1 : n != 0 ? 1 : 0);
}

void EqDynFunction(int function, const int32_t* params, double v) {
  HUIManager* mp = HuiEngineManager();
  if (mp == nullptr) return;
  HUIManager& m = *mp;
  HUIENGSTATE& s = S();
  const int p1 = params[0], p2 = params[1];
  // Handled ahead of the range check below, since a section outside 0 and 1 is a legal value here.
  if (function == 13) {
    tracechan2("XX engfunc mix curdyn");
    if (m.GetPluginChannel() != s.consoleChannel.load(std::memory_order_acquire)) return;
    // Any section is stored, as the console sends it: one without positions (only 0 and 1
    // have them) switches the dynamics direct entry off until section 0 or 1 is selected.
    const int section = truncatevalue(v);
    s.currentDyn.store(section, std::memory_order_release);
    if (section >= 0 && section <= 1 && validchannel(p1) &&
        s.dynSlot[p1][section].load(std::memory_order_acquire) != -1 && channelcheck(m, p1))
      // On the HUI detail channel: it comes with every DAW update and would flood the plain log.
      tracechan2("TESK: Select current DYN.. %d", section);
    return;
  }
  int iv = 0;
  if (!ToInt(v, -1000000, 1000000, &iv, "EQ or dynamics value")) return;
  const int on = iv != 0 ? 1 : 0;
  switch (function) {
    case 8: {
      tracechan2("XX engfunc mix eqon");
      trace("XX Tesk is turning EQ to %s chan : %d", on ? "ON" : "Bypass", p1);
      if (!channelcheck(m, p1)) return;
      const int slot = s.eqSlot[p1].load(std::memory_order_acquire);
      if (slot < 0) return;
      SCOPEDLOCK hold(s.engineJobLock);
      // Set just around the bypass call, so that InsertDisplay and EqDynInOut hold back the
      // resulting on states. It has to return to -1 afterwards, or later changes made in the DAW
      // on this channel would stay unposted.
      s.eqDynEchoChannel.store(p1, std::memory_order_release);
      m.SetPluginBypass(p1, slot, !on);
      s.eqDynEchoChannel.store(-1, std::memory_order_release);
      return;
    }
    case 14: {
      tracechan2("XX engfunc mix dynon");
      if (!channelcheck(m, p1)) return;
      if (p2 < 0 || p2 > 1) {
        trace("dynamics section %d outside 0-1 ignored", p2);
        return;
      }
      SCOPEDLOCK hold(s.engineJobLock);
      s.eqDynEchoChannel.store(p1, std::memory_order_release);
      const int slot = s.dynSlot[p1][p2].load(std::memory_order_acquire);
      if (slot >= 0) m.SetPluginBypass(p1, slot, !on);
      s.eqDynEchoChannel.store(-1, std::memory_order_release);
      return;
    }
    case 12: {
      tracechan2("XX engfunc mix eqbon band %d", p2);
      if (!channelcheck(m, p1)) return;
      const int slot = s.eqSlot[p1].load(std::memory_order_acquire);
      if (slot < 0) return;
      if (p2 < 0 || p2 >= EQBANDS) {
        trace("EQ band %d outside 0-6 ignored", p2);
        return;
      }
      s.eqPage.store(eqOn[p2] / 8, std::memory_order_release);
      moveposition(m, p1, slot, eqOn[p2], iv);
      return;
    }
    case 20: {
      if (!validchannel(p1) || s.eqSlot[p1].load(std::memory_order_acquire) < 0 || !channelcheck(m, p1)) return;
      if (iv < 0 || iv >= EQBANDS) {
        trace("EQ band %d outside 0-6 ignored", iv);
        return;
      }
      s.currentEqBand.store(iv, std::memory_order_release);
      return;
    }
    default:
      return;
  }
}

void EqDynStep(int function, const int32_t* params, double delta) {
  HUIManager* mp = HuiEngineManager();
  if (mp == nullptr) return;
  HUIManager& m = *mp;
  HUIENGSTATE& s = S();
  const int p1 = params[0], p2 = params[1], p3 = params[2];
  int amount = 0;
  if (!ToInt(delta, -1000000, 1000000, &amount, "EQ or dynamics step")) return;
  if (m.GetPluginChannel() != s.consoleChannel.load(std::memory_order_acquire)) {
    TraceNotPluginChannel(s.consoleChannel.load(), m.GetPluginChannel());
    return;
  }
  if (!validchannel(p1)) return;
  if (function >= 4 && function <= 6) {
    const int slot = s.eqSlot[p1].load(std::memory_order_acquire);
    if (slot < 0 || !channelcheck(m, p1)) return;
    if (p2 < 0 || p2 >= EQBANDS) {
      trace("EQ band %d outside 0-6 ignored", p2);
      return;
    }
    const int pos = function == 4 ? eqGain[p2] : function == 5 ? eqFreq[p2] : eqQ[p2];
    // On the HUI detail channel: it comes with every DAW update and would flood the plain log.
    if (function == 6) tracechan2("**** DIRECT EQQ, chan = %d , band = %d, val = %d", p1, p2, amount);
    s.eqPage.store(pos / 8, std::memory_order_release);
    moveposition(m, p1, slot, pos, amount);
  } else if (function == 8) {
    if (p2 < 0 || p2 > 1 || p3 < 0 || p3 > 7) {
      trace("dynamics section %d parameter %d outside their table ignored", p2, p3);
      return;
    }
    const int slot = s.dynSlot[p1][p2].load(std::memory_order_acquire);
    if (slot < 0) return;
    // On the HUI detail channel: it comes with every DAW update and would flood the plain log.
    tracechan2("**** DIRECT DYN PARM, chan = %d, slot = %d, parm = %d, val = %f", p1, p2, p3, delta);
    // Once page 1 is in use, section 0 parameter 2 goes from position 5 to 13, and 13 / 8 stores
    // page 1 again, so the choice lasts until a position on page 0 is used.
    const int pos = dynpagerule(dynDirect[p2][p3]);
    s.dynPage.store(pos / 8, std::memory_order_release);
    moveposition(m, p1, slot, pos, amount);
  }
}

// Outside the plug-in window, entries 0 to 7 are the current dynamics section and 8 to 14 the EQ.
// In the plug-in window the same number is the descriptor parameter of the current insert instead,
// so one knob has two meanings depending on inPluginWindow.
void DirectEntry(int f, double v, bool scaled) {
  HUIManager* mp = HuiEngineManager();
  if (mp == nullptr) return;
  HUIManager& m = *mp;
  HUIENGSTATE& s = S();
  const int c = m.GetPluginChannel();
  const int current = s.consoleChannel.load(std::memory_order_acquire);
  if (c != current) {
    TraceNotPluginChannel(current, c);
    return;
  }
  if (!validchannel(c) || f < 0 || f > 14) {
    trace("direct entry %d on channel %d outside its table ignored", f, c);
    return;
  }
  if (!std::isfinite(v)) return;
  // The console's selected EQ band (a host without a console keeps the last one).
  if (auto* host = dynamic_cast<ENGDATA*>(CB().Host())) {
    SCOPEDLOCK hold(host->core.consolelock);
    s.currentEqBand.store(host->core.selectedeqband, std::memory_order_release);
  }
  const int band = s.currentEqBand.load(std::memory_order_acquire);
  if (!s.inPluginWindow.load(std::memory_order_acquire)) {
    int pos = -1, slot = -1;
    double scale = 0.4;
    if (f >= 8) {
      const bool bandok = band >= 0 && band < EQBANDS;
      switch (f) {
        case 8:
          pos = bandok ? eqGain[band] : -1;
          // Positions 48 and 56 take only single steps, so their scale is coarse: 20 units of
          // travel make one step, where 0.4 would give 8.
          scale = pos == 48 || pos == 56 ? 0.05 : 0.4;
          break;
        case 9:
          pos = bandok ? eqFreq[band] : -1;
          break;
        case 10:
          pos = bandok ? eqQ[band] : -1;
          scale = 0.5;
          break;
        case 11:
          pos = bandok ? eqType[band] : -1;
          scale = 0.5;
          break;
        case 12:
          // Entries 12 and 13 always go to positions 59 and 51, the frequencies of bands 6 and 0,
          // whichever band is selected.
          pos = 59;
          break;
        case 13:
          pos = 51;
          break;
        default:
          pos = EQOVERALL;
          break;
      }
      if (f <= 11 && !bandok) trace("direct entry %d: EQ band %d outside 0-6 ignored", f, band);
      // No band, no page change: the page the user is on stays rather than jumping to page 0.
      if (pos >= 0) s.eqPage.store(pos / 8, std::memory_order_release);
      slot = s.eqSlot[c].load(std::memory_order_acquire);
    } else {
      const int dyn = s.currentDyn.load(std::memory_order_acquire);
      if (dyn != 0 && dyn != 1) return;
      pos = dynpagerule(dynEntry[dyn][f]);
      s.dynPage.store(pos / 8, std::memory_order_release);
      slot = s.dynSlot[c][dyn].load(std::memory_order_acquire);
      scale = dynScale[dyn][f];
    }
    int amount = 0;
    // The encoder memory is kept under channel 0 for each entry, so it is shared by all channels,
    // bands and sections.
    if (scaled)
      amount = EncoderSteps(0, f + 27, v, scale);
    else if (!ToInt(v, -1000000, 1000000, &amount, "direct entry"))
      return;
    // Tested only after the steps were worked out, so the stored encoder position follows the knob
    // even without an insert, and the first move after one appears doesn't jump.
    if (slot < 0 || pos < 0) return;
    // These two positions respond to upward movement only, with a single step however far the knob
    // went.
    if (pos == 48 || pos == 56) {
      if (amount > 0) moveposition(m, c, slot, pos, 1);
    } else if (amount != 0) {
      moveposition(m, c, slot, pos, amount);
    }
    return;
  }
  const int slot = s.currentSlot.load(std::memory_order_acquire);
  if (!validslot(slot)) return;
  // In the plug-in window too setvalue2 9 (unscaled) moves by its value as it is: it carries
  // the steps the knob turned since its last send, where function 52 carries the encoder's
  // position. Taken for a position by the encoder arithmetic, a knob turned step by step
  // would move the parameter at its first step only.
  int amount = 0;
  if (scaled)
    amount = EncoderSteps(0, f + 27, v, 1.0);
  else if (!ToInt(v, -1000000, 1000000, &amount, "direct entry"))
    return;
  if (amount == 0) return;
  // Taken only now because the branch above uses moveposition, which takes the same lock itself.
  SCOPEDLOCK hold(s.engineJobLock);
  if (f == 6) {
    m.TurnMasterVpot(VPOT_PAGES, amount);
  } else if (f == 2) {
    ShowPluginWindow(amount > 0 ? 1 : 0);
  } else if (f == 0) {
    m.SetPluginBypass(c, slot, amount > 0);
  } else if (paramMap[f] >= 0) {
    const int page = m.GetCurrentPage();
    m.SetPluginParameter(c, slot, paramMap[f] + 8 * (page > 0 ? page : 0), amount);
  }
}

// ---------------------------------------------------------------- the two plug-in loops

void ResyncPluginList() {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  // From here until the end pluginwait blocks, so the event must be set again on every way out,
  // also when no list is read.
  s.resyncIdleEvent.reset();
  trace("RESYNC PLUGINS START ---------------------------------------------------");
  PLUGINDESCR empty;
  empty.settitle("");
  empty.flags = 0;
  empty.classes = 0;
  empty.setcount(1);
  setparam(empty, 0, "Bypass", SWITCHSTEPS);
  for (int n = 0; n < 4; ++n) describe(n, empty, false);
  const int count = s.pluginCount.load(std::memory_order_acquire);
  // Each list entry known so far is overwritten with an empty one, since the scan may bring a
  // different list. The last argument is true while more entries follow and false on the last.
  for (int i = 0; i < count && i < PLUGINS; ++i) describe(16 * i, empty, i != count - 1);
  CB().Post("PDP=%d", 20);
  const int c = m != nullptr ? m->GetPluginChannel() : -1;
  if (validchannel(c)) {
    const int slot = s.channelSlot[c].load(std::memory_order_acquire);
    s.currentSlot.store(slot, std::memory_order_release);
    m->SetCurrentInsertSlot(slot);
    // Set only around the scan, because PluginSyncProgress skips the '>' names for as long as it
    // is on.
    s.pluginListScanning.store(1, std::memory_order_release);
    m->FindPluginNames(c, slot, &s.pluginScanAbort);
    s.pluginListScanning.store(0, std::memory_order_release);
  } else {
    trace("plug-in list not read: no plug-in channel (%d) yet", c);
  }
  CB().Post("PDP=%d", 100);
  trace("RESYNC PLUGINS END ---------------------------------------------------");
  // The request is reset before the loop reports idle. PluginPageState waits for idle before it
  // sets a new request, so a reset after that could wipe out the new one.
  s.resyncRequestEvent.reset();
  s.resyncIdleEvent.set();
}

void InstantiateRequested() {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  const int c = s.instantiateChannel.load(std::memory_order_acquire);
  const int slot = s.instantiateSlot.load(std::memory_order_acquire);
  const int p = s.instantiatePlugin.load(std::memory_order_acquire);
  s.instantiating.store(1, std::memory_order_release);
  // Plug-in number 0 means emptying the insert; otherwise the number divided by 16 is the list
  // number, so 160 is entry 10.
  if (m == nullptr || !validchannel(c) || !validslot(slot) || p < 0 || p / 16 >= PLUGINS) {
    trace("instantiation of plug-in %d on channel %d insert %d outside their tables ignored", p, c, slot);
  } else {
    // The insert shows a loading or unloading number in the meantime. It is replaced below by the
    // insert's own number, or by the not-found number when the DAW refuses.
    CB().Post("Mc%dI%di=%d", c, slot, p != 0 ? NUMBER_LOADING : NUMBER_UNLOADING);
    pluginwait();
    CB().Post("PPA=1");
    ASTRING name;
    if (p != 0) {
      // The name is copied under the lock and the lock released before the plug-in is loaded, so
      // the name tables aren't held during that call.
      SCOPEDLOCK hold(s.pluginNamesLock);
      name = s.pluginHuiName[p / 16];
    }
    if (m->InstantiatePlugin(c, slot, p != 0 ? static_cast<const char*>(name) : nullptr)) {
      CB().Post("Mc%dI%di=%d", c, slot, c * 5 + HUIENGSTATE::FIRSTINSERTNUMBER + slot);
      m->InsertDisplay(0, 0);
    } else {
      trace("instantiation failed");
      CB().Post("Mc%dI%di=%d", c, slot, NUMBER_NOTFOUND);
    }
    HuiSleep(INSTANTIATEPAUSEMS);
    CB().Post("PPA=0");
  }
  // The request event is reset before the claim is let go: a new request may be stored and
  // its event set as soon as instantiating is 0, and a reset after that would lose it.
  s.instantiateRequestEvent.reset();
  s.instantiating.store(0, std::memory_order_release);
  // Set after the claim is cleared, so a waiter that wakes finds instantiating at 0. A refused
  // request comes through here too; otherwise its waiters would sit out the whole limit.
  s.instantiateDoneEvent.set();
}
