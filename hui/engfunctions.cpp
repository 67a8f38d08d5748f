// The engine functions of the HUI engine: console controls to HUI actions, with the send and
// V-pot state they keep and the lines they post back at once. All run on the core's "Local
// Engine Out" thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "config/expr.h"
#include "core/aobject.h"
#include "core/enginehost.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"
#include "hui/huilog.h"

namespace {

// Turns numbered console controls into calls on the HUIManager and posts lines back where the
// console has to show something else than it sent. setvalue takes absolute values and setvalue2
// changes; both pick a helper by function number. The shared currentAux says what the V-pots are
// on: a send number, or 8 for the output. A level or pan helper whose target differs from it runs
// FogVpotType, then SelectVpotType, and drops the value, so only a later move acts. Those switches
// run under engineJobLock.
constexpr int CHANNELS = HUIENGSTATE::CHANNELS;
constexpr int VPOT_OUTPUT = 8;
// Key numbers are zone x 256 + port, as in huikeyzones: 0x0E03 is port 3 of zone 0x0E, STOP.
constexpr int KEY_STOP = 0x0E03;
constexpr int KEY_PLAY = 0x0E04;
constexpr int KEY_MIXWINDOW = 0x0900;
constexpr int KEY_EDITWINDOW = 0x0901;
constexpr int TYPE_ANCILKORVO = typeofpath("ANCIL/LOWER/KORVO");
constexpr int TYPE_MONKORVO = typeofpath("MONLOWER/KORVO");
// KorvoHeld looks the two panel keys up by these type numbers; the build stops here if typeofpath
// yields others.
static_assert(TYPE_ANCILKORVO == 399 && TYPE_MONKORVO == 437);

// The output V-pot ring position of each output pan value 0-20.
constexpr int outputpanring[21] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 9, 9, 10};

HUIENGSTATE& S() { return HuiEngineState(); }
HuiToTeskCallback& CB() { return HuiCallback(); }

// A handler that indexes a per-channel table takes only console channels.
bool channelok(int function, int p1) {
  if (p1 >= 0 && p1 < CHANNELS) return true;
  trace("engine function %d: channel %d outside 0-287 ignored", function, p1);
  return false;
}

bool zembo() { return workingconfig.zembo != 0; }


// The console's current channel is not the one the DAW's plug-in display shows.
void pluginchannelcheck(HUIManager& m) {
  const int current = S().consoleChannel.load(std::memory_order_acquire);
  const int plugin = m.GetPluginChannel();
  if (current != plugin) TraceNotPluginChannel(current, plugin);
}

// Needs a p1 that has passed channelok, while s is checked here. A send counts as named from index
// 1 up; a nameless one gets a single second chance, by selecting its V-pot type and reading the
// index again.
void sendon(HUIManager& m, int p1, int s, double v) {
  if (s >= HUIENGSTATE::SENDS || s < 0) return;
  HUIENGSTATE& st = S();
  SCOPEDLOCK hold(st.engineJobLock);
  if (st.sendNameIndex[p1][s].load() < 1) {
    m.SelectVpotType(p1, s);
    // SendName stores the index on a manager thread and does not itself take engineJobLock, so a
    // name can arrive during this wait although the lock is held.
    HuiSleep(100);
  }
  if (st.sendNameIndex[p1][s].load() < 1) {
    // Still nameless: the console's on state goes back to 0 and the DAW is not asked.
    CB().Post("Mc%da%dO=0", p1, s);
    return;
  }
  // While this flag is 1, SendPre posts its values with the @ mark. The loop puts the same mark on
  // this send's pre field for each channel; sendpre does the reverse.
  st.sendPreFogged.store(1);
  for (int c = 0; c < CHANNELS; ++c) CB().Post("Mc%da%dP=%s", c, s, "@");
  // The console sends "on" but the manager takes "mute": v 1 gives false, v 0 gives true.
  m.SetTrackSendMute(p1, s, truncatevalue(v) == 0);
}

