// The HUI engine: registration, activation, the engine's slots, its threads and the job
// worker.
#include "hui/huiengine.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "hui/huiclock.h"
#include "platform/ticks.h"

namespace {

constexpr uint32_t TIMERMS = 40;
constexpr uint64_t WINDOWRESTOREMS = 1500;
constexpr uint64_t DELAYEDCHANGEMS = 300;
constexpr uint32_t JOBPAUSEMS = 10;
// How often a receive or track thread looks again while there is no manager, the layer is stopped,
// or another thread owns the receive loop.
constexpr uint32_t STOPPOLLMS = 100;
// Together with FLIPWAITMS this bounds the time flipjob holds the job lock to about 5 x 2000 ms =
// 10 s.
constexpr int FLIPROUNDS = 5;
constexpr uint32_t FLIPWAITMS = 2000;
constexpr uint32_t FLIPPOLLMS = 10;
// Neither key list below holds this code, so keyname never offers it to the console; flipjob is
// what presses it here.
constexpr int KEY_FLIP = 0x0C03;

HUIENGSTATE* state() {
  static HUIENGSTATE* s = new HUIENGSTATE();  // never freed: engine threads may outlive exit
  return s;
}

std::atomic<HUIManager*> manager{nullptr};
std::atomic<HUIManager*> testmanager{nullptr};
// Process-wide, unlike HUIENGINE::activated, which belongs to one object: it stays false once the
// first activation has made the manager and filled the tables.
std::atomic<bool> firstActivation{true};
std::atomic<HUIDIALOGSTART> dialogstart{nullptr};
std::atomic<int> runningthreads{0};
// One receive loop and one tick at a time, whatever number of engine objects started them.
std::mutex receivemutex;
std::mutex tickmutex;

// Counts an engine thread's body while it runs.
struct RUNNING {
  RUNNING() { runningthreads.fetch_add(1, std::memory_order_acq_rel); }
  // RUNNING is the first local of each thread body and so is destroyed last: the count falls only
  // after the body has called stoplayer. RegisterHuiEngine relies on this, since a late HuiStop
  // would otherwise stop the layer it has just restarted.
  ~RUNNING() { runningthreads.fetch_sub(1, std::memory_order_acq_rel); }
};

// Start values shared by the first activation and ResetHuiEngineState. In these tables -1 means
// none or not known, while inserts start as switched on (1).
void inittables(HUIENGSTATE& s) {
  for (int c = 0; c < HUIENGSTATE::CHANNELS; ++c) {
    s.faderTouched[c].store(0);
    for (int k = 0; k < HUIENGSTATE::SENDS; ++k) {
      s.sendNameIndex[c][k].store(0);
      s.sendPre[c][k].store(0);
    }
    for (auto& on : s.insertOn[c]) on.store(1);
    for (auto& id : s.insertPluginId[c]) id.store(0);
    s.channelSlot[c].store(0);
    for (auto& kind : s.encoderPosition) kind[c].store(0);
    s.eqSlot[c].store(-1);
    s.dynSlot[c][0].store(-1);
    s.dynSlot[c][1].store(-1);
    s.outputPan[c].store(-1);
    s.channelOutput[c].store(0);
  }
  {
    // Only the two parameter maps need the lock; the other tables filled here are arrays of
    // atomics.
    SCOPEDLOCK hold(s.pluginNamesLock);
    for (auto& p : s.pluginParamHui)
      for (int16_t& v : p) v = -1;
    for (auto& p : s.pluginParamIndex)
      for (int16_t& v : p) v = -1;
  }
  for (auto& p : s.outputPosition) p.store(-1);
}

// The four fixed plug-ins every console knows.
void describefixed(ENGCONTEXT* host, HUIENGSTATE& s) {
  // The numbers are the top four of the 2048 plug-in numbers, 2044 to 2047, which is why other
  // code treats PLUGINS - 4 as the end of the ordinary ones.
  struct FIXED {
    int number;
    const char* name;
  };
  static const FIXED fixed[] = {{2047, "Unknown Plugin"},
                                {2046, "Loading Plugin"},
                                {2044, "Unloading Plugin"},
                                {2045, "E: M->S plugin not found."}};
  for (const FIXED& f : fixed) {
    PLUGINDESCR d;
    d.settitle(f.name);
    d.flags = 0;
    d.classes = 0;
    if (host != nullptr) host->describeplugin(f.number, &d, false);
    // Marked even when there is no host. The loops that clear these marks, in command and
    // ResetHuiEngineState, stop before 2044, so the four stay described.
    s.pluginDescribed[f.number].store(1);
  }
}

void InitHuiEngineTables(ENGCONTEXT* host) {
  HUIENGSTATE& s = *state();
  inittables(s);
  describefixed(host, s);
  // The "no send name" lines go out on the timer's first pass: the console drops lines
  // until it is ready, and the engine threads start only then.
  s.initialLinesPending.store(1, std::memory_order_release);
}

// The initial lines of InitHuiEngineTables.
void postinitiallines() {
  HuiToTeskCallback& cb = HuiCallback();
  for (int c = 0; c < HUIENGSTATE::CHANNELS; ++c)
    for (int k = 0; k < HUIENGSTATE::SENDS; ++k) cb.Post("Mc%da%dd=%s%d", c, k, "@", HUIENGSTATE::SENDNAMES);
}

// ---- the key list ----
struct KEYENTRY {
  const char* group;
  const char* name;
  int32_t code;
};

// The position in this list is the index keyname takes, so inserting or removing an entry shifts
// every later key. A code does not identify one entry: 0x1400 is both "Utilities | Enter" and
// "Numeric Key | ENTER", and "." is listed twice and counted twice.
constexpr KEYENTRY fullkeys[] = {
    {"Transport", "Play", 0x0E04}, {"Transport", "Stop", 0x0E03}, {"Transport", "Rewind", 0x0E01},
    {"Transport", "Fast Forward", 0x0E02}, {"Transport", "Record", 0x0E05}, {"Transport", "Shuttle", 0x0D06},
    {"Transport", "Scrub", 0x0D05}, {"Transport", "Mode", 0x0802}, {"Transport", "RTZ", 0x0F00},
    {"Transport", "END", 0x0F01}, {"Transport", "ONLINE", 0x0F02}, {"Transport", "LOOP", 0x0F03},
    {"Transport", "CLICKPUNCH", 0x0F04}, {"Transport", "Audition", 0x1000}, {"Transport", "Pre", 0x1001},
    {"Transport", "In", 0x1002}, {"Transport", "Out", 0x1003}, {"Transport", "Post", 0x1004},
    {"Transport", "Up", 0x0D04}, {"Transport", "Down", 0x0D00}, {"Transport", "Left", 0x0D01},
    {"Transport", "Right", 0x0D03},
    {"Utilities", "Save", 0x0807}, {"Utilities", "Talk", 0x0E00}, {"Utilities", "Undo", 0x0803},
    {"Utilities", "Enter", 0x1400}, {"Utilities", "CTRLCLUTCH", 0x0800}, {"Utilities", "Edit Mode", 0x0802},
    {"Utilities", "OPTALL", 0x0805}, {"Utilities", "ALTFNE", 0x0804},
    {"Modifier", "Shift/Add", 0x0801},
    {"Function Key", "F1", 0x1B00}, {"Function Key", "F2", 0x1B01}, {"Function Key", "F3", 0x1B02},
    {"Function Key", "F4", 0x1B03}, {"Function Key", "F5", 0x1B04}, {"Function Key", "F6", 0x1B05},
    {"Function Key", "F7", 0x1B06}, {"Function Key", "F8", 0x1B07},
    {"Numeric Key", "CLR", 0x1504}, {"Numeric Key", "=", 0x1505}, {"Numeric Key", "/", 0x1506},
    {"Numeric Key", "*", 0x1507}, {"Numeric Key", "7", 0x1500}, {"Numeric Key", "8", 0x1501},
    {"Numeric Key", "9", 0x1502}, {"Numeric Key", "-", 0x1503}, {"Numeric Key", "4", 0x1302},
    {"Numeric Key", "5", 0x1304}, {"Numeric Key", "6", 0x1307}, {"Numeric Key", "+", 0x1401},
    {"Numeric Key", "1", 0x1301}, {"Numeric Key", "2", 0x1303}, {"Numeric Key", "3", 0x1306},
    {"Numeric Key", "ENTER", 0x1400}, {"Numeric Key", "0", 0x1300}, {"Numeric Key", ".", 0x1305},
    {"Numeric Key", ".", 0x1305},
    {"Control Room", "Source 1", 0x1102}, {"Control Room", "Source 2", 0x1101},
    {"Control Room", "Source 3", 0x1100}, {"Control Room", "Monitor Mute", 0x1103},
    {"Control Room", "Discrete", 0x1104}, {"Control Room", "Speaker 1", 0x1202},
    {"Control Room", "Speaker 2", 0x1201}, {"Control Room", "Speaker 3", 0x1200},
    {"Control Room", "Monitor Dim", 0x1203}, {"Control Room", "Monitor Mono", 0x1204},
    {"Window", "Transport", 0x0902}, {"Window", "Edit", 0x0901}, {"Window", "Mix", 0x0900},
    {"Window", "Alternate", 0x0905}, {"Window", "Status", 0x0904}, {"Window", "Memloc", 0x0903},
    {"Status/Group", "Auto", 0x1902}, {"Status/Group", "Monitor", 0x1901}, {"Status/Group", "Phase", 0x1900},
    {"Status/Group", "Group", 0x1905}, {"Status/Group", "Create", 0x1904}, {"Status/Group", "Suspend", 0x1903},
    {"Automation", "Fader", 0x1702}, {"Automation", "Pan", 0x1701}, {"Automation", "Plugin", 0x1700},
    {"Automation", "Mute", 0x1705}, {"Automation", "Send", 0x1704}, {"Automation", "Send Mute", 0x1703},
    {"Automation", "Suspend", 0x0C02}, {"Automation", "Read", 0x1802}, {"Automation", "Latch", 0x1801},
    {"Automation", "Trim", 0x1800}, {"Automation", "Touch", 0x1805}, {"Automation", "Write", 0x1804},
    {"Automation", "Off", 0x1803},
    {"Edit", "Capture", 0x1A02}, {"Edit", "Separate", 0x1A05}, {"Edit", "Cut", 0x1A01},
    {"Edit", "Paste", 0x1A00}, {"Edit", "Copy", 0x1A04}, {"Edit", "Delete", 0x1A03},
};
// keyname uses the literal 99 as its bound, so the assertion makes a change of the list fail to
// build until both numbers are looked at.
static_assert(sizeof fullkeys / sizeof fullkeys[0] == 99);

// The same index means another key here than in the full list: index 5 is "Transport | Left" here
// and "Transport | Shuttle" there.
constexpr KEYENTRY reducedkeys[] = {
    {"Transport", "Play", 0x0E04}, {"Transport", "Stop", 0x0E03}, {"Transport", "Rewind", 0x0E01},
    {"Transport", "Fast Forward", 0x0E02}, {"Transport", "Record", 0x0E05}, {"Transport", "Left", 0x0D01},
    {"Transport", "Right", 0x0D03}, {"Transport", "Up", 0x0D04}, {"Transport", "Down", 0x0D00},
    {"Transport", "Cycle/Loop", 0x0F03},
    {"Utilities", "Save", 0x0807}, {"Utilities", "Undo", 0x0803},
    {"Function Key", "F1", 0x1B00}, {"Function Key", "F2", 0x1B01}, {"Function Key", "F3", 0x1B02},
    {"Function Key", "F4", 0x1B03}, {"Function Key", "F5", 0x1B04}, {"Function Key", "F6", 0x1B05},
    {"Function Key", "F7", 0x1B06}, {"Function Key", "F8", 0x1B07},
};
// Guards the literal 20 in keyname in the same way.
static_assert(sizeof reducedkeys / sizeof reducedkeys[0] == 20);

// The 1441 result texts of sendname, one per index; written under the console lock.
char sendnamebuffers[HUIENGSTATE::SENDNAMES + 1][16];

}  // namespace

