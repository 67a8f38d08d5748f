// Bodies of the selected-channel function knobs (ANCIL/UPPER/UKNOBS) and the active-parameter
// knob (ANCIL/UPPER/ACTIVEPARM): both re-centre before every turn, so their setters read the
// turn as a relative step and use it by the open page (function mode): the octets of an IP
// address, the machine page's time codes and arm offsets, a plug-in parameter, the mic
// pre-amp, the selected channel's dynamics and EQ, the scene lists, the bus formats, the
// configuration rows, the versions pages, or the engine's direct knobs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "config/expr.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/outside.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/knobs.h"
#include "objects/links.h"
#include "objects/mirror.h"
#include "objects/pots.h"
#include "objects/workeq.h"

namespace {

// The paths are resolved to type numbers at compile time, since pagetypes is constexpr; the
// constant table eqknobs below relies on that.
struct PAGETYPES {
  int uknobs = typeofpath("ANCIL/UPPER/UKNOBS");
  int activeparm = typeofpath("ANCIL/UPPER/ACTIVEPARM");
  int activeparmsw = typeofpath("ANCIL/UPPER/ACTIVEPARMSW");
  int eqband = typeofpath("SELECT/EQBAND");
  int eqbandsel = typeofpath("SELECT/EQBAND/SEL");
  int eqbandon = typeofpath("SELECT/EQBAND/ON");
  int eqgain = typeofpath("SELECT/EQBAND/GAIN");
  int eqfreq = typeofpath("SELECT/EQBAND/FREQUENCY");
  int eqq = typeofpath("SELECT/EQBAND/Q");
  int eqtype = typeofpath("SELECT/EQBAND/EQTYPE");
  int eqoverall = typeofpath("SELECT/EQGAIN");
  int insident = typeofpath("SELECT/INSERT/IDENT");
  int insparm = typeofpath("SELECT/INSERT/PARM");
  int machines = typeofpath("MACHINEPAGE/MACHINES");
  int timecodes = typeofpath("MACHINEPAGE/MACHINES/TIMECODES");
  int timecode = typeofpath("MACHINEPAGE/MACHINES/TIMECODE");
  int tctype = typeofpath("MACHINEPAGE/MACHINES/TCTYPE");
  int arm = typeofpath("MACHINEPAGE/MACHINES/ARM");
  int tcbuttons = typeofpath("MACHINEPAGE/TCBUTTONS");
  int fieldtype = typeofpath("XPORT/FIELD/TYPE");
  int auxtype = typeofpath("XPORT/AUX/TYPE");
  int fadetime = typeofpath("SELECT/SCENE/FADETIME");
  int pantime = typeofpath("SELECT/SCENE/PANTIME");
  int ftimesel = typeofpath("SELECT/SCENE/FTIMESEL");
  int scenestore = typeofpath("SCENEPAGE/STORE");
  int vfdbrite = typeofpath("MONLOWER/VFDBRITE");
  int workchan = typeofpath("WORK/CHAN");
  int directknob = typeofpath("SELECT/DIRECT/KNOB");
  int diverge = typeofpath("SELECT/FIELD/DIVERGE");
  int fieldsub = typeofpath("SELECT/FIELD/SUB");
  int dynparm = typeofpath("SELECT/DYN/PARM");
  int auxlevel = typeofpath("SELECT/AUXSEND/LEVEL");
};
constexpr PAGETYPES pagetypes{};

// Function modes (pages) the knobs serve.
constexpr int FMODE_CHANNEL = 0;
constexpr int FMODE_ENABLE = 5;
constexpr int FMODE_CUELIST = 6;
constexpr int FMODE_DEST = 7;
constexpr int FMODE_MIC = 15;
constexpr int FMODE_SOFTWARE = 19;
constexpr int FMODE_FIRMWARE = 20;
constexpr int FMODE_PANELS = 21;
constexpr int FMODE_CONFIG = 33;
constexpr int FMODE_NETWORK = 35;
constexpr int FMODE_MIXFORMAT = 38;
constexpr int FMODE_AUXFORMAT = 39;
constexpr int FMODE_PLUGIN = 42;
constexpr int FMODE_EQ = 51;
constexpr int FMODE_DYN = 52;
constexpr int FMODE_MACHINE = 79;
// The parameter row type of an IP address.
constexpr int ROWTYPE_IP = 8;

// Dynamics parameter of function knobs 0..7.
constexpr int dynknobparm[8] = {2, 4, 1, 7, 0, 0, 6, 6};
// The direct engine knob of a dynamics parameter, by row (0, 1) and column 0..7.
constexpr int dyndirect[2][8] = {{4, 2, 0, 16, 1, 5, 6, 3}, {4, 2, 0, 5, 1, 6, 3, 7}};
// Element asked for when the active parameter has no direct knob. The first row of dyndirect holds
// the same 16 at column 3, so that dynamics parameter is treated alike; setvalue tests the object
// it gets for null before stepping it.
constexpr int DIRECT_NONE = 16;

AOBJECT* object(int type, int i1 = 0, int i2 = 0, int i3 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2, i3) : nullptr;
}
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }
int countof(int type) { return thecore != nullptr ? thecore->countobjects(type) : 0; }
int arraycount(AOBJECT* o) { return thecore != nullptr && o != nullptr ? thecore->arraycount(o) : 0; }

// The value comes in as 64 bits so that a caller can add a step to a 32-bit value without overflow
// before the limits apply. With high below low the result is low: limits 0 and -1 give 0.
int32_t clampint(int64_t v, int64_t low, int64_t high) {
  return static_cast<int32_t>(std::max(low, std::min(v, high)));
}

