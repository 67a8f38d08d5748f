// The surface operations of a HUI unit: the key sequences that reach pan and send positions,
// automation modes, send names, plug-in pages and parameters and plug-in instantiation,
// paced by the HUI delay factor and watching what the DAW shows in return.
#include <cstdlib>
#include <cstring>

#include "foundation/records.h"
#include "foundation/trace.h"
#include "hui/huiclock.h"
#include "hui/korvohui.h"
#include "hui/plugindisplay.h"

namespace {

// Strip key ports.
constexpr int PORT_SELECT = 1, PORT_MUTE = 2, PORT_SOLO = 3, PORT_AUTO = 4, PORT_VSEL = 5,
              PORT_INSERT = 6, PORT_ARM = 7;

constexpr int KEY_ASSIGNMUTE = 0x0C04;
constexpr int KEY_ALTWINDOW = 0x0905;
constexpr int KEY_PARAMEDIT = 0x1C00;
constexpr int KEY_ASSIGN = 0x1C01;
constexpr int KEY_PARAMSELECT = 0x1C02;  // 0x1C02-0x1C05: the four parameter switches
constexpr int KEY_BYPASS = 0x1C06;
constexpr int VPOT_STRIP = 0x40;    // + strip
constexpr int VPOT_PARAM = 0x48;    // + knob 0-3: the parameter knobs, also the insert lists
constexpr int VPOT_PAGES = 0x4C;
constexpr int VPOT_JOG = 0x0D;

constexpr int TAPMS = 10;
constexpr int SLOWTAPMS = 50;
// A fixed limit, not scaled by the HUI delay factor: it bounds each wait for a lamp or insert text
// after a key press, so a DAW that doesn't answer can't hold the sequence for good.
constexpr uint32_t LEDWAITMS = 2000;

// The assign key of each V-pot type.
constexpr int assignkey[VPOT_TYPES] = {0x0B07, 0x0B06, 0x0B05, 0x0B04, 0x0B03, 0x0B02, 0x0B02, 0x0B01, 0x0B00};

// The mode keys of the automation codes 0-5: write, read, latch, touch, off, trim.
constexpr int automationkey[6] = {0x1804, 0x1802, 0x1801, 0x1805, 0x1803, 0x1800};

// Pan stepping by the distance between pan value and target.
struct PANSTEP {
  // One pass sends turns messages of size turn, then waits pausems for the DAW to send back the
  // new ring position before the pan value is read again.
  int turn;
  int turns;
  uint32_t pausems;
};
// Indexed by the distance 0-10. At distance 7 a pass sends 2 turns of 50 and waits 300 ms; at
// distance 1 it sends 5 turns of 1 and waits 200 ms, so the steps get finer near the target.
constexpr PANSTEP panstep[11] = {{1, 5, 50},   {1, 5, 200},  {6, 3, 250},  {18, 3, 250},
                                 {18, 3, 250}, {50, 2, 300}, {50, 2, 300}, {50, 2, 300},
                                 {50, 2, 300}, {50, 2, 300}, {50, 2, 300}};
// Ends the stepping when the ring never shows the target. With the longest pause of 300 ms that
// takes about 30 s.
constexpr int PANPASSES = 100;

// The V-pot delta that moves a send ring from position p to p + 1 (p = send value 0-10).
constexpr int sendstep[12] = {4, 8, 16, 16, 16, 18, 16, 16, 16, 8, 4, 0};
constexpr int SENDPASSES = 10;

constexpr int PAGESTEPS = 1000;
constexpr int PAGETURN = 18;

constexpr const char* noinserts[] = {"NoInsert", "No Insert", "NO INSERT", ">NoInsert", ">No Insert", ">NO INSERT"};
constexpr int SCROLLTURNS = 100;
constexpr int SCROLLDELTA = -38;
constexpr int WALKTURNS = 50;
constexpr int WALKDELTA = 10;
constexpr int WALKTIMEOUTS = 6;
constexpr int FINDDELTA = 18;
constexpr int FINDTIMEOUTS = 11;
constexpr int UNSCROLLTURNS = 200;
constexpr int SENDNAMEWAITMS = 1000;
constexpr int SENDNAMEHOLDMS = 300;

bool validstrip(int strip) { return strip >= 0 && strip < CKorvoHUI::STRIPS; }
bool validslot(int slot) { return slot >= 0 && slot < HUIPLUGINDISPLAY::INSERTS; }

// The parameter-select key of insert slot 0-3, the assign key for -1; 0 for anything else.
int insertkey(int slot) {
  if (slot == -1) return KEY_ASSIGN;
  return validslot(slot) ? KEY_PARAMSELECT + slot : 0;
}

// 256 empty texts: the parameter names reported with each plug-in of a list walk.
const ASTRING* emptynames() {
  // Built on the first call and kept until the program ends, so the pointer stays valid after the
  // callback that receives it returns.
  static const ASTRING names[256];
  return names;
}

}  // namespace

