// The current channel and the DAW's mixer window kept in step with the console: requests
// from the console's engine functions and reports from the DAW are recorded under
// mixCurrentLock or windowOriginLock; the job worker carries them out (job 2 makes the
// requested channel and insert current, job 1 moves the mixer window, job 7 shows the
// plug-in window again).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/enginehost.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"
#include "hui/huilog.h"
#include "hui/plugindisplay.h"

namespace {

constexpr int CHANNELS = HUIENGSTATE::CHANNELS;
constexpr int KEY_CHANNELLEFT = 0x0A00;
constexpr int KEY_BANKLEFT = 0x0A01;
constexpr int KEY_CHANNELRIGHT = 0x0A02;
constexpr int KEY_BANKRIGHT = 0x0A03;
constexpr uint64_t MOVETIMEOUTMS = 25000;
constexpr uint32_t CHANNELTAPMS = 50;
constexpr uint32_t ORIGINWAITMS = 200;
constexpr int STUCKROUNDS = 5;
constexpr uint64_t WINDOWHIDEMS = 3000;

HUIENGSTATE& S() { return HuiEngineState(); }
HuiToTeskCallback& CB() { return HuiCallback(); }

// Values from the console and reports from the DAW are checked before use: a bad one
// would index past the channel and slot tables.
bool validchannel(int c) { return c >= 0 && c < CHANNELS; }

bool selectonconsole(int channel) {
  ENGCONTEXT* h = CB().Host();
  if (h == nullptr) return false;
  char path[32];
  std::snprintf(path, sizeof path, "Mc%d", channel);
  return h->selectchannel(path);
}

// Arms the delayed change (the periodic timer sets mixCurrentEvent 300 ms later). Under
// mixCurrentLock.
void armdelayed(HUIENGSTATE& s) {
  // An armed change keeps its first time, so a run of reports cannot push it back: with reports at
  // 0, 100 and 250 ms it stays due at 300 ms. The time is stored before the flag, so a reader that
  // sees the flag also sees its time.
  if (s.delayedChangeArmed.load(std::memory_order_acquire)) return;
  s.delayedChangeTime.store(HuiNow(), std::memory_order_release);
  s.delayedChangeArmed.store(1, std::memory_order_release);
}

void hudelaysleep() {
  const int d = consoleoptions.huidelay;
  // A negative option counts as no delay; cast unchecked, -1 would become a wait of 4294967295 ms.
  HuiSleep(static_cast<uint32_t>(d > 0 ? d : 0));
}

// The window marks of the channels the units show (job 2's last step).
void postwindowmarks(HUIManager& m) {
  HUIENGSTATE& s = S();
  HuiToTeskCallback& cb = CB();
  auto eqfog = [&](int i) {
    cb.Post("Mc%dE=%s", i, "@");
    for (int b = 0; b < 7; ++b) {
      cb.Post("Mc%de%dG=%s", i, b, "@");
      cb.Post("Mc%de%dF=%s", i, b, "@");
      cb.Post("Mc%de%dQ=%s", i, b, "@");
      cb.Post("Mc%de%dO=%s", i, b, "@");
      cb.Post("Mc%de%dT=%s", i, b, "@");
    }
  };
  auto dynfog = [&](int i) {
    cb.Post("Mc%dD%dO=%s", i, 0, "@");
    for (int p = 0; p < 8; ++p) cb.Post("Mc%dD0P%d=%s", i, p, "@");
  };
  for (int i = m.GetTrackOffset(0); i < m.GetTrackOffset(0) + 8 * m.OnlineUnitCount(); ++i) {
    if (!validchannel(i)) break;
    if (i == s.consoleChannel.load(std::memory_order_acquire)) {
      cb.Post("Mc%dCi=%s", i, "");
      for (int k = 0; k < 4; ++k) cb.Post("Mc%dI%di=%s", i, k, "");
      const int slot = s.currentSlot.load(std::memory_order_acquire);
      // The current channel's EQ and dynamics parts get the "@" marks only when their slot is not
      // the current one: with slot 1 current, eqSlot 1 and dynSlot 2, just the dynamics marks are
      // posted.
      if (slot != s.eqSlot[i].load(std::memory_order_acquire)) eqfog(i);
      if (slot != s.dynSlot[i][0].load(std::memory_order_acquire)) dynfog(i);
    } else {
      cb.Post("Mc%dCi=%s", i, "@");
      for (int k = 0; k < 4; ++k) cb.Post("Mc%dI%di=%s", i, k, "@");
      dynfog(i);
      eqfog(i);
    }
  }
}

// After a window move: a current channel outside the window becomes its first or last.
void followwindow(HUIManager& m, int origin) {
  HUIENGSTATE& s = S();
  // With one unit online and origin 16, channel 3 becomes 16, channel 30 becomes 23 and channel 18
  // stays, with target left at -1. No current channel (-1) counts as left of the window and
  // becomes origin.
  const int current = s.consoleChannel.load(std::memory_order_acquire);
  int target = -1;
  if (current < origin)
    target = origin;
  else if (current >= origin + 8 * m.OnlineUnitCount())
    target = origin + 7;
  if (target < 0 || !validchannel(target)) return;
  // The selection and the request are one step for the MixCurrentChange job. The lock may
  // be held across the console's select: nothing takes mixCurrentLock while it holds the
  // console lock (the engine functions run with no lock held, the jobs take it after
  // engineJobLock and before any console lock).
  SCOPEDLOCK hold(s.mixCurrentLock);
  selectonconsole(target);
  // Marks the request as the DAW's: the job then neither replaces the slot by that of the last row
  // nor starts the revert timer.
  s.dawSelected = 1;
  s.requestedChannel = target;
  s.requestTime = HuiNow();
  if (target != origin) tracechan2("MCCse5");
  s.mixCurrentEvent.set();
}

void pendingnames(HUIManager& m) {
  for (int u = 0; u < HUIManager::UNITS; ++u)
    if (m.IsUnitOnline(u)) m.TrackNamesPending(u);
}

}  // namespace

