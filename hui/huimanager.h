// HUIManager: the one object through which the HUI engine plays four emulated HUI surfaces
// towards the DAW. It owns the four units, carries their MIDI over one TCP connection to
// KVXD (hui/kvxdlink.h), maps the console's 288 tracks onto the units' eight strips each,
// keeps the DAW's track names, output names and automation states per console track, runs
// the periodic work of the surface (reconnect, online polling, unit timers, name, revert
// and hold timers, resync start), rereads the DAW's track list on request, and forwards
// every unit event to its client with the unit's strip turned into a console track.
//
// Unit 0 is the master unit: only its events about the DAW's global sections (transport,
// time code, main display, plug-in page) are forwarded.
//
// Threads: "HUI Kvxd Receive" runs KvxdReceiveLoop (and everything the units do on
// decoding), "HUI Periodic Timer" calls HuiPeriodicTick every 40 ms, "HUI Resync Tracks"
// runs ResyncTracksProc; the engine's workers call the other operations. The flags,
// counters and times are atomics; the name tables and the server address are guarded by
// the names lock and handed out as copies; no lock of the manager is held while the
// client, a unit or the link is called. Every pause and wait is on the HUI clock and ends
// on the HUI stop event (hui/huiclock.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/astring.h"
#include "foundation/critsect.h"
#include "hui/huiprotocol.h"
#include "hui/korvohui.h"
#include "hui/kvxdlink.h"
#include "platform/event.h"

// The manager's client (the HUI engine's callback; the manager test dialog): the DAW's
// state per console track 0-287 (-1: none). Called on the manager's threads, never under a
// lock of the manager.
class IHUIManagerCallback {
 public:
  virtual void OnlineStatus(int a, int b) = 0;                                   // 0
  virtual void FaderPosition(int track, int position) = 0;                       // 1
  virtual void MuteLed(int track, int on) = 0;                                   // 2
  virtual void SoloLed(int track, int on) = 0;                                   // 3
  virtual void ArmLed(int track, int on) = 0;                                    // 4
  // position: pan ring position - 1 (-1 none); type 5 or 6
  virtual void OutputAssign(int track, int position, int type) = 0;              // 5
  virtual void MeterLevel(int track, int level) = 0;                             // 6
  virtual void TransportLed(int key, int on) = 0;                                // 7
  virtual void SendLevel(int track, int send, int level) = 0;                    // 8
  virtual void AutomationMode(int track, int mode) = 0;                          // 9
  virtual void SendOn(int track, int send, int muted) = 0;                       // 10
  virtual void Timecode(const char* text, const uint8_t* flags) = 0;             // 11
  virtual void TrackName() = 0;                                                  // 12
  virtual void RepublishOutputNames() = 0;                                       // 13
  virtual void PannerName() = 0;                                                 // 14
  virtual void WindowOrigin(int window, int origin) = 0;                         // 15
  virtual void SurroundFlag(int flag) = 0;                                       // 16
  virtual void InsertDisplay(int track) = 0;                                     // 17
  virtual void PluginPage(int track) = 0;                                        // 18
  virtual void ParameterDisplay(int track, int slot, int index, const char* text, int flag) = 0;  // 19
  virtual void SendExists(int track, int slot, int page) = 0;                    // 20
  virtual void SendName(int track, int send, const char* name) = 0;              // 21
  virtual void SendPre(int track, int send, int pre) = 0;                        // 22
  virtual void SelectLed(int track) = 0;                                         // 23
  virtual void InsertLed(int track) = 0;                                         // 24
  virtual void EqDynInOut(int track, int slot, int on) = 0;                      // 25
  virtual void ChannelInserts(int shown) = 0;                                    // 26
  virtual void CurrentChannel(int track, int slot) = 0;                          // 27
  virtual void SignalWorker() = 0;                                               // 28
  virtual void OutputScanState() = 0;                                            // 29
  virtual void ReadOutputNames() = 0;                                            // 30
  // True when the output positions are known.
  virtual bool OutputScanChannel() = 0;                                          // 31
  virtual void ClearAll() = 0;                                                   // 32
  virtual int SetProgress(int percent) = 0;                                      // 33
  virtual void PluginDisplayEnabled(int enabled) = 0;                            // 34
  virtual void MixCurrentChange() = 0;                                           // 35
  virtual void PluginSyncProgress(int index, const char* name, const char* fullname, const ASTRING* names,
                                  int count) = 0;                                // 36
  virtual void NamePatchUpdate() = 0;                                            // 37
  virtual void SetTrackOffset(int unit, int offset) = 0;                         // 38
  virtual void SetEngineFlag(int flag) = 0;                                      // 39