// Refuses during playback and for a nameless send, and then posts what the console has to show
// instead: the stored pre state, or 0.
void sendpre(HUIManager& m, int p1, int s, double v) {
  if (s >= HUIENGSTATE::SENDS || s < 0) return;
  HUIENGSTATE& st = S();
  const int pre = v != 0 ? 1 : 0;
  SCOPEDLOCK hold(st.engineJobLock);
  if (st.playLit.load()) {
    CB().Post("Mc%da%dP=%d", p1, s, st.sendPre[p1][s].load() ? 1 : 0);
    return;
  }
  if (st.sendNameIndex[p1][s].load() < 1) {
    CB().Post("Mc%da%dP=0", p1, s);
    return;
  }
  st.sendPreFogged.store(0);
  for (int c = 0; c < CHANNELS; ++c) CB().Post("Mc%da%dO=%s", c, s, "@");
  // Stored before the DAW answers, so that a press refused during a later playback puts this value
  // back.
  st.sendPre[p1][s].store(pre);
  tracechan2("===============AUX PRE ch:%d auxNm: %d pre:%d", p1, s, pre);
  m.SetTrackSendPre(p1, s, pre);
}

// The level reaches the DAW only while the V-pots are already on this send. Otherwise the move
// just switches them to it and its value is lost.
void sendlevel(HUIManager& m, int p1, int s, double v) {
  if (s >= HUIENGSTATE::SENDS || s < 0) return;
  HUIENGSTATE& st = S();
  if (s == st.currentAux.load()) {
    if (st.sendNameIndex[p1][s].load() < 1)
      CB().Post("Mc%da%dL=0", p1, s);
    else
      m.SetTrackSendLevel(p1, s, truncatevalue(v));
    return;
  }
  SCOPEDLOCK hold(st.engineJobLock);
  FogVpotType(s);
  m.SelectVpotType(p1, s);
  trace("not in aux mode!!!");
}

// Makes send v the current one for the V-pots. Its names are read first if the manager has no text
// for it, or whenever a KORVO key is held, which forces a fresh read.
void currentsend(HUIManager& m, int p1, double v) {
  const int s = truncatevalue(v);
  if (s > 4) return;
  HUIENGSTATE& st = S();
  SCOPEDLOCK hold(st.engineJobLock);
  if (s != st.currentAux.load()) {
    if (KorvoHeld() || !m.HasVpotText(s)) {
      tracechan2("rescanning send names");
      m.ReadSendNames(s);
    }
    FogVpotType(s);
    m.SelectVpotType(p1, s);
  }
  trace("cur aux set %d, %d", p1, s);
}

// Takes pan values 0-20. A channel whose stored pan is -1 has none, as OutputAssign found, so the
// console is set back to position 10 and width 99.
void outputpan(HUIManager& m, int p1, double v) {
  HUIENGSTATE& st = S();
  const int value = truncatevalue(v);
  if (st.currentAux.load() == VPOT_OUTPUT) {
    if (st.outputPan[p1].load() == -1) {
      for (int f = 0; f < 6; ++f) {
        CB().Post("Mc%df%dP=%d", p1, f, 10);
        CB().Post("Mc%df%dy=%d", p1, f, 99);
      }
      return;
    }
    // The pan table has 21 positions; a value outside it has no ring to show.
    if (value < 0 || value > 20) {
      trace("output pan %d of channel %d outside 0-20 ignored", value, p1);
      return;
    }
    for (int f = 0; f < 6; ++f) CB().Post("Mc%df%dP=%d", p1, f, value);
    // Neighbouring values can share a ring position, so the direction goes along as a flag: from 4
    // to 3 the position stays 2 and the flag is 1. The values OutputAssign stores map back to the
    // position they came from, for example 14 to 7.
    const int old = st.outputPan[p1].exchange(value);
    m.SetTrackPan(p1, outputpanring[value], value < old ? 1 : 0);
    return;
  }
  // The V-pots are on something else: this move only brings them to the output, in the last chosen
  // pan type.
  SCOPEDLOCK hold(st.engineJobLock);
  FogVpotType(VPOT_OUTPUT);
  m.SelectVpotType(p1, st.panVpotType.load());
}

// Chooses between pan types 5 and 6 at the threshold 75. On the full key set 80 gives 6 and 40
// gives 5; on the reduced set 80 leaves the type as it was, and the value is not posted to the
// channels.
void outputpantype(HUIManager& m, int p1, double v) {
  if (!zembo()) return;
  HUIENGSTATE& st = S();
  const bool reduced = m.IsReducedKeySet() != 0;
  if (!reduced)
    for (int c = 0; c < CHANNELS; ++c)
      for (int f = 0; f < 6; ++f) CB().Post("Mc%df%dy=%d", c, f, truncatevalue(v));
  int wanted = st.panVpotType.load();
  if (v >= 75 && !reduced)
    wanted = 6;
  else if (v < 75)
    wanted = 5;
  if (wanted != st.panVpotType.load()) {
    st.panVpotType.store(wanted);
    SCOPEDLOCK hold(st.engineJobLock);
    m.SelectVpotType(p1, wanted);
  }
}

