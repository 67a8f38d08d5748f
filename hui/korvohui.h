// CKorvoHUI: one emulated HUI surface of eight strips. It is the HUI MIDI layer of its unit
// (HUIProtocol) and its own receiver (IHUICallback): every message the DAW sends to the
// surface lands in one of its slots. From them it keeps what a HUI shows (motor faders,
// lamps, V-pot rings, strip texts, main display, time code), reads what the DAW means by
// them (fader flip, blinking record-arm and automation lamps, V-pot assignment, the session
// state, the plug-in page with its insert names and parameters) and reports to its owner,
// the manager, through IKorvoHUICallback with its unit number first.
//
// Unit 0 is the master unit: only it reads the main display, the plug-in page, the
// parameter-edit keys and the time-format lamps; the plug-in display state is held once for
// all units (hui/plugindisplay.h).
//
// Threads: the IHUICallback slots run on the receive thread; UnitTick and PollOnline on the
// periodic timer thread; the getters and the surface operations on any thread. The unit's
// texts are guarded by the unit lock and handed out as copies; the lamps, flags, values and
// times read across threads are atomics; the publish flags have a lock of their own. No
// lock of the unit is held while the manager, a listener or the comms callback is called.
// Every time is taken from the HUI clock (hui/huiclock.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/astring.h"
#include "foundation/critsect.h"
#include "hui/huiprotocol.h"
#include "hui/namedevent.h"
#include "platform/event.h"

// Unit events to the manager; every base body does nothing (or answers -1 / 0). unit is the
// reporting unit 0-3, strip 0-7 on it.
class IKorvoHUICallback {
 public:
  virtual void Reserved() {}                                                        // 0
  virtual void OnlineChanged(int /*unit*/, int /*online*/) {}                       // 1
  virtual void VpotValue(int /*unit*/, int /*strip*/, int /*type*/, int /*position*/, int /*mode*/,
                         int /*centre*/) {}                                         // 2
  virtual void OnTrackNamesUpdated(int /*unit*/) {}                                 // 3
  virtual void TrackNamesPending(int /*unit*/) {}                                   // 4
  virtual void FaderPosition(int /*unit*/, int /*strip*/, int /*position*/) {}      // 5
  virtual void MuteLed(int /*unit*/, int /*strip*/, int /*on*/) {}                  // 6
  virtual void SoloLed(int /*unit*/, int /*strip*/, int /*on*/) {}                  // 7
  virtual void ArmLed(int /*unit*/, int /*strip*/, int /*on*/) {}                   // 8
  // value: 2 lit, 1 flag bit only, 0 dark
  virtual void AutomationLed(int /*unit*/, int /*strip*/, int /*value*/) {}         // 9
  virtual void MeterLevel(int /*unit*/, int /*strip*/, int /*level*/) {}            // 10
  virtual void TransportLed(int /*unit*/, int /*key*/, int /*on*/) {}               // 11
  // text: the 8-character time-code text; flags: 8 bytes beside it
  virtual void Timecode(int /*unit*/, const char* /*text*/, const uint8_t* /*flags*/) {}  // 12
  virtual void InsertDisplay(int /*unit*/, int /*value*/) {}                        // 13
  virtual void PluginPage(int /*unit*/, int /*value*/) {}                           // 14
  // index: page x 8 + parameter slot; flag 1 when the names are published with it
  virtual void ParameterDisplay(int /*unit*/, int /*value*/, int /*slot*/, int /*index*/,
                                const char* /*text*/, int /*flag*/) {}              // 15
  virtual void PluginPageReached(int /*unit*/, int /*value*/, int /*slot*/, int /*page*/) {}  // 16
  virtual void EqDynInOut(int /*unit*/, int /*channel*/, int /*slot*/, int /*bypass*/) {}      // 17
  virtual void PluginDisplayEnabled(int /*unit*/, int /*on*/) {}                    // 18
  virtual void ChannelInserts(int /*unit*/, int /*on*/) {}                          // 19
  // The console track of a name into *track; 0 when not found.
  virtual int FindTrackByName(const char* /*name*/, int* /*track*/) { return 0; }   // 20
  // The console track of the strip whose insert lamp lit last (-1 none).
  virtual int GetPluginChannel() { return -1; }                                     // 21
  // unit x 8 + strip of that lamp.
  virtual int GetPluginSlot() { return -1; }                                        // 22
  virtual void CurrentChannel(int /*channel*/, int /*slot*/) {}                     // 23
  virtual void SignalWorker() {}                                                    // 24
  virtual void SessionOpened() {}                                                   // 25
  virtual void SessionClosed() {}                                                   // 26
  virtual void FlipChanged(int /*unit*/, int /*on*/) {}                             // 27
  virtual void MixCurrentChange() {}                                                // 28
  // index: the plug-in's place in the list walked; list: 256 texts; last: the list ended
  virtual void PluginSyncProgress(int /*unit*/, int /*index*/, const char* /*name*/,
                                  const char* /*fullname*/, const ASTRING* /*list*/,
                                  int /*last*/) {}                                  // 29
  virtual void SendOn(int /*unit*/, int /*strip*/, int /*type*/, int /*on*/) {}     // 30
  virtual void SendName(int /*unit*/, int /*strip*/, int /*type*/, const char* /*name*/) {}  // 31
  virtual void SendPre(int /*unit*/, int /*strip*/, int /*type*/, int /*on*/) {}    // 32
  virtual void SelectLed(int /*unit*/, int /*strip*/) {}                            // 33
  virtual void InsertLed(int /*unit*/, int /*strip*/) {}                            // 34
  virtual void SetCurrentInsert(int /*slot*/) {}                                    // 35

