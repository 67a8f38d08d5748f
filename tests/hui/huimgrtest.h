// Shared pieces of the HUI manager tests: a recorder of the manager's client calls, a
// manager whose track tables a test may set, and the peer (tests/peers/hui_daw.py) with the
// manager's three threads around it.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/peerprocess.h"
#include "hui/huimanager.h"
#include "tests/hui/huitest.h"

// Drives a HUIManager over loopback against a scripted peer process and checks both ends as text.
// A test writes a JSON command to the peer, the manager's threads handle what the peer then sends
// on the link, and their client calls land as strings in a list under a mutex. The peer's own
// reports come back as JSON lines that a reader thread appends to a growing list, searched by
// index. The order matters: the peer must be listening before the port offset can be worked out,
// the offset must stand before the manager's threads start, and those threads must be joined
// before the client is detached.
extern char** environ;

namespace huitest {

// Records every client call as text; OutputScanChannel answers scanknown. Any thread.
class CLIENTREC : public IHUIManagerCallback {
 public:
  // Guards calls. scanknown is atomic and needs no lock, while manager is a plain pointer and has
  // to be set before the threads start.
  std::mutex m;
  std::vector<std::string> calls;
  std::atomic<bool> scanknown{true};
  HUIManager* manager = nullptr;  // when set, SetTrackOffset moves its offsets as the engine does

  void add(const std::string& s) {
    std::lock_guard<std::mutex> g(m);
    calls.push_back(s);
  }
  // Joins the arguments with bare commas, so f("SendLevel", {3, 1, 700}) gives SendLevel(3,1,700).
  // Texts passed to has() must match that form to the character.
  static std::string f(const char* name, std::initializer_list<int> args) {
    std::string s = std::string(name) + "(";
    bool first = true;
    for (int a : args) {
      s += (first ? "" : ",") + std::to_string(a);
      first = false;
    }
    return s + ")";
  }
  // Swapping under the lock reads and empties the list in one step, so a call made meanwhile by
  // another thread shows up in this take or the next and is not lost.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(m);
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<std::string> copy() {
    std::lock_guard<std::mutex> g(m);
    return calls;
  }
  bool has(const std::string& call) {
    std::lock_guard<std::mutex> g(m);
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
  // Matches from the start of the text: "MuteLed(3," counts track 3 going on and off, while "Send"
  // counts SendLevel, SendOn and SendPre alike.
  int count(const std::string& prefix) {
    std::lock_guard<std::mutex> g(m);
    int n = 0;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) ++n;
    return n;
  }