// ---------------------------------------------------------------- engine functions

// The request lines ("MCCse..", "DOVRAROW ..") are the current-channel job's working lines, on
// the HUI engine's trace channel (-PHE) with the job's own, where the system has them plain:
// one comes with every channel a person selects.
void CurrentChannelFunction(int function, const int32_t* params, double v) {
  HUIManager* mp = HuiEngineManager();
  if (mp == nullptr) return;
  HUIManager& m = *mp;
  HUIENGSTATE& s = S();
  const int p1 = params[0];
  switch (function) {
    case 19: {
      if (v == 0 || !std::isfinite(v)) return;
      if (m.IsReducedKeySet() && !consoleoptions.dawfollows) return;
      tracechan2("XX engfunc mix current:%d", p1);
      if (!validchannel(p1)) {
        trace("current channel %d outside 0-287 ignored", p1);
        return;
      }
      SCOPEDLOCK hold(s.mixCurrentLock);
      s.dawSelected = 0;
      // Requests are not queued: the fields hold one, so a second selection before the job runs
      // replaces the first and only the last channel is made current.
      s.requestedChannel = p1;
      s.requestTime = HuiNow();
      tracechan2("MCCse6");
      s.mixCurrentEvent.set();
      return;
    }
    case 26: {
      tracechan2("XX engfunc window origin %f", v);
      int origin = 0;
      if (!ToInt(v, 0, CHANNELS - 1, &origin, "window origin")) return;
      SCOPEDLOCK hold(s.windowOriginLock);
      // A move under way reads this again after each round of key presses, so a new origin
      // redirects it and need not wait for the old one to be reached.
      s.wantedOrigin.store(origin, std::memory_order_release);
      s.windowOriginEvent.set();
      return;
    }
    case 48: {
      int iv = 0;
      if (!ToInt(v, -1000, 1000, &iv, "plug-in window row")) return;
      tracechan2("XXXXXXXXXXXXXXXXXXXX XX engfunc in plugin window: %d", iv);
      const int current = s.consoleChannel.load(std::memory_order_acquire);
      if (m.GetPluginChannel() != current) {
        TraceNotPluginChannel(current, m.GetPluginChannel());
        return;
      }
      // The value counts inserts from 1: 3 marks the window as entered and requests slot 2, while
      // 0 or less marks it as left and requests nothing.
      s.inPluginWindow.store(v > 0 ? 1 : 0, std::memory_order_release);
      if (v <= 0) return;
      int slot = -1;
      if (!ToInt(v - 1, 0, 3, &slot, "plug-in window insert")) return;
      SCOPEDLOCK hold(s.mixCurrentLock);
      s.requestedSlot = slot;
      s.requestTime = HuiNow();
      tracechan2("MCCse7 c:%d s:%d", current, slot);
      s.mixCurrentEvent.set();
      return;
    }
    case 46: {
      const int current = s.consoleChannel.load(std::memory_order_acquire);
      if (m.GetPluginChannel() != current) {
        TraceNotPluginChannel(current, m.GetPluginChannel());
        return;
      }
      if (!s.inPluginWindow.load(std::memory_order_acquire)) return;
      int slot = -1;
      if (!ToInt(v - 1, 0, 3, &slot, "plug-in insert")) return;
      SCOPEDLOCK hold(s.mixCurrentLock);
      s.requestedSlot = slot;
      // Page 0 holds only while neither row 2 nor row 3 is in force; for those the job puts in the
      // stored dynamics or EQ page.
      s.requestedPage = 0;
      s.requestTime = HuiNow();
      tracechan2("MCCse9");
      s.mixCurrentEvent.set();
      return;
    }
    case 50: {
      int iv = 0;
      if (!ToInt(v, 0, CHANNELS * 10000 - 1, &iv, "DAW row")) return;
      // The value packs the channel times 10000 plus the row: 120003 is channel 12, row 3. The
      // upper bound of 2879999 keeps the channel at 287 or below, so it can index the slot tables
      // without a further check.
      const int channel = iv / 10000;
      const int row = iv % 100;
      // Taken now and carried with the request, because the job runs later, when the key may be up
      // again.
      const bool korvo = KorvoHeld();
      tracechan2("DOVRAROW %d CHANNEL:%d", row, channel);
      s.lastRow.store(row, std::memory_order_release);
      tracechan2("XX engfunc dovrastate selrow val=%f", v);
      int slot = -1;
      {
        SCOPEDLOCK hold(s.insertTableLock);
        if (row == 2)
          slot = s.dynSlot[channel][0].load(std::memory_order_acquire);
        else if (row == 3)
          slot = s.eqSlot[channel].load(std::memory_order_acquire);
      }
      tracechan2("selrow %d requesting change to ch %d slot %d", row, -1, slot);
      {
        SCOPEDLOCK hold(s.mixCurrentLock);
        s.dawSelected = 0;
        // A row without a slot leaves one requested earlier in place. The decoded channel served
        // only to look up the slot; the job uses a pending channel or the current one.
        if (slot != -1) s.requestedSlot = slot;
        s.requestedRow = row;
        s.requestedKorvo = korvo ? 1 : 0;
        s.requestTime = HuiNow();
        tracechan2("MCCse2");
        s.mixCurrentEvent.set();
      }
      if (ENGCONTEXT* h = CB().Host()) h->refresh("ZQr");
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------- callbacks

void HuiToTeskCallback::MixCurrentChange() {
  HUIENGSTATE& s = S();
  SCOPEDLOCK hold(s.mixCurrentLock);
  s.remoteChange = 1;
  // On the HUI detail channel: it comes with every DAW update and would flood the plain log.
  tracechan2("MCCse3");
  s.mixCurrentEvent.set();
}

// Its working lines too are the HUI engine's (-PHE): one set comes with every channel the DAW
// selects.
void HuiToTeskCallback::CurrentChannel(int a, int b) {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  if (m == nullptr || a == s.consoleChannel.load(std::memory_order_acquire)) return;
  if (m->IsReadingNames()) {
    tracechan2("ignoring - busy resyncing tracks");
    return;
  }
  if (a != -1) {
    if (!validchannel(a)) {
      trace("current channel %d from the DAW outside 0-287 ignored", a);
    } else if (selectonconsole(a)) {
      SCOPEDLOCK hold(s.mixCurrentLock);
      s.dawSelected = 1;
      s.requestedChannel = a;
      tracechan2("C setting pc to %d", a);
      s.requestTime = HuiNow();
      tracechan2("MCCse13 DELAY");
      if (s.delayedChangeArmed.load(std::memory_order_acquire)) {
        tracechan2("MCCse13 TIME:%d",
              static_cast<int>(HuiNow() - s.delayedChangeTime.load(std::memory_order_acquire)));
      } else {
        tracechan2("MCCse13 SET");
        armdelayed(s);
      }
    } else {
      trace("Bad thing - cant set tesk to %d", a);
    }
  }
  if (b != -1) {
    if (b < 0 || b > 3) {
      trace("insert %d from the DAW outside 0-3 ignored", b);
      return;
    }
    SCOPEDLOCK hold(s.mixCurrentLock);
    s.dawSelected = 1;
    s.requestedSlot = b;
    s.requestTime = HuiNow();
    armdelayed(s);
  }
}

// ---------------------------------------------------------------- job 2

void MixCurrentChangeJob(HUIManager& m) {
  HUIENGSTATE& s = S();
  // The job's own steps are the HUI engine's traces (-PHE), not the terminal's.
  tracechan2("############################ MixCurrentChange");
  // Returns before the request is taken, so its fields are still there for a later run.
  if (m.IsReadingNames()) {
    tracechan2("return 1");
    return;
  }
  bool fromdaw = false;
  int target = -1, slot = -1, row = -1, page = -1;
  bool korvo = false;
  {
    SCOPEDLOCK hold(s.mixCurrentLock);
    // A remote change redoes the current channel: channel and slot are copied first and then
    // blanked to -1, so the comparison further down sees a change and goes to the page again.
    if (s.remoteChange) {
      s.remoteChange = 0;
      fromdaw = true;
      target = s.consoleChannel.load(std::memory_order_acquire);
      slot = s.currentSlot.load(std::memory_order_acquire);
      s.consoleChannel.store(-1, std::memory_order_release);
      s.currentSlot.store(-1, std::memory_order_release);
      m.SetCurrentInsertSlot(-1);
      m.ResetPageCache();
    } else {
      fromdaw = s.dawSelected != 0;
      target = s.requestedChannel != -1 ? s.requestedChannel : s.consoleChannel.load(std::memory_order_acquire);
      slot = s.requestedSlot;
    }
    korvo = s.requestedKorvo != 0;
    row = s.requestedRow;
    page = s.requestedPage;
    const int last = s.lastRow.load(std::memory_order_acquire);
    // Rows 2 and 3 have a stored page each, which replaces the requested one. The row last
    // selected counts when this request names none: row -1 with last row 3 and eqPage 2 gives page
    // 2.
    if (row == 3 || (row == -1 && last == 3))
      page = s.eqPage.load(std::memory_order_acquire);
    else if (row == 2 || (row == -1 && last == 2))
      page = s.dynPage.load(std::memory_order_acquire);
    // Taken and cleared under one hold of the lock: a request that comes in later stays whole for
    // the next run, and none is carried out twice.
    s.requestedChannel = s.requestedSlot = s.requestedPage = s.requestedRow = -1;
    s.dawSelected = 0;
    s.requestedKorvo = 0;
  }
  const int before = s.consoleChannel.load(std::memory_order_acquire);
  tracechan2("-----> 2: MixCurrentChange to channel %d slot %d from channel %d slot %d Remote:%d", target, slot, before,
        s.currentSlot.load(std::memory_order_acquire), fromdaw ? 1 : 0);
  const int last = s.lastRow.load(std::memory_order_acquire);
  // For a console request the last row decides the slot over the requested one. With last row 3
  // and eqSlot 1 for the target, a requested slot 0 becomes 1; with last row 4 it becomes -1,
  // which below keeps the current slot. Row 1 and no row (-1) leave the request alone.
  if (!fromdaw && last != -1 && last != 1) {
    if (last == 2 && validchannel(target))
      slot = s.dynSlot[target][0].load(std::memory_order_acquire);
    else if (last == 3 && validchannel(target))
      slot = s.eqSlot[target].load(std::memory_order_acquire);
    else
      slot = -1;
  }
  switch (row) {
    case 4: {
      const int aux = s.currentAux.load(std::memory_order_acquire);
      const int type = korvo ? -1 : (aux >= 0 && aux <= 4 ? aux : 0);
      m.ReadSendNames(type);
      // With a KORVO key every send's names are read and no V-pot type is chosen; the
      // console is still told that no send's values are carried (type -1).
      if (type >= 0) m.SelectVpotType(target, type);
      FogVpotType(type);
      break;
    }
    case 5:
      FogVpotType(8);
      m.SelectVpotType(target, s.panVpotType.load(std::memory_order_acquire));
      break;
    case 2:
    case 3:
      if (korvo) {
        tracechan2("rescanning all pages for plugin");
        m.RescanAllPages(target, slot);
        m.GoToPluginPage(target, -1, page);
      }
      break;
    default:
      break;
  }
  const int current = s.consoleChannel.load(std::memory_order_acquire);
  const int currentslot = s.currentSlot.load(std::memory_order_acquire);
  // The same channel with no other slot means there is no page to go to: target 12 and slot -1
  // with channel 12 current. After a remote change the current channel is -1, so any real target
  // counts as new.
  const bool go = !(target == current && (slot == -1 || slot == currentslot));
  if (!fromdaw) {
    const int plugin = m.GetPluginChannel();
    const int offset = m.GetTrackOffset(0);
    // These cases start no revert timer. With offset 16, last row 3 and plug-in channel 18, target
    // 20 is on the first unit and starts none, while target 26 starts one for channel 18. A
    // plug-in channel outside 0-31 is passed on as 0.
    const bool firstunit = target == -1 || target == plugin || last == -1 || last == 0 || last == 4 || last == 5 ||
                           (target >= offset && target <= offset + 7);
    if (!firstunit) m.SetRevertChannelTimer(plugin >= 0 && plugin <= 31 ? plugin : 0);
  }
  // A slot of -1 keeps the current one; only when that is -1 too does slot 0 take its place, so
  // from here on there is a current slot.
  if (slot != -1 && slot != currentslot)
    s.currentSlot.store(slot, std::memory_order_release);
  else if (slot == -1 && currentslot == -1)
    s.currentSlot.store(0, std::memory_order_release);
  s.inPluginWindow.store(row == 1 ? 1 : 0, std::memory_order_release);
  const int nowslot = s.currentSlot.load(std::memory_order_acquire);
  m.SetCurrentInsertSlot(nowslot);
  // The slot is kept for the channel of before; on a DAW report that channel is -1 here
  // and nothing is kept.
  const int beforejob = s.consoleChannel.load(std::memory_order_acquire);
  if (validchannel(beforejob)) s.channelSlot[beforejob].store(nowslot, std::memory_order_release);
  CB().Post("Sir=%d", nowslot + 1);
  // Stored only after channelSlot has been written: earlier, the slot would be kept for the new
  // channel and not for the one being left.
  s.consoleChannel.store(target, std::memory_order_release);
  m.SetEngineValue(target);
  if (consoleoptions.autopluginwindow && s.pluginWindowByDaw.load(std::memory_order_acquire)) {
    m.ReportTimeSince();
    const uint64_t since = HuiNow() - huiPluginDisplay.insertselecttime.load(std::memory_order_acquire);
    // An insert selected 2000 ms ago leaves the window on screen, one selected 3500 ms ago lets it
    // be hidden. A further change while the restore is armed keeps the restore's first time.
    if (since > WINDOWHIDEMS) {
      ShowPluginWindow(0);
      if (!s.windowRestoreArmed.load(std::memory_order_acquire)) {
        s.windowRestoreTime.store(HuiNow(), std::memory_order_release);
        s.windowRestoreArmed.store(1, std::memory_order_release);
      }
    }
  }
  if (go) m.GoToPluginPage(target, slot, page);
  postwindowmarks(m);
}

// ---------------------------------------------------------------- job 7

void PluginWindowRestoreJob(HUIManager&) { ShowPluginWindow(1); }

// ---------------------------------------------------------------- job 1

void SetWindowOriginJob(HUIManager& m, WORKTHRD* thread) {
  HUIENGSTATE& s = S();
  int origin = s.wantedOrigin.load(std::memory_order_acquire);
  const int bank = m.VisibleTrackCount();
  const uint64_t start = HuiNow();
  int lastorigin = -1, lastoffset = -1, stuck = 0;
  // bank is the divisor of the key arithmetic below, so 0 must not get past here.
  if (m.IsMovingWindow() || bank == 0) return;
  if (m.NamesOutOfStep(0)) {
    CB().Post("MW%dO=%d", 0, m.GetTrackOffset(0));
    SCOPEDLOCK hold(s.windowOriginLock);
    s.windowOriginEvent.reset();
    return;
  }
  int offset = m.GetTrackOffset(0);
  if (offset == origin) {
    SCOPEDLOCK hold(s.windowOriginLock);
    s.windowOriginEvent.reset();
    return;
  }
  // Each round plans its keys from the present offset, presses them, waits for the offset to
  // change and reads wanted origin and offset again. A move that falls short is thus corrected
  // from where it ended.
  while (offset != origin && !m.NamesOutOfStep(0)) {
    if (HuiEngineStopping(thread)) return;
    if (m.IsReadingNames()) {
      m.SetMovingWindow(0);
      return;
    }
    if (HuiNow() - start > MOVETIMEOUTMS) {
      trace("#------------------- SetWindowOrigin Timeout");
      m.SetMovingWindow(0);
      HuiLogLine("resync tracks 2");
      m.RequestResync();
      return;
    }
    trace("#---- initiate move oc:%d ho:%d", origin, offset);
    m.SetMovingWindow(1);
    m.StopScrubbing();
    const int hb = offset / bank, hr = offset % bank;
    // ob is the bank whose start lies nearest to origin, rem the single steps left from there,
    // backwards when negative. With bank 8, offset 0 and origin 21, ob is 25 / 8 = 3 and rem is 21
    // - 24 = -3: three bank keys right, then three channel keys left.
    const int ob = (bank / 2 + origin) / bank;
    const int rem = origin - ob * bank;
    const int d = origin - offset;
    int bankkey = 0, banks = 0, steps = 0, channelkey = 0;
    // Banks are used only when they leave fewer single steps than the plain distance: from 10 to
    // 12 rem is -4, so two channel keys do it.
    if (ob > hb && std::abs(d) > std::abs(rem)) {
      bankkey = KEY_BANKRIGHT;
      banks = ob - hb;
      steps = std::abs(rem);
      channelkey = rem > 0 ? KEY_CHANNELRIGHT : KEY_CHANNELLEFT;
      trace("move banks right %d -> %d rem:%d", hb, ob, rem);
    } else if (ob <= hb && std::abs(rem) < std::abs(d)) {
      bankkey = KEY_BANKLEFT;
      banks = hb - ob;
      // The count takes the first press from inside a bank to reach only that bank's start: from
      // 19 to 8 there are two presses, by way of 16.
      if (hr != 0) {
        ++banks;
        trace("extra press left");
      }
      steps = std::abs(rem);
      channelkey = rem > 0 ? KEY_CHANNELRIGHT : KEY_CHANNELLEFT;
      trace("move banks left %c %d -> %d rem:%d", rem >= std::abs(d) ? 'N' : 'S', hb, ob, rem);
    } else {
      steps = std::abs(d);
      channelkey = d > 0 ? KEY_CHANNELRIGHT : KEY_CHANNELLEFT;
      trace("no banks %d -> %d", offset, origin);
    }
    for (int i = 0; i < banks && !HuiEngineStopping(thread); ++i) {
      m.PressKey(bankkey, 2);
      hudelaysleep();
    }
    for (int i = 0; i < steps && !HuiEngineStopping(thread); ++i) {
      m.PressKey(channelkey, 2);
      HuiSleep(CHANNELTAPMS);
    }
    // The wait grows with the number of presses: after 6 it ends at the eighth pause, about 1.6
    // seconds. Running out only hands over to the outer loop, which plans again.
    for (int n = 0; m.GetTrackOffset(0) != origin; ++n) {
      if (HuiEngineStopping(thread)) return;
      trace("wait for move oc:%d ho:%d", origin, m.GetTrackOffset(0));
      pendingnames(m);
      HuiSleep(ORIGINWAITMS);
      if (n > banks + steps) {
        trace("wait counter timeout:%d", (banks + steps) * static_cast<int>(ORIGINWAITMS));
        break;
      }
    }
    m.SetLastFaderMove(HuiNow());
    // Both values are from the round's start, so a round counts as stuck when it began just as the
    // one before it. Rounds that move do not clear the count; the fifth stuck one ends the job
    // with a resync.
    if (origin == lastorigin && offset == lastoffset) {
      trace("!!!!!!!!!!!!!!!!!!!!!!!!!! --- Stuck? OC:%d HTO:%d", origin, offset);
      if (++stuck == STUCKROUNDS) {
        trace("Stuck Timeout");
        m.SetMovingWindow(0);
        HuiLogLine("resync tracks 2a");
        m.RequestResync();
        return;
      }
      pendingnames(m);
    }
    lastorigin = origin;
    lastoffset = offset;
    origin = s.wantedOrigin.load(std::memory_order_acquire);
    offset = m.GetTrackOffset(0);
    tracechan2("#---- HUIENGINE::SetWindowOriginThread originChannel: %d numTracksOfBank : %d huiTrackOffset: %d",
               origin, bank, offset);
  }
  {
    SCOPEDLOCK hold(s.windowOriginLock);
    s.windowOriginEvent.reset();
  }
  m.SetMovingWindow(0);
  for (int u = 0; u < HUIManager::UNITS; ++u) m.OnTrackNamesUpdated(u);
  m.RepublishAll();
  // Uses the last origin wanted. A current channel now outside the window only becomes a request
  // here; job 2 makes the change.
  followwindow(m, origin);
  trace("currentlyMovingWindow EXIT");
}
