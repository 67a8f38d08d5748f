// HUIENGINE: the engine of the HUI build. The core's "Local Engine Out" thread creates it
// through RegisterHuiEngine and drives it through ENGINE_IFACE; it turns engine functions,
// keys and touches into actions on the one HUIManager (four emulated HUI surfaces towards
// the DAW) and reports the DAW's state back as engine text lines through the one
// HuiToTeskCallback. Long actions never run on the calling thread: a handler records the
// request under the lock of its state and sets the event of the job that carries it out;
// the job worker ("HUI Button Press") runs one job at a time under engineJobLock.
//
// Everything here exists once per process: the manager, the callback, the tables, the
// locks and the events are made by the first activation and never freed; a second engine
// object (the core made the engine again) shares them and starts six more threads.
//
// Threads: "HUI Periodic Timer" (40 ms tick), "HUI plugin re-sync", "HUI Kvxd Receive",
// "HUI Resync Tracks", "HUI Button Press" (job worker) and "HUI plugins re-sync", started
// through the host's startthread. When the host stops them the first one to see its stop
// also stops the HUI layer (HuiStop), so a key sequence, a track read or a scan in progress
// ends within one wait; the next registration restarts the layer once they all ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/engineiface.h"
#include "foundation/astring.h"
#include "foundation/critsect.h"
#include "hui/huimanager.h"
#include "hui/namedevent.h"
#include "platform/event.h"

class WORKTHRD;

// The engine's creator (ENGINECREATOR): with version 1001 makes and activates an engine,
// attaches it to the host and starts the six engine threads; any other version traces
// "HUI interface version conflict !!" on trace channel 1 and makes nothing. Engine thread.
void RegisterHuiEngine(ENGCONTEXT* host, int version);

class HUIENGINE : public ENGINE_IFACE {
 public:
  HUIENGINE() = default;
  // Detaches from the manager when activated.
  ~HUIENGINE() override;

  // The engine's slots (see core/engineiface.h for who calls them).
  void getmeters(int line, int kind, ENGINEMETER* buffer, int first, int count) override;
  void setvalue(int function, const int32_t* params, double value) override;
  void setvalue2(int function, const int32_t* params, double delta) override;
  void reserved6(int a, int b, int c) override;
  void touch(int function, const int32_t* params, uint8_t touched) override;
  void command(int code) override;
  // The send name of that index, "?????" for 1440 and for an index outside 0-1440. Console
  // lock held; takes only the send-name leaf lock.
  const char* sendname(int kind, int index) override;
  void setserver(uint32_t address) override;
  void instantiateplugin(int kind, int channel, int slot, int plugin) override;
  void resyncplugins() override;
  int beginaddplugin(int kind, int channel, int slot) override;
  void reportinserts(int kind, int channel, int slot) override;
  int progress() override;
  int status() override;
  void presskey(int32_t key, int32_t down, bool hold) override;
  // The DAW keys the console may assign: 99 entries, or 20 while the manager's reduced key
  // set is on; the name is "group | name".
  bool keyname(int index, ASTRING* name, int32_t* code) override;

  // Clears the manager's client and `activated`.
  void detach();
  // Once per engine object; the process-wide part only on the first one. True.
  bool activate_engine();

  uint8_t activated = 0;
};

// The state of the engine, one set per process. Values read across threads are atomics;
// the tables with several fields are guarded by the lock named at each.
struct HUIENGSTATE {
  static constexpr int CHANNELS = 288;
  static constexpr int SENDS = 5;
  static constexpr int SENDNAMES = 1440;
  static constexpr int OUTPUTS = 30;
  static constexpr int PLUGINS = 2048;

  // ---- engine (creation, touch, scans) ----
  std::atomic<int> faderTouched[CHANNELS] = {};
  std::atomic<int> pluginScanAbort{0};
  std::atomic<int> pluginListScanning{0};
  std::atomic<int> scanProgress{0};
  std::atomic<int> instantiating{0};
  std::atomic<int> instantiateKind{0}, instantiateChannel{0}, instantiateSlot{0}, instantiatePlugin{0};

  // ---- sends and V-pot modes ----
  std::atomic<int> currentAux{7};
  std::atomic<int> panVpotType{5};
  std::atomic<int> sendNameIndex[CHANNELS][SENDS] = {};
  std::atomic<int> sendPre[CHANNELS][SENDS] = {};
  std::atomic<int> sendPreFogged{1};
  // The send-name table: entry 0 the empty name. Guarded by sendNamesLock (a leaf lock).
  CRITSECT sendNamesLock;
  ASTRING sendNames[SENDNAMES];
  int sendNameCount = 1;
  bool sendNamesFullTraced = false;
  std::atomic<int> outputPan[CHANNELS];
  // Guarded by automationLock.
  int automationMode[CHANNELS] = {};
  uint8_t automationPending[CHANNELS] = {};
  std::atomic<uint64_t> automationTime{0};
  // "Local Engine Out" only.
  int jogPosition = 0;
  int jogSent = -1;
  double panAccumulator = 0.0;
  std::atomic<int> windowWidth{32};
  std::atomic<int> playLit{0};
  std::atomic<int> recordLit{0};

