/*
 * Keeps the state of one HUI unit from the messages it receives and passes the useful part on to a
 * manager. An incoming message goes first to the two optional listeners, then into stored lamps,
 * values and texts, and from there to the manager. UnitTick finishes what was put off: lamps going
 * dark, batched plug-in texts and the watchdog on the parameter edit lamp, so it has to be called
 * regularly. Unit 0 alone parses the main display, which drives the session state and the plug-in
 * page. Strip texts and pending lamp-offs are under unitlock, publish timers under publishlock and
 * plug-in texts under the display's textlock; most other state is atomic.
 */
#include "hui/korvohui.h"

#include <cstdlib>
#include <cstring>

#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "hui/huiclock.h"
#include "hui/plugindisplay.h"

namespace {

// Keys the unit reads.
constexpr int KEY_FLIP = 0x0C03;
constexpr int KEY_ASSIGNMUTE = 0x0C04;
constexpr int KEY_PLAY = 0x0E04;
constexpr int KEY_SCRUB = 0x0D05;
constexpr int KEY_SHUTTLE = 0x0D06;
constexpr int KEY_AUTO = 0x1902;
constexpr int KEY_PAN = 0x0B02;
constexpr int KEY_PARAMEDIT = 0x1C00;
constexpr int KEY_ASSIGN = 0x1C01;
constexpr int KEY_PARAMSELECT = 0x1C02;  // 0x1C02-0x1C05
constexpr int KEY_BYPASS = 0x1C06;
constexpr int KEY_ALTWINDOW = 0x0905;
constexpr int FIRSTGLOBALKEY = 0x0800;
constexpr int PORT_SELECT = 1, PORT_MUTE = 2, PORT_SOLO = 3, PORT_AUTO = 4, PORT_VSEL = 5,
              PORT_INSERT = 6, PORT_ARM = 7;

constexpr int VPOT_PAGES = 0x4C;  // scrolls the plug-in and insert pages

// Delays, milliseconds.
constexpr uint64_t FLIPOFF_MS = 500;
// The lamp has to stay dark this long before the strip counts as disarmed, so one that blinks with
// shorter gaps keeps reading as armed.
constexpr uint64_t ARMOFF_MS = 1000;
constexpr uint64_t AUTOOFF_MS = 500;
// Time the loading text must be gone before the session counts as open. SessionStep checks it, so
// the change waits for the next display text after the delay.
constexpr uint64_t LOADINGGONE_MS = 1000;
constexpr uint64_t WATCHDOG_MS = 2000;
constexpr uint64_t GRAPHSDELAYED_MS = 900;
constexpr uint64_t GRAPHS_MS = 40;
constexpr uint64_t VALUES_MS = 10;
constexpr uint64_t NAMES_MS = 40;
// Delay after insert names change; a change of parameter names alone uses NAMES_MS.
constexpr uint64_t NAMESLONG_MS = 1500;

// The assign keys that select a V-pot type when they light (pan: see SetLedState).
struct ASSIGNKEY {
  int key;
  // A V-pot type in assignkeys, a time display mode in timekeys.
  int type;
};
constexpr ASSIGNKEY assignkeys[] = {{0x0B07, 0}, {0x0B06, 1}, {0x0B05, 2}, {0x0B04, 3},
                                    {0x0B03, 4}, {0x0B01, VPOT_TYPE_INPUT}, {0x0B00, VPOT_TYPE_OUTPUT}};

// Time-format lamps and the time display mode each selects.
constexpr ASSIGNKEY timekeys[] = {{0x1600, 1}, {0x1601, 3}, {0x1602, 2}};

// The match is on exactly four characters, so shorter words carry their trailing blanks. Two
// different texts stand for AUTO_OFF.
struct AUTOTEXT {
  char text[5];
  int code;
};
constexpr AUTOTEXT autotexts[] = {{"Wrt ", AUTO_WRITE}, {"Read", AUTO_READ}, {"Ltch", AUTO_LATCH},
                                  {"Tch ", AUTO_TOUCH}, {"Off ", AUTO_OFF},  {" -  ", AUTO_OFF},
                                  {"Trim", AUTO_TRIM}};

// Strip texts that are never track names (compared ignoring case).
constexpr const char* notnames[] = {"Auto", "Pre ", "Post"};

// Displays of the DAW's prompts: the plug-in page is not read while one is shown.
constexpr const char* upperprompts[] = {"SCRUB IN", "Protools", "Pro Tool", "HUI must", "Press ac"};
constexpr const char* lowerprompts[] = {"Hit SCRU", "Enter = ", "to assig"};
// Switch texts of the upper line that are not parameters.
constexpr const char* notswitches[] = {"Byp ", "MByp", "Page", "   ("};

bool begins(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

template <size_t N>
bool beginsany(const char* text, const char* const (&prefixes)[N]) {
  for (const char* p : prefixes)
    if (begins(text, p)) return true;
  return false;
}

// A NUL within the n characters counts as not blank, so a text that ends early is not taken for an
// empty field.
bool blank(const char* text, int n) {
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ') return false;
  return true;
}

// Copies n characters and a NUL, taking n blanks as the empty text.
void copytext(char* to, const char* from, int n) {
  // The target needs room for n + 1 characters, and the source must have n readable ones.
  if (blank(from, n)) {
    to[0] = 0;
    return;
  }
  memcpy(to, from, static_cast<size_t>(n));
  to[n] = 0;
}

// A display line as a 40-character buffer padded with NULs.
void padline(char (&to)[41], const char* from) {
  // strncpy writes no NUL when the source has 40 characters or more; the cleared 41st byte ends
  // the text. A null source gives an empty line, and the parsers can index all 40 columns whatever
  // the length received.
  memset(to, 0, sizeof to);
  if (from) strncpy(to, from, 40);
}

}  // namespace

// Calls one IHUICallback operation on each listener that is set.
#define TO_LISTENERS(call)                                                              \
  do {                                                                                  \
    if (IHUICallback* l1_ = listener1.load(std::memory_order_acquire)) l1_->call;       \
    if (IHUICallback* l2_ = listener2.load(std::memory_order_acquire)) l2_->call;       \
  } while (0)

// The comparison is exact, case and blanks included: "Tch " is found, "Tch" is not. Null and
// unknown texts both give AUTO_NONE, which callers use to tell automation texts from others.
int AutomationCodeOf(const char* text) {
  if (!text) return AUTO_NONE;
  for (const AUTOTEXT& a : autotexts)
    if (strcmp(text, a.text) == 0) return a.code;
  return AUTO_NONE;
}

// The events are picked by the EV_ constants, so the order of this list has to agree with them.
CKorvoHUI::CKorvoHUI()
    : events{{nullptr, true, false, "insertChannelLedOn"}, {nullptr, true, false, "insertChannelLedOff"},
             {nullptr, true, false, "insertLedOn"},        {nullptr, true, false, "insertLedOff"},
             {nullptr, true, false, "insertText"},         {nullptr, true, false, "panLedOn"},
             {nullptr, true, false, "panMode"},            {nullptr, true, false, "panValue"},
             {nullptr, true, false, "scanItemChanged"},    {nullptr, true, false, "MasterMuteOn"},
             {nullptr, true, false, "MasterMuteOff"}} {
  // Sends begin with the mute lamp taken as lit, until a V-select lamp message says otherwise.
  for (auto& type : sendmute)
    for (auto& v : type) v.store(1, std::memory_order_relaxed);
  // -1 stands for no value yet. VpotRing stores position - 1, so a ring position of 0 gives the
  // same -1.
  for (auto& v : panvalue) v.store(-1, std::memory_order_relaxed);
  for (auto& v : sendvalue) v.store(-1, std::memory_order_relaxed);
  SetReceiver(this);
}

// Null switches the listener off. A callback already running may still use the earlier pointer
// after this returns, so the old listener has to outlive such a call.
void CKorvoHUI::SetCallback(IHUICallback* r) { listener1.store(r, std::memory_order_release); }

void CKorvoHUI::SetSecondListener(IHUICallback* r) { listener2.store(r, std::memory_order_release); }

// A lamp going dark sets mode 0. The digits restart at eight zeros because TimecodeText fills the
// positions differently by mode and may leave the leftmost one untouched.
void CKorvoHUI::SetTimeDisplayMode(int mode, int on) {
  timedisplaymode.store(on ? mode : 0, std::memory_order_release);
  SCOPEDLOCK hold(unitlock);
  memcpy(timecodetext, "00000000", 9);
}

void CKorvoHUI::SetManager(IKorvoHUICallback* m, int u) {
  // The unit number is stored before the manager, so a thread that acquires the new manager
  // pointer also sees the number belonging to it.
  unit.store(u, std::memory_order_release);
  manager.store(m, std::memory_order_release);
}

// This clears the online flag but does not set it. Setting it is left to Heartbeat, which returns
// early once the flag is set; raising it here would lose the OnlineChanged report.
int CKorvoHUI::PollOnline() {
  int on = IsOnline();
  if (!on) online.store(0, std::memory_order_release);
  return on;
}

void CKorvoHUI::GoOffline() {
  ForgetReceived();
  online.store(0, std::memory_order_release);
  SetReadingNames(0);
}

void CKorvoHUI::Heartbeat() {
  TO_LISTENERS(Heartbeat());
  heartbeats.fetch_add(1, std::memory_order_relaxed);
  // The manager hears of the unit on a heartbeat that finds the flag clear, so PollOnline or
  // GoOffline clearing it leads to a new report.
  if (online.load(std::memory_order_acquire)) return;
  tracechan2("HUI online heartbeat");
  if (IsOnline()) online.store(1, std::memory_order_release);
  if (IKorvoHUICallback* m = Manager()) m->OnlineChanged(GetUnit(), 1);
}

void CKorvoHUI::FaderPositionCallback(int strip, int position) {
  TO_LISTENERS(FaderPositionCallback(strip, position));
  // Listeners have already had the message with the number as received; the range check guards the
  // array below.
  if (strip < 0 || strip >= STRIPS) {
    tracechan2("ERR: CKorvoHUI::FaderPositionCallback faderNum = %d", strip);
    return;
  }
  IKorvoHUICallback* m = Manager();
  if (m && !Suppressed()) m->FaderPosition(GetUnit(), strip, position);
  // Stored even while reports are suppressed, so ReIssueStates can send the latest position later.
  faderposition[strip].store(position, std::memory_order_release);
}

void CKorvoHUI::MeterLevel(int strip, int level, int side) {
  TO_LISTENERS(MeterLevel(strip, level, side));
  // The listeners get the side as well; the manager gets the level alone, and nothing while names
  // are being read.
  if (readingnames.load(std::memory_order_acquire)) return;
  if (IKorvoHUICallback* m = Manager()) m->MeterLevel(GetUnit(), strip, level);
}

void CKorvoHUI::VpotRing(int bank, int controller, int position, int mode, int centre) {
  TO_LISTENERS(VpotRing(bank, controller, position, mode, centre));
  // Controllers 0x40 to 0x47 are the eight strips' rings, so 0x43 is strip 3.
  if (controller < 0x40 || controller > 0x47) return;
  if (readingnames.load(std::memory_order_acquire) || scanningoutputs.load(std::memory_order_acquire)) return;
  int strip = controller - 0x40;
  // The message does not say what the ring shows, so it is filed under the V-pot type in force
  // now. The type has to be updated before the rings that belong to it arrive.
  int type = vpottype.load(std::memory_order_acquire);
  ringposition[type][strip].store(position, std::memory_order_release);
  ringmode[type][strip].store(mode, std::memory_order_release);
  ringcentre[type][strip].store(centre, std::memory_order_release);
  if (type == VPOT_TYPE_PAN || type == VPOT_TYPE_PANRIGHT) {
    // Stored counted from 0: ring position 6 becomes 5. The value is stored before the event is
    // set, so a waiter that wakes finds it.
    panvalue[strip].store(position - 1, std::memory_order_release);
    events[EV_PANVALUE].Set(strip);
    // While the pan is being stepped the event alone announces the value; the manager is not told.
    if (panstepping.load(std::memory_order_acquire)) return;
  } else if (type <= VPOT_TYPE_SENDE) {
    // There is one value per strip, not one per send, so it belongs to the send type shown last.
    sendvalue[strip].store(position - 1, std::memory_order_release);
  }
  if (IKorvoHUICallback* m = Manager()) m->VpotValue(GetUnit(), strip, type, position, mode, centre);
}

// Keys below FIRSTGLOBALKEY carry the strip in the high byte and the port in the low one: 0x0307
// is strip 3, port 7, the arm lamp. Higher keys are lamps of the whole unit, and the last group of
// those is handled for unit 0 alone. Lighting takes effect at once, while flip, automation and arm
// going dark are normally left to UnitTick to confirm.
void CKorvoHUI::SetLedState(int key, int on, int flag) {
  TO_LISTENERS(SetLedState(key, on, flag));
  int lit = on ? 1 : 0, flagged = flag ? 1 : 0;
  IKorvoHUICallback* m = Manager();
  int u = GetUnit();
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;

  if (key == KEY_FLIP && m) {
    if (lit) {
      {
        SCOPEDLOCK hold(unitlock);
        // Cancelling the pending off hides a gap that ends before FLIPOFF_MS has passed and been
        // noticed by UnitTick.
        flipoffpending = 0;
      }
      fliplamp.store(1, std::memory_order_release);
      m->FlipChanged(u, 1);
    } else {
      SCOPEDLOCK hold(unitlock);
      flipofftime = HuiNow();
      flipoffpending = 1;
    }
  }

  if (key < 0) return;
  if (key < FIRSTGLOBALKEY) {
    int strip = key >> 8, port = key & 0xFF;
    if (strip >= STRIPS) {
      tracechan2("ERR: SetLedState channel=%d", strip);
      return;
    }
    bool suppressed = Suppressed();
    switch (port) {
      case PORT_SELECT:
        if (lit && m) m->SelectLed(u, strip);
        break;
      case PORT_MUTE:
        // The lamp is kept even when the report is suppressed, for the getter and for
        // ReIssueStates.
        mutelamp[strip].store(lit, std::memory_order_release);
        if (m && !suppressed) m->MuteLed(u, strip, lit);
        break;
      case PORT_SOLO:
        sololamp[strip].store(lit, std::memory_order_release);
        if (m && !suppressed) m->SoloLed(u, strip, lit);
        break;
      case PORT_AUTO: {
        if (!m) break;
        // The value is 2 for a lit lamp, 1 for a dark one with the flag set and 0 for off. Off is
        // believed only after AUTOOFF_MS, so a blinking lamp does not flicker between values.
        if (lit || flagged) {
          int value = lit ? 2 : 1;
          {
            // Value and pending mark change together under the lock; otherwise UnitTick could act
            // on an old pending off and store 0 over the new value.
            SCOPEDLOCK hold(unitlock);
            autovalue[strip].store(value, std::memory_order_release);
            autooffpending[strip] = 0;
          }
          if (!suppressed) m->AutomationLed(u, strip, value);
        } else {
          SCOPEDLOCK hold(unitlock);
          if (!suppressed) {
            autoofftime[strip] = HuiNow();
            autooffpending[strip] = 1;
          } else {
            // With reports suppressed there is nobody to shield from blinking, so the value drops
            // at once.
            autovalue[strip].store(0, std::memory_order_release);
            autooffpending[strip] = 0;
          }
        }
        break;
      }
      case PORT_VSEL: {
        int type = vpottype.load(std::memory_order_acquire);
        if (type > VPOT_TYPE_SENDE) break;
        // One lamp has two meanings: with the assign section's mute lamp lit it shows the send's
        // mute, otherwise its pre setting. The mute lamp's message must therefore be handled
        // before the strip lamps that follow it.
        if (mastermutemode.load(std::memory_order_acquire)) {
          sendmute[type][strip].store(lit, std::memory_order_release);
          if (m) m->SendOn(u, strip, type, lit);
        } else {
          sendpre[type][strip].store(lit, std::memory_order_release);
          if (m) m->SendPre(u, strip, type, lit);
        }
        break;
      }
      case PORT_INSERT: {
        int pending = pd.PendingChange();
        // Has to be worked out before the exchange further down overwrites the old lamp. A
        // repeated "on" for a lit lamp is not a new selection.
        bool newlylit = lit && !insertlamp[strip].load(std::memory_order_acquire);
        if (lit && !suppressed && m) m->InsertLed(u, strip);
        // -1 means no insert change is waiting. A lamp that lights now is a selection nobody here
        // asked for, so the old insert names are dropped and the manager is told of the channel
        // and insert.
        if (pending == -1) {
          if (newlylit) {
            pd.insertselecttime.store(HuiNow(), std::memory_order_release);
            ClearPluginTexts(0x01);
            if (m) m->CurrentChannel(m->GetPluginChannel(), pd.currentinsert.load(std::memory_order_acquire));
          }
        } else if (newlylit) {
          // The newly lit lamp completes the waiting change, so the publish timers are started and
          // the change is cleared.
          SetPluginUpdateTimer(0x0F, false);
          pd.SetPendingChange(-1);
        }
        int was = insertlamp[strip].exchange(lit, std::memory_order_acq_rel);
        // On unit 0 the manager's worker is signalled when a lit lamp goes dark, not on repeated
        // "off" messages.
        if (u == 0 && was && !lit && m) m->SignalWorker();
        events[lit ? EV_INSERTCHANNELLEDON : EV_INSERTCHANNELLEDOFF].Set(strip);
        break;
      }
      case PORT_ARM: {
        if (!m) break;
        if (lit) {
          bool report;
          {
            SCOPEDLOCK hold(unitlock);
            // Reported only when the value was 0. During a blink it stays 1, so the manager gets
            // one report and not one for each flash.
            report = armvalue[strip].load(std::memory_order_acquire) == 0;
            armvalue[strip].store(1, std::memory_order_release);
            armoffpending[strip] = 0;
          }
          if (report && !suppressed) m->ArmLed(u, strip, 1);
        } else if (pd.playlamp.load(std::memory_order_acquire)) {
          // During play a dark arm lamp changes nothing: the value stays 1, and no delay is
          // started.
          tracechan2("ignoring arm off for instance %d channel %d", u, strip);
        } else {
          SCOPEDLOCK hold(unitlock);
          if (!suppressed) {
            armofftime[strip] = HuiNow();
            armoffpending[strip] = 1;
          } else {
            armvalue[strip].store(0, std::memory_order_release);
            armoffpending[strip] = 0;
          }
        }
        break;
      }
      default:
        break;
    }
    return;
  }

  if (key == KEY_PLAY) pd.playlamp.store(lit, std::memory_order_release);
  // Despite the name TransportLed, each global key with a code from FIRSTGLOBALKEY up is reported
  // here, before the handling below.
  if (m) m->TransportLed(u, key, lit);

  if (key == KEY_ASSIGNMUTE) {
    mastermutemode.store(lit, std::memory_order_release);
    events[lit ? EV_MASTERMUTEON : EV_MASTERMUTEOFF].Set(1);
  } else if (key == KEY_SCRUB || key == KEY_SHUTTLE) {
    int mode = key == KEY_SCRUB ? 1 : 2;
    if (lit) {
      scrubmode.store(mode, std::memory_order_release);
    } else {
      int own = mode;
      // A lamp going dark clears only its own mode. If shuttle lights (mode 2) before scrub goes
      // dark, the exchange expects 1, finds 2 and leaves it.
      scrubmode.compare_exchange_strong(own, 0, std::memory_order_acq_rel);
    }
  } else if (key == KEY_AUTO) {
    autoheld.store(lit, std::memory_order_release);
  }

  // Only lighting selects a type. A lamp going dark leaves the last type in force until another
  // one lights.
  if (lit) {
    for (const ASSIGNKEY& a : assignkeys)
      if (a.key == key) vpottype.store(a.type, std::memory_order_release);
    if (key == KEY_PAN) {
      bool right;
      {
        SCOPEDLOCK hold(unitlock);
        // Both pan types light the same key, so the assign display's text decides. If that text
        // arrives after the lamp, ChannelText corrects the type.
        right = strcmp(assigntext, "panr") == 0;
      }
      vpottype.store(right ? VPOT_TYPE_PANRIGHT : VPOT_TYPE_PAN, std::memory_order_release);
      events[EV_PANLEDON].Set(1);
    }
  }

  if (u != 0) return;
  if (key == KEY_PARAMEDIT) {
    if (!lit) {
      // The old state must be read before it is overwritten: only a lamp that was lit and goes
      // dark arms the watchdog, which makes UnitTick press the key again unless the lamp returns.
      if (paramedit.load(std::memory_order_acquire)) ArmWatchdog();
      paramedit.store(0, std::memory_order_release);
      events[EV_INSERTLEDOFF].Set(1);
    } else {
      paramedit.store(1, std::memory_order_release);
      events[EV_INSERTLEDON].Set(1);
    }
  } else if (key >= KEY_PARAMSELECT && key < KEY_PARAMSELECT + 4) {
    // The four keys run on from KEY_PARAMSELECT, so 0x1C04 is index 2.
    pd.paramselect[key - KEY_PARAMSELECT].store(lit, std::memory_order_release);
  } else if (key == KEY_BYPASS) {
    bypass.store(lit, std::memory_order_release);
    // The bypass lamp is reported as the plug-in's in/out state only while the parameter edit lamp
    // is lit; it is stored in either case.
    if (paramedit.load(std::memory_order_acquire) && m)
      m->EqDynInOut(u, m->GetPluginChannel(), pd.currentinsert.load(std::memory_order_acquire), lit);
  } else if (key == KEY_ALTWINDOW) {
    altwindow.store(lit, std::memory_order_release);
    if (m) m->ChannelInserts(u, lit);
  } else if (key == KEY_ASSIGN) {
    if (lit) assigntime.store(HuiNow(), std::memory_order_release);
  } else {
    for (const ASSIGNKEY& t : timekeys)
      if (t.key == key) SetTimeDisplayMode(t.type, lit);
  }
}

// This and the next two methods relay to the listeners and keep nothing.
void CKorvoHUI::NoteEvent(int note, int on, int flag) { TO_LISTENERS(NoteEvent(note, on, flag)); }

void CKorvoHUI::LcdText(const char* text) { TO_LISTENERS(LcdText(text)); }

void CKorvoHUI::CurrentChannel(int channel, int slot) { TO_LISTENERS(CurrentChannel(channel, slot)); }

void CKorvoHUI::ChannelText(int strip, const char* text) {
  TO_LISTENERS(ChannelText(strip, text));
  // A strip equal to STRIPS is let through on purpose: it is the assign display, handled below.
  if (strip < 0 || strip > STRIPS) {
    tracechan2("hui[%d] text for strip %d dropped: no such strip", GetUnit(), strip);
    return;
  }
  // Five zeroed bytes with at most four copied, so the text is terminated. TextOfStrip copies all
  // five bytes and depends on this buffer.
  char t[5] = {};
  if (text) strncpy(t, text, 4);
  if (strip < STRIPS) {
    TextOfStrip(strip, t);
    return;
  }
  // strip 8: the assign section's display
  {
    SCOPEDLOCK hold(unitlock);
    memcpy(assigntext, t, sizeof t);
  }
  bool asgn = EqualsNoCase(t, "asgn");
  assignmode.store(asgn, std::memory_order_release);
  // "asgn" names no V-pot type, so the type in force stays as it was.
  if (asgn) return;
  if (strcmp(t, "panr") == 0) {
    vpottype.store(VPOT_TYPE_PANRIGHT, std::memory_order_release);
    events[EV_PANMODE].Set(1);
  } else if (strcmp(t, "pan ") == 0) {
    vpottype.store(VPOT_TYPE_PAN, std::memory_order_release);
    events[EV_PANMODE].Set(1);
  }
}

// The same four characters can be a send name, an automation state, an input, an output or a track
// name. The tests below run in that order and the first state that applies claims the text, so
// moving one changes where texts end up.
void CKorvoHUI::TextOfStrip(int strip, const char* t) {
  int u = GetUnit();
  if (readingsendnames.load(std::memory_order_acquire)) {
    int type = vpottype.load(std::memory_order_acquire);
    {
      SCOPEDLOCK hold(unitlock);
      memcpy(sendnametexts[strip], t, 5);
      // send texts are kept for the send types only
      if (type >= VPOT_TYPE_SENDA && type <= VPOT_TYPE_SENDE) memcpy(sendtexts[strip][type], t, 5);
    }
    // Set after the text is stored, so a waiter that wakes finds the new text.
    striptextevents[strip].set();
    return;
  }
  if (autoheld.load(std::memory_order_acquire)) {
    int code = AutomationCodeOf(t);
    if (code != AUTO_NONE) {
      automationcode[strip].store(code, std::memory_order_release);
      return;
    }
    // A text that is no automation state means the automation display is over. The flag is cleared
    // for the whole unit, and this text goes on to the tests below instead of being lost.
    tracechan2("hui[%d]Xauto[%d]: %s", u, strip, t);
    autoheld.store(0, std::memory_order_release);
  }
  if (automationbusy[strip].load(std::memory_order_acquire)) {
    if (AutomationCodeOf(t) == AUTO_NONE) tracechan2("automation state err: %s", t);
    // The text is dropped whether it was recognised or not, so an automation state cannot become a
    // track name.
    return;
  }
  int type = vpottype.load(std::memory_order_acquire);
  if (type == VPOT_TYPE_INPUT || type == VPOT_TYPE_OUTPUT) {
    SCOPEDLOCK hold(unitlock);
    char* kept = type == VPOT_TYPE_INPUT ? inputtexts[strip] : outputtexts[strip];
    if (strcmp(kept, t) != 0) memcpy(kept, t, 5);
    return;
  }
  if (huiPluginDisplay.hold.load(std::memory_order_acquire)) return;
  // Four blanks become an empty name, so a strip without a track reads as "".
  const char* name = strcmp(t, "    ") == 0 ? "" : t;
  for (const char* n : notnames)
    if (EqualsNoCase(name, n)) return;
  bool changed;
  {
    SCOPEDLOCK hold(unitlock);
    changed = strcmp(stripnames[strip], name) != 0;
    if (changed) strcpy(stripnames[strip], name);
  }
  // The manager is called after unitlock is released, and only on a real change, since the same
  // text may be sent again and again.
  if (changed) {
    if (IKorvoHUICallback* m = Manager()) m->TrackNamesPending(u);
  }
}

// Digits arrive rightmost first and fill the text from position 7 leftwards. Modes 1 and 3 use all
// eight bytes. Other modes skip digits[0], so seven digits fill positions 7 to 1; in mode 2 a
// point on digits[1] first puts a '0' at position 7, and digits[7] then lands at position 0.
void CKorvoHUI::TimecodeText(const char* digits, const uint8_t*) {
  int mode = timedisplaymode.load(std::memory_order_acquire);
  char text[9];
  {
    SCOPEDLOCK hold(unitlock);
    int pos = 7;
    for (int i = (mode == 1 || mode == 3) ? 0 : 1; i <= 7 && pos >= 0; ++i) {
      uint8_t b = static_cast<uint8_t>(digits[i]);
      // beats: a second digit byte with its point set first gives an extra '0'
      if (mode == 2 && i == 1 && (b & 0x10)) {
        timecodetext[pos--] = '0';
        if (pos < 0) break;
      }
      timecodetext[pos--] = static_cast<char>((b & 0x0F) + '0');
    }
    // A local copy lets the listeners and the manager be called without holding unitlock.
    memcpy(text, timecodetext, sizeof text);
  }
  TO_LISTENERS(TimecodeText(text, timecodeflags8));
  if (IKorvoHUICallback* m = Manager()) m->Timecode(GetUnit(), text, timecodeflags8);
}

void CKorvoHUI::DisplayText(const char* upperin, const char* lowerin) {
  TO_LISTENERS(DisplayText(upperin, lowerin));
  char upper[41], lower[41];
  padline(upper, upperin);
  padline(lower, lowerin);
  int dialog = strstr(lower, "F8/Esc = Cancel") != nullptr;
  // The exchange returns the earlier state, so the trace is written when the dialog appears or
  // goes, not for each display text.
  if (dialogshown.exchange(dialog, std::memory_order_acq_rel) != dialog)
    tracechan2(dialog ? "hui dialog onscreen" : "hui dialog off");
  if (GetUnit() != 0) return;
  // False means the session has just closed and the stored texts were cleared; parsing this
  // display would fill them again.
  if (!SessionStep(upper)) return;
  ParsePluginDisplay(upper, lower);
}

// Moves the session state by the upper line: start or closed to loading, loading to open or
// closed, and open or start to closed. The result is false only when this text closed the session.
bool CKorvoHUI::SessionStep(const char* upper) {
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  IKorvoHUICallback* m = Manager();
  int state = pd.session.load(std::memory_order_acquire);
  bool loading = begins(upper, "Session loading");
  if ((state == SESSION_CLOSED || state == SESSION_START) && loading) {
    pd.loadinggone.store(0, std::memory_order_release);
    pd.session.store(SESSION_LOADING, std::memory_order_release);
    tracechan2("SESSION_LOADING");
    return true;
  }
  bool close = false;
  if (state == SESSION_LOADING) {
    // The first text without the loading message only notes the time. Whether the session opened
    // is decided by a later one, so a brief change of display does not count as open.
    if (!pd.loadinggone.load(std::memory_order_acquire)) {
      if (!loading) {
        tracechan2("Session Loading Gone - capture tick");
        pd.loadinggonetime.store(HuiNow(), std::memory_order_release);
        pd.loadinggone.store(1, std::memory_order_release);
      }
    } else {
      tracechan2("Session Loading Gone - check tick");
      // The loading text came back, so the wait begins afresh the next time it goes.
      if (loading) {
        tracechan2("Session loading back on screen");
        pd.loadinggone.store(0, std::memory_order_release);
      } else if (begins(upper, "HUI is currentl") || begins(upper, "No Pro Tools se")) {
        close = true;
      } else if (begins(upper, "Press a channel") ||
                 HuiNow() - pd.loadinggonetime.load(std::memory_order_acquire) > LOADINGGONE_MS) {
        tracechan2("Session loading gone time done - set open!");
        pd.session.store(SESSION_OPEN, std::memory_order_release);
        if (m) m->SessionOpened();
        tracechan2("SESSION_OPEN [%s] hd:%d", upper, dialogshown.load(std::memory_order_acquire));
      }
    }
  } else if (state == SESSION_OPEN || state == SESSION_START) {
    close = begins(upper, "Session closing,") || begins(upper, "No Pro Tools session");
  }
  if (!close) return true;
  if (state == SESSION_LOADING) tracechan2("Session closed");
  // The texts are cleared before the immediate publish, so that publish finds no parameter values
  // to send. The manager hears of the close before the state reads SESSION_CLOSED.
  ClearPluginTexts(0);
  SetPluginUpdateTimer(0x0F, true);
  if (m) m->SessionClosed();
  pd.session.store(SESSION_CLOSED, std::memory_order_release);
  tracechan2("SESSION_CLOSED 2");
  return false;
}

// Three displays matter: the insert list, which gives names; its second page, which is scrolled
// back; and plug-in pages, whose heading gives page, title and insert before the parameters are
// read. Prompts are sorted out first, so their words are not taken for parameters.
void CKorvoHUI::ParsePluginDisplay(const char* upper, const char* lower) {
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  IKorvoHUICallback* m = Manager();
  if (beginsany(upper, upperprompts) || beginsany(lower, lowerprompts)) return;
  if (strncmp(lower + 10, ", F8/Esc", 8) == 0 || strncmp(lower + 20, " Cancel ", 8) == 0) return;

  if (begins(upper, "Insert 1")) {
    int changed[HUIPLUGINDISPLAY::INSERTS];
    int count = 0;
    {
      SCOPEDLOCK hold(pd.textlock);
      for (int k = 0; k < HUIPLUGINDISPLAY::INSERTS; ++k) {
        char name[HUIPLUGINDISPLAY::INSERTLEN + 1];
        // The names stand ten columns apart: name 2 starts at column 20.
        memcpy(name, lower + k * 10, HUIPLUGINDISPLAY::INSERTLEN);
        name[HUIPLUGINDISPLAY::INSERTLEN] = 0;
        bool someletter = false;
        // A field blank in its first five columns keeps the name stored before.
        for (int i = 0; i < 5; ++i) someletter |= name[i] != ' ' && name[i] != 0;
        if (someletter && strcmp(name, pd.insertnames[k]) != 0) {
          memcpy(pd.insertnames[k], name, sizeof name);
          changed[count++] = k;
        }
      }
    }
    // The changes were collected under textlock and are reported after it is released, so the
    // manager is not called with the lock held.
    for (int i = 0; i < count; ++i) {
      int k = changed[i];
      if (!pd.SelectionBusy() && k == pd.currentinsert.load(std::memory_order_acquire) && m) m->MixCurrentChange();
      // A walk through the inserts waits for this very name, so it is woken directly; other
      // changes go through the publish timers.
      if (walkinginserts.load(std::memory_order_acquire) && k == pd.walkedinsert.load(std::memory_order_acquire))
        insertnameevent.set();
      else
        SetPluginUpdateTimer(0x0F, false);
    }
    events[EV_INSERTTEXT].Set(1);
    return;
  }

  if (begins(upper, "Insert 5")) {
    TurnVpot(VPOT_PAGES, -10);  // back to inserts 1-4
    return;
  }

  bool pageline = begins(upper, "Page");
  if (pageline) {
    long number = strtol(upper + 5, nullptr, 10);
    if (number < 1 || number > 100) {
      tracechan2("invalid page number");
      return;
    }
    // Pages are shown from 1 and stored from 0: "Page 3" is stored as 2.
    int page = static_cast<int>(number) - 1;
    // Two blanks after the slash are taken as 99 pages, while "/12" gives 12.
    if (const char* slash = strchr(upper + 5, '/')) {
      // A count past the 32-bit range is held at its end, as every number from outside.
      const int32_t pages = (slash[1] == ' ' && slash[2] == ' ') ? 99 : decimal32(slash + 1);
      pd.pagecount.store(pages, std::memory_order_release);
    }
    if (page != pd.currentpage.load(std::memory_order_acquire)) {
      pd.currentpage.store(page, std::memory_order_release);
      ClearPluginTexts(0x06);
      {
        SCOPEDLOCK hold(pd.textlock);
        // On a new page all the slots count as changed, whatever they held before.
        for (bool& c : pd.paramchanged) c = true;
      }
      // The page number is already stored here, so a waiter that wakes reads the new page.
      if (pagestepping.load(std::memory_order_acquire)) pageevent.set();
    }
    {
      SCOPEDLOCK hold(unitlock);
      memcpy(plugintitle, upper + 10, 22);
      plugintitle[22] = 0;
    }
    if (const char* ins = strstr(upper, "(Ins ")) {
      // The insert's number is checked before it is counted from 0: any other number (one
      // past the 32-bit range included) names no insert and leaves the current one.
      const int32_t number = decimal32(ins + 5);
      const int slot = number >= 1 && number <= 4 ? number - 1 : -1;
      if (slot >= 0 && slot != pd.currentinsert.load(std::memory_order_acquire)) {
        pd.currentinsert.store(slot, std::memory_order_release);
        if (m) m->SetCurrentInsert(slot);
        pd.insertselecttime.store(HuiNow(), std::memory_order_release);
        if (m) m->CurrentChannel(-1, slot);
        // A new insert should come with the parameter edit lamp lit; if it is dark when the delay
        // ends, UnitTick presses the key.
        ArmWatchdog();
        ClearPluginTexts(0x06);
        SetPluginUpdateTimer(0x0E, false);
      }
    }
  }
  ParseParameters(upper, lower, pageline);
}

// Accepts the display only if it has the parameter layout: cells ten columns wide, each a name
// followed by a value whose first column is a blank or a sign. Any other text that gets this far
// is ignored rather than stored as parameters.
void CKorvoHUI::ParseParameters(const char* upper, const char* lower, bool pageline) {
  if (!paramedit.load(std::memory_order_acquire)) return;
  auto sign = [](char c) { return c == ' ' || c == '-' || c == '+'; };
  if (strnlen(lower, 40) < 40) return;
  if (lower[9] != ' ' || lower[19] != ' ' || lower[29] != ' ') return;
  if (lower[0] == ' ' || lower[5] == ' ') return;
  if (!sign(lower[4]) || !sign(lower[14]) || !sign(lower[24]) || !sign(lower[34])) return;

  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  bool namechange = false, valuechange = false;
  auto take = [&](int slot, const char* text) {
    char name[HUIPLUGINDISPLAY::PARAMNAMELEN + 1], value[HUIPLUGINDISPLAY::PARAMVALUELEN + 1];
    copytext(name, text, HUIPLUGINDISPLAY::PARAMNAMELEN);
    copytext(value, text + HUIPLUGINDISPLAY::PARAMNAMELEN, HUIPLUGINDISPLAY::PARAMVALUELEN);
    char* storedname = pd.paramnames[slot];
    if (strcmp(storedname, name) != 0) {
      if (storedname[0] || name[0]) namechange = true;
      strcpy(storedname, name);
    }
    if (strcmp(pd.paramvalues[slot], value) != 0) {
      strcpy(pd.paramvalues[slot], value);
      valuechange = true;
      // Marks the slot for publishing. A change of name alone does not mark it.
      pd.paramchanged[slot] = true;
    }
  };
  // The upper line holds switches only when it is no page heading and has blanks between its
  // cells; otherwise just the lower line is taken.
  bool switches = !pageline && strnlen(upper, 40) == 40 && upper[9] == ' ' && upper[19] == ' ' &&
                  upper[29] == ' ' && upper[39] == ' ';
  {
    SCOPEDLOCK hold(pd.textlock);
    // The lower line fills the odd slots and the upper the even ones: the lower cell at column 20
    // is j = 2, slot 5, and the one above it slot 4.
    for (int j = 0; j < 4; ++j) take(2 * j + 1, lower + 10 * j);
    if (switches)
      for (int j = 0; j < 4; ++j)
        if (!beginsany(upper + 10 * j, notswitches)) take(2 * j, upper + 10 * j);
  }
  // While values are being stepped the texts are stored, but neither the event nor the timers are
  // touched.
  if (!(namechange || valuechange) || valuestepping.load(std::memory_order_acquire)) return;
  if (valuechange) valueevent.set();
  // During page stepping only values are asked for, which leaves the changed marks set for a later
  // names publish. Graphs are added when a name changed.
  SetPluginUpdateTimer((pagestepping.load(std::memory_order_acquire) ? PARAM_VALUES : PARAM_NAMES) |
                           (namechange ? PARAM_GRAPHS : 0),
                       false);
}

void CKorvoHUI::ArmWatchdog() {
  // The time is stored before the flag, so UnitTick, on seeing the watchdog armed, does not
  // measure from an older time.
  watchdogtime.store(HuiNow(), std::memory_order_release);
  watchdogarmed.store(1, std::memory_order_release);
}

void CKorvoHUI::UnitTick() {
  uint64_t now = HuiNow();
  IKorvoHUICallback* m = Manager();
  int u = GetUnit();
  // What ran out is collected under the lock and reported after it, so manager calls do not run
  // inside unitlock.
  bool flipoff = false, armoff[STRIPS] = {}, autooff[STRIPS] = {};
  {
    SCOPEDLOCK hold(unitlock);
    if (flipoffpending && now - flipofftime > FLIPOFF_MS) {
      fliplamp.store(0, std::memory_order_release);
      flipoffpending = 0;
      flipoff = true;
    }
    for (int s = 0; s < STRIPS; ++s) {
      if (armoffpending[s] && now - armofftime[s] > ARMOFF_MS) {
        armvalue[s].store(0, std::memory_order_release);
        armoffpending[s] = 0;
        armoff[s] = true;
      }
      if (autooffpending[s] && now - autoofftime[s] > AUTOOFF_MS) {
        autovalue[s].store(0, std::memory_order_release);
        autooffpending[s] = 0;
        autooff[s] = true;
      }
    }
  }
  if (m) {
    if (flipoff) m->FlipChanged(u, 0);
    bool suppressed = Suppressed();
    // Suppression stops the reports only; the stored values have already gone to 0.
    for (int s = 0; s < STRIPS && !suppressed; ++s) {
      if (armoff[s]) m->ArmLed(u, s, 0);
      if (autooff[s]) m->AutomationLed(u, s, 0);
    }
  }

  if (u == 0) {
    bool nochange = huiPluginDisplay.PendingChange() == -1;
    int publish = 0;
    {
      SCOPEDLOCK hold(publishlock);
      // At most one kind is published per tick, and a kind that is waiting holds back those after
      // it. Values due after 10 ms still wait while delayed graphs are pending, which need 900 ms
      // and no insert change under way.
      if (publishflags[PUB_GRAPHSDELAYED]) {
        if (now - publishtimes[PUB_GRAPHSDELAYED] > GRAPHSDELAYED_MS && nochange) publish = PARAM_GRAPHS_DELAYED;
      } else if (publishflags[PUB_GRAPHS]) {
        if (now - publishtimes[PUB_GRAPHS] > GRAPHS_MS) publish = PARAM_GRAPHS;
      } else if (publishflags[PUB_VALUES]) {
        if (now - publishtimes[PUB_VALUES] > VALUES_MS) publish = PARAM_VALUES;
      } else if (publishflags[PUB_NAMES]) {
        uint64_t delay = publishflags[PUB_LONGDELAY] ? NAMESLONG_MS : NAMES_MS;
        if (now - publishtimes[PUB_NAMES] > delay) publish = PARAM_NAMES;
      }
    }
    // Called after publishlock is released, because PublishPluginTexts takes it again to clear the
    // flags.
    if (publish) PublishPluginTexts(publish);
  }

  if (watchdogarmed.load(std::memory_order_acquire) &&
      now - watchdogtime.load(std::memory_order_acquire) > WATCHDOG_MS) {
    // A lamp lit by now needs no press. With a selection still busy the watchdog stays armed, and
    // the next tick looks again.
    if (paramedit.load(std::memory_order_acquire)) {
      watchdogarmed.store(0, std::memory_order_release);
    } else if (!huiPluginDisplay.SelectionBusy()) {
      PressSwitch(KEY_PARAMEDIT, 2);
      watchdogarmed.store(0, std::memory_order_release);
    }
  }
}

// An immediate request publishes in the caller's thread. Any other just starts timers for
// UnitTick, and asking again restarts them, so a burst of changes goes out once it has settled.
void CKorvoHUI::SetPluginUpdateTimer(int flags, bool immediate) {
  if (immediate) {
    PublishPluginTexts(flags);
    return;
  }
  SCOPEDLOCK hold(publishlock);
  uint64_t t = HuiNow();
  static constexpr int timed[] = {PUB_GRAPHSDELAYED, PUB_GRAPHS, PUB_VALUES};
  for (int i : timed)
    if (flags & (1 << i)) {
      publishflags[i] = 1;
      publishtimes[i] = t;
    }
  // Insert names and parameter names share one timer and differ in its delay; when both are asked
  // for, the long delay wins.
  if (flags & PLUGIN_NAMES) {
    publishflags[PUB_NAMES] = 1;
    publishtimes[PUB_NAMES] = t;
    publishflags[PUB_LONGDELAY] = 1;
  } else if (flags & PARAM_NAMES) {
    // A long delay already running is kept unless it would end before a short one started now. If
    // it began at 0 it ends at 1500: a request at 1000 leaves it, while one at 1470 replaces it
    // with a short delay that passes at 1510.
    if (!publishflags[PUB_NAMES] || !publishflags[PUB_LONGDELAY]) {
      publishflags[PUB_NAMES] = 1;
      publishtimes[PUB_NAMES] = t;
      publishflags[PUB_LONGDELAY] = 0;
    } else if (publishtimes[PUB_NAMES] + NAMESLONG_MS < t + NAMES_MS) {
      tracechan2("changing long delay to a short delay");
      publishtimes[PUB_NAMES] = t;
      publishflags[PUB_LONGDELAY] = 0;
    }
  }
}

void CKorvoHUI::PublishPluginTexts(int flags) {
  IKorvoHUICallback* m = Manager();
  int u = GetUnit();
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  if (flags & PARAM_GRAPHS_DELAYED) {
    if (m) m->InsertDisplay(u, -1);
    SCOPEDLOCK hold(publishlock);
    publishflags[PUB_GRAPHSDELAYED] = 0;
  }
  if (flags & PARAM_GRAPHS) {
    graphstime.store(HuiNow(), std::memory_order_release);
    if (m) m->PluginPage(u, -1);
    SCOPEDLOCK hold(publishlock);
    publishflags[PUB_GRAPHS] = 0;
  }
  if (flags & (PARAM_VALUES | PARAM_NAMES)) {
    bool names = flags & PARAM_NAMES;
    int page = pd.currentpage.load(std::memory_order_acquire);
    // With no page known a parameter number cannot be formed, so nothing is sent, but the flags
    // below are still cleared.
    if (page != -1) {
      struct {
        int slot;
        char text[HUIPLUGINDISPLAY::PARAMVALUELEN + 1];
      } out[8];
      int count = 0;
      {
        SCOPEDLOCK hold(pd.textlock);
        for (int i = 0; i < 8; ++i) {
          // A changed slot with an empty value is skipped and keeps its mark, so it goes out once
          // a value has arrived.
          if (!pd.paramchanged[i] || !pd.paramvalues[i][0]) continue;
          out[count].slot = i;
          memcpy(out[count].text, pd.paramvalues[i], sizeof out[count].text);
          ++count;
          // A values publish leaves the mark set, so the names publish that follows sends the slot
          // once more.
          if (names) pd.paramchanged[i] = false;
        }
      }
      int slot = pd.currentinsert.load(std::memory_order_acquire);
      // Parameters are numbered through all pages, eight to a page: page 2, slot 5 is parameter
      // 21. The texts were copied out first, so textlock is not held during these calls.
      for (int i = 0; i < count && m; ++i) m->ParameterDisplay(u, -1, slot, page * 8 + out[i].slot, out[i].text, names);
    }
    SCOPEDLOCK hold(publishlock);
    publishflags[PUB_VALUES] = 0;
    if (names) publishflags[PUB_NAMES] = 0;
  }
}

void CKorvoHUI::ClearPluginTexts(int flags) {
  // 0 stands for everything: bit 0x01 is insert names, 0x02 parameter names and 0x04 parameter
  // values. The title goes with any of them.
  if (flags == 0) flags = 0x07;
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  {
    SCOPEDLOCK hold(pd.textlock);
    if (flags & 0x01) memset(pd.insertnames, 0, sizeof pd.insertnames);
    if (flags & 0x02) memset(pd.paramnames, 0, sizeof pd.paramnames);
    if (flags & 0x04) memset(pd.paramvalues, 0, sizeof pd.paramvalues);
  }
  if (flags & 0x07) {
    SCOPEDLOCK hold(unitlock);
    plugintitle[0] = 0;
  }
}

// Sends the stored faders, mutes, solos and arms again without asking Suppressed, for a manager
// that needs the full state. Does nothing while offline or without a manager.
void CKorvoHUI::ReIssueStates() {
  IKorvoHUICallback* m = Manager();
  if (!m || !online.load(std::memory_order_acquire)) return;
  int u = GetUnit();
  if (u == 0) m->InsertLed(u, -1);
  for (int s = 0; s < STRIPS; ++s) {
    m->FaderPosition(u, s, faderposition[s].load(std::memory_order_acquire));
    m->MuteLed(u, s, mutelamp[s].load(std::memory_order_acquire));
    m->SoloLed(u, s, sololamp[s].load(std::memory_order_acquire));
    m->ArmLed(u, s, armvalue[s].load(std::memory_order_acquire));
  }
  PressSwitch(KEY_PAN, 2);
  // A nonzero result ends the method here, leaving out the second press.
  if (HuiSleep(static_cast<uint32_t>(consoleoptions.huidelay))) return;
  PressSwitch(KEY_PAN, 2);
}

namespace {

// A strip out of range gives an empty text. The characters are copied under the lock and the
// string is built after it is released.
ASTRING stripcopy(CRITSECT& lock, const char (*texts)[5], int strip) {
  char copy[5] = {};
  if (strip >= 0 && strip < CKorvoHUI::STRIPS) {
    SCOPEDLOCK hold(lock);
    memcpy(copy, texts[strip], sizeof copy);
  }
  return ASTRING(copy);
}

// The third argument is what a strip out of range returns: 0 for lamps and faders, -1 for pan and
// send values, where 0 is a real value.
int stripvalue(const std::atomic<int>* values, int strip, int outside) {
  return strip >= 0 && strip < CKorvoHUI::STRIPS ? values[strip].load(std::memory_order_acquire) : outside;
}

}  // namespace

ASTRING CKorvoHUI::GetStripName(int strip) { return stripcopy(unitlock, stripnames, strip); }
ASTRING CKorvoHUI::GetInputText(int strip) { return stripcopy(unitlock, inputtexts, strip); }
ASTRING CKorvoHUI::GetOutputText(int strip) { return stripcopy(unitlock, outputtexts, strip); }

// Takes the strip first and then the type, the other way round from GetSendMute and GetSendPre.
ASTRING CKorvoHUI::GetSendText(int strip, int type) {
  char copy[5] = {};
  if (strip >= 0 && strip < STRIPS && type >= 0 && type < SENDTYPES) {
    SCOPEDLOCK hold(unitlock);
    memcpy(copy, sendtexts[strip][type], sizeof copy);
  }
  return ASTRING(copy);
}

int CKorvoHUI::GetAutomationCode(int strip) { return stripvalue(automationcode, strip, 0); }
ASTRING CKorvoHUI::GetInsertName(int index) { return huiPluginDisplay.InsertName(index); }
ASTRING CKorvoHUI::GetParameterName(int index) { return huiPluginDisplay.ParameterName(index); }
ASTRING CKorvoHUI::GetParameterValue(int index) { return huiPluginDisplay.ParameterValue(index); }

ASTRING CKorvoHUI::GetPluginTitle() {
  char copy[sizeof plugintitle];
  {
    SCOPEDLOCK hold(unitlock);
    memcpy(copy, plugintitle, sizeof copy);
  }
  return ASTRING(copy);
}

ASTRING CKorvoHUI::GetAssignText() {
  char copy[sizeof assigntext];
  {
    SCOPEDLOCK hold(unitlock);
    memcpy(copy, assigntext, sizeof copy);
  }
  return ASTRING(copy);
}

ASTRING CKorvoHUI::GetTimecodeText() {
  char copy[sizeof timecodetext];
  {
    SCOPEDLOCK hold(unitlock);
    memcpy(copy, timecodetext, sizeof copy);
  }
  return ASTRING(copy);
}

// Counted from 0, with -1 while no page is known.
int CKorvoHUI::GetCurrentPage() { return huiPluginDisplay.currentpage.load(std::memory_order_acquire); }
int CKorvoHUI::GetFaderPosition(int strip) const { return stripvalue(faderposition, strip, 0); }
int CKorvoHUI::GetPanValue(int strip) const { return stripvalue(panvalue, strip, -1); }
int CKorvoHUI::GetSendValue(int strip) const { return stripvalue(sendvalue, strip, -1); }
int CKorvoHUI::GetInsertLamp(int strip) const { return stripvalue(insertlamp, strip, 0); }
int CKorvoHUI::GetMuteLamp(int strip) const { return stripvalue(mutelamp, strip, 0); }
int CKorvoHUI::GetSoloLamp(int strip) const { return stripvalue(sololamp, strip, 0); }
int CKorvoHUI::GetArmValue(int strip) const { return stripvalue(armvalue, strip, 0); }

// Accepts any V-pot type, but SetLedState fills only those up to VPOT_TYPE_SENDE; the rest keep
// the 1 given by the constructor. An unknown type or strip gives 0.
int CKorvoHUI::GetSendMute(int type, int strip) const {
  return type >= 0 && type < VPOT_TYPES ? stripvalue(sendmute[type], strip, 0) : 0;
}

int CKorvoHUI::GetSendPre(int type, int strip) const {
  return type >= 0 && type < VPOT_TYPES ? stripvalue(sendpre[type], strip, 0) : 0;
}