HUIENGSTATE& HuiEngineState() { return *state(); }

HuiToTeskCallback& HuiCallback() {
  // Held through a pointer that is never deleted, so no destructor runs at exit while a manager
  // thread may still post through it.
  static HuiToTeskCallback* callback = new HuiToTeskCallback();
  return *callback;
}

HUIManager* HuiEngineManager() { return manager.load(std::memory_order_acquire); }

// Read only while there is no manager yet; a call after the first activation changes nothing.
void UseHuiEngineManager(HUIManager* m) { testmanager.store(m, std::memory_order_release); }

HUIDIALOGSTART SetHuiDialogStart(HUIDIALOGSTART start) {
  return dialogstart.exchange(start, std::memory_order_acq_rel);
}

void ResetHuiEngineState() {
  HUIENGSTATE& s = *state();
  inittables(s);
  s.pluginScanAbort = 0;
  s.pluginListScanning = 0;
  s.scanProgress = 0;
  s.instantiating = 0;
  s.currentAux = 7;
  s.panVpotType = 5;
  s.sendPreFogged = 1;
  {
    SCOPEDLOCK hold(s.sendNamesLock);
    for (ASTRING& n : s.sendNames) n.empty();
    // Entry 0 is the empty name and always counts as used, so an empty table has a count of 1.
    s.sendNameCount = 1;
    s.sendNamesFullTraced = false;
  }
  {
    SCOPEDLOCK hold(s.automationLock);
    for (int c = 0; c < HUIENGSTATE::CHANNELS; ++c) {
      s.automationMode[c] = 0;
      s.automationPending[c] = 0;
    }
  }
  s.automationTime = 0;
  s.jogPosition = 0;
  s.jogSent = -1;
  s.panAccumulator = 0.0;
  s.windowWidth = 32;
  s.playLit = 0;
  s.recordLit = 0;
  s.outputCount = 0;
  s.outputScanState = 0;
  s.outputScanChannel = 0;
  s.outputNamesKnown = 0;
  s.consoleChannel = 0;
  s.currentSlot = -1;
  s.pluginCount = 1;
  {
    SCOPEDLOCK hold(s.pluginNamesLock);
    for (ASTRING& n : s.pluginName) n.empty();
    for (ASTRING& n : s.pluginHuiName) n.empty();
    for (ASTRING& n : s.insertNames) n.empty();
  }
  // Stops before the four fixed plug-ins, which stay marked as described because nothing here
  // describes them again.
  for (int n = 0; n < HUIENGSTATE::PLUGINS - 4; ++n) s.pluginDescribed[n] = 0;
  s.pluginPageState = 0;
  s.pluginWindowShown = 0;
  s.pluginWindowByDaw = 0;
  s.currentEqBand = -1;
  s.currentDyn = 0;
  s.eqPage = 0;
  s.dynPage = 0;
  s.eqDynEchoChannel = -1;
  s.lastRow = -1;
  s.inPluginWindow = 0;
  {
    SCOPEDLOCK hold(s.mixCurrentLock);
    s.requestedChannel = s.requestedSlot = s.requestedPage = s.requestedRow = -1;
    s.requestedKorvo = s.dawSelected = s.remoteChange = 0;
    s.requestTime = 0;
  }
  s.wantedOrigin = 0;
  s.delayedChangeArmed = 0;
  s.windowRestoreArmed = 0;
  // The events return to their start state: these eight and the flip event unset, the three set
  // below signalled.
  for (plat::EVENT* e : {&s.resyncRequestEvent, &s.windowOriginEvent, &s.instantiateRequestEvent,
                         &s.instantiateDoneEvent, &s.outputScanEvent, &s.automationEvent, &s.pluginWindowEvent,
                         &s.namePatchEvent})
    e->reset();
  s.resyncIdleEvent.set();
  // This event and insertLedEvent start signalled, so a job worker started afterwards runs jobs 2
  // and 6 once without any request.
  s.mixCurrentEvent.set();
  s.insertLedEvent.set();
  s.flipEvent.Reset();
  s.initialLinesPending = 0;
}