 protected:
  ~IHUIManagerCallback() = default;
};

// Reports an error to the console's error list (code, text, replace). The engine installs
// the console's; without one the error is traced. Set once at start-up; answers the one
// installed before.
using HUIERRORREPORT = void (*)(int code, const char* text, int replace);
HUIERRORREPORT SetHuiErrorReport(HUIERRORREPORT report);

class HUIManager : public IKorvoHUICallback, public IHUICallback, public IHUICommsCallback, private IKVXDFRAMES {
 public:
  static constexpr int UNITS = 4;
  static constexpr int TRACKS = 288;
  static constexpr int STRIPS = CKorvoHUI::STRIPS;

  // Builds the four units wired to this manager and registers it as the process-wide one.
  HUIManager();
  // Closes the link; the caller has stopped the manager's threads.
  virtual ~HUIManager();
  HUIManager(const HUIManager&) = delete;
  HUIManager& operator=(const HUIManager&) = delete;

  // ---- IKorvoHUICallback: unit events (receive and periodic threads) ----
  void OnlineChanged(int unit, int online) override;
  void VpotValue(int unit, int strip, int type, int position, int mode, int centre) override;
  void OnTrackNamesUpdated(int unit) override;
  void TrackNamesPending(int unit) override;
  void FaderPosition(int unit, int strip, int position) override;
  void MuteLed(int unit, int strip, int on) override;
  void SoloLed(int unit, int strip, int on) override;
  void ArmLed(int unit, int strip, int on) override;
  void AutomationLed(int unit, int strip, int value) override;
  // IKorvoHUICallback (unit, strip, level) and IHUICallback (strip, level, side) share it:
  // only the unit events call the manager.
  void MeterLevel(int unit, int strip, int level) override;
  void TransportLed(int unit, int key, int on) override;
  void Timecode(int unit, const char* text, const uint8_t* flags) override;
  void InsertDisplay(int unit, int value) override;
  void PluginPage(int unit, int value) override;
  void ParameterDisplay(int unit, int value, int slot, int index, const char* text, int flag) override;
  void PluginPageReached(int unit, int value, int slot, int page) override;
  void EqDynInOut(int unit, int channel, int slot, int bypass) override;
  void PluginDisplayEnabled(int unit, int on) override;
  void ChannelInserts(int unit, int on) override;
  // Not found: the full-names table is not kept.
  int FindTrackByName(const char* name, int* track) override;
  int GetPluginChannel() override;
  int GetPluginSlot() override;
  // Both interfaces' CurrentChannel: to the client.
  void CurrentChannel(int channel, int slot) override;
  void SignalWorker() override;
  void SessionOpened() override;
  void SessionClosed() override;
  void FlipChanged(int unit, int on) override;
  void MixCurrentChange() override;
  void PluginSyncProgress(int unit, int index, const char* name, const char* fullname, const ASTRING* list,
                          int last) override;
  void SendOn(int unit, int strip, int type, int on) override;
  void SendName(int unit, int strip, int type, const char* name) override;
  void SendPre(int unit, int strip, int type, int on) override;
  void SelectLed(int unit, int strip) override;
  void InsertLed(int unit, int strip) override;
  void SetCurrentInsert(int slot) override;

  // The manager's own operations after the unit events.
  virtual int IsUnitFlipped(int unit);
  virtual int AnyFlipped();
  virtual int AllFlipped();
  // The first lit insert lamp of units 1-3 becomes the plug-in channel unless unit 0 shows
  // one. Engine worker.
  virtual void FindInsertLed();
  virtual void SetSessionOpen(int flag);
  virtual int IsSessionOpen();

  // ---- set-up and link ----
  // A new session, for an engine made again once the threads of the last one have all
  // ended: the link is closed and the server forgotten (the new engine names its own), every
  // unit counts as offline and no track read is pending, so each unit's first heartbeat on
  // the new link reports it online and the DAW's tracks are read anew, as at the first
  // start. Only while no HUI thread runs.
  void NewSession();
  // Stores the client (null detaches). Any thread.
  void SetClient(IHUIManagerCallback* client);
  // The dotted IPv4 text of the KVXD server; RequestReconnect makes the tick connect anew.
  void SetServerAddress(const char* address);
  ASTRING GetServerAddress();
  void RequestReconnect();
  void SetReducedKeySet(int value);
  int IsReducedKeySet();
  // Connects to the server, port 47585 moved by the port offset, within 1 s. Periodic
  // thread (the tick runs it while the link is down).
  void ConnectKvxd();
  // The receive loop of "HUI Kvxd Receive": until stop or the HUI stop event. Receive
  // thread.
  void KvxdReceiveLoop(plat::EVENT& stop);
  // The received bytes of the link, walked into frames for the units (what the receive loop
  // does with each block). Receive thread only.
  void ReceiveBytes(const uint8_t* bytes, int length);
  // The periodic work, every 40 ms. Periodic thread.
  void HuiPeriodicTick();
  // The body of "HUI Resync Tracks": one track read per RequestResync until stop or the HUI
  // stop event. Resync thread.
  void ResyncTracksProc(plat::EVENT& stop);
  // One full track read. Resync thread.
  void ResetTracks();
  // Sends one message of unit 0-3 as a frame; the comms callback of every unit. Any thread.
  int SendMidi(int unit, const uint8_t* bytes, int length) override;
  // Shuts the link down: a blocked receive returns, the tick connects anew. Any thread.
  void ShutdownLink();
  int IsLinkDown() { return linkdown.load(std::memory_order_acquire); }