// A zero or negative option gives 0. Without the test a negative value would turn into a huge
// unsigned pause, and the callers multiply the result by up to 30.
uint32_t CKorvoHUI::Delay() {
  int d = consoleoptions.huidelay;
  return d > 0 ? static_cast<uint32_t>(d) : 0;
}

// Down and up follow each other without a pause. Where a key must stay down for a while, as in
// SelectStrip, the two SetSwitch calls are written out with a sleep between them.
void CKorvoHUI::StripKey(int port, int strip) {
  SetSwitch(port, strip, 1);
  SetSwitch(port, strip, 0);
}

void CKorvoHUI::SetMute(int strip, int on) {
  if (!validstrip(strip)) return;
  // The key toggles, so it is sent only when the lamp differs. The lamp isn't written here: it
  // follows from what the DAW reports, and any nonzero on counts as 1.
  if (mutelamp[strip].load(std::memory_order_acquire) != (on ? 1 : 0)) StripKey(PORT_MUTE, strip);
}

void CKorvoHUI::SetSolo(int strip, int on) {
  if (!validstrip(strip)) return;
  if (sololamp[strip].load(std::memory_order_acquire) != (on ? 1 : 0)) StripKey(PORT_SOLO, strip);
}

void CKorvoHUI::ToggleArm(int strip) {
  if (validstrip(strip)) StripKey(PORT_ARM, strip);
}

// A closed loop: turn, pause, read the ring the DAW sent back, and correct. The caller's direction
// holds for the first pass only, and that pass always turns, even at distance 0.
void CKorvoHUI::SetPan(int strip, int target, int direction) {
  if (!validstrip(strip)) return;
  int type = vpottype.load(std::memory_order_acquire);
  if (type != VPOT_TYPE_PAN && type != VPOT_TYPE_PANRIGHT) SetVpotType(VPOT_TYPE_PAN);
  if (panvalue[strip].load(std::memory_order_acquire) == -1 || HuiStopping()) return;
  panstepping.store(1, std::memory_order_release);
  for (int pass = 0; pass < PANPASSES; ++pass) {
    int value = panvalue[strip].load(std::memory_order_acquire);
    int distance = abs(value - target);
    // The distance is capped at 10, the last entry of the table. From value 2 to target 8 the
    // distance is 6, so this pass sends 2 turns of 50.
    const PANSTEP& step = panstep[distance > 10 ? 10 : distance];
    for (int i = 0; i < step.turns; ++i) TurnVpot(VPOT_STRIP + strip, direction == 0 ? step.turn : -step.turn);
    if (HuiSleep(step.pausems)) break;
    value = panvalue[strip].load(std::memory_order_acquire);
    if (value == target) break;
    // Worked out from the fresh value after each pass, so an overshoot is turned back on the next
    // one.
    direction = target < value ? 1 : 0;
  }
  panstepping.store(0, std::memory_order_release);
}

void CKorvoHUI::SetSendLevel(int strip, int type, int target) {
  if (!validstrip(strip)) return;
  int current = sendvalue[strip].load(std::memory_order_acquire);
  // -1 means that no send ring position is known, so there is no starting point from which to work
  // out a delta.
  if (current == -1) return;
  if (vpottype.load(std::memory_order_acquire) != type) tracechan2("aux set not in the right vpot");
  // Clamped to the ring's 11 positions so the level walk always ends.
  if (target < 0) target = 0;
  if (target > 10) target = 10;
  // Each pass sends the whole remaining way as one delta, then starts again from where the ring
  // really landed, as the table need not match the DAW's scale exactly.
  for (int pass = 0; pass < SENDPASSES; ++pass) {
    bool down = target < current;
    int low = down ? target : current, high = down ? current : target;
    // The value read back at the end of a pass may be -1; raising it to 0 keeps the table index in
    // range until the test below ends the loop.
    if (low < 0) low = 0;
    if (high > 11) high = 11;
    int delta = 0;
    // Adds up the steps between the two positions. From 2 to 5 it takes entries 2, 3 and 4: 16 +
    // 16 + 16 = 48; from 5 to 2 the same entries give -48. Already at the target, the sum is 0.
    for (int p = low; p < high; ++p) delta += sendstep[p];
    if (sendvalue[strip].load(std::memory_order_acquire) == -1) break;
    TurnVpot(VPOT_STRIP + strip, down ? -delta : delta);
    if (HuiSleep(Delay())) break;
    int now = sendvalue[strip].load(std::memory_order_acquire);
    if (now == target) break;
    current = now;
  }
}