  // ---- plug-ins and inserts ----
  static constexpr int INSERTS = 4;
  static constexpr int PLUGINPARAMS = 16;   // descriptor parameters of a plug-in page
  static constexpr int ENCODERKINDS = 44;   // kinds of EncoderSteps: 10-25 plug-in, 27-41 direct
  static constexpr int FIRSTINSERTNUMBER = 2048;  // channel x 5 + slot + 2048
  std::atomic<int> insertOn[CHANNELS][INSERTS];
  std::atomic<int> insertPluginId[CHANNELS][INSERTS];
  // Written under insertTableLock (InsertDisplay), read anywhere.
  std::atomic<int> eqSlot[CHANNELS];
  std::atomic<int> dynSlot[CHANNELS][2];
  std::atomic<uint8_t> pluginDescribed[PLUGINS] = {};
  // One more than the highest insert slot or list number described so far.
  std::atomic<int> pluginCount{1};
  // Guarded by pluginNamesLock (a leaf lock): the DAW's plug-in list by list number, the
  // two parameter maps (descriptor index to the DAW's and back, -1 none) and the display
  // names of the plug-in channel's four inserts.
  CRITSECT pluginNamesLock;
  ASTRING pluginName[PLUGINS];
  ASTRING pluginHuiName[PLUGINS];
  int16_t pluginParamHui[PLUGINS][PLUGINPARAMS];  // descriptor index -> DAW index
  int16_t pluginParamIndex[PLUGINS][PLUGINPARAMS];  // DAW index -> descriptor index
  ASTRING insertNames[INSERTS];
  std::atomic<int> pluginPageState{0};    // 2 a plug-in page, 3 the plug-in list
  std::atomic<int> pluginWindowShown{0};  // last asked of the DAW
  std::atomic<int> pluginWindowByDaw{0};  // last reported by the DAW
  // The last absolute encoder position consumed, by kind and channel.
  std::atomic<int> encoderPosition[ENCODERKINDS][CHANNELS];

  // ---- EQ and dynamics through the plug-in pages ----
  std::atomic<int> currentEqBand{-1};
  std::atomic<int> currentDyn{0};
  std::atomic<int> eqPage{0};
  std::atomic<int> dynPage{0};
  std::atomic<int> eqDynEchoChannel{-1};  // its bypass reports are not posted back

  // ---- output names (guarded by outputScanLock where written by handlers) ----
  std::atomic<int> outputPosition[OUTPUTS];
  std::atomic<int> outputCount{0};
  std::atomic<int> outputScanState{0};
  std::atomic<int> outputScanChannel{0};
  char targetOutputName[4] = {};
  char currentOutputName[4] = {};
  std::atomic<int> outputNamesKnown{0};  // `_output_names_scan_ch0`
  std::atomic<int> channelOutput[CHANNELS] = {};

  // ---- current channel, window origin, flip ----
  std::atomic<int> consoleChannel{0};
  std::atomic<int> currentSlot{-1};
  std::atomic<int> channelSlot[CHANNELS] = {};
  std::atomic<int> lastRow{-1};
  std::atomic<int> inPluginWindow{0};
  // The pending current-channel request (-1: not requested), guarded by mixCurrentLock.
  int requestedChannel = -1;
  int requestedSlot = -1;
  int requestedPage = -1;
  int requestedRow = -1;
  uint8_t requestedKorvo = 0;
  uint8_t dawSelected = 0;
  uint8_t remoteChange = 0;
  uint64_t requestTime = 0;
  std::atomic<int> wantedOrigin{0};
  std::atomic<int> delayedChangeArmed{0};
  std::atomic<uint64_t> delayedChangeTime{0};
  std::atomic<int> windowRestoreArmed{0};
  std::atomic<uint64_t> windowRestoreTime{0};

  // ---- locks ----
  CRITSECT windowOriginLock;
  CRITSECT mixCurrentLock;
  CRITSECT outputScanLock;
  CRITSECT insertTableLock;
  CRITSECT automationLock;
  CRITSECT engineJobLock;
  CRITSECT flipLock;