// accumulator += x; the whole part (toward zero) is taken out and returned.
int32_t takefraction(double& accumulator, double x) {
  // Slow turns add up instead of being lost. With x = 0.4 three times the sums are 0.4, 0.8 and
  // 1.2: the calls return 0, 0 and 1, and 0.2 stays for the next turn. Turning down mirrors this,
  // because trunc rounds toward zero.
  accumulator += x;
  const double n = std::trunc(accumulator);
  // A sum that is no longer a finite number carries nothing further.
  accumulator = std::isfinite(accumulator) ? accumulator - n : 0.0;
  return truncatevalue(n);
}

// The plug-in descriptor of the current insert, null when the insert or its plug-in has
// none.
PLUGINDESCR* insertdescriptor() {
  // Goes from the selected insert to its ident value and looks that up among the plug-ins. Callers
  // have to expect null, which hasparm tests first.
  if (thecore == nullptr) return nullptr;
  AOBJECT* ident = object(pagetypes.insident, consolestate.insertsel);
  if (ident == nullptr || consolestate.insertsel < 0) return nullptr;
  PLUGINDESCR* d = nullptr;
  return thecore->plugins.lookup(ident->getvalue(), d) ? d : nullptr;
}
// The order of the tests matters: params[r] is read only once the descriptor, the row range and
// the array are known to be there. A row inside the count may still be an empty entry, which
// counts as no parameter.
bool hasparm(const PLUGINDESCR* d, int r) {
  return d != nullptr && r >= 0 && r < d->count && d->params != nullptr && d->params[r] != nullptr;
}

// The four bytes of a parameter row's IPv4 value (the first dotted number first).
void ipbytes(double value, uint8_t bytes[4]) {
  // The copy keeps memory order, so bytes[0] is the byte at the lowest address of the value.
  // configoctet uses one index o both to read this array and to name the octet to setparm.
  const uint32_t v = addressvalue(value);
  std::memcpy(bytes, &v, 4);
}

// Element m of the slot that holds member (its sibling of index m), null outside.
AOBJECT* memberat(AOBJECT* member, int m) {
  // The given member serves only to reach its parent and its slot; its own index plays no part.
  if (member == nullptr || member->parent == nullptr || member->type <= 0) return nullptr;
  return member->parent->member(objtype(member->type).slot, m);
}

// The mic pre-amp page's step of the active mic/pre parameter, scaled onto its range. The
// object is taken whatever its mask: knob 15 steps the phantom level, which no mask names.
void micstep(AOBJECT* knob, double& accumulator, int32_t d, CHANGE_ORIGIN origin,
             CHANGE_SOURCE source) {
  // The knob's range must not be 0 here; both setters return early for a range below 2. Example: a
  // parameter of 64 steps on a knob of range 1024 moves 8 * 64 / 1024 = 0.5 for a turn of 8, so
  // the second such turn changes it by one.
  AOBJECT* o = consolestate.micpreobject(consolestate.activeindex, CONSOLESTATE::MICPRE_ANYMASK);
  if (o == nullptr) return;
  const int32_t steps = std::max(o->range, 2);
  const int32_t n = takefraction(accumulator, d * static_cast<double>(steps) / knob->range);
  const int32_t v = clampint(static_cast<int64_t>(o->getvalue()) + n, 0, steps - 1);
  // At either end of the range a further turn changes nothing and sends nothing.
  if (v != o->getvalue()) o->setvalue(v, origin, source);
}

// ---- Function knob pages ----

// Configuration page: knobs 8..15 edit the octets of an IP Address row, an even knob of a
// pair five times finer.
void configoctet(AOBJECT_SELKNOB* knob, int32_t d) {
  // The parameter rows belong to the shell and are reached through its hooks; without them the
  // knob has no effect.
  const SHELLHOOKS* hooks = shellhooks();
  if (hooks == nullptr || hooks->getparm == nullptr) return;
  const int k = knob->index;
  const int row = consolestate.configpage[1];
  int type = -1;
  double low = 0;
  double high = 0;
  // One call fetches the row's value along with its type and bounds. The type stays -1 if the hook
  // does not fill it, and the test below then refuses the row.
  const double current = hooks->getparm(row, nullptr, &type, &low, &high, nullptr, nullptr);
  if (k < 8 || k > 15 || type != ROWTYPE_IP) return;
  // An address row gives no bounds of its own: its octets run over a byte.
  if (high <= low) {
    low = 0;
    high = 255;
  }
  // Two knobs share an octet: 8 and 9 work octet 0, 14 and 15 octet 3.
  const int o = (k - 8) / 2;
  // With a knob range of 1024 and bounds 0 to 255 the odd knob moves about 0.25 per raw step and
  // the even one about 0.05. The cap of 1 keeps a knob of small range from jumping over values.
  double s = std::min((high - low) / knob->range, 1.0);
  if (k % 2 == 0) s /= 5;
  const int32_t n = takefraction(knob->accumulator, d * s);
  uint8_t bytes[4];
  ipbytes(current, bytes);
  const int32_t octet = clampint(static_cast<int64_t>(bytes[o]) + n, static_cast<int64_t>(low),
                                 static_cast<int64_t>(high));
  // No store and no redraw while the turn has not yet made a whole step, or when the octet is
  // already at its limit.
  if (octet == bytes[o]) return;
  // The third argument names the octet to replace; configrow passes 0 there for its single-valued
  // rows.
  if (hooks->setparm != nullptr) hooks->setparm(row, octet, o);
  if (knobpages()->showconfigpage != nullptr) knobpages()->showconfigpage(0);
}