void CKorvoHUI::TurnStripVpot(int strip, int type, int delta) {
  if (!validstrip(strip)) return;
  if (vpottype.load(std::memory_order_acquire) == type)
    TurnVpot(VPOT_STRIP + strip, delta);
  else
    SetVpotType(type);
}

// The mode key counts for this strip only while its auto key is down, so the tap lies between the
// two SetSwitch calls. The busy flag stays up for one more delay, to cover the time the DAW needs
// to answer.
void CKorvoHUI::SetAutomation(int strip, int code) {
  if (!validstrip(strip) || code < 0 || code > AUTO_TRIM) {
    tracechan2("hui[%d] automation %d of strip %d not set: out of range", GetUnit(), code, strip);
    return;
  }
  automationbusy[strip].store(1, std::memory_order_release);
  SetSwitch(PORT_AUTO, strip, 1);
  PressSwitch(automationkey[code], 2);
  SetSwitch(PORT_AUTO, strip, 0);
  HuiSleep(Delay());
  automationbusy[strip].store(0, std::memory_order_release);
}

// The V-sel key changes the send mute only in master mute mode and the pre state outside it. The
// sequence therefore enters the mode when needed, taps V-sel and leaves the mode again.
void CKorvoHUI::SetSendMute(int strip, int type, int on) {
  if (!validstrip(strip) || type < VPOT_TYPE_SENDA || type > VPOT_TYPE_SENDE) return;
  if (vpottype.load(std::memory_order_acquire) != type) return;
  if (sendmute[type][strip].load(std::memory_order_acquire) == (on ? 1 : 0)) return;
  bool held = false;
  if (!mastermutemode.load(std::memory_order_acquire)) {
    tracechan2("entering master mute mode");
    // Reset comes before the key press: an old signal would end the wait at once, and a reset
    // after the press could wipe out a quick answer.
    events[EV_MASTERMUTEON].Reset();
    PressSwitch(KEY_ASSIGNMUTE, 1);
    held = true;
    events[EV_MASTERMUTEON].Wait(Delay());
  }
  if (!HuiStopping()) StripKey(PORT_VSEL, strip);
  if (HuiSleep(SLOWTAPMS)) {
    // Only a key that this call pressed itself is released when the HUI is stopping.
    if (held) PressSwitch(KEY_ASSIGNMUTE, 0);
    return;
  }
  if (mastermutemode.load(std::memory_order_acquire)) {
    tracechan2("exiting master mute mode");
    events[EV_MASTERMUTEOFF].Reset();
    PressSwitch(KEY_ASSIGNMUTE, 2);
    events[EV_MASTERMUTEOFF].Wait(Delay());
  }
}

void CKorvoHUI::SetSendPre(int strip, int type, int on) {
  if (!validstrip(strip) || type < VPOT_TYPE_SENDA || type > VPOT_TYPE_SENDE) return;
  if (vpottype.load(std::memory_order_acquire) != type) return;
  if (sendpre[type][strip].load(std::memory_order_acquire) == (on ? 1 : 0)) return;
  // In master mute mode the same V-sel tap would switch the mute instead of pre, so the mode is
  // left first and its lamp is given time to go dark.
  if (mastermutemode.load(std::memory_order_acquire)) {
    events[EV_MASTERMUTEOFF].Reset();
    PressSwitch(KEY_ASSIGNMUTE, 2);
    events[EV_MASTERMUTEOFF].Wait(Delay());
    if (HuiStopping()) return;
  }
  StripKey(PORT_VSEL, strip);
}

// The result of the sleep is ignored on purpose: the key must come up again even when the HUI is
// stopping.
void CKorvoHUI::SelectStrip(int strip) {
  if (!validstrip(strip) || strip == selectedstrip.load(std::memory_order_acquire)) return;
  SetSwitch(PORT_SELECT, strip, 1);
  HuiSleep(SLOWTAPMS);
  SetSwitch(PORT_SELECT, strip, 0);
  HuiSleep(Delay());
  // Stored only after the key has been released and the DAW has had its delay. Later calls for the
  // same strip then return at once.
  selectedstrip.store(strip, std::memory_order_release);
}