  // ---- events ----
  plat::EVENT resyncIdleEvent{true, true};
  plat::EVENT resyncRequestEvent{true, false};
  plat::EVENT mixCurrentEvent{false, true};
  plat::EVENT insertLedEvent{false, true};
  plat::EVENT windowOriginEvent{true, false};
  plat::EVENT instantiateRequestEvent{true, false};
  plat::EVENT instantiateDoneEvent{false, false};
  plat::EVENT outputScanEvent{true, false};
  plat::EVENT automationEvent{false, false};
  plat::EVENT pluginWindowEvent{false, false};
  plat::EVENT namePatchEvent{false, false};
  NAMEDEVENT flipEvent{nullptr, true, false, "flip"};

  // The initial lines of the tables wait for the timer's first pass (the console is ready
  // by then).
  std::atomic<int> initialLinesPending{0};
};

HUIENGSTATE& HuiEngineState();

// HuiToTeskCallback: the manager's client in this engine; every DAW report becomes engine
// text lines to the host. Runs on the manager's threads; posts with no lock of its own held.
class HuiToTeskCallback final : public IHUIManagerCallback {
 public:
  void OnlineStatus(int a, int b) override;
  void FaderPosition(int track, int position) override;
  void MuteLed(int track, int on) override;
  void SoloLed(int track, int on) override;
  void ArmLed(int track, int on) override;
  void OutputAssign(int track, int position, int type) override;
  void MeterLevel(int track, int level) override;
  void TransportLed(int key, int on) override;
  void SendLevel(int track, int send, int level) override;
  void AutomationMode(int track, int mode) override;
  void SendOn(int track, int send, int muted) override;
  void Timecode(const char* text, const uint8_t* flags) override;
  void TrackName() override;
  void RepublishOutputNames() override;
  void PannerName() override;
  void WindowOrigin(int window, int origin) override;
  void SurroundFlag(int flag) override;
  void InsertDisplay(int track) override;
  void PluginPage(int track) override;
  void ParameterDisplay(int track, int slot, int index, const char* text, int flag) override;
  void SendExists(int track, int slot, int page) override;
  void SendName(int track, int send, const char* name) override;
  void SendPre(int track, int send, int pre) override;
  void SelectLed(int track) override;
  void InsertLed(int track) override;
  void EqDynInOut(int track, int slot, int on) override;
  void ChannelInserts(int shown) override;
  void CurrentChannel(int track, int slot) override;
  void SignalWorker() override;
  void OutputScanState() override;
  void ReadOutputNames() override;
  bool OutputScanChannel() override;
  void ClearAll() override;
  int SetProgress(int percent) override;
  void PluginDisplayEnabled(int enabled) override;
  void MixCurrentChange() override;
  void PluginSyncProgress(int index, const char* name, const char* fullname, const ASTRING* names,
                          int count) override;
  void NamePatchUpdate() override;
  void SetTrackOffset(int unit, int offset) override;
  void SetEngineFlag(int flag) override;