// Selects pan type 6 for p3 = 2 and type 5 for other layouts. A value of 0, or a layout already in
// use, only posts the marks again, which undoes what the console showed on its own.
void speakerlayout(HUIManager& m, int p1, int p3, double v) {
  HUIENGSTATE& st = S();
  if (v == 0) {
    PublishOutputModeMarks();
    return;
  }
  const int wanted = p3 == 2 ? 6 : 5;
  if (wanted == st.panVpotType.load() && st.currentAux.load() == VPOT_OUTPUT) {
    PublishOutputModeMarks();
    return;
  }
  SCOPEDLOCK hold(st.engineJobLock);
  // Has to precede FogVpotType, which ends by publishing marks that depend on panVpotType.
  st.panVpotType.store(wanted);
  FogVpotType(VPOT_OUTPUT);
  m.SelectVpotType(p1, wanted);
  // Needed although FogVpotType publishes too: it returns early when the V-pots are already on the
  // output, and a change from 5 to 6 would then stay unmarked.
  PublishOutputModeMarks();
}

void automation(int p1, double v) {
  HUIENGSTATE& st = S();
  int mode = truncatevalue(v);
  // Console and DAW number the modes differently: 6 becomes 4, and 2 and 5 change places. The else
  // branches matter, as separate tests would turn 2 into 5 and back into 2.
  if (mode == 6)
    mode = 4;
  else if (mode == 2)
    mode = 5;
  else if (mode == 5)
    mode = 2;
  // Starts the quiet time in which AutomationMode drops the DAW's reports, so an old mode does not
  // overwrite the new one on the console.
  st.automationTime.store(HuiNow());
  tracechan2("XX engfunc mix automate %d %d", p1, mode);
  // Mode and pending flag change together under the lock, and the event is set after both.
  // AutomationMode reads the mode under the same lock.
  SCOPEDLOCK hold(st.automationLock);
  st.automationMode[p1] = mode;
  st.automationPending[p1] = 1;
  st.automationEvent.set();
}

// Buttons 0-4 map to the keys 0x0E01-0x0E05 in the order TransportLed uses for its lamps.
void transport(HUIManager& m, int p1, double v) {
  HUIENGSTATE& st = S();
  const int press = v != 0 ? 1 : 0;
  static const int keys[] = {0x0E01, 0x0E02, KEY_STOP, KEY_PLAY, 0x0E05};
  if (p1 >= 0 && p1 <= 4) {
    int key = keys[p1];
    if (p1 == 3 && zembo() && st.playLit.load()) key = KEY_STOP;
    m.PressKey(key, press);
  }
  // Runs on press and release alike, and for a p1 without a key too. Each touched fader is let go
  // and touched again, so it ends as touched.
  for (int c = 0; c < CHANNELS; ++c)
    if (st.faderTouched[c].load()) {
      m.SetTrackFaderTouch(c, 0);
      m.SetTrackFaderTouch(c, 1);
    }
}

// Presses up to four keys in order and lets them go in reverse, so a modifier in the first slot is
// held around the rest. A 0 marks an empty slot, and v = 0, the button's release, does nothing.
// Four keys block the thread for 8 x 50 = 400 ms.
void keychord(HUIManager& m, const int32_t* p, double v) {
  if (v == 0) return;
  for (int i = 0; i < 4; ++i)
    if (p[i] != 0) {
      m.PressKey(p[i], 1);
      HuiSleep(50);
    }
  for (int i = 3; i >= 0; --i)
    if (p[i] != 0) {
      m.PressKey(p[i], 0);
      HuiSleep(50);
    }
}

// Keys 5 and 6 send CTLCLUTCH with |< or >|, key 7 sends CTLCLUTCH and SHIFTADD with |<. Modifiers
// come first because keychord presses in slot order.
void autochord(HUIManager& m, int k) {
  int32_t chord[4] = {0, 0, 0, 0};
  if (k == 5) {
    chord[0] = 0x0800;
    chord[1] = 0x0F00;
  } else if (k == 6) {
    chord[0] = 0x0800;
    chord[1] = 0x0F01;
  } else if (k == 7) {
    chord[0] = 0x0800;
    chord[1] = 0x0801;
    chord[2] = 0x0F00;
  } else {
    return;
  }
  keychord(m, chord, 1);
}