 protected:
  ~IKorvoHUICallback() = default;
};

// V-pot types: the assignment of the strip V-pots.
enum HUIVPOTTYPE : int {
  VPOT_TYPE_SENDA = 0,  // 0-4: sends A-E
  VPOT_TYPE_SENDE = 4,
  VPOT_TYPE_PAN = 5,
  VPOT_TYPE_PANRIGHT = 6,  // pan, right side (the assign display shows "panr")
  VPOT_TYPE_INPUT = 7,
  VPOT_TYPE_OUTPUT = 8,
  VPOT_TYPES = 9,
};

// HUI automation codes.
enum HUIAUTOMATION : int {
  AUTO_WRITE = 0, AUTO_READ = 1, AUTO_LATCH = 2, AUTO_TOUCH = 3, AUTO_OFF = 4, AUTO_TRIM = 5,
  AUTO_NONE = 6,  // not an automation text
};
// The automation code of a strip text ("Wrt ", "Read", "Ltch", "Tch ", "Off " or " -  ",
// "Trim"), AUTO_NONE for any other text.
int AutomationCodeOf(const char* text);

// Publish flags of the plug-in texts (SetPluginUpdateTimer, PublishPluginTexts).
enum HUIPUBLISH : int {
  PARAM_GRAPHS_DELAYED = 0x01,
  PARAM_GRAPHS = 0x02,
  PARAM_VALUES = 0x04,
  PARAM_NAMES = 0x08,
  PLUGIN_NAMES = 0x10,
};

// The unit's named events, by index.
enum HUINAMEDEVENT : int {
  EV_INSERTCHANNELLEDON, EV_INSERTCHANNELLEDOFF, EV_INSERTLEDON, EV_INSERTLEDOFF, EV_INSERTTEXT,
  EV_PANLEDON, EV_PANMODE, EV_PANVALUE, EV_SCANITEMCHANGED, EV_MASTERMUTEON, EV_MASTERMUTEOFF,
  EV_COUNT,
};

class CKorvoHUI : public HUIProtocol, public IHUICallback {
 public:
  static constexpr int STRIPS = 8;
  static constexpr int SENDTYPES = 5;

  CKorvoHUI();
  ~CKorvoHUI() override = default;

  // HUIProtocol side, in slot order. SetCallback stores listener 1 (the unit stays the
  // decoder's receiver); SetSecondListener stores listener 2; a listener gets every decoded
  // call before the unit handles it. SetTimeDisplayMode: the time display mode becomes mode
  // when on, else 0, and the time-code text "00000000". Any thread.
  void SetCallback(IHUICallback* receiver) override;
  virtual void SetSecondListener(IHUICallback* receiver);
  virtual void SetTimeDisplayMode(int mode, int on);

  // IHUICallback: the decoded messages. Receive thread.
  void Heartbeat() override;
  void FaderPositionCallback(int strip, int position) override;
  void MeterLevel(int strip, int level, int side) override;
  void VpotRing(int bank, int controller, int position, int mode, int centre) override;
  void SetLedState(int key, int on, int flag) override;
  void NoteEvent(int note, int on, int flag) override;
  void ChannelText(int strip, const char* text) override;
  void LcdText(const char* text) override;
  void TimecodeText(const char* digits, const uint8_t* flags) override;
  void DisplayText(const char* upper, const char* lower) override;
  void CurrentChannel(int channel, int slot) override;