  void OnlineStatus(int a, int b) override { add(f("OnlineStatus", {a, b})); }
  void FaderPosition(int t, int p) override { add(f("FaderPosition", {t, p})); }
  void MuteLed(int t, int on) override { add(f("MuteLed", {t, on})); }
  void SoloLed(int t, int on) override { add(f("SoloLed", {t, on})); }
  void ArmLed(int t, int on) override { add(f("ArmLed", {t, on})); }
  void OutputAssign(int t, int p, int ty) override { add(f("OutputAssign", {t, p, ty})); }
  void MeterLevel(int t, int l) override { add(f("MeterLevel", {t, l})); }
  void TransportLed(int k, int on) override { add(f("TransportLed", {k, on})); }
  void SendLevel(int t, int s, int l) override { add(f("SendLevel", {t, s, l})); }
  void AutomationMode(int t, int mo) override { add(f("AutomationMode", {t, mo})); }
  void SendOn(int t, int s, int mu) override { add(f("SendOn", {t, s, mu})); }
  // The second argument is left out of the record, and q() writes a null text as an empty quoted
  // one.
  void Timecode(const char* text, const uint8_t*) override { add("Timecode(" + q(text) + ")"); }
  void TrackName() override { add("TrackName()"); }
  void RepublishOutputNames() override { add("RepublishOutputNames()"); }
  void PannerName() override { add("PannerName()"); }
  void WindowOrigin(int w, int o) override { add(f("WindowOrigin", {w, o})); }
  void SurroundFlag(int fl) override { add(f("SurroundFlag", {fl})); }
  void InsertDisplay(int t) override { add(f("InsertDisplay", {t})); }
  void PluginPage(int t) override { add(f("PluginPage", {t})); }
  void ParameterDisplay(int t, int s, int i, const char* text, int fl) override {
    add("ParameterDisplay(" + std::to_string(t) + "," + std::to_string(s) + "," + std::to_string(i) + "," + q(text) +
        "," + std::to_string(fl) + ")");
  }
  void SendExists(int t, int s, int p) override { add(f("SendExists", {t, s, p})); }
  void SendName(int t, int s, const char* n) override {
    add("SendName(" + std::to_string(t) + "," + std::to_string(s) + "," + q(n) + ")");
  }
  void SendPre(int t, int s, int p) override { add(f("SendPre", {t, s, p})); }
  void SelectLed(int t) override { add(f("SelectLed", {t})); }
  void InsertLed(int t) override { add(f("InsertLed", {t})); }
  void EqDynInOut(int t, int s, int on) override { add(f("EqDynInOut", {t, s, on})); }
  void ChannelInserts(int sh) override { add(f("ChannelInserts", {sh})); }
  void CurrentChannel(int t, int s) override { add(f("CurrentChannel", {t, s})); }
  void SignalWorker() override { add("SignalWorker()"); }
  void OutputScanState() override { add("OutputScanState()"); }
  void ReadOutputNames() override { add("ReadOutputNames()"); }
  // Leaves no entry in calls, so a test cannot count these queries. The answer may be switched
  // while the manager's threads run.
  bool OutputScanChannel() override { return scanknown.load(); }
  void ClearAll() override { add("ClearAll()"); }
  int SetProgress(int p) override {
    add(f("SetProgress", {p}));
    return p;
  }
  void PluginDisplayEnabled(int e) override { add(f("PluginDisplayEnabled", {e})); }
  void MixCurrentChange() override { add("MixCurrentChange()"); }
  void PluginSyncProgress(int i, const char* n, const char*, const ASTRING*, int c) override {
    add("PluginSyncProgress(" + std::to_string(i) + "," + q(n) + "," + std::to_string(c) + ")");
  }
  void NamePatchUpdate() override { add("NamePatchUpdate()"); }
  // The call is recorded even when no manager is set. add() has released the lock by the time the
  // manager is called, so a callback made from there can record itself without deadlock.
  void SetTrackOffset(int u, int o) override {
    add(f("SetTrackOffset", {u, o}));
    if (!manager) return;
    manager->SetTrackOffset(u, o);
    // Moving unit 0 carries the other units along, 8 tracks apart: with OnlineUnitCount() at 3, an
    // offset of 16 for unit 0 puts unit 1 at 24 and unit 2 at 32. Moving another unit leaves the
    // rest where they are.
    if (u == 0)
      for (int k = 1; k < manager->OnlineUnitCount(); ++k) manager->SetTrackOffset(k, o + 8 * k);
  }
  void SetEngineFlag(int fl) override { add(f("SetEngineFlag", {fl})); }
};

// PROTOCOLREC for a unit decoding on another thread: every call recorded under a lock.
class LOCKEDREC : public IHUICallback, public IHUIExtensionCallback {
 public:
  // Returns a copy, because a reference would be read after the lock is gone.
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> g(m);
    return rec.calls;
  }
  void clear() {
    std::lock_guard<std::mutex> g(m);
    rec.calls.clear();
  }
  void Heartbeat() override { with([&] { rec.Heartbeat(); }); }
  void FaderPositionCallback(int s, int p) override { with([&] { rec.FaderPositionCallback(s, p); }); }
  void MeterLevel(int s, int l, int side) override { with([&] { rec.MeterLevel(s, l, side); }); }
  void VpotRing(int b, int c, int p, int mo, int ce) override { with([&] { rec.VpotRing(b, c, p, mo, ce); }); }
  void SetLedState(int k, int on, int fl) override { with([&] { rec.SetLedState(k, on, fl); }); }
  void NoteEvent(int n, int on, int fl) override { with([&] { rec.NoteEvent(n, on, fl); }); }
  void ChannelText(int s, const char* t) override { with([&] { rec.ChannelText(s, t); }); }
  void LcdText(const char* t) override { with([&] { rec.LcdText(t); }); }
  void TimecodeText(const char* d, const uint8_t* fl) override { with([&] { rec.TimecodeText(d, fl); }); }
  void DisplayText(const char* u, const char* l) override { with([&] { rec.DisplayText(u, l); }); }
  void CurrentChannel(int c, int s) override { with([&] { rec.CurrentChannel(c, s); }); }
  void Encoder(int k, int p, int mo, int c) override { with([&] { rec.Encoder(k, p, mo, c); }); }
  void Switch(int n, int on, int fl) override { with([&] { rec.Switch(n, on, fl); }); }

 private:
  // Holds the lock for the whole forwarded call, so pointer arguments are turned into text before
  // the caller gets them back. The mutex is not recursive: f must not call calls() or clear().
  template <class F>
  void with(F f) {
    std::lock_guard<std::mutex> g(m);
    f();
  }
  std::mutex m;
  PROTOCOLREC rec;
};