void CKorvoHUI::SetVpotType(int type) {
  if (type < 0 || type >= VPOT_TYPES) {
    tracechan2("hui[%d] V-pot type %d not set: no such type", GetUnit(), type);
    return;
  }
  if (type == VPOT_TYPE_OUTPUT) {
    tracechan2("trying to set currentType to VPOT_TYPE_OUTPUT ");
    return;
  }
  // Types other than pan are tapped without waiting for an answer, so the stored type may still be
  // the old one when this returns.
  if (type != VPOT_TYPE_PAN && type != VPOT_TYPE_PANRIGHT) {
    PressSwitch(assignkey[type], 2);
    return;
  }
  // Pan and pan right have the same assign key, so only the stored type tells which of them is
  // shown.
  if (vpottype.load(std::memory_order_acquire) == type) return;
  events[EV_PANMODE].Reset();
  PressSwitch(assignkey[type], 2);
  events[EV_PANMODE].Wait(5 * Delay());
  // With the first tap this makes up to four taps, each followed by a wait of up to 5 x d. For d =
  // 100 ms the caller can be held for 2 s.
  for (int retry = 0; retry < 3 && !HuiStopping(); ++retry) {
    int current = vpottype.load(std::memory_order_acquire);
    if (current == type) break;
    tracechan2("currentPotType != type trying again:%d %d", current, type);
    events[EV_PANMODE].Reset();
    PressSwitch(assignkey[type], 2);
    events[EV_PANMODE].Wait(5 * Delay());
  }
}

// For each type the assign key is held down while the strip texts come in, and each text is passed
// on as its strip's event fires. Strips that stay silent cost 300 ms plus a 1000 ms time-out, so
// about 7.8 s for all six rounds of -1.
void CKorvoHUI::ReadSendNames(int type) {
  if (type < -1 || type > VPOT_TYPE_SENDE) return;
  int u = GetUnit();
  for (int t = type == -1 ? 0 : type; t <= VPOT_TYPE_PAN && !HuiStopping(); ++t) {
    // Clears signals left by earlier texts, which would otherwise be reported as names of this
    // type.
    for (plat::EVENT& e : striptextevents) e.reset();
    readingsendnames.store(1, std::memory_order_release);
    PressSwitch(assignkey[t], 1);
    HuiSleep(SENDNAMEHOLDMS);
    plat::EVENT* waits[STRIPS];
    for (int k = 0; k < STRIPS; ++k) waits[k] = &striptextevents[k];
    for (int n = 0; n < STRIPS && !HuiStopping(); ++n) {
      int k = HuiWaitAny(waits, STRIPS, SENDNAMEWAITMS);
      // Negative means time-out or stop. Either one ends this type only after the flag and the key
      // below have been put back.
      if (k < 0) {
        if (!HuiStopping()) tracechan2("some send names not reported for hui %d", u);
        break;
      }
      char name[5];
      {
        // The receive thread writes these texts, so the name is copied under the lock and reported
        // after the lock is released.
        SCOPEDLOCK hold(unitlock);
        memcpy(name, sendnametexts[k], sizeof name);
      }
      tracechan2("Reporting auxname[%d] to tesk: %s", k, name);
      if (IKorvoHUICallback* m = Manager()) m->SendName(u, k, t, name);
    }
    readingsendnames.store(0, std::memory_order_release);
    PressSwitch(assignkey[t], 0);
    if (type != -1) break;
  }
}

void CKorvoHUI::Jog(int delta) { TurnVpot(VPOT_JOG, delta); }

void CKorvoHUI::SetAltWindow(int on) {
  int v = on ? 1 : 0;
  if (altwindow.load(std::memory_order_acquire) == v) return;
  PressSwitch(KEY_ALTWINDOW, 2);
  // Taken as done right after the tap, without waiting for the DAW to confirm it.
  altwindow.store(v, std::memory_order_release);
}

// Takes 100 ms in all. A stop cuts the sleeps short, but the release is still sent.
void CKorvoHUI::TapKey(int key) {
  PressSwitch(key, 1);
  HuiSleep(SLOWTAPMS);
  PressSwitch(key, 0);
  HuiSleep(SLOWTAPMS);
}

void CKorvoHUI::ReportTimeSince() {
  tracechan2("------------------------------ time since %d",
             static_cast<int>(HuiNow() - huiPluginDisplay.insertselecttime.load(std::memory_order_acquire)));
}