  // Stores the manager and this unit's number; the manager calls it once at construction.
  void SetManager(IKorvoHUICallback* manager, int unit);
  // IsOnline; when offline also clears the unit's own online flag. Periodic thread.
  int PollOnline();
  // The unit as before its first message: offline, not reading names. For a new link
  // while no HUI thread runs.
  void GoOffline();
  // The periodic work: flip, arm and auto lamps going dark, publishing of the plug-in texts
  // (unit 0), the parameter-edit watchdog. Every 40 ms while the unit is online; periodic
  // thread.
  void UnitTick();
  // Publishing of the plug-in texts: flags of HUIPUBLISH; immediate publishes at once,
  // otherwise the flags wait for their delays in UnitTick. Any thread.
  void SetPluginUpdateTimer(int flags, bool immediate);
  void PublishPluginTexts(int flags);
  // 0x01 the insert names and the title, 0x02 the parameter names, 0x04 the values (with
  // 0x02 or 0x04 also the title); 0 means all. Any thread.
  void ClearPluginTexts(int flags);
  // Reports the stored strip states again and taps pan twice so the DAW resends the rings
  // (with a manager set and the unit online). Blocks for the HUI delay factor; any thread
  // but the receive thread.
  void ReIssueStates();

  // Surface operations: key sequences that reach what a HUI cannot set directly. Each runs
  // on the caller's thread (the engine's workers, the manager's resync thread, never the
  // receive thread), blocks it for its whole sequence and relies on the receive thread
  // updating the lamps, rings and texts meanwhile. Pauses are on the HUI clock, d being the
  // "HUI delay factor" in ms; every pause and wait ends on the HUI stop event, and the
  // sequence then returns at once (a held key is released first). strip 0-7 (others do
  // nothing), type a V-pot type.
  //
  // Strip key port 2 down and up when the mute lamp differs from on.
  void SetMute(int strip, int on);
  // The same with the solo lamp and port 3.
  void SetSolo(int strip, int on);
  // Strip key port 7 down and up, always.
  void ToggleArm(int strip);
  // Steps the pan ring to target 0-10 (direction 0 turns up first, 1 down); selects the pan
  // assignment first when another is shown; nothing more until a pan ring was seen.
  void SetPan(int strip, int target, int direction);
  // Steps the send ring of the shown send type to target 0-10 (up to 10 passes).
  void SetSendLevel(int strip, int type, int target);
  // The pending V-pot delta of a strip and type (the send-and-pan test window adds its
  // drags here). Any thread.
  void AddVpotDelta(int strip, int type, int delta) {
    if (strip >= 0 && strip < STRIPS && type >= 0 && type < VPOT_TYPES)
      vpotdelta[type][strip].fetch_add(delta, std::memory_order_acq_rel);
  }
  int GetVpotDelta(int strip, int type) const {
    return strip >= 0 && strip < STRIPS && type >= 0 && type < VPOT_TYPES
               ? vpotdelta[type][strip].load(std::memory_order_acquire)
               : 0;
  }
  // Turns the strip's V-pot when type is assigned; otherwise only assigns type.
  void TurnStripVpot(int strip, int type, int delta);
  // Holds the strip's auto key and taps the mode key of code 0-5 (HUIAUTOMATION).
  void SetAutomation(int strip, int code);
  // The send mute (through the assign section's mute key) or pre state of the strip's V-sel
  // key, when type is assigned and the lamp differs from on.
  void SetSendMute(int strip, int type, int on);
  void SetSendPre(int strip, int type, int on);
  // Selects the strip (its select key held 50 ms, then d) unless it is the selected strip.
  void SelectStrip(int strip);
  // Assigns the V-pots to type: pan by its key with up to three retries, 0-4 and 7 by a tap,
  // output (8) not at all (the callers tap its key).
  void SetVpotType(int type);
  // Reads the send names of type 0-4, or of all five and the pan assignment for -1,
  // reporting SendName for each strip text that arrives while the assign key is held.
  void ReadSendNames(int type);
  void Jog(int delta);
  // Taps the Alternate window key when on differs from the stored state.
  void SetAltWindow(int on);
  // Slow tap: press, 50 ms, release, 50 ms.
  void TapKey(int key);
  void ReportTimeSince();