// Console network page: knobs 0..7 edit the octets of the address.
void networkoctet(AOBJECT_SELKNOB* knob, int32_t d) {
  if (thecore == nullptr) return;
  const int k = knob->index;
  if (k < 0 || k > 7) return;
  // The lambda edits the record in place and returns true only after writing a byte. The page is
  // redrawn afterwards, outside the edit, and only for a real change.
  const bool changed = editnetrecord([&](NETPAGE& page) {
    // With DHCP on, the address is not edited by hand. Leaving before takefraction also keeps such
    // turns out of the accumulator.
    if (page.dhcp != 0) return false;
    const int o = (k % 8) / 2;
    double s = std::min(256.0 / knob->range, 1.0);
    if (k % 2 == 0) s /= 5;
    const int32_t n = takefraction(knob->accumulator, d * s);
    if (n == 0) return false;
    const int32_t octet = clampint(static_cast<int64_t>(page.address[o]) + n, 0, 255);
    if (octet == page.address[o]) return false;
    page.address[o] = static_cast<uint8_t>(octet);
    return true;
  });
  if (changed) thecore->showippage();
}

// A digit (byte) of a time code element: 3 hours, 2 minutes, 1 seconds, 0 frames.
constexpr int digitlimit[4] = {30, 60, 60, 24};

// Changes one byte of the packed time code and carries nothing into its neighbours. Seconds at 58
// plus 3 give 61, wrapped to 1, and the minutes stay. Minutes at 2 minus 5 give 57, or 0 when
// stopatzero is set.
void stepdigit(AOBJECT* element, int byte, int32_t n, bool stopatzero, CHANGE_SOURCE source) {
  if (element == nullptr) return;
  const uint32_t value = static_cast<uint32_t>(element->getvalue());
  const int limit = digitlimit[byte];
  int32_t b = static_cast<int32_t>((value >> (8 * byte)) & 0xFF) + n;
  if (b < 0) b = stopatzero ? 0 : b + limit;
  if (b >= limit) b -= limit;
  // The wrap above takes off the limit just once, so a large step can still be outside: frames at
  // 29 plus 40 give 69, then 39, and are held at 29 here.
  b = clampint(b, 0, limit - 1);
  // Clears the byte, then puts the new digit in: 0x01020304 with byte 2 set to 5 becomes
  // 0x01050304. The arithmetic is unsigned so that shifting into the top byte is well defined.
  const uint32_t next = (value & ~(0xFFu << (8 * byte))) | (static_cast<uint32_t>(b) << (8 * byte));
  element->change(static_cast<int32_t>(next), source);
}

// Machine page: what knob k works, in every tab or by the tab (0 or 1; other tabs have
// only the every-tab knobs).
enum MACHINETARGET { MT_NONE, MT_MACHINEDIGIT, MT_LOOPDIGIT, MT_MACHINE, MT_ARMA, MT_ARMB };
// A default entry has the target MT_NONE, so an empty {} in the table below means that the knob
// does nothing there. byte and loop matter only to the digit targets.
struct MACHINEKNOB {
  MACHINETARGET target = MT_NONE;
  int byte = 0;   // digit of a time code: 3 hours, 2 minutes, 1 seconds, 0 frames
  int loop = 0;   // loop time code 0 or 1
  double s = 0;   // step scale
};
// These scales set how far a knob must turn for one whole step: 20 raw steps for a digit, 50 for
// the frames, 100 for an arm offset and 10 for the machine.
constexpr double MK_DIGIT = 0.05;
constexpr double MK_FRAMES = 0.02;
constexpr double MK_ARM = 0.01;
constexpr double MK_MACHINE = 0.1;
constexpr MACHINEKNOB MK_NOTHING{};
constexpr MACHINEKNOB MK_CURRENT = {MT_MACHINE, 0, 0, MK_MACHINE};
// Per knob: every tab, tab 0, tab 1.
constexpr MACHINEKNOB machineknobs[16][3] = {
    {{MT_MACHINEDIGIT, 3, 0, MK_DIGIT}, {}, {}},
    {{MT_MACHINEDIGIT, 2, 0, MK_DIGIT}, {}, {}},
    {MK_CURRENT, {}, {}},
    {MK_CURRENT, {}, {}},
    {{}, {MT_ARMA, 0, 0, MK_ARM}, {MT_LOOPDIGIT, 3, 0, MK_DIGIT}},
    {{}, {MT_ARMB, 0, 0, MK_ARM}, {MT_LOOPDIGIT, 2, 0, MK_DIGIT}},
    {{}, {}, {MT_LOOPDIGIT, 3, 1, MK_DIGIT}},
    {{}, {}, {MT_LOOPDIGIT, 2, 1, MK_DIGIT}},
    {{MT_MACHINEDIGIT, 1, 0, MK_DIGIT}, {}, {}},
    {{MT_MACHINEDIGIT, 0, 0, MK_FRAMES}, {}, {}},
    {MK_CURRENT, {}, {}},
    {MK_CURRENT, {}, {}},
    {{}, {MT_ARMA, 0, 0, MK_ARM}, {MT_LOOPDIGIT, 1, 0, MK_DIGIT}},
    {{}, {MT_ARMB, 0, 0, MK_ARM}, {MT_LOOPDIGIT, 0, 0, MK_FRAMES}},
    {{}, {}, {MT_LOOPDIGIT, 1, 1, MK_DIGIT}},
    {{}, {}, {MT_LOOPDIGIT, 0, 1, MK_FRAMES}},
};