// Lights the insert lamp of a strip so that the plug-in display shows that strip's inserts. The
// waits are bounded, but when no answer comes they add up to about 6.4 s, besides the strip
// selection.
void CKorvoHUI::SelectPluginChannel(int strip) {
  IKorvoHUICallback* m = Manager();
  // Returns before BeginSelection, as nothing is left to select. Every exit after that call must
  // go through EndSelection.
  if (m && strip == m->GetPluginSlot()) return;
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  pd.BeginSelection();
  SelectStrip(strip);
  // This unit has no key for such a strip, so any pending channel change is dropped and no insert
  // key is pressed.
  if (strip >= STRIPS) {
    pd.SetPendingChange(-1);
    pd.EndSelection();
    return;
  }
  ClearPluginTexts(0);
  bool lit = validstrip(strip) && insertlamp[strip].load(std::memory_order_acquire);
  // With a dark lamp the change is noted as pending, unless another one already is. With a lit
  // lamp the manager is told at once.
  if (!lit) {
    int pending = pd.PendingChange();
    if (pending != -1)
      tracechan2("warning - channel change to %d is pending", pending);
    else
      pd.SetPendingChange(strip);
  } else if (!Suppressed() && m) {
    m->InsertLed(GetUnit(), strip);
  }
  if (strip != -1 && !HuiStopping()) {
    BlankDisplay();
    if (paramedit.load(std::memory_order_acquire)) {
      events[EV_INSERTTEXT].Reset();
      PressSwitch(KEY_PARAMEDIT, 2);
      events[EV_INSERTTEXT].Wait(LEDWAITMS);
    }
    events[EV_INSERTCHANNELLEDON].Reset();
    SetSwitch(PORT_INSERT, strip, 1);
    HuiSleep(SLOWTAPMS);
    SetSwitch(PORT_INSERT, strip, 0);
    HuiSleep(SLOWTAPMS);
    // The lamp may have lit during the two sleeps; the wait is needed only while it is still dark.
    if (validstrip(strip) && !insertlamp[strip].load(std::memory_order_acquire))
      events[EV_INSERTCHANNELLEDON].Wait(LEDWAITMS);
    // Tested again because parameter edit may be on again after the insert key; the display should
    // show insert names when this ends.
    if (paramedit.load(std::memory_order_acquire) && !HuiStopping()) {
      events[EV_INSERTTEXT].Reset();
      TapKey(KEY_PARAMEDIT);
      events[EV_INSERTTEXT].Wait(LEDWAITMS);
    }
    HuiSleep(200);
  }
  pd.EndSelection();
}

// Selects the channel, taps the key of the slot and then turns parameter edit on. The selection
// brackets nest here, as SelectPluginChannel opens and closes its own pair inside this one.
void CKorvoHUI::SelectInsert(int channel, int slot) {
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  pd.BeginSelection();
  SelectPluginChannel(channel);
  uint64_t since = HuiNow() - pd.insertselecttime.load(std::memory_order_acquire);
  bool skip = false;
  // Slot -1 normally leaves the insert as it is. Within 500 ms of the last insert selection it is
  // not skipped, and insertkey then gives the assign key.
  if (since < 500)
    tracechan2("WITHIN GUI SEL TIME");
  else if (slot == -1)
    skip = true;
  if (!skip && !HuiStopping()) {
    // While parameter edit is on, the slot keys act as parameter switches, so a tap would change
    // the plug-in instead of choosing an insert.
    if (paramedit.load(std::memory_order_acquire)) {
      tracechan2("insertLedOff Reset");
      events[EV_INSERTTEXT].Reset();
      TapKey(KEY_PARAMEDIT);
      events[EV_INSERTTEXT].Wait(LEDWAITMS);
    }
    // The same number means different things in these two calls: here it clears parameter names
    // and values, while in the next one it is PARAM_GRAPHS with PARAM_VALUES.
    ClearPluginTexts(0x06);
    SetPluginUpdateTimer(0x06, false);
    HuiSleep(5 * Delay());
    if (int key = insertkey(slot))
      TapKey(key);
    else
      tracechan2("hui[%d] insert slot %d not selected: no such slot", GetUnit(), slot);
    HuiSleep(3 * Delay());
  }
  if (!paramedit.load(std::memory_order_acquire) && !HuiStopping()) {
    events[EV_INSERTLEDON].Reset();
    TapKey(KEY_PARAMEDIT);
    // When the lamp doesn't come on within 500 ms, the texts are cleared again and published, so
    // that old parameters don't stay on show.
    if (events[EV_INSERTLEDON].Wait(500) != NAMEDEVENT::SIGNALLED) {
      ClearPluginTexts(0x06);
      SetPluginUpdateTimer(0x06, false);
    }
  }
  pd.EndSelection();
}