// ---------------------------------------------------------------- registration

void RegisterHuiEngine(ENGCONTEXT* host, int version) {
  if (version != ENGINE_IFACEVERSION) {
    tracechan1("HUI interface version conflict !!");
    return;
  }
  // The layer was stopped with the threads of an earlier engine: once they all ended, the
  // waits of the new threads work again, and the manager starts a new session (the units it
  // knew online are heard anew on the new link and the DAW's tracks read again).
  if (HuiStopping()) {
    // Waits at most 200 x 10 ms = 2 s for the old threads. The count is read again afterwards
    // because the loop also ends when the time runs out.
    for (int i = 0; i < 200 && runningthreads.load(std::memory_order_acquire) > 0; ++i) plat::sleepms(10);
    const int running = runningthreads.load(std::memory_order_acquire);
    if (running == 0) {
      // The stop is lifted only when no old thread is left, because a thread still ending depends
      // on it to cut its waits short.
      HuiRestart();
      if (HUIManager* m = manager.load(std::memory_order_acquire)) m->NewSession();
    } else {
      trace("HUI engine made again while %d threads of the last one still run: the new one stays stopped", running);
    }
  }
  // The host must be set before activation: activate_engine takes it from the callback to describe
  // the fixed plug-ins, and Post drops lines without one.
  HuiCallback().SetHost(host);
  auto* engine = new HUIENGINE();
  // Activation comes before the threads start, so they find the manager in place and the tables
  // filled.
  engine->activate_engine();
  host->attachengine(engine);
  // The thread bodies ignore the data pointer they are given and reach everything through the
  // shared state and HuiEngineManager.
  host->startthread("HUI Periodic Timer", HuiPeriodicTimerProc, nullptr);
  // The thread names differ by one letter: "HUI plugin re-sync" reads the plug-in list, while "HUI
  // plugins re-sync" below carries out single instantiations.
  host->startthread("HUI plugin re-sync", HuiPluginResyncProc, engine);
  host->startthread("HUI Kvxd Receive", HuiKvxdReceiveProc, engine);
  host->startthread("HUI Resync Tracks", HuiResyncTracksProc, engine);
  host->startthread("HUI Button Press", HuiJobWorkerProc, engine);
  host->startthread("HUI plugins re-sync", HuiPluginInstantiateProc, engine);
  // The graphic consoles are sent the surface's key names (and the video commands).
  if (thecore != nullptr) thecore->grclinks.requestlist();
}