  // The host the lines go to (set by registration). Any thread.
  void SetHost(ENGCONTEXT* h) { host.store(h, std::memory_order_release); }
  ENGCONTEXT* Host() { return host.load(std::memory_order_acquire); }
  // One engine text line of the printf pattern, cut to its buffer; dropped without a host.
  void Post(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // name"text, both cut to the buffer.
  void PostText(const char* name, const char* text);

 private:
  std::atomic<ENGCONTEXT*> host{nullptr};
};

HuiToTeskCallback& HuiCallback();

// The engine's manager (null before the first activation). Any thread.
HUIManager* HuiEngineManager();
// Tests: the manager the first activation uses instead of making one (before it only).
void UseHuiEngineManager(HUIManager* manager);
// The program's hook that makes the HUI test windows for the manager: the engine's first
// activation calls it (on the engine's thread) when one is installed; it must hand the work
// to the program's GUI thread and return at once. The program installs it only when
// started with "-pab". Null: no windows.
using HUIDIALOGSTART = void (*)(HUIManager* manager);
// Returns the hook installed before.
HUIDIALOGSTART SetHuiDialogStart(HUIDIALOGSTART start);
// Tests: the tables, flags and events back to their state after InitHuiEngineTables, with
// no lines posted. Only while no engine thread runs.
void ResetHuiEngineState();

// ---- shared by the engine's parts ----
// A KORVO key is held on the ancillary or the monitor panel. Any thread.
bool KorvoHeld();
// FogVpotType and PublishOutputModeMarks: the fog marks of the V-pot values the units carry.
void FogVpotType(int type);
void PublishOutputModeMarks();
// Selects a send's V-pot type on the units (rescanning its names first when unknown).
void SelectSend(int channel, int send);

// ---- plug-ins and inserts (hui/huiplugins.cpp) ----
// The insert name as the console shows it: "" for "", a leading ">" skipped, "@x" as
// "x - INACTIVE", "x=2" as "S-x", "x=d" as "d-x", "x=y" as "?-x=y", "x" as "M-x". Any thread.
std::string DisplayName(const char* name);
// HUI V-pot steps of an endless encoder's absolute position b (counts wrapping at 10000)
// for kind 0-43 and channel 0-287 at that scale; the counts the scale did not use stay for
// the next move. 0 for a kind, channel or position outside its range (traced). Any thread.
int EncoderSteps(int channel, int kind, double b, double scale);
// Shows (1) or hides (0) the DAW's plug-in window, -1 keeps the last state asked; posts
// the window lines of the plug-in channel's current insert. Any thread.
void ShowPluginWindow(int shown);
// Describes an entry of the DAW's plug-in list (list index a) as plug-in 16 x (a + 10);
// its list number, or 0 when not described. Any thread.
int DescribeFullPlugin(ENGCONTEXT* host, const char* shortname, const char* fullname, int a, const ASTRING* names,
                       int count);
// Engine functions 47, 49, 51 and setvalue2 3 (plug-in pages); 8, 12, 13, 14, 20, 52 and
// setvalue2 4, 5, 6, 8, 9 (EQ and dynamics). "Local Engine Out".
void PluginParameter(int slot, int parameter, double value, bool delta);
void PluginPageState(double value);
void PluginWindowFunction(int slot, double value);
void EqDynFunction(int function, const int32_t* params, double value);
void EqDynStep(int function, const int32_t* params, double delta);
void DirectEntry(int f, double value, bool scaled);
// The two plug-in loops' work for one request (the loops wait for the request). Their
// threads.
void ResyncPluginList();
void InstantiateRequested();

// ---- current channel and mixer window (hui/huicurrent.cpp) ----
// Engine functions 19, 26, 46, 48 and 50. "Local Engine Out".
void CurrentChannelFunction(int function, const int32_t* params, double value);
// Jobs 1, 2 and 7 (the worker holds engineJobLock).
void SetWindowOriginJob(HUIManager& m, WORKTHRD* thread);
void MixCurrentChangeJob(HUIManager& m);
void PluginWindowRestoreJob(HUIManager& m);
// A console value as an int: false (traced with what) for NaN, infinity or outside
// [lo, hi]. Any thread.
bool ToInt(double v, int lo, int hi, int* out, const char* what);

// ---- output names ----
constexpr const char* OUTPUT_NAMES_LIST_FILE = "hui_outs.names";
// The short name of an output index 0-30 (one static buffer; other indices leave it).
const char* IdxToOutputName(int index);
int OutputNameToIdx(const char* name);
bool CompareOutputNames(const char* a, const char* b);
void PublishOutputNames();
// The scan and seek job; stop: the job worker's stop event.
void ScanOutputNames(WORKTHRD* thread);
// The output V-pot the full scan turns (channel 0's on the manager): the name it shows now,
// and one step down (-1) or up (+1) with the name shown after it.
class OUTPUTVPOT {
 public:
  virtual ~OUTPUTVPOT() = default;
  virtual ASTRING Shown() = 0;
  virtual ASTRING Step(int direction) = 0;
};
// The full scan: down to " - " (at most 129 steps), the listing up (at most 129 steps, until
// a name's first four characters come six times more in a row), back to the name shown at
// the start (at most 129 steps); the positions and the count go to the file and are
// published. False when stopped (the old file is kept).
bool ScanOutputList(OUTPUTVPOT& vpot, WORKTHRD* thread);
void ReadOutputNamesFile();
// Engine functions 24 and 25.
void BusOutputAssign(int channel, int bus, int on);
void MainOutputAssign(int channel, int output, int on);

// ---- jobs and threads (the bodies the engine starts) ----
int HuiPeriodicTimerProc(ENGCONTEXT* host, WORKTHRD* thread, void* data);
int HuiPluginResyncProc(ENGCONTEXT* host, WORKTHRD* thread, void* data);
int HuiKvxdReceiveProc(ENGCONTEXT* host, WORKTHRD* thread, void* data);
int HuiResyncTracksProc(ENGCONTEXT* host, WORKTHRD* thread, void* data);
int HuiJobWorkerProc(ENGCONTEXT* host, WORKTHRD* thread, void* data);
int HuiPluginInstantiateProc(ENGCONTEXT* host, WORKTHRD* thread, void* data);
// True when the thread's stop event or the HUI stop is set.
bool HuiEngineStopping(WORKTHRD* thread);