// Sums the wheel movement and sends one Jog per 10 units. From 0, a value of 25 gives step 2 and
// two Jog(1); then -10 leaves 15, step 1, and one Jog(-1). The remainder stays in jogPosition, so
// slow turns still add up.
void jogsteps(HUIManager& m, double v) {
  HUIENGSTATE& st = S();
  if (st.recordLit.load() || m.ScrubMode() == 0) return;
  // Added in 64 bits and clamped, because an int sum could overflow, which is undefined.
  st.jogPosition = static_cast<int>(
      std::clamp<int64_t>(static_cast<int64_t>(st.jogPosition) + truncatevalue(v), INT32_MIN, INT32_MAX));
  const int n = st.jogPosition / 10;
  trace("XX engfunc jog value:%f p:%d pd:%d lpd:%d send:%d", v, st.jogPosition, n, st.jogSent, n != st.jogSent);
  if (n != st.jogSent) {
    const int d = n - st.jogSent;
    for (int i = 0; i < std::abs(d); ++i) m.Jog(d > 0 ? 1 : -1);
    st.jogSent = n;
  }
}

}  // namespace

// ---------------------------------------------------------------- V-pot marks

// A KORVO key is held on the ancillary or the monitor panel.
bool KorvoHeld() {
  // The cast gives null both for a missing host and for one that is not an ENGDATA; either counts
  // as no key held.
  auto* host = dynamic_cast<ENGDATA*>(CB().Host());
  if (host == nullptr) return false;
  for (int type : {TYPE_ANCILKORVO, TYPE_MONKORVO}) {
    AOBJECT* o = host->core.getobject(type);
    if (o != nullptr && o->getvalue() != 0) return true;
  }
  return false;
}


// Marks option 2 for pan type 6, option 0 for type 5, and none while the V-pots are not on the
// output. It posts 288 x 6 x 6 = 10368 lines, so call it on a change and not per value.
void PublishOutputModeMarks() {
  HUIENGSTATE& st = S();
  int mark = -1;
  if (st.currentAux.load() == VPOT_OUTPUT) mark = st.panVpotType.load() == 6 ? 2 : (st.panVpotType.load() == 5 ? 0 : -1);
  for (int c = 0; c < CHANNELS; ++c)
    for (int f = 0; f < 6; ++f)
      for (int o = 0; o < 6; ++o) CB().Post("Mc%df%do%d=%d", c, f, o, o == mark ? 1 : 0);
}

// Call with engineJobLock held: the compare at the top and the store at the end have to be one
// step. A type equal to currentAux posts nothing.
void FogVpotType(int type) {
  HUIENGSTATE& st = S();
  if (type == st.currentAux.load()) return;
  HuiToTeskCallback& cb = CB();
  const char* outputfog = type == VPOT_OUTPUT ? "" : "@";
  const char* panfog = type == VPOT_OUTPUT ? "@" : "";
  for (int c = 0; c < CHANNELS; ++c) {
    for (int f = 0; f < 6; ++f) cb.Post("Mc%df%dP=%s", c, f, outputfog);
    cb.Post("Mc%dXa=%s", c, panfog);
    for (int s = 0; s < HUIENGSTATE::SENDS; ++s) {
      const char* own = s == type ? "" : "@";
      cb.Post("Mc%da%dd=%s", c, s, "@");
      cb.Post("Mc%da%dL=%s", c, s, own);
      cb.Post("Mc%da%dO=%s", c, s, own);
      cb.Post("Mc%da%dP=%s", c, s, "@");
    }
  }
  // Stored before the marks are published, since PublishOutputModeMarks reads currentAux to decide
  // whether one is set.
  st.currentAux.store(type);
  PublishOutputModeMarks();
}

// Takes engineJobLock itself. The send has to be within the send tables; setvalue2 checks that
// before calling.
void SelectSend(int channel, int send) {
  HUIManager* m = HuiEngineManager();
  if (m == nullptr) return;
  SCOPEDLOCK hold(S().engineJobLock);
  if (!m->HasVpotText(send)) {
    tracechan2("rescanning send names");
    m->ReadSendNames(send);
  }
  FogVpotType(send);
  m->SelectVpotType(channel, send);
}

// ---------------------------------------------------------------- setvalue