// A later engine object skips the first block, so the tables and names gathered so far survive
// when the core makes the engine again; only the client is connected anew.
bool HUIENGINE::activate_engine() {
  if (firstActivation.load(std::memory_order_acquire) && !activated) {
    HUIManager* m = manager.load(std::memory_order_acquire);
    if (m == nullptr) {
      m = testmanager.load(std::memory_order_acquire);
      if (m == nullptr) m = new HUIManager();  // never deleted
      manager.store(m, std::memory_order_release);
    }
    m->SetClient(&HuiCallback());
    InitHuiEngineTables(HuiCallback().Host());
    // The "-pab" windows open after the tables are filled: their first look at the engine
    // state must not race the tables' start values.
    if (HUIDIALOGSTART start = dialogstart.load(std::memory_order_acquire)) start(m);
  }
  // An engine made again after the last one detached gives the manager its client back
  // (detach cleared it): without it the DAW's state would no longer reach the console.
  if (HUIManager* m = manager.load(std::memory_order_acquire)) m->SetClient(&HuiCallback());
  firstActivation.store(false, std::memory_order_release);
  activated = 1;
  return true;
}

HUIENGINE::~HUIENGINE() {
  // An object that was never activated must leave the client of the shared manager alone.
  if (activated) detach();
}

void HUIENGINE::detach() {
  // The manager itself lives on, and its client stays null until the next activate_engine.
  if (HUIManager* m = HuiEngineManager()) m->SetClient(nullptr);
  activated = 0;
}