// Drops a names publish that is still waiting, so that it doesn't go out in the middle of page
// stepping. GoToPage asks for a new one when it has finished.
void CKorvoHUI::ClearNamesPublish() {
  SCOPEDLOCK hold(publishlock);
  publishflags[PUB_NAMES] = 0;
}

// Channel and slot both -1 keep the plug-in now shown; page -1 only makes the selection and steps
// nowhere. Stepping also needs a known current page and a target below the page count.
void CKorvoHUI::GoToPage(int channel, int slot, int page) {
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  pd.BeginSelection();
  if (channel != -1 || slot != -1) SelectInsert(channel, slot);
  int current = pd.currentpage.load(std::memory_order_acquire);
  if (page >= 0 && page < pd.pagecount.load(std::memory_order_acquire) && current != -1 && current != page &&
      !HuiStopping()) {
    pagestepping.store(1, std::memory_order_release);
    ClearNamesPublish();
    for (int step = 0; step < PAGESTEPS; ++step) {
      ClearPluginTexts(0x06);
      pageevent.reset();
      // The direction is worked out anew from the page now shown. From page 1 to page 4 the turns
      // are +18 until the display reports page 4.
      TurnVpot(VPOT_PAGES, pd.currentpage.load(std::memory_order_acquire) < page ? PAGETURN : -PAGETURN);
      if (HuiSleep(SLOWTAPMS)) break;
      // The page event tells that the display has changed. Without it within d the stepping ends,
      // wherever it has got to.
      if (!HuiWait(pageevent, Delay())) {
        if (!HuiStopping()) tracechan2("********** Plugin page timed out");
        break;
      }
      if (pd.currentpage.load(std::memory_order_acquire) == page) {
        if (IKorvoHUICallback* m = Manager())
          m->PluginPageReached(GetUnit(), -1, pd.currentinsert.load(std::memory_order_acquire), page);
        break;
      }
    }
    // Runs after a time-out or a stop too, so the publish flag cleared above is set again for the
    // page that was reached.
    SetPluginUpdateTimer(pd.rescanning.load(std::memory_order_acquire) ? PLUGIN_NAMES : PARAM_NAMES, false);
    pagestepping.store(0, std::memory_order_release);
  }
  pd.EndSelection();
}

// Page -1 is passed on, so only the selection changes. Nothing is sent when the strip is current
// and the slot is -1 or already shown.
int CKorvoHUI::SelectPluginSlot(int strip, int slot) {
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  IKorvoHUICallback* m = Manager();
  int pluginslot = m ? m->GetPluginSlot() : -1;
  if (strip == -1 || strip == pluginslot) {
    if (slot != -1 && slot != pd.currentinsert.load(std::memory_order_acquire)) GoToPage(strip, slot, -1);
  } else {
    GoToPage(strip, slot, -1);
  }
  return pd.pagecount.load(std::memory_order_acquire);
}

void CKorvoHUI::StepPage(int strip, int delta) {
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  int current = pd.currentpage.load(std::memory_order_acquire);
  int target = current + delta;
  // A target outside the pages is ignored, not clamped: with 3 pages, +3 from page 0 does nothing.
  if (target == current || target < 0 || target >= pd.pagecount.load(std::memory_order_acquire)) return;
  IKorvoHUICallback* m = Manager();
  GoToPage(m && strip == m->GetPluginChannel() ? -1 : strip, -1, target);
}

// Index 13 is page 1, position 5: odd, so knob 2 is turned by value. Index 12 is page 1, position
// 4: even, so switch 2 is tapped, whatever the positive value is.
void CKorvoHUI::SetPluginParameter(int channel, int slot, int index, int value) {
  if (index < 0) {
    tracechan2("hui[%d] plug-in parameter %d not set: no such parameter", GetUnit(), index);
    return;
  }
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  int page = index / 8, k = index % 8;
  // With the right insert already shown, only the page is changed, which avoids the slow selection
  // sequence.
  if (slot == pd.currentinsert.load(std::memory_order_acquire)) {
    if (page != pd.currentpage.load(std::memory_order_acquire)) GoToPage(-1, -1, page);
  } else {
    GoToPage(channel, slot, page);
  }
  if (HuiStopping()) return;
  if (k % 2 == 0) {
    if (value >= 0) PressSwitch(KEY_PARAMSELECT + k / 2, 2);
  } else {
    valuestepping.store(1, std::memory_order_release);
    TurnVpot(VPOT_PARAM + k / 2, value);
    valuestepping.store(0, std::memory_order_release);
  }
}