  // ---- units and tracks ----
  CKorvoHUI* GetUnit(int unit);
  int IsUnitOnline(int unit);
  int OnlineUnitCount();
  int AllWindowUnitsOnline(int window);
  int VisibleTrackCount();
  int MasterUnit() { return 0; }
  // offset[unit] + strip, or -1 (strip -1, a unit outside 0-3, a track outside 0-287).
  int TrackOf(int unit, int strip);
  bool GetHUIChannelFromVirtual(int track, int* unit, int* strip);
  bool GetPluginStrip(int track, int* unit, int* strip);
  int GetTrackCount() { return trackcount.load(std::memory_order_acquire); }
  ASTRING GetTrackName(int track);
  ASTRING GetOutputName(int track);
  ASTRING ReadOutputName(int track);
  int GetAutomationCode(int track);
  // The track shown on strip 0 of a unit; the engine moves it (SetTrackOffset answers
  // whether it changed). Any thread.
  int GetTrackOffset(int unit);
  bool SetTrackOffset(int unit, int offset);
  int NamesOutOfStep(int unit);
  int WindowNumber(int unit);
  void SetMovingWindow(int flag);
  int IsMovingWindow() { return movingwindow.load(std::memory_order_acquire); }
  int IsReadingNames() { return readingnames.load(std::memory_order_acquire); }
  void SetReadingNames(int flag);
  void SetScanningOutputs(int flag);
  void SetHold(int flag);
  void StartHoldTimer();
  void ReportNamesValid();
  void PublishNames();
  void RepublishAll();
  void RequestResync();
  void SetRevertChannelTimer(int channel);
  void ReportTimeSince();
  // The time of the engine's last fader move: meters are held for 400 ms after it.
  void SetLastFaderMove(uint64_t ms) { lastfadermove.store(ms, std::memory_order_release); }
  uint64_t GetLastFaderMove() { return lastfadermove.load(std::memory_order_acquire); }
  int GetCurrentInsert() { return currentinsert.load(std::memory_order_acquire); }
  void SetCurrentInsertSlot(int slot) { currentinsert.store(slot, std::memory_order_release); }
  int GetEngineValue() { return enginevalue.load(std::memory_order_acquire); }
  void SetEngineValue(int value) { enginevalue.store(value, std::memory_order_release); }
  int GetLastSelectTrack() { return lastselecttrack.load(std::memory_order_acquire); }

  // ---- keys (mode 0 release, 1 press, 2 tap) ----
  void PressKey(int key, int mode);
  void PressKeyAllUnits(int key, int mode);
  void PressKeyOnUnit(int unit, int key, int mode);
  void PressKeyOnTrack(int track, int key, int mode);
  int ScrubMode();
  void StopScrubbing();
  void Jog(int delta);
  void TurnMasterVpot(int controller, int delta);
  void SetAltWindow(int on);
  // Types the locate time of the packed bytes b0 (lowest) to b3 on the keypad.
  void LocateTimecode(uint32_t packed);

  // ---- per console track (nothing when no unit shows the track) ----
  void SetTrackFader(int track, int position);
  void SetTrackFaderTouch(int track, int touched);
  void SetTrackMute(int track, int on);
  void SetTrackSolo(int track, int on);
  void ToggleTrackArm(int track, int ignored);
  void SetTrackPan(int track, int target, int direction);
  void SetTrackAutomation(int track, int code);
  void SetTrackSendLevel(int track, int type, int target);
  void TurnTrackVpot(int track, int type, int delta);
  void SetTrackSendMute(int track, int type, int on);
  void SetTrackSendPre(int track, int type, int on);
  void StepOutputAssign(int track, int steps);