// ---------------------------------------------------------------- slots

void HUIENGINE::getmeters(int, int, ENGINEMETER*, int, int) {}

void HUIENGINE::reserved6(int, int, int) {}

void HUIENGINE::touch(int function, const int32_t* params, uint8_t touched) {
  // Null params count as channel 0.
  const int p1 = params != nullptr ? params[0] : 0;
  if (function == 3) {
    if (HUIManager* m = HuiEngineManager()) m->SetTrackFaderTouch(p1, touched);
    // The range check protects the local table, which holds channels 0 to 287 only.
    if (p1 >= 0 && p1 < HUIENGSTATE::CHANNELS) state()->faderTouched[p1].store(touched, std::memory_order_release);
  } else if (function == 45) {
    trace("Plugin touch");
  }
}

// Code 2 asks for a new plug-in resync and code 3 aborts the one in progress; other codes do
// nothing.
void HUIENGINE::command(int code) {
  HUIENGSTATE& s = *state();
  if (code == 2) {
    // The plug-ins described so far (not the four fixed ones) are described again on the
    // resync.
    const int count = s.pluginCount.load(std::memory_order_acquire);
    // Number 0 stands for "not described", so the loop starts at 1: with a count of 5 it clears
    // the marks 1 to 4.
    for (int n = 1; n < count && n < HUIENGSTATE::PLUGINS - 4; ++n) s.pluginDescribed[n].store(0, std::memory_order_release);
    // The abort flag is cleared before the event is set, so the resync this wakes does not see an
    // abort meant for an earlier one.
    s.pluginScanAbort.store(0, std::memory_order_release);
    s.resyncRequestEvent.set();
  } else if (code == 3) {
    s.pluginScanAbort.store(1, std::memory_order_release);
  }
}

const char* HUIENGINE::sendname(int, int index) {
  if (index < 0 || index >= HUIENGSTATE::SENDNAMES) return "?????";
  HUIENGSTATE& s = *state();
  // Each index has its own buffer, so the returned pointer outlives the lock on the name table and
  // its text changes only when the same index is asked for again. Names are cut to 15 characters.
  char* out = sendnamebuffers[index];
  SCOPEDLOCK hold(s.sendNamesLock);
  std::snprintf(out, sizeof sendnamebuffers[index], "%s", static_cast<const char*>(s.sendNames[index]));
  return out;
}

void HUIENGINE::setserver(uint32_t address) {
  tracechan2("Server IP address = %8.8x", address);
  // Address 0 keeps the present server and connection.
  if (address == 0) return;
  HUIManager* m = HuiEngineManager();
  if (m == nullptr) return;
  // The lowest byte is the first number of the text: 0x04030201 puts 1 first and 4 last.
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                (address >> 24) & 0xFF);
  m->SetServerAddress(text);
  m->SetReducedKeySet(0);
  // Requested last, so that the reconnect finds the new address and the full key set already in
  // place.
  m->RequestReconnect();
}