// The first column wins over the tab, so a knob with work in it does the same in any tab.
// Otherwise the tab picks column tab + 1: knob 4 in tab 1 takes column 2, the hours of loop 0.
// Tabs other than 0 and 1, and knobs outside 0..15, get nothing.
MACHINEKNOB machineknob(int k, int tab) {
  if (k < 0 || k > 15) return MK_NOTHING;
  if (machineknobs[k][0].target != MT_NONE) return machineknobs[k][0];
  return tab == 0 || tab == 1 ? machineknobs[k][tab + 1] : MK_NOTHING;
}

// Call this after the machine fields are written: the release order lets a reader that acquires
// the counter see those writes. The counter is a plain array element, so other threads must also
// reach it through atomic_ref.
void machinechanged() {
  std::atomic_ref<int32_t>(consolestate.machine[MACHINE_CHANGES])
      .fetch_add(1, std::memory_order_acq_rel);
}

void machinepage(AOBJECT_SELKNOB* knob, int32_t d, CHANGE_SOURCE source) {
  const PAGETYPES& t = pagetypes;
  int32_t* machine = consolestate.machine;
  const MACHINEKNOB mk = machineknob(knob->index, machine[MACHINE_TAB]);
  if (mk.target == MT_NONE) return;
  // The remainder lives in the knob and not in the target, so a part step begun in one tab carries
  // over to what the knob works in the next.
  const int32_t n = takefraction(knob->accumulator, d * mk.s);
  if (n == 0) return;
  const int m = machine[MACHINE_CURRENT];
  switch (mk.target) {
    case MT_MACHINEDIGIT: {
      AOBJECT* tctype = object(t.tctype, m);
      const int32_t tc = valueof(tctype);
      // A time code of type 2 is not edited by digits; for the others the type is the index of the
      // code to change.
      if (tctype == nullptr || tc == 2) return;
      // Only the frames stop at 0 when turned down. Hours, minutes and seconds wrap round, as do
      // all digits of the loop time codes below.
      stepdigit(object(t.timecodes, m, tc), mk.byte, n, mk.byte == 0, source);
      return;
    }
    case MT_LOOPDIGIT:
      stepdigit(object(t.tcbuttons, mk.loop), mk.byte, n, false, source);
      return;
    case MT_MACHINE: {
      // The upper limit is applied last: with no machines it is -1, and the test on next then
      // keeps the current machine as it is.
      int32_t next = std::max(m + n, 0);
      next = std::min(next, countof(t.machines) - 1);
      if (next >= 0 && next != m) {
        machine[MACHINE_CURRENT] = next;
        machinechanged();
      }
      return;
    }
    // Both offsets can go up to the number of arm buttons less 8: 24 buttons allow 0 to 16, and 8
    // or fewer allow only 0.
    case MT_ARMA:
    case MT_ARMB: {
      // The arm offsets stay inside the arm buttons (none of them below 0).
      const int32_t top = std::max(arraycount(object(t.arm, m)) - 8, 0);
      if (mk.target == MT_ARMA) {
        const int32_t a = std::min(std::max(machine[MACHINE_ARMA] + n, 0), top);
        // Moving the first offset brings the second to the same place. The second comparison makes
        // that happen even when the first is stuck at its limit: with A at 0 and B at 5, turning A
        // down still pulls B back to 0.
        if (a != machine[MACHINE_ARMA] || a != machine[MACHINE_ARMB]) {
          machine[MACHINE_ARMA] = a;
          machine[MACHINE_ARMB] = a;
          machinechanged();
        }
      } else {
        // The second offset is kept from going below the first. With both at 4, a step of -3
        // leaves B at 4.
        const int32_t b =
            std::min(std::max(machine[MACHINE_ARMB] + n, machine[MACHINE_ARMA]), top);
        if (b != machine[MACHINE_ARMB]) {
          machine[MACHINE_ARMB] = b;
          machinechanged();
        }
      }
      return;
    }
    default: return;
  }
}

// Plug-in parameter page: the row's parameter takes the raw step; the row becomes current.
void pluginpage(AOBJECT_SELKNOB* knob, int32_t d, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const PLUGINDESCR* descriptor = insertdescriptor();
  if (descriptor == nullptr) return;
  const int k = knob->index;
  // The knobs show a window onto the parameter list: with an offset of 16, knob 3 works row 19.
  const int r = k + cs.parmoffset;
  if (!hasparm(descriptor, r)) return;
  if (AOBJECT* parm = object(pagetypes.insparm, cs.insertsel, r)) {
    // The raw step goes to the parameter without the accumulator. Auto touch is switched on before
    // the touch is sent, so the touch already finds that mode set.
    parm->adddelta(d, origin);
    cs.setautotouch(true);
    parm->changetouch(1, source);
  }
  // Selection goes by knob number and not by row. The active knob later adds parmoffset to
  // insparmsel to get back to the same row.
  cs.selectinsparm(source, k, false);
}

// Selected channel's dynamics: knobs 0..7 send the raw step to their parameter.
void dynamicsknob(AOBJECT_SELKNOB* knob, AOBJECT_SCHAN* chan, int32_t d, CHANGE_ORIGIN origin,
                  CHANGE_SOURCE source) {
  // The caller must pass a knob of index 0 to 7, which is not tested again before the table is
  // read. Knobs 4 and 5 both work parameter 0, and 6 and 7 both work parameter 6, of the dynamics
  // section chosen by dynsel.
  CONSOLESTATE& cs = consolestate;
  const int p = dynknobparm[knob->index];
  const int b = cs.dynsel;
  AOBJECT* parm = memberat(channested(chan, ROLE_DYN_PARM, b), p);
  if (parm == nullptr) return;
  parm->adddelta(d, origin);
  cs.nameactiveparm(source, PARM_DYN, b, p);
}