// A manager whose track tables and flags a test may set directly.
class TESTMANAGER : public HUIManager {
 public:
  void SetTrackCountForTest(int n) { trackcount.store(n); }
  void SetTrackNameForTest(int t, const char* name) { StoreTrackName(t, ASTRING(name)); }
  // Goes through OnlineChanged instead of setting a flag, so whatever the manager does there on a
  // change happens in the test too.
  void SetOnlineForTest(int unit, int on) { OnlineChanged(unit, on); }
};

// A flat JSON object's field: a number, a string or an array of numbers, as text.
inline std::string jsonfield(const std::string& line, const std::string& key) {
  // The quotes and the colon belong to the search text, so "port" is not found inside "report".
  // The colon must follow the key directly; spaces after it are skipped. A missing key and an
  // empty string both give "".
  std::string k = "\"" + key + "\":";
  size_t at = line.find(k);
  if (at == std::string::npos) return "";
  at += k.size();
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size()) return "";
  if (line[at] == '"') {
    std::string out;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
      // Drops the backslash and keeps the character after it, so an escaped quote does not end the
      // string.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      out += line[i];
    }
    return out;
  }
  // An array keeps its brackets, as in [1,2]; a number ends before the next comma or closing
  // brace.
  size_t end = line[at] == '[' ? line.find(']', at) + 1 : line.find_first_of(",}", at);
  return line.substr(at, end - at);
}

// A missing field gives -1, which a caller cannot tell from a real -1.
inline int jsonint(const std::string& line, const std::string& key) {
  std::string v = jsonfield(line, key);
  return v.empty() ? -1 : atoi(v.c_str());
}

// After each number the inner loop skips to the next comma or bracket. For [12,-3] it reads 12 at
// index 1, stops at the comma and reads -3 at index 4; without the skip, the 2 of 12 would count
// as a number of its own.
inline std::vector<int> jsonints(const std::string& line, const std::string& key) {
  std::vector<int> out;
  std::string v = jsonfield(line, key);
  for (size_t i = 0; i < v.size(); ++i)
    if ((v[i] >= '0' && v[i] <= '9') || v[i] == '-') {
      out.push_back(atoi(v.c_str() + i));
      while (i < v.size() && v[i] != ',' && v[i] != ']') ++i;
    }
  return out;
}

// tests/peers/hui_daw.py, started on a free loopback port and killed by pid. Events are
// kept in arrival order; wait() looks through them from a cursor.
class HUIPEER {
 public:
  int port = 0;

  bool start() {
    std::string script = KVX_TEST_DATA "/../../peers/hui_daw.py";
    std::string vectors = KVX_TEST_DATA "/huivectors.txt";
    PEERPROCESS child;
    if (!startpython({script, "--vectors", vectors}, child)) return false;
    pid = child.pid;
    tochild = child.tochild;
    fromchild = child.fromchild;
    // Must run before the wait below, since this thread is what fills lines.
    reader = std::thread([this] { readlines(); });
    // If the event does not come within 30 seconds, first is empty, jsonint gives -1 and start()
    // returns false.
    std::string first = wait([](const std::string& l) { return jsonfield(l, "event") == "listening"; }, 30000);
    port = jsonint(first, "port");
    return port > 0;
  }

  ~HUIPEER() {
    // The test matters: kill() with a pid of -1 would signal every process the user may signal.
    if (pid > 0) {
      kill(pid, SIGKILL);
      int status;
      waitpid(pid, &status, 0);
    }
    if (tochild >= 0) close(tochild);
    // The peer is dead by now, so the reader's read() meets the end of the stream and the join can
    // finish. fromchild is closed afterwards, so the reader does not use a closed descriptor.
    if (reader.joinable()) reader.join();
    if (fromchild >= 0) close(fromchild);
  }