void HUIENGINE::setvalue(int function, const int32_t* params, double v) {
  HUIManager* mp = HuiEngineManager();
  if (mp == nullptr || params == nullptr) return;
  HUIManager& m = *mp;
  HUIENGSTATE& st = S();
  // Three parameters are read for each function, and function 43 reads a fourth through keychord,
  // so the caller's array needs four.
  const int p1 = params[0], p2 = params[1], p3 = params[2];
  const int on = truncatevalue(v) != 0 ? 1 : 0;
  switch (function) {
    case 0:
      // The console's value means channel on, so 0 mutes.
      m.SetTrackMute(p1, truncatevalue(v) == 0);
      break;
    case 1:
      tracechan2("XX engfunc mix solo");
      m.SetTrackSolo(p1, on);
      break;
    case 2:
      tracechan2("XX engfunc mix arm");
      // Puts the console back to the opposite of what was asked, 0 for a wanted 1, until ArmLed
      // brings the DAW's real state.
      CB().Post("Mc%dA=%d", p1, truncatevalue(v) == 0 ? 1 : 0);
      logstamped("setting arm[%d] to %d", p1, on);
      // The surface has no "arm on" message, only the strip's arm key: the manager presses
      // it, which toggles the DAW's arm (the wanted state is not passed on). The DAW's arm
      // lamp then comes back and sets the console's arm to what the DAW really has.
      m.ToggleTrackArm(p1, on);
      break;
    case 3:
      if (p1 >= 0 && p1 < CHANNELS) m.SetTrackFader(p1, truncatevalue(v));
      break;
    case 4:
      tracechan2("XX engfunc mix phase");
      break;
    case 5:
      tracechan2("XX engfunc mix auxon");
      if (channelok(function, p1)) sendon(m, p1, p2, v);
      break;
    case 6:
      tracechan2("XX engfunc mix auxpre");
      if (channelok(function, p1)) sendpre(m, p1, p2, v);
      break;
    case 7:
      tracechan2("XX engfunc mix auxlev %d", truncatevalue(v));
      if (channelok(function, p1)) sendlevel(m, p1, p2, v);
      break;
    case 8:
    case 12:
    case 13:
    case 14:
    case 20:
      EqDynFunction(function, params, v);
      break;
    case 9:
    case 10:
    case 11:
      tracechan2(function == 9 ? "XX engfunc mix eq freq" : function == 10 ? "XX engfunc mix eqgain" : "XX engfunc mix eqq");
      // Nothing goes to the DAW for these functions; there is only a trace when the plug-in
      // display is on another channel.
      pluginchannelcheck(m);
      break;
    case 15:
      tracechan2("XX engfunc mix dyn parm");
      pluginchannelcheck(m);
      break;
    case 16:
      if (channelok(function, p1)) outputpan(m, p1, v);
      break;
    case 17:
      outputpantype(m, p1, v);
      break;
    case 18:
      tracechan2("XX engfunc mix curaux %d", truncatevalue(v));
      currentsend(m, p1, v);
      break;
    case 19:
    case 26:
    case 46:
    case 48:
    case 50:
      CurrentChannelFunction(function, params, v);
      break;
    case 21:
      if (channelok(function, p1)) automation(p1, v);
      break;
    case 22:
      break;
    case 23:
      tracechan2("XX engfunc mix spkon");
      speakerlayout(m, p1, p3, v);
      break;
    case 24:
      if (channelok(function, p1)) BusOutputAssign(p1, p2, truncatevalue(v));
      break;
    case 25:
      MainOutputAssign(p1, p2, truncatevalue(v));
      break;
    case 27:
      tracechan2("XX engfunc window width");
      // MeterLevel uses this width to drop meters outside the visible window.
      st.windowWidth.store(truncatevalue(v));
      // On the HUI detail channel: it comes with every DAW update and would flood the plain log.
      tracechan2("HUI Window WIDTH changed, %d to %d", p1, truncatevalue(v));
      break;
    case 28:
      tracechan2("XX engfunc aux on");
      break;
    case 29:
      tracechan2("XX engfunc aux solo");
      break;
    case 30:
      tracechan2("XX engfunc aux lev");
      break;
    case 31:
      tracechan2("XX engfunc master on");
      break;
    case 32:
      tracechan2("XX engfunc master solo");
      break;
    case 33:
      tracechan2("XX engfunc master lev");
      break;
    case 34:
      tracechan2("XX engfunc transport button");
      transport(m, p1, v);
      break;
    case 35:
      tracechan2("XX engfunc resync tracks");
      break;
    case 36:
      tracechan2("XX engfunc tracksync");
      HuiLogLine("resync tracks 1a");
      m.RequestResync();
      break;
    case 37:
      tracechan2("XX engfunc sys page resync tracks");
      HuiLogLine("resync tracks 1b");
      m.RequestResync();
      break;
    case 38:
      tracechan2("XX engfunc mix window");
      m.PressKey(v == 0 ? KEY_MIXWINDOW : KEY_EDITWINDOW, 2);
      break;
    case 39:
      tracechan2("XX engfunc auto key %d v:%d", p1, truncatevalue(v));
      autochord(m, p1);
      break;
    case 40:
      // Playback is stopped first, with 200 ms for it to take effect before the locate.
      if (st.playLit.load()) {
        m.PressKey(KEY_STOP, 2);
        HuiSleep(200);
      }
      m.LocateTimecode(static_cast<uint32_t>(truncatevalue(v)));
      break;
    case 41:
      tracechan2("XX engfunc post key");
      m.PressKey(p1, v != 0 ? 1 : 0);
      break;
    case 42:
      tracechan2("XX engfunc macro");
      trace("POST KEY PRESSED group = %d, button = %d", p1, p2);
      break;
    case 43:
      tracechan2("XX engfunc multi key");
      keychord(m, params, v);
      break;
    case 44:
      jogsteps(m, v);
      break;
    case 45:
      tracechan2("XX engfunc plugin ident");
      break;
    case 47:
      tracechan2("XX engfunc plugin val: %f", v);
      // The last argument is false for an absolute value and true for the change in setvalue2.
      // DirectEntry's flag runs the other way: true here, false there.
      PluginParameter(p1, p2, v, false);
      break;
    case 49:
      // Converting NaN or infinity to int is undefined, so the trace shows -1 for them;
      // PluginPageState still gets the raw value.
      tracechan2("XXXXXXXXXXXXXXXXXXX XX engfunc plugin curpage cs:%d", std::isfinite(v) ? truncatevalue(v) : -1);
      PluginPageState(v);
      break;
    case 51:
      PluginWindowFunction(p1, v);
      break;
    case 52:
      DirectEntry(p1, v, true);
      break;
    case 53:
      m.SetSurroundPanX(truncatevalue(v));
      break;
    case 54:
      m.SetSurroundPanY(truncatevalue(v));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- setvalue2

void HUIENGINE::setvalue2(int function, const int32_t* params, double delta) {
  HUIManager* mp = HuiEngineManager();
  if (mp == nullptr || params == nullptr) return;
  HUIManager& m = *mp;
  HUIENGSTATE& st = S();
  const int p1 = params[0], p2 = params[1];
  // Shared by the pan and width knobs: when the V-pots are on something else, the first turn only
  // selects the output.
  auto panselect = [&] {
    SCOPEDLOCK hold(st.engineJobLock);
    FogVpotType(VPOT_OUTPUT);
    m.SelectVpotType(p1, st.panVpotType.load());
  };
  switch (function) {
    case 0:
      if (st.currentAux.load() == VPOT_OUTPUT)
        m.TurnTrackVpot(p1, st.panVpotType.load(), truncatevalue(delta));
      else
        panselect();
      break;
    case 1:
      if (!zembo()) break;
      if (st.currentAux.load() == VPOT_OUTPUT) {
        // outputpantype wants an absolute value, so the turns are summed within 0-100: 70 plus 10
        // gives 80, which passes its threshold of 75.
        st.panAccumulator += delta;
        if (st.panAccumulator < 0.0) st.panAccumulator = 0.0;
        if (st.panAccumulator > 100.0) st.panAccumulator = 100.0;
        outputpantype(m, p1, st.panAccumulator);
      } else {
        panselect();
      }
      break;
    case 2:
      if (p2 == st.currentAux.load())
        m.TurnTrackVpot(p1, p2, truncatevalue(delta));
      // Only real sends: another number would index past the send tables.
      else if (p2 >= 0 && p2 < HUIENGSTATE::SENDS)
        SelectSend(p1, p2);
      break;
    case 7:
      tracechan2("XX engfunc direct dyn on");
      // Only traces, whether or not the channels match.
      if (m.GetPluginChannel() == st.consoleChannel.load())
        tracechan2("**** DIRECT DYN ON, chan = %d , val = %f", p1, delta);
      else
        trace("can not control non current plug-in channel");
      break;
    case 3:
      PluginParameter(p1, p2, delta, true);
      break;
    case 4:
    case 5:
    case 6:
    case 8:
      EqDynStep(function, params, delta);
      break;
    case 9:
      DirectEntry(p1, delta, false);
      break;
    default:
      break;
  }
}