void HUIENGINE::instantiateplugin(int kind, int channel, int slot, int plugin) {
  HUIENGSTATE& s = *state();
  // Claimed once: a second request while one runs (or is being stored) is dropped.
  int idle = 0;
  if (!s.instantiating.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return;
  // Only the caller that won the claim writes these four values, and the event is set after them,
  // so the instantiate thread never sees half a request.
  s.instantiateKind = kind;
  s.instantiateChannel = channel;
  s.instantiateSlot = slot;
  s.instantiatePlugin = plugin;
  s.instantiateRequestEvent.set();
}

// Stops a resync in progress, waits for it and then asks for a fresh one. It does this on the
// calling thread, which can be held for up to 60 s, and does nothing while an instantiation is
// claimed.
void HUIENGINE::resyncplugins() {
  HUIENGSTATE& s = *state();
  if (s.instantiating.load(std::memory_order_acquire)) return;
  // The wait for a plug-in resync in progress.
  s.pluginScanAbort.store(1, std::memory_order_release);
  HuiWait(s.resyncIdleEvent, 60000);
  // Lowered again before the new request, which would otherwise start already aborted.
  s.pluginScanAbort.store(0, std::memory_order_release);
  int d = consoleoptions.huidelay;
  // The pause is five times the configured delay, so 20 gives 100 ms; a negative delay counts as
  // 0.
  HuiSleep(static_cast<uint32_t>(5 * (d > 0 ? d : 0)));
  s.resyncRequestEvent.set();
}

int HUIENGINE::beginaddplugin(int, int, int) { return 1; }

void HUIENGINE::reportinserts(int, int channel, int slot) {
  // Only slot -1, meaning all inserts of the channel, is answered.
  if (slot != -1) return;
  if (channel < 0 || channel >= HUIENGSTATE::CHANNELS) {
    trace("report inserts of channel %d outside 0-287 ignored", channel);
    return;
  }
  HUIENGSTATE& s = *state();
  HuiToTeskCallback& cb = HuiCallback();
  for (int i = 0; i < HUIENGSTATE::INSERTS; ++i) {
    // Each insert gives two lines under one name, first the value and then its text: for channel 3
    // with insert 1 on, "Mc3I1p=0,1" and then the text "0,On".
    const int on = s.insertOn[channel][i].load(std::memory_order_acquire) ? 1 : 0;
    cb.Post("Mc%dI%dp=0,%d", channel, i, on);
    char name[32];
    std::snprintf(name, sizeof name, "Mc%dI%dp", channel, i);
    cb.PostText(name, on ? "0,On" : "0,Off");
  }
}

int HUIENGINE::progress() {
  HUIENGSTATE& s = *state();
  // While the list is being scanned this reports 100 whatever the counter holds, and status
  // reports 3.
  if (s.pluginListScanning.load(std::memory_order_acquire)) return 100;
  return s.scanProgress.load(std::memory_order_acquire);
}

// Turns the scan counter into a stage: 0 gives 0, 1 gives 1, 2 to 100 give 2 and more than 100
// gives 3. A counter of exactly 100 is therefore still stage 2.
int HUIENGINE::status() {
  HUIENGSTATE& s = *state();
  if (s.pluginListScanning.load(std::memory_order_acquire)) return 3;
  int p = s.scanProgress.load(std::memory_order_acquire);
  if (p == 0) return 0;
  if (p < 2) return 1;
  if (p <= 100) return 2;
  return 3;
}

void HUIENGINE::presskey(int32_t key, int32_t down, bool hold) {
  HUIManager* m = HuiEngineManager();
  if (m == nullptr) return;
  // With hold, press and release are passed on separately as 1 and 0. Without it the press alone
  // sends action 2, the one flipjob uses as well, and the release is dropped so that the key does
  // not act twice.
  if (hold) {
    m->PressKey(key, down == 1 ? 1 : 0);
  } else if (down == 1) {
    m->PressKey(key, 2);
  }
}

// Fills in one entry of the list in force, for example index 0 as "Transport | Play" with code
// 0x0E04. The list is chosen on every call, and without a manager it is the full one. Either
// output may be null, and both stay untouched when the index is out of range.
bool HUIENGINE::keyname(int index, ASTRING* name, int32_t* code) {
  HUIManager* m = HuiEngineManager();
  const bool reduced = m != nullptr && m->IsReducedKeySet();
  const KEYENTRY* list = reduced ? reducedkeys : fullkeys;
  const int count = reduced ? 20 : 99;
  if (index < 0 || index >= count) return false;
  char text[64];
  std::snprintf(text, sizeof text, "%s | %s", list[index].group, list[index].name);
  if (name != nullptr) *name = text;
  if (code != nullptr) *code = list[index].code;
  return true;
}

// ---------------------------------------------------------------- threads

bool HuiEngineStopping(WORKTHRD* thread) { return (thread != nullptr && thread->stoprequested()) || HuiStopping(); }

namespace {

// The first engine thread that sees its stop ends the HUI layer's waits for all of them.
void stoplayer() {
  if (!HuiStopping()) HuiStop();
}

}  // namespace

int HuiPeriodicTimerProc(ENGCONTEXT*, WORKTHRD* thread, void*) {
  RUNNING running;
  HUIENGSTATE& s = *state();
  for (;;) {
    // The exchange hands the pending lines to one pass only, even when timer threads of two
    // engines run.
    if (s.initialLinesPending.exchange(0, std::memory_order_acq_rel)) postinitiallines();
    if (HUIManager* m = HuiEngineManager()) {
      // With a second timer thread running, a tick that finds another in progress is skipped
      // rather than queued, so ticks do not pile up.
      std::unique_lock<std::mutex> one(tickmutex, std::try_to_lock);
      if (one.owns_lock()) m->HuiPeriodicTick();
    }
    const uint64_t now = HuiNow();
    if (s.windowRestoreArmed.load(std::memory_order_acquire) &&
        now - s.windowRestoreTime.load(std::memory_order_acquire) > WINDOWRESTOREMS) {
      // Only signals job 7; the restore itself runs on the job worker.
      s.pluginWindowEvent.set();
      s.windowRestoreArmed.store(0, std::memory_order_release);
    }
    if (s.delayedChangeArmed.load(std::memory_order_acquire) &&
        now - s.delayedChangeTime.load(std::memory_order_acquire) > DELAYEDCHANGEMS) {
      // Disarmed before the event wakes job 2, so a delay armed from then on is not wiped out
      // here.
      s.delayedChangeArmed.store(0, std::memory_order_release);
      s.mixCurrentEvent.set();
    }
    // The wait on the stop event also paces the loop: a pass starts 40 ms after the previous one
    // finished, and a stop ends the wait at once.
    if (thread->stopevent()->wait(TIMERMS)) break;
  }
  stoplayer();
  return 1;
}

int HuiKvxdReceiveProc(ENGCONTEXT*, WORKTHRD* thread, void*) {
  RUNNING running;
  plat::EVENT& stop = *thread->stopevent();
  while (!stop.isset()) {
    HUIManager* m = HuiEngineManager();
    // The thread that gets the mutex keeps it for as long as KvxdReceiveLoop runs. The others try
    // again every 100 ms, so one of them takes over when the owner leaves.
    std::unique_lock<std::mutex> one(receivemutex, std::try_to_lock);
    if (m == nullptr || !one.owns_lock() || HuiStopping()) {
      if (stop.wait(STOPPOLLMS)) break;
      continue;
    }
    m->KvxdReceiveLoop(stop);
  }
  stoplayer();
  return 0;
}

int HuiResyncTracksProc(ENGCONTEXT*, WORKTHRD* thread, void*) {
  RUNNING running;
  plat::EVENT& stop = *thread->stopevent();
  while (!stop.isset()) {
    HUIManager* m = HuiEngineManager();
    // The layer can be stopped by another thread before this one's own stop event is set; until
    // then the thread idles here instead of calling the manager over and over.
    if (m == nullptr || HuiStopping()) {
      if (stop.wait(STOPPOLLMS)) break;
      continue;
    }
    m->ResyncTracksProc(stop);
  }
  stoplayer();
  return 0;
}

// The plug-in resync loop: one list resync per request.
int HuiPluginResyncProc(ENGCONTEXT*, WORKTHRD* thread, void*) {
  RUNNING running;
  HUIENGSTATE& s = *state();
  plat::EVENT* events[] = {thread->stopevent(), &s.resyncRequestEvent};
  for (;;) {
    int i = plat::waitany(events, 2, plat::INFINITE_WAIT);
    // Index 0 is the stop event, and any result other than the request ends the thread.
    if (i != 1) break;
    ResyncPluginList();
  }
  stoplayer();
  return 0;
}

// The instantiate loop: one instantiation per request.
int HuiPluginInstantiateProc(ENGCONTEXT*, WORKTHRD* thread, void*) {
  RUNNING running;
  HUIENGSTATE& s = *state();
  plat::EVENT* events[] = {thread->stopevent(), &s.instantiateRequestEvent};
  for (;;) {
    int i = plat::waitany(events, 2, plat::INFINITE_WAIT);
    if (i != 1) break;
    InstantiateRequested();
  }
  stoplayer();
  return 0;
}

// ---------------------------------------------------------------- the jobs

namespace {

// Job 4: every pending automation mode to the manager (the modes are taken under the lock,
// the manager is called without it: it waits for the DAW's lamps).
void automationjob(HUIManager& m) {
  HUIENGSTATE& s = *state();
  int modes[HUIENGSTATE::CHANNELS];
  bool pending[HUIENGSTATE::CHANNELS];
  {
    SCOPEDLOCK hold(s.automationLock);
    for (int c = 0; c < HUIENGSTATE::CHANNELS; ++c) {
      pending[c] = s.automationPending[c] != 0;
      // Cleared under the same lock that read it, so a mode recorded after this point sets its
      // flag again and is left for the next run of the job.
      s.automationPending[c] = 0;
      modes[c] = s.automationMode[c];
    }
  }
  for (int c = 0; c < HUIENGSTATE::CHANNELS && !HuiStopping(); ++c)
    if (pending[c]) m.SetTrackAutomation(c, modes[c]);
}

// Job 5: every online unit flipped or unflipped as the flip event's value asks; gives up
// after FLIPROUNDS rounds of presses so a DAW that never flips cannot hold the job lock.
void flipjob(HUIManager& m, WORKTHRD* thread) {
  HUIENGSTATE& s = *state();
  // The direction is read once, so all rounds of this run work towards the same state.
  const int wanted = s.flipEvent.Value() != 0 ? 1 : 0;
  bool pressed = false;
  int rounds = 0;
  do {
    pressed = false;
    if (HuiEngineStopping(thread)) return;  // the flip stays asked for
    for (int u = 0; u < m.OnlineUnitCount(); ++u) {
      // The same key flips and unflips, so it goes only to units in the wrong state; pressing it
      // on the others would turn them away from the wanted one. With only unit 1 wrong, the first
      // round presses unit 1 and the next, finding nothing to press, ends the loop.
      if ((m.IsUnitFlipped(u) != 0) != (wanted != 0)) {
        if (wanted)
          tracechan2("SETTING Hui#%d to Flip (Currently is unflipped)", u);
        else
          tracechan2("SETTING Hui#%d to Unflip (Currently is flipped)", u);
        pressed = true;
        m.PressKeyOnUnit(u, KEY_FLIP, 2);
      }
    }
    // Looks every 10 ms, up to 200 times, and leaves early once all units are flipped, or none is
    // when unflipping. Pressing again before the DAW has answered could undo the first press.
    for (uint32_t waited = 0; waited < FLIPWAITMS; waited += FLIPPOLLMS) {
      if (wanted ? m.AllFlipped() != 0 : m.AnyFlipped() == 0) break;
      if (HuiSleep(FLIPPOLLMS)) return;
    }
  } while (pressed && ++rounds < FLIPROUNDS);
  if (pressed) trace("flip not taken by the DAW after %d rounds", FLIPROUNDS);
  SCOPEDLOCK hold(s.flipLock);
  // Reset after giving up as well, since the worker would otherwise find the event still set and
  // run the job again.
  s.flipEvent.Reset();
}

// Runs job 1-8 (the index of its handle). The worker holds engineJobLock.
void runjob(int job, WORKTHRD* thread) {
  HUIManager* m = HuiEngineManager();
  if (m == nullptr) return;
  // The numbers are positions in the events array of HuiJobWorkerProc, so the two must be changed
  // together.
  switch (job) {
    case 1:
      SetWindowOriginJob(*m, thread);
      break;
    case 2:
      MixCurrentChangeJob(*m);
      break;
    case 3:
      ScanOutputNames(thread);
      break;
    case 4:
      automationjob(*m);
      break;
    case 5:
      flipjob(*m, thread);
      break;
    case 6:
      m->FindInsertLed();
      break;
    case 7:
      PluginWindowRestoreJob(*m);
      break;
    case 8:
      m->PublishNames();
      break;
    default:
      break;
  }
}

}  // namespace

int HuiJobWorkerProc(ENGCONTEXT*, WORKTHRD* thread, void*) {
  RUNNING running;
  HUIENGSTATE& s = *state();
  // The stop event sits at index 0 and each job's event at the job's number, which lets a wait
  // result go straight to runjob.
  plat::EVENT* events[] = {thread->stopevent(),    &s.windowOriginEvent, &s.mixCurrentEvent,
                           &s.outputScanEvent,      &s.automationEvent,   &s.flipEvent.Event(),
                           &s.insertLedEvent,       &s.pluginWindowEvent, &s.namePatchEvent};
  constexpr int COUNT = sizeof events / sizeof events[0];
  int after = 0;  // a job whose manual event stayed set: the others signalled go first
  for (;;) {
    int job = -1;
    if (after > 0) {
      for (int k = 1; k < COUNT && job < 0; ++k) {
        // Visits the other jobs in a circle, starting just behind the last one. With nine handles
        // and after = 3 the order is 4, 5, 6, 7, 8, 1, 2, and the last step lands on 3 itself,
        // which is skipped.
        int i = 1 + (after - 1 + k) % (COUNT - 1);
        if (i == after) continue;
        // A manual event is only looked at, because its job resets it; an automatic one has to be
        // taken with a wait of zero, or the job would run a second time for the same signal.
        if (events[i]->manualreset() ? events[i]->isset() : plat::waitany(&events[i], 1, 0) == 0) job = i;
      }
      // The others go first for one pass only; if none was signalled, the wait below picks up the
      // job that is still set.
      after = 0;
    }
    if (job < 0) job = HuiWaitAny(events, COUNT, plat::INFINITE_WAIT);
    // The search above does not look at the stop event, so the stop is checked again here before a
    // job starts.
    if (job <= 0 || thread->stoprequested()) break;
    {
      // Workers of two engine objects can overlap, and this lock keeps their jobs from running
      // side by side.
      SCOPEDLOCK hold(s.engineJobLock);
      runjob(job, thread);
    }
    // A manual event still set after its job means there is more to do, for example a flip asked
    // for again; remembering it keeps it from starving the other jobs.
    if (events[job]->manualreset() && events[job]->isset()) after = job;
    if (HuiSleep(JOBPAUSEMS)) break;
  }
  stoplayer();
  return 0;
}