// Knobs 8..13: the SELECT/EQBAND member and the parameter code (9, 11, 12 and 13 count as a
// frequency); 12 and 13 work the high and low shelf bands.
struct EQKNOB {
  int member;
  int code;
};
constexpr EQKNOB eqknobs[6] = {
    {pagetypes.eqgain, PARM_EQGAIN}, {pagetypes.eqfreq, PARM_EQFREQ},
    {pagetypes.eqq, PARM_EQQ},       {pagetypes.eqtype, PARM_EQFREQ},
    {pagetypes.eqfreq, PARM_EQFREQ}, {pagetypes.eqfreq, PARM_EQFREQ}};

// Selected channel's EQ: knobs 8..14 send the raw step to the band's member.
void eqknob(AOBJECT_SELKNOB* knob, AOBJECT_SCHAN* chan, int32_t d, CHANGE_ORIGIN origin,
            CHANGE_SOURCE source) {
  const PAGETYPES& t = pagetypes;
  CONSOLESTATE& cs = consolestate;
  const int k = knob->index;
  const int bands = countof(t.eqband);
  if (bands <= 0) return;
  // Knob 14 must leave before the table is read: 14 - 8 = 6 is past its six rows. It works the
  // overall EQ gain, which belongs to no band.
  if (k == 14) {
    if (AOBJECT* gain = object(t.eqoverall)) gain->adddelta(d, origin);
    return;
  }
  const EQKNOB& row = eqknobs[k - 8];
  const int code = row.code;
  int band = cs.eqbandsel;
  if (k <= 11) {
    // The current band is sent out again only when the knob comes from a parameter that is not an
    // EQ one. The test has to stay ahead of nameactiveparm, which names the new parameter. It also
    // relies on the codes from PARM_EQGAIN to PARM_EQQ being consecutive, with no other kind
    // between them.
    if (cs.activeparm < PARM_EQGAIN || cs.activeparm > PARM_EQQ) {
      AOBJECT* cureq = chanmember(chan, ROLE_CUREQ);
      forceupdate(cureq);
      if (cureq != nullptr) cureq->change(band, source);
    }
    cs.nameactiveparm(source, code, band, 0);
  } else {
    // The shelf knobs look up their band in the channel instead of using the selected one, and
    // leave the active parameter as it was. A negative band means there is no such shelf, and the
    // turn is dropped.
    band = k == 12 ? hishelfband(chan) : loshelfband(chan);
    if (band < 0) return;
  }
  AOBJECT* member = object(row.member, band);
  if (member == nullptr) return;
  member->adddelta(d, origin);
  if (code != PARM_EQFREQ) return;
  // Runs after the step so that it sees the member's new value. A negative result leaves the
  // band's ON key alone; any other result is the value the key takes.
  const int r = cutbandon(band, bands, member, object(t.eqtype, band));
  if (r < 0) return;
  if (AOBJECT* on = object(t.eqbandon, band)) on->setvalue(r, origin, source);
}

// ---- Active knob pages ----

// The direct engine knob of the active parameter.
int directelement(int code, int row, int column) {
  // For dynamics the section is the row and the parameter the column: section 1, parameter 3 gives
  // knob 5. The bounds test keeps other sections off the two-row table and sends them to
  // DIRECT_NONE.
  if (code == PARM_EQGAIN) return 8;
  if (code == PARM_EQFREQ) return 9;
  if (code == PARM_EQQ) return 10;
  if (code == PARM_DYN && (row == 0 || row == 1) && column >= 0 && column <= 7) {
    return dyndirect[row][column];
  }
  return DIRECT_NONE;
}

// Configuration page: the selected row's value moves by the scaled step; the engine type
// falls back when the engines it names cannot run.
void configrow(AOBJECT_ACTKNOB* knob, int32_t d) {
  const SHELLHOOKS* hooks = shellhooks();
  if (hooks == nullptr || hooks->getparm == nullptr) return;
  const int row = consolestate.configpage[1];
  int type = -1;
  double low = 0;
  double high = 0;
  const double current = hooks->getparm(row, nullptr, &type, &low, &high, nullptr, nullptr);
  // A row from 0 to 100 on a knob of range 1024 moves about 0.098 per raw step, so a turn of 11
  // makes one whole step. A row with equal bounds scales to 0 and stops at the next line.
  const int32_t n = knob->takefraction(d * std::min((high - low) / knob->range, 1.0));
  if (n == 0) return;
  const double v = std::max(low, std::min(current + n, high));
  if (v == current) return;
  const char* description = nullptr;
  if (hooks->parminfo != nullptr) hooks->parminfo(row, &description, nullptr, nullptr);
  const std::string name = description != nullptr ? description : "";
  // Rows of other types are not written, yet the page is still redrawn below.
  const bool stored = (type >= 0 && type <= 4) || type == 6 || type == 7;
  if (stored && hooks->setparm != nullptr) {
    // The engine choice is tried out: remember the old engine, store the new one, then check the
    // whole configuration. The lock covers only the accesses to editedconfig and is let go before
    // setparm is called.
    if (name == "Engine type~") {
      ENGINEGUID kept;
      {
        SCOPEDLOCK hold(parmlock);
        kept = editedconfig.engineguid;
      }
      hooks->setparm(row, v, 0);
      bool refused = false;
      {
        SCOPEDLOCK hold(parmlock);
        editedconfig.derive();
        if (configurationcheck(editedconfig) != nullptr) {
          // A non-null check result means the configuration was refused. The old engine is put
          // back and derive runs again, because the derived fields were already computed for the
          // new one.
          editedconfig.engineguid = kept;
          editedconfig.derive();
          refused = true;
        }
      }
      // Only an accepted engine is sent to setparm a second time, after the check.
      if (!refused) hooks->setparm(row, v, 0);
    } else {
      hooks->setparm(row, v, 0);
    }
  }
  if (knobpages()->showconfigpage != nullptr) knobpages()->showconfigpage(0);
  const PAGETYPES& t = pagetypes;
  // The rows with side effects are found by their description, letter for letter, including the
  // embedded line breaks. If a description is reworded where it is defined, the value is still
  // stored but its effect no longer follows.
  if (name == "Display channel name on VFD" || name == "Channel name position \n(0= top)" ||
      name == "Display EQ/Dyn on VFD") {
    const int strips = countof(t.workchan);
    for (int s = 0; s < strips; s++) consolestate.refreshworkpicture(object(t.workchan, s), true);
  } else if (name == "Display brightness %") {
    if (AOBJECT* bright = object(t.vfdbrite)) bright->change(truncatevalue(v), SRC_UI);
  } else if (name == "LED meters red position" || name == "LED meters yellow position" ||
             name == "Peak warning headroom \n(dB)") {
    consolestate.setmeterholds();
  }
}