void CKorvoHUI::SetPluginBypass(int channel, int slot, int on) {
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  IKorvoHUICallback* m = Manager();
  bypassing.store(1, std::memory_order_release);
  // The bypass lamp belongs to the plug-in on display, so the wanted one must be shown before the
  // lamp is compared. The extra delay gives the DAW time to send it.
  if ((m ? m->GetPluginChannel() : -1) != channel || pd.currentinsert.load(std::memory_order_acquire) != slot ||
      pd.currentpage.load(std::memory_order_acquire) == -1) {
    GoToPage(channel, slot, 0);
    HuiSleep(Delay());
  }
  if (!HuiStopping()) {
    tracechan2("-- KORVO HUI is turning plugin to %s", on ? "Bypass" : "on");
    if (bypass.load(std::memory_order_acquire) == (on ? 1 : 0))
      tracechan2("==== Bypass is already in correct state");
    else
      PressSwitch(KEY_BYPASS, 2);
  }
  bypassing.store(0, std::memory_order_release);
}

// Reading can move the display: it goes to the parameter's page first when another channel, insert
// or page is shown. Index 12 then reads switch 2 of page 1.
int CKorvoHUI::GetParameterSwitch(int channel, int slot, int index) {
  if (index < 0) return 0;
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  IKorvoHUICallback* m = Manager();
  if ((m ? m->GetPluginChannel() : -1) != channel || pd.currentinsert.load(std::memory_order_acquire) != slot ||
      pd.currentpage.load(std::memory_order_acquire) != index / 8) {
    GoToPage(channel, slot, index / 8);
    HuiSleep(Delay());
  }
  int k = index % 8;
  return k % 2 == 0 ? pd.paramselect[k / 2].load(std::memory_order_acquire) : 0;
}

// The forms with a leading > must match exactly; the plain "No Insert" matches in any case. An
// empty name is not a match.
bool CKorvoHUI::NoInsert(int slot) {
  ASTRING name = huiPluginDisplay.InsertName(slot);
  for (const char* n : noinserts)
    if (strcmp(name, n) == 0) return true;
  return EqualsNoCase(name, "No Insert");
}

// The "no insert" entry marks the top of the list. At most 100 turns are made, 50 ms apart, so a
// list that never shows it costs about 5 s.
void CKorvoHUI::ScrollInsertsToTop(int knob, int slot) {
  for (int i = 0; i < SCROLLTURNS && !NoInsert(slot); ++i) {
    TurnVpot(knob, SCROLLDELTA);
    if (HuiSleep(SLOWTAPMS)) return;
  }
}

// Waits once for the full time, 3 s for d = 100 ms, and doesn't poll. The callers only trace a
// false result and carry on.
bool CKorvoHUI::WaitSelectionIdle() {
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  auto busy = [&] { return pd.SelectionBusy() || pd.walkprogress.load(std::memory_order_acquire) != 0; };
  if (!busy()) return true;
  HuiSleep(30 * Delay());
  return !busy();
}

// The order matters: parameter edit goes off first so that the slot key chooses the insert, and
// the assign key then opens the list for that insert. On a stop it returns early, so the callers
// test for that before they scroll.
void CKorvoHUI::OpenInsertList(int slot) {
  if (paramedit.load(std::memory_order_acquire)) {
    events[EV_INSERTTEXT].Reset();
    PressSwitch(KEY_PARAMEDIT, 2);
    events[EV_INSERTTEXT].Wait(LEDWAITMS);
  }
  if (HuiSleep(3 * Delay())) return;
  TapKey(KEY_PARAMSELECT + slot);
  if (HuiSleep(3 * Delay())) return;
  TapKey(KEY_ASSIGN);  // the insert display now lists the plug-ins
  HuiSleep(2 * Delay());
}