  // Plug-in display operations, meant for unit 0 (they share the process-wide plug-in
  // display state). channel is the manager's value, compared with its GetPluginChannel;
  // slot an insert slot 0-3 or -1; page a page of the plug-in shown.
  void SelectPluginChannel(int strip);
  void SelectInsert(int channel, int slot);
  void GoToPage(int channel, int slot, int page);
  // The page count of the plug-in display after making slot current when needed.
  int SelectPluginSlot(int strip, int slot);
  void StepPage(int strip, int delta);
  // Parameter index = page x 8 + slot: even slots are switches (tapped when value >= 0),
  // odd ones knobs (turned by value).
  void SetPluginParameter(int channel, int slot, int index, int value);
  void SetPluginBypass(int channel, int slot, int on);
  // The lamp of the parameter switch index (0 for a knob), after going to its page.
  int GetParameterSwitch(int channel, int slot, int index);
  // Walks the plug-in list of insert slot 0-3, reporting each name with PluginSyncProgress,
  // until *stopflag is not 0 (set to -1 here at the end of the list). stopflag is the
  // caller's, written by other threads.
  void FindPluginNames(int strip, int slot, std::atomic<int>* stopflag);
  // Scrolls the plug-in list of insert slot 0-3 to name (ignoring case) and puts it on the
  // insert; 1 when found, 0 when not (the list is then scrolled back to the top).
  int InstantiatePlugin(int strip, int slot, const char* name);

  // Getters (copies; any thread). A strip outside 0-7 or a type outside 0-4 gives the
  // empty text or 0.
  ASTRING GetStripName(int strip);
  ASTRING GetInputText(int strip);
  ASTRING GetOutputText(int strip);
  ASTRING GetSendText(int strip, int type);
  int GetAutomationCode(int strip);
  ASTRING GetInsertName(int index);
  ASTRING GetParameterName(int index);
  ASTRING GetParameterValue(int index);
  ASTRING GetPluginTitle();
  ASTRING GetAssignText();
  ASTRING GetTimecodeText();
  int GetCurrentPage();
  int ScrubMode() const { return scrubmode.load(std::memory_order_acquire); }
  int GetVpotType() const { return vpottype.load(std::memory_order_acquire); }
  int GetFaderPosition(int strip) const;
  int GetInsertLamp(int strip) const;
  int GetMuteLamp(int strip) const;
  int GetSoloLamp(int strip) const;
  int GetArmValue(int strip) const;
  int GetSendMute(int type, int strip) const;
  int GetSendPre(int type, int strip) const;
  int GetSelectedStrip() const { return selectedstrip.load(std::memory_order_acquire); }
  int GetParamEdit() const { return paramedit.load(std::memory_order_acquire); }
  int GetBypass() const { return bypass.load(std::memory_order_acquire); }
  int GetMasterMuteMode() const { return mastermutemode.load(std::memory_order_acquire); }
  int GetAutoHeld() const { return autoheld.load(std::memory_order_acquire); }
  int GetPanValue(int strip) const;
  int GetSendValue(int strip) const;
  int GetTimeDisplayMode() const { return timedisplaymode.load(std::memory_order_acquire); }
  int IsUnitOnline() const { return online.load(std::memory_order_acquire); }
  int GetUnit() const { return unit.load(std::memory_order_acquire); }

  // Flags the manager sets: reading names and moving window hold back most reports to the
  // manager; reading names and scanning outputs hold back the V-pot ring store. Any thread.
  void SetReadingNames(int flag) { readingnames.store(flag != 0, std::memory_order_release); }
  void SetMovingWindow(int flag) { movingwindow.store(flag != 0, std::memory_order_release); }
  void SetScanningOutputs(int flag) { scanningoutputs.store(flag != 0, std::memory_order_release); }

  NAMEDEVENT& Event(HUINAMEDEVENT which) { return events[which]; }

 protected:
  bool Suppressed() const {
    return readingnames.load(std::memory_order_acquire) || movingwindow.load(std::memory_order_acquire);
  }
  IKorvoHUICallback* Manager() const { return manager.load(std::memory_order_acquire); }

  // Busy flags of the surface operations; read here, set by those operations. Any thread.
  // Set by the manager (SetReadingNames and the others above).
  std::atomic<int> readingnames{0}, movingwindow{0}, scanningoutputs{0};
  std::atomic<int> readingsendnames{0}, walkinginserts{0}, panstepping{0}, pagestepping{0}, bypassing{0};
  // A parameter value is being stepped: the display's parameter changes are stored but not
  // published or signalled. Set by SetPluginParameter around a knob turn.
  std::atomic<int> valuestepping{0};