// Console network page: the subnet mask steps between /8, /16 and /24.
void networkmask(AOBJECT_ACTKNOB* knob, int32_t d, bool zembo) {
  if (thecore == nullptr) return;
  const bool changed = editnetrecord([&](NETPAGE& page) {
    if (page.dhcp != 0) return false;
    static constexpr uint8_t masks[3][4] = {{255, 0, 0, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
    int k = 1;
    for (int i = 0; i < 3; i++) {
      if (std::memcmp(page.mask, masks[i], 4) == 0) k = i + 1;
    }
    // Without zembo, half of the knob's range makes one mask step: 512 raw steps at a range of
    // 1024.
    const int32_t n = zembo ? d : knob->takefraction(d * 2.0 / knob->range);
    if (n == 0) return false;
    k = clampint(static_cast<int64_t>(k) + n, 1, 3);
    std::memcpy(page.mask, masks[k - 1], 4);
    return true;
  });
  if (changed) thecore->showippage();
}

// Bus format pages: the format moves one table entry per turn.
void formatstep(AOBJECT_ACTKNOB* knob, int32_t d, bool zembo, bool aux) {
  const PAGETYPES& t = pagetypes;
  AOBJECT* o = aux ? object(t.auxtype, consolestate.auxformat)
                   : object(t.fieldtype, consolestate.stemsel);
  if (o == nullptr || o->table == nullptr || o->table->count <= 0) return;
  const int32_t n = zembo ? d : knob->takefraction(d * 40.0 / knob->range);
  if (n == 0) return;
  // A value missing from the table is treated as its first entry. Only the sign of n counts after
  // that, so a fast turn with n = 3 still moves one entry, and both ends hold.
  int i = std::max(o->table->indexof(o->getvalue()), 0);
  i = n < 0 ? std::max(i - 1, 0) : std::min(i + 1, o->table->count - 1);
  const int32_t value = truncatevalue(o->table->at(i));
  o->change(value, SRC_UI);
  if (aux) trace("aux ch %s %d", static_cast<const char*>(o->tracename()), value);
}

// Recall-enable page: element 0 the fade time, element 1 the pan time.
void fadetimestep(AOBJECT_ACTKNOB* knob, int32_t d, bool zembo, CHANGE_ORIGIN origin,
                  CHANGE_SOURCE source) {
  const PAGETYPES& t = pagetypes;
  AOBJECT* o = object(knob->index == 0 ? t.fadetime : t.pantime);
  if (o == nullptr) return;
  int32_t n = 0;
  if (zembo) {
    // Whole-number division: a pan time step of 9 gives 0 and is dropped, and nothing is carried
    // to the next turn. The branch below does carry its remainder.
    n = knob->index == 0 ? d : d / 10;
  } else {
    n = knob->takefraction(d * static_cast<double>(o->range) / knob->range);
  }
  if (n == 0) return;
  // The sum is formed in 64 bits and held to 0..range - 1; a range of 0 leaves only the value 0.
  const int32_t v = clampint(static_cast<int64_t>(o->getvalue()) + n, 0, std::max(o->range - 1, 0));
  // Stopping here at a limit matters for more than the value: otherwise the scene would be marked
  // as modified and its store key lit without any change.
  if (v == o->getvalue()) return;
  o->setvalue(v, origin, source);
  if (AOBJECT* sel = object(t.ftimesel, knob->index)) sel->refreshviews(SRC_UI, false);
  consolestate.refreshleds();
  consolestate.modified = 1;
  if (AOBJECT* store = object(t.scenestore)) store->setviewstate(SRC_UI, 2);
}

}  // namespace

// ---- The function knobs ----

void AOBJECT_SELKNOB::input(int32_t raw, double factor, double inputoffset) {
  COREHOLD hold;
  // Centred under the lock just before the base input, so that setvalue finds the middle as the
  // old value and has room to step in both directions.
  storevalue(range / 2);
  AOBJECT_DELTAKNOB::input(raw, factor, inputoffset);
  // The shelf knobs also select the band they work, by pressing its select key once the turn has
  // been handled. Without a channel or such a shelf the band is -1 and nothing is pressed.
  if (index == 12 || index == 13) {
    AOBJECT_SCHAN* chan = consolestate.selectedchannel();
    const int band = chan == nullptr ? -1 : index == 12 ? hishelfband(chan) : loshelfband(chan);
    if (band >= 0) {
      if (AOBJECT* sel = object(pagetypes.eqbandsel, band)) sel->press(SRC_UI);
    }
  }
  knoblock();
}

// A capture that reports true uses up the turn. The version below reports false, so the turn goes
// on to change.
bool AOBJECT_SELKNOB::operate(int32_t v, CHANGE_SOURCE source) {
  if (capturemode(-1, false, nullptr)) return true;
  return change(v, source);
}

bool AOBJECT_SELKNOB::capturemode(int, bool, AOBJECT*) { return false; }

bool AOBJECT_SELKNOB::setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  CONSOLESTATE& cs = consolestate;
  // Has to be read before the base setter overwrites it; the step is the difference between the
  // two.
  const int32_t old = getvalue();
  AOBJECT_SCHAN* chan = cs.selectedchannel();
  AOBJECT::setvalue(v, origin, source);
  // The page functions divide by the range, so this test also protects them from a range of 0.
  if (range < 2) return true;
  const int32_t d = knobstep(getvalue(), old, range);
  // These four pages work without a selected channel, so they come before the test for one.
  switch (cs.fmode) {
    case FMODE_CONFIG: configoctet(this, d); return true;
    case FMODE_NETWORK: networkoctet(this, d); return true;
    case FMODE_MACHINE: machinepage(this, d, source); return true;
    case FMODE_PLUGIN: pluginpage(this, d, origin, source); return true;
    default: break;
  }
  if (chan == nullptr) return true;
  if (cs.fmode == FMODE_MIC) {
    if (chanmember(chan, ROLE_MIC) == nullptr) return true;
    // Comes before micstep, which takes its parameter from the active index and not from the knob
    // it is given.
    cs.nameactiveparm(source, PARM_MICPRE, index, 0);
    micstep(this, accumulator, d, origin, source);
    return true;
  }
  // The two halves split by page: the EQ page leaves knobs 0 to 7 idle, the dynamics page knobs 8
  // to 14, and the channel page uses both. Knob 15 has work here only on the pages handled above.
  if (cs.fmode != FMODE_CHANNEL && cs.fmode != FMODE_EQ && cs.fmode != FMODE_DYN) return true;
  if (index >= 0 && index <= 7) {
    if (cs.fmode != FMODE_EQ) dynamicsknob(this, chan, d, origin, source);
    return true;
  }
  if (index >= 8 && index <= 14 && cs.fmode != FMODE_DYN) eqknob(this, chan, d, origin, source);
  return true;
}