// Scrolls the list to its top, then down turn by turn, and reports a name each time the text of
// the slot changes. The manager is called on this thread with no unit lock held.
void CKorvoHUI::FindPluginNames(int strip, int slot, std::atomic<int>* stopflag) {
  if (strip >= STRIPS || !validslot(slot) || !stopflag) return;
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  int u = GetUnit();
  IKorvoHUICallback* m = Manager();
  if (!WaitSelectionIdle())
    tracechan2("warning - FindPluginNames interrupting selection (progress %d %d)", pd.SelectionBusy() ? 1 : 0,
               pd.walkprogress.load(std::memory_order_acquire));
  walkinginserts.store(1, std::memory_order_release);
  OpenInsertList(slot);
  pd.walkedinsert.store(slot, std::memory_order_release);
  int knob = VPOT_PARAM + slot;
  if (!HuiStopping()) ScrollInsertsToTop(knob, slot);
  ASTRING last;
  int index = 0;
  bool reported = false;
  while (stopflag->load(std::memory_order_acquire) == 0 && !HuiStopping()) {
    // The walk pauses while the unit is offline and looks again after each d. The manager gets a 1
    // on each round and one 0 when the unit is back, after which the walk goes on from the same
    // place.
    if (!online.load(std::memory_order_acquire)) {
      HuiSleep(Delay());
      if (m) m->PluginDisplayEnabled(u, 1);
      reported = true;
      continue;
    }
    if (reported) {
      if (m) m->PluginDisplayEnabled(u, 0);
      reported = false;
    }
    ASTRING name = pd.InsertName(slot);
    if (name != last) {
      last = name;
      // The index rises only for names that are reported, so "No Insert" takes no number. The last
      // argument stays 0: the end of the list is told through the stop flag.
      if (!EqualsNoCase(name, "No Insert") && m) m->PluginSyncProgress(u, index++, name, name, emptynames(), 0);
    }
    insertnameevent.reset();
    int timeouts = 0;
    for (int turn = 0; turn < WALKTURNS && !HuiStopping(); ++turn) {
      TurnVpot(knob, WALKDELTA);
      if (HuiWait(insertnameevent, 2 * Delay())) break;
      if (HuiStopping()) break;
      // Each turn ends in a new name or a time-out of 2 x d, so six turns without a change count
      // as the end of the list: 1.2 s for d = 100 ms.
      if (++timeouts == WALKTIMEOUTS) {
        stopflag->store(-1, std::memory_order_release);
        break;
      }
    }
  }
  if (!HuiStopping()) ScrollInsertsToTop(knob, slot);
  pd.walkedinsert.store(-1, std::memory_order_release);
  // The assign key is tapped again only when less than 10 x d has passed since the stored assign
  // time, 1 s for d = 100 ms.
  if (!HuiStopping() && HuiNow() - assigntime.load(std::memory_order_acquire) < 10 * Delay()) {
    TapKey(KEY_ASSIGN);
    HuiSleep(5 * Delay());
  }
  walkinginserts.store(0, std::memory_order_release);
}

// Walks the list like FindPluginNames but stops at the wanted name, then taps assign to put the
// shown entry on the insert.
int CKorvoHUI::InstantiatePlugin(int strip, int slot, const char* name) {
  if (strip >= STRIPS || !validslot(slot)) return 0;
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  if (!WaitSelectionIdle())
    tracechan2("warning - InstantiatePlugin interrupting selection (progress %d %d)", pd.SelectionBusy() ? 1 : 0,
               pd.walkprogress.load(std::memory_order_acquire));
  walkinginserts.store(1, std::memory_order_release);
  tracechan2("InstantiatePlugin %s", name ? name : "");
  int knob = VPOT_PARAM + slot;
  OpenInsertList(slot);
  if (!HuiStopping()) ScrollInsertsToTop(knob, slot);
  pd.walkedinsert.store(slot, std::memory_order_release);
  ASTRING last;
  int found = 0;
  int timeouts = 0;
  while (!HuiStopping()) {
    ASTRING shown = pd.InsertName(slot);
    if (shown != last) {
      last = shown;
      // Compared before the first turn, so a name already on show is found without moving the
      // list.
      if (EqualsNoCase(shown, name)) {
        found = 1;
        break;
      }
    }
    if (HuiSleep(2 * Delay())) break;
    insertnameevent.reset();
    TurnVpot(knob, FINDDELTA);
    if (HuiWait(insertnameevent, 2 * Delay())) {
      // Only time-outs in a row count, so a slow but moving list is searched to its end.
      timeouts = 0;
      continue;
    }
    if (HuiStopping()) break;
    tracechan2("***** Plugin instantiate timed out.");
    if (++timeouts == FINDTIMEOUTS) {
      tracechan2("Error plugin not found %s", name ? name : "");
      // Sent without pauses or a look at the text, unlike ScrollInsertsToTop, to bring the list
      // back to its top after a failed search.
      for (int i = 0; i < UNSCROLLTURNS; ++i) TurnVpot(knob, SCROLLDELTA);
      break;
    }
  }
  // Done whether or not the name was found; after a failed search the list has been turned back
  // first.
  if (!HuiStopping()) {
    HuiSleep(Delay());
    TapKey(KEY_ASSIGN);  // the DAW puts the plug-in shown on the insert
    HuiSleep(5 * Delay());
  }
  // Reached on a stop as well, so the walk flags never stay set after the call.
  pd.walkedinsert.store(-1, std::memory_order_release);
  walkinginserts.store(0, std::memory_order_release);
  ClearPluginTexts(0x06);
  return found;
}