  // Lamps and values read by the surface operations.
  std::atomic<int> insertlamp[STRIPS] = {};
  std::atomic<int> ringposition[VPOT_TYPES][STRIPS] = {};
  std::atomic<int> ringmode[VPOT_TYPES][STRIPS] = {};
  std::atomic<int> ringcentre[VPOT_TYPES][STRIPS] = {};
  std::atomic<int> vpotdelta[VPOT_TYPES][STRIPS] = {};
  std::atomic<int> sendmute[VPOT_TYPES][STRIPS];
  std::atomic<int> sendpre[VPOT_TYPES][STRIPS] = {};
  std::atomic<int> panvalue[STRIPS];
  std::atomic<int> sendvalue[STRIPS];
  std::atomic<int> faderposition[STRIPS] = {};
  std::atomic<int> mutelamp[STRIPS] = {};
  std::atomic<int> sololamp[STRIPS] = {};
  std::atomic<int> armvalue[STRIPS] = {};
  std::atomic<int> autovalue[STRIPS] = {};
  std::atomic<int> automationbusy[STRIPS] = {};
  std::atomic<int> automationcode[STRIPS] = {};
  std::atomic<int> fliplamp{0};
  std::atomic<int> altwindow{0};
  std::atomic<int> vpottype{VPOT_TYPE_PAN};
  std::atomic<int> scrubmode{0};
  std::atomic<int> assignmode{0};
  std::atomic<int> mastermutemode{0};
  std::atomic<int> online{0};
  std::atomic<int> dialogshown{1};
  std::atomic<int> heartbeats{0};
  std::atomic<int> paramedit{0};
  std::atomic<int> autoheld{0};
  std::atomic<int> timedisplaymode{0};
  std::atomic<int> bypass{0};
  std::atomic<int> selectedstrip{-1};
  std::atomic<uint64_t> assigntime{0};
  std::atomic<uint64_t> graphstime{0};

  plat::EVENT pageevent{true, false};
  plat::EVENT valueevent{true, false};
  plat::EVENT striptextevents[STRIPS];
  plat::EVENT insertnameevent{true, false};
  NAMEDEVENT events[EV_COUNT];

 private:
  void TextOfStrip(int strip, const char* text);
  // The operations' helpers: the strip key (port, strip) down then up; d; whether the insert
  // name of slot is a "no insert" text; scrolling the insert list of slot to its top; the
  // start shared by the list walk and the instantiation; clearing the names publish flag.
  void StripKey(int port, int strip);
  static uint32_t Delay();
  static bool NoInsert(int slot);
  void ScrollInsertsToTop(int knob, int slot);
  // True when no selection and no walk runs, waiting 30 x d once when one does.
  bool WaitSelectionIdle();
  void OpenInsertList(int slot);
  void ClearNamesPublish();
  void ArmWatchdog();
  // DisplayText's steps: the session state (false when the call ends there), the plug-in
  // page and the parameter lines. The lines are 40 characters, padded with NULs.
  bool SessionStep(const char* upper);
  void ParsePluginDisplay(const char* upper, const char* lower);
  void ParseParameters(const char* upper, const char* lower, bool pageline);

  std::atomic<IHUICallback*> listener1{nullptr};
  std::atomic<IHUICallback*> listener2{nullptr};
  std::atomic<IKorvoHUICallback*> manager{nullptr};
  std::atomic<int> unit{-1};

  // Guards the texts below and the pending lamp changes (flip, arm, auto).
  CRITSECT unitlock;
  char stripnames[STRIPS][5] = {};
  char inputtexts[STRIPS][5] = {};
  char outputtexts[STRIPS][5] = {};
  char sendtexts[STRIPS][SENDTYPES][5] = {};
  char sendnametexts[STRIPS][5] = {};
  char assigntext[5] = {};
  char plugintitle[23] = {};
  char timecodetext[9] = {'0', '0', '0', '0', '0', '0', '0', '0', 0};
  uint8_t timecodeflags8[8] = {};
  int flipoffpending = 0;
  uint64_t flipofftime = 0;
  int armoffpending[STRIPS] = {};
  uint64_t armofftime[STRIPS] = {};
  int autooffpending[STRIPS] = {};
  uint64_t autoofftime[STRIPS] = {};

  std::atomic<int> watchdogarmed{0};
  std::atomic<uint64_t> watchdogtime{0};

  // Guards the publish flags and their times.
  CRITSECT publishlock;
  enum { PUB_GRAPHSDELAYED, PUB_GRAPHS, PUB_VALUES, PUB_NAMES, PUB_LONGDELAY };
  uint8_t publishflags[5] = {};
  uint64_t publishtimes[4] = {};
};