  // Sends one command and waits for its acknowledgement.
  void command(const std::string& json) {
    std::string line = json + "\n";
    // Taken before the write, so an older ack cannot pass for this one and a quick answer is not
    // missed. Acks are not matched to commands, so send one command at a time.
    size_t cursor = size();
    ASSERT_EQ(write(tochild, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    std::string ack = wait([](const std::string& l) { return jsonfield(l, "event") == "ack"; }, 10000, &cursor);
    ASSERT_FALSE(ack.empty()) << "no answer to " << json;
  }

  std::string stats() {
    // Taken before the command, so the stats event is found whether it arrives before or after the
    // ack.
    size_t cursor = size();
    command(R"({"cmd":"stats"})");
    return wait([](const std::string& l) { return jsonfield(l, "event") == "stats"; }, 5000, &cursor);
  }

  // Lines are appended and not removed, so this count serves as a cursor to whatever comes next.
  size_t size() {
    std::lock_guard<std::mutex> g(m);
    return lines.size();
  }

  // The first event from *cursor (0 when null) that pred accepts, within ms; "" when none
  // came. *cursor moves past it.
  std::string wait(const std::function<bool(const std::string&)>& pred, int ms, size_t* cursor = nullptr) {
    size_t from = cursor ? *cursor : 0;
    std::unique_lock<std::mutex> g(m);
    // One deadline covers the whole wait; unrelated events wake the loop but do not extend it.
    // pred runs with the lock held and must not call back into this object.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
      for (; from < lines.size(); ++from)
        if (pred(lines[from])) {
          if (cursor) *cursor = from + 1;
          return lines[from];
        }
      // A timeout ends the wait only when no unread line is left, so one that arrives at the last
      // moment is still checked. On failure *cursor stays where it was.
      if (cv.wait_until(g, deadline) == std::cv_status::timeout && from >= lines.size()) return "";
    }
  }

  // What the peer said from the line `from` on, a line each (a failure's message).
  std::string since(size_t from) {
    std::lock_guard<std::mutex> g(m);
    std::string out;
    for (size_t i = from; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
  }

  std::vector<std::string> events(const std::string& name, size_t from = 0) {
    std::lock_guard<std::mutex> g(m);
    std::vector<std::string> out;
    for (size_t i = from; i < lines.size(); ++i)
      if (jsonfield(lines[i], "event") == name) out.push_back(lines[i]);
    return out;
  }

 private:
  void readlines() {
    std::string partial;
    char buf[4096];
    while (true) {
      ssize_t n = read(fromchild, buf, sizeof buf);
      if (n <= 0) return;
      // A read may end in mid-line or bring several lines; the unfinished tail stays in partial
      // until its newline arrives.
      partial.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = partial.find('\n')) != std::string::npos) {
        {
          std::lock_guard<std::mutex> g(m);
          lines.push_back(partial.substr(0, nl));
        }
        cv.notify_all();
        partial.erase(0, nl + 1);
      }
    }
  }

  pid_t pid = -1;
  int tochild = -1, fromchild = -1;
  std::thread reader;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::string> lines;
};

// Real time, the HUI trace channel captured, a manager talking to the peer through its
// receive and periodic threads (and the resync thread when asked), the port offset set so
// that the fixed KVXD port lands on the peer's.
class PEERTEST : public ::testing::Test {
 protected:
  HUIPEER peer;
  TESTMANAGER manager;
  CLIENTREC client;
  plat::EVENT stop{true, false};
  std::vector<std::thread> threads;
  uint32_t savedmask = 0;

  void SetUp() override {
    HuiRestart();
    // Null selects real time, because the peer is a separate process that a fake clock could not
    // move.
    SetHuiClock(nullptr);
    tracecapture.emplace();
    savedmask = tracemask;
    tracemask |= 4;
    huiPluginDisplay.Reset();
    consoleoptions = CONSOLEOPTIONS{};
    // A failure here skips the test body, but TearDown still runs, with no threads to join.
    ASSERT_TRUE(peer.start()) << "the peer did not start";
    // Adding this offset to KVXD_PORT gives the peer's port: were the fixed port 10000 and the
    // peer's 43210, it would be 33210. It is set before run() because changing the environment is
    // unsafe while other threads read it.
    setenv("KVX_NET_PORTOFFSET", std::to_string(peer.port - KVXD_PORT).c_str(), 1);
    client.manager = &manager;
    manager.SetClient(&client);
    manager.SetServerAddress("127.0.0.1");
  }

  // The receive loop and the 40 ms tick; the resync thread too when resync is set.
  void run(bool resync = false) {
    threads.emplace_back([this] { manager.KvxdReceiveLoop(stop); });
    threads.emplace_back([this] {
      // The first tick comes at once. The wait is both the pause between ticks and the check for
      // the end, so setting stop cuts the pause short.
      do manager.HuiPeriodicTick();
      while (!stop.wait(40) && !HuiStopping());
    });
    if (resync) threads.emplace_back([this] { manager.ResyncTracksProc(stop); });
  }

  void TearDown() override {
    // The stop event, HuiStop and ShutdownLink all come before the first join, because a thread
    // still in its loop would block it.
    stop.set();
    HuiStop();
    manager.ShutdownLink();
    for (std::thread& t : threads) t.join();
    // The threads may call the client until they are joined, so it is detached after that.
    // HuiRestart also waits for the joins, or a running loop could miss the stop.
    manager.SetClient(nullptr);
    HuiRestart();
    huiPluginDisplay.Reset();
    tracemask = savedmask;
    tracecapture.reset();
  }


  static bool traceholds(const std::string& text) { return tracetext().find(text) != std::string::npos; }
};

}  // namespace huitest