  // ---- all units ----
  void ReadSendNames(int type);
  void SelectVpotType(int ignored, int type);
  bool HasVpotText(int type);
  void SetSurroundPanX(int x);
  void SetSurroundPanY(int y);
  CKorvoHUI* SurroundPanner() { return surroundpanner.load(std::memory_order_acquire); }

  // ---- plug-in display (through unit 0) ----
  void SelectPluginTrack(int track);
  void GoToPluginPage(int track, int slot, int page);
  void ResetPageCache();
  int GetPageCount(int track, int slot);
  void RescanAllPages(int track, int slot);
  void StepPluginPage(int track, int delta);
  int InstantiatePlugin(int track, int slot, const char* name);
  void FindPluginNames(int track, int slot, std::atomic<int>* stopflag);
  void SetPluginParameter(int channel, int slot, int index, int value);
  void SetPluginBypass(int channel, int slot, int on);
  int GetParameterSwitch(int channel, int slot, int index);
  ASTRING GetInsertName(int index);
  ASTRING GetParameterValue(int index);
  ASTRING GetPluginTitle();
  int GetCurrentPage();

  // Reads the output texts of every shown strip as output names. Resync thread or worker.
  void ReadOutputNames();

  // Frames received per unit (0-3) and the HUI time of each unit's last frame;
  // process-wide, written by the receive thread. Any thread.
  static uint32_t ReceivedFrames(int unit);
  static uint64_t LastFrameTime(int unit);

 protected:
  IHUIManagerCallback* Client() { return client.load(std::memory_order_acquire); }
  void KvxdFrame(int unit, const uint8_t* bytes, int length) override;
  void ReceiveFromKvxd(int unit, const uint8_t* bytes, int length);
  // Bank step of a track read: 8 x the units in unit 0's window.
  int BankStep();
  // True (with the abort text n traced) when the session closed; also true on a HUI stop.
  bool Aborted(int n);
  // The part of ResetTracks after step 3, which the caller tidies after.
  void ReadTracks(uint64_t start);
  bool SameNames(int unit, int base);
  void StoreTrackName(int track, const ASTRING& name);

  std::atomic<int> linkdown{1};
  std::atomic<int> reconnects{0};  // reconnect requests so far
  std::atomic<IHUIManagerCallback*> client{nullptr};

  // Guards the name tables and the server address.
  // Locks of its own: the names, address and page cache are read by the engine and the
  // link threads at once, and strings are not safe to share unlocked.
  CRITSECT nameslock;
  ASTRING tracknames[TRACKS];
  ASTRING outputnames[TRACKS];
  ASTRING servername;

  std::atomic<int> automationcodes[TRACKS];
  std::atomic<int> trackcount{0};
  CKorvoHUI units[UNITS];
  std::atomic<CKorvoHUI*> surroundpanner{nullptr};
  std::atomic<int> online[UNITS] = {};
  std::atomic<int> trackoffset[UNITS] = {0, 8, 16, 24};
  std::atomic<int> namesoutofstep[UNITS] = {1, 1, 1, 0};
  std::atomic<int> windownumber[UNITS] = {-1, -1, -1, -1};
  std::atomic<int> movingwindow{0};
  std::atomic<int> flipped[UNITS] = {};
  std::atomic<int> resyncpending{0};
  std::atomic<int> sessionclosed{0};
  std::atomic<int> resyncblocked{0};
  std::atomic<int> readingnames{0};
  std::atomic<int> scanningoutputs{0};
  std::atomic<uint64_t> resyncrequesttime{0};
  std::atomic<uint64_t> lastfadermove{0};
  std::atomic<int> reducedkeyset{0};
  std::atomic<uint64_t> namestime{0};
  std::atomic<uint64_t> holdtime{0};
  std::atomic<int> namespending{0};
  std::atomic<int> namesarmed{0};
  std::atomic<int> holdarmed{0};
  std::atomic<int> revertarmed{0};
  std::atomic<uint64_t> reverttime{0};
  std::atomic<uint64_t> polltime{0};
  std::atomic<int> revertchannel{0};
  plat::EVENT resyncevent{false, false};
  std::atomic<int> lastselecttrack{0};
  std::atomic<int> pluginchannel{-1};
  std::atomic<int> pluginstrip{-1};
  std::atomic<int> currentinsert{-1};
  std::atomic<int> enginevalue{-1};
  std::atomic<int> sessionopen{1};

  // The last plug-in page request (track, slot, page), -1 each when reset.
  CRITSECT cachelock;
  int cachedtrack = -1, cachedslot = -1, cachedpage = -1;

  KVXDLINK link;
  KVXDFRAMER framer;            // receive thread only
  uint64_t framergeneration = 0;  // receive thread only
};

// The process-wide manager (the last one built), or null. Any thread.
HUIManager* TheHuiManager();