// ---- The active-parameter knob ----

int32_t AOBJECT_ACTKNOB::takefraction(double x) { return ::takefraction(accumulator, x); }

void AOBJECT_ACTKNOB::input(int32_t raw, double factor, double inputoffset) {
  const PAGETYPES& t = pagetypes;
  // With the switch on, element 0 hands its turn to element 1 at ten times the factor and does
  // nothing itself. Element 1 fails the index test, so it cannot hand the turn on again, and it
  // requests the wake on its own.
  if (workingconfig.zembo != 0 && index == 0) {
    if (valueof(object(t.activeparmsw)) != 0) {
      if (AOBJECT* fine = object(t.activeparm, 1)) fine->input(raw, factor * 10, inputoffset);
      return;
    }
  }
  {
    // The block ends the lock before the wake is requested.
    COREHOLD hold;
    storevalue(range / 2);
    AOBJECT_DELTAKNOB::input(raw, factor, inputoffset);
    knoblock();
  }
  consolestate.requestwake();
}

bool AOBJECT_ACTKNOB::capturemode(int, bool, AOBJECT*) {
  const PAGETYPES& t = pagetypes;
  CONSOLESTATE& cs = consolestate;
  // Capture applies only while one of the mode memories 0 to 3 is current; false leaves the turn
  // unclaimed.
  if (cs.membit < 0 || cs.membit > 3) return false;
  if (cs.fmode == FMODE_ENABLE) {
    if (AOBJECT* fade = object(t.fadetime, index)) fade->capturemode(1, false, nullptr);
    return true;
  }
  if (cs.fmode != FMODE_CHANNEL || cs.selectedchannel() == nullptr) return false;
  const int r = cs.activeindex;
  AOBJECT* o = nullptr;
  switch (cs.activeparm) {
    case PARM_FIELDPAN:
    case PARM_FIELDYPAN:
    case PARM_DIVERGE:
    // All four field parameters share this case: element 0 of the knob captures the divergence and
    // the other element the sub level, whichever of the four is active.
    case PARM_FIELDSUB: o = object(index == 0 ? t.diverge : t.fieldsub, r); break;
    case PARM_EQGAIN: o = object(t.eqgain, r); break;
    case PARM_EQFREQ: o = object(t.eqfreq, r); break;
    case PARM_EQQ: o = object(t.eqq, r); break;
    case PARM_DYN: o = object(t.dynparm, r, cs.activesub); break;
    case PARM_AUXLEVEL: o = object(t.auxlevel, r); break;
    default: break;
  }
  if (o != nullptr) o->capturemode(0, false, nullptr);
  // Also true when the active parameter has nothing to capture, so on the channel page the turn
  // counts as handled.
  return true;
}

bool AOBJECT_ACTKNOB::setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  // The plug-in case below enters a function knob's setter, which takes this lock again, so
  // COREHOLD must allow nesting within one thread.
  COREHOLD hold;
  const PAGETYPES& t = pagetypes;
  CONSOLESTATE& cs = consolestate;
  const int32_t old = getvalue();
  AOBJECT::setvalue(v, origin, source);
  if (range < 2) return true;
  const int32_t d = knobstep(getvalue(), old, range);
  const bool zembo = workingconfig.zembo != 0;
  switch (cs.fmode) {
    case FMODE_PLUGIN: {
      const PLUGINDESCR* descriptor = insertdescriptor();
      if (!hasparm(descriptor, cs.insparmsel + cs.parmoffset)) return true;
      AOBJECT* knob = object(t.uknobs, cs.insparmsel);
      if (knob != nullptr && knob->range > 0) {
        // The step is passed on as a turn of the function knob, wrapped at its range: at range
        // 1024, 1020 plus 10 gives 6. That knob's setter works out the step again and steps the
        // parameter whose row was tested above.
        const int64_t next = (static_cast<int64_t>(knob->getvalue()) + d + knob->range) % knob->range;
        knob->setvalue(static_cast<int32_t>((next + knob->range) % knob->range), origin, source);
      }
      return true;
    }
    case FMODE_MACHINE: {
      const int32_t n = takefraction(d * 0.05);
      if (n == 0) return true;
      const int m = cs.machine[MACHINE_CURRENT];
      AOBJECT* tctype = object(t.tctype, m);
      if (tctype == nullptr) return true;
      int32_t next = std::max(tctype->getvalue() + n, 0);
      // The limit comes after the lower bound on purpose: with no time codes it gives -1, which
      // the next line turns away.
      next = std::min(next, arraycount(object(t.timecodes, m)) - 1);
      if (next < 0) return true;
      tctype->change(next, SRC_UI);
      AOBJECT* shown = object(t.timecode, m);
      AOBJECT* code = object(t.timecodes, m, next);
      // The displayed time code is a separate object, so it has to be given the value of the newly
      // chosen type.
      if (shown != nullptr && code != nullptr) shown->change(code->getvalue(), SRC_COPY);
      return true;
    }
    case FMODE_CUELIST: {
      // Only the direction is used: the list moves one scene per call however large n is. Without
      // zembo two raw steps are needed for a move.
      const int32_t n = zembo ? d : takefraction(d * 0.5);
      if (n < 0) cs.prevscene();
      if (n > 0) cs.nextscene();
      cs.setactivevalue(SRC_UI, PARM_NONE, 0, 0);
      return true;
    }
    case FMODE_DEST: {
      // Keypad modes 1 and 2 choose the levels 0 and 1, any other mode level 2. The next line
      // holds that to the present scene level, so mode 3 at level 1 works level 1.
      int p = cs.keypadmode == 1 ? 0 : cs.keypadmode == 2 ? 1 : 2;
      p = std::min(p, static_cast<int>(cs.getscenelevel()));
      const int32_t n = zembo ? d : takefraction(d * 0.5);
      if (n < 0) cs.destdown(p);
      if (n > 0) cs.destup(p);
      cs.setactivevalue(SRC_UI, PARM_NONE, 0, 0);
      return true;
    }
    case FMODE_MIXFORMAT:
    case FMODE_AUXFORMAT: formatstep(this, d, zembo, cs.fmode == FMODE_AUXFORMAT); return true;
    case FMODE_ENABLE: fadetimestep(this, d, zembo, origin, source); return true;
    case FMODE_MIC: {
      AOBJECT_SCHAN* chan = cs.selectedchannel();
      // Unlike the function knobs, this one names no parameter: it steps the one that is already
      // active.
      if (chan == nullptr || chanmember(chan, ROLE_MIC) == nullptr) return true;
      micstep(this, accumulator, d, origin, source);
      return true;
    }
    case FMODE_CONFIG: configrow(this, d); return true;
    case FMODE_NETWORK: networkmask(this, d, zembo); return true;
    case FMODE_SOFTWARE:
    case FMODE_FIRMWARE:
    case FMODE_PANELS: {
      if (thecore == nullptr) return true;
      const int32_t n = zembo ? d : takefraction(d * 0.1);
      if (n == 0) return true;
      ARCHIVESTATE& a = thecore->archives;
      // Here the full step counts, unlike in the scene lists. The lower bound is applied last, so
      // an empty list gives 0 and not -1.
      a.cursor = std::max(std::min(a.cursor + n, int(a.list.size()) - 1), 0);
      if (cs.fmode == FMODE_SOFTWARE) {
        cs.setactivevalue(SRC_UI, PARM_NONE, 0, 0);
        thecore->showsoftwarepage(false, true);
      } else if (cs.fmode == FMODE_FIRMWARE) {
        thecore->showfirmwarepage(true);
      } else {
        thecore->showpanelpage(true);
      }
      return true;
    }
    default: break;
  }
  AOBJECT_SCHAN* chan = cs.selectedchannel();
  if (chan == nullptr) return true;
  // Element 0 only tells whether the channel has this member at all. If it does, a missing element
  // for the selected stem drops the turn; if it does not, the turn goes on to the direct knobs.
  // The aux level below follows the same pattern.
  if (cs.activeparm == PARM_FIELDPAN && channested(chan, ROLE_FIELD_XPAN, 0) != nullptr) {
    if (AOBJECT* xpan = channested(chan, ROLE_FIELD_XPAN, cs.stemsel)) xpan->adddelta(d, origin);
    return true;
  }
  if (cs.activeparm == PARM_AUXLEVEL && channested(chan, ROLE_AUXSEND_LEVEL, 0) != nullptr) {
    if (AOBJECT* level = channested(chan, ROLE_AUXSEND_LEVEL, cs.auxsel)) {
      level->adddelta(d, origin);
    }
    return true;
  }
  if (cs.activeparm == PARM_DYN) trace("active pn %d", cs.activesub);
  // What is left goes through the engine's direct knobs: EQ gain, frequency and Q to elements 8, 9
  // and 10, dynamics by section and parameter.
  const int element = directelement(cs.activeparm, cs.activeindex, cs.activesub);
  if (AOBJECT* direct = object(t.directknob, element)) direct->adddelta(d, origin);
  return true;
}
