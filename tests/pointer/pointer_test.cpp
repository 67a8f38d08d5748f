// The demo console under a person's mouse on a real X server: `scripts/run` from a clone of
// the tree, with the test build's programs and its peers, on an Xvfb screen of 1920 x 1080
// of the test's own; every click goes through the X server's own pointer (the XTest
// extension), pressed, held as a hand holds it and let go, and what the console does is read
// where a person reads it: the screen's pixels, the cue files, and what the scripted DAW
// received (peers.log). Where to click comes from the same description files built in this
// process (offscreen, without peers): a control's place in its view window, added to where
// the X server shows that window.
#include "tests/demo/walk.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include <sys/wait.h>

#include "tests/pointer/xpointer.h"
#include "tests/support/testports.h"
#include "tests/support/programrun.h"
#include "tests/support/eventually.h"
#include "tests/support/xdisplay.h"

namespace pointerwalk {

using namespace demowalk;

// A control's place: the view window it stands on and its rectangle in that window.
struct PLACE {
  std::string view;
  QRect rect;
};

class POINTERWALK : public DEMO_RUN {
 protected:
  POINTERWALK() {
    // The views this process builds to learn the places are never shown on a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DEMO_RUN::SetUp());
    ASSERT_NO_FATAL_FAILURE(learnplaces());
    window->onclose();
    guiuntil([&] { return window->ended; }, 10000);
    window.reset();
    // The clone scripts/run runs from: its scripts, the demo console and the peers.
    tmp = top / "pointer";
    clone = tmp / "clone";
    fs::create_directories(clone / "tests");
    for (const char* part : {"scripts", "consoles", "tests/peers"})
      fs::copy(DEMO.parent_path().parent_path() / part, clone / part, fs::copy_options::recursive);
    work = clone / "build" / "run" / "console";
    x = std::make_unique<XVFB>("1920x1080x24");
    if (!x->running()) GTEST_SKIP() << x->why;
    pointer = std::make_unique<XMOUSE>();
    ASSERT_TRUE(pointer->ready()) << pointer->why;
  }

  void TearDown() override {
    if (HasFailure() && pointer) {
      pointer->savescreen(screenfile().string());
      // What the peers and the console said besides the DAW's keys, for the failure's cause.
      std::istringstream in(readfile(work / "peers.log"));
      std::string line, events;
      while (std::getline(in, line))
        if (line.rfind("{\"daw\":", 0) != 0) events += line + "\n";
      std::cout << "shown:\n" << pointer->shown() << "peers.log besides the DAW's keys ends:\n" << tail(events, 40)
                << "\nrun.log ends:\n" << tail(readfile(tmp / "run.log"), 40) << "\n";
    }
    endrun();
    pointer.reset();
    x.reset();
    DEMO_RUN::TearDown();
  }

  // The places of every control the walks click or look at, from the views built here.
  void learnplaces() {
    ASSERT_NO_FATAL_FAILURE(startconsole());
    auto keep = [&](const std::string& name, const std::string& viewname, const char* path, int i1, int i2 = 0,
                    const std::string& text = "") {
      VIEWCONTROL* c = key(viewname, path, i1, text, i2);
      ASSERT_NE(c, nullptr) << viewname << ": " << path << " " << i1 << " " << i2;
      places[name] = {viewname, QRect(c->mapTo(c->window(), QPoint(0, 0)), c->size())};
    };
    keep("scene mode", "keys", "DOVRASTATE/SCENEMODE", 0);
    for (int k = 0; k < 12; ++k) keep("keypad " + std::to_string(k), "keys", "XPORT/KEYPAD/KEY", k);
    keep("cue list", "keys", "SCENEPAGE/MANAGE", 0);
    keep("back", "keys", "SYSPAGE/BACK", 0);
    keep("memory 3", "keys", "MONLOWER/MEMORY/KEY", 2);
    keep("recorder sel 2", "keys", "ORV/CHAN/SEL", 0, 1);
    {
      VIEWCONTROL* name = controlon<VIEWCONTROL>("strips", object("ORV/CHAN/NAME", 0, 1));
      ASSERT_NE(name, nullptr);
      places["track name 2"] = {"strips", QRect(name->mapTo(name->window(), QPoint(0, 0)), name->size())};
    }
    keep("arm 3", "keys", "ORV/CHAN/ARM", 0, 2);
    keep("sel phase", "keys", "SELECT/MIC/PHASE", 0);
    keep("recorder sel 1", "keys", "ORV/CHAN/SEL", 0, 0);
    keep("work on 1", "keys", "WORK/CHAN/ON", 0);
    keep("sel bus 1", "keys", "SELECT/ROUTE", 0);
    keep("chan lock", "keys", "SELECT/CHANLOCK", 0, 0, "Chan lock");
    keep("stop", "keys", "XPORT/CTRL/KEY", 2);
    keep("play lamp", "keys", "XPORT/CTRL/LED", 3, 0, "Play st");
    keep("eq note", "strips", "SELECT/EQEXIST", 0);
    keep("compressor note", "strips", "SELECT/DYNEXIST", 0);
    keep("gate note", "strips", "SELECT/DYNEXIST", 1);
    for (int b = 0; b < 4; ++b) {
      const std::string band = std::to_string(b);
      keep("eq type " + band, "strips", "SELECT/EQBAND/ON", b);
      keep("eq frequency " + band, "strips", "SELECT/EQBAND/FREQUENCY", b);
      keep("eq gain " + band, "strips", "SELECT/EQBAND/GAIN", b);
      keep("eq q " + band, "strips", "SELECT/EQBAND/Q", b);
    }
    for (int d = 0; d < 2; ++d) {
      keep("dyn name " + std::to_string(d), "strips", "SELECT/DYN/ON", d);
      for (int p = 0; p < 3; ++p) keep("dyn parm " + std::to_string(d * 3 + p), "strips", "SELECT/DYN/PARM", d, p);
    }
    keep("eq graph", "strips", "SELECT/EQGRAPH", 0);
    keep("panner", "strips", "SELECT/FIELD/XPAN", 0);
    keep("active name", "strips", "SELECT/LABELS/ACTIVE", 0);
    keep("name", "Fcues", "SCENEPAGE/NAME", 0);
    for (int row = 0; row < 8; ++row) {
      keep("cue row " + std::to_string(row), "Fcues", "SCENEPAGE/SCENELIST/NAME", row);
      keep("cursor " + std::to_string(row), "Fcues", "SCENEPAGE/SCENELIST/CURSOR", row);
    }
    keep("caps", "Fcuename", "SCENEPAGE/CAPS", 0);
    keep("name key", "Fcuename", "SCENEPAGE/NAME", 0);
    keep("digit 1", "Fcuename", "SCENEPAGE/KEYPAD", 0);
    for (int k = 10; k < 36; ++k) keep("letter " + std::to_string(k), "Fcuename", "SCENEPAGE/KEYPAD", k);
    keep("recall", "Fscenes", "SCENEPAGE/RECALL", 0);
    keep("recorder sel 4", "keys", "ORV/CHAN/SEL", 0, 3);
    keep("on 5", "keys", "ORV/CHAN/ON", 0, 4, "On");
    keep("solo 5", "keys", "ORV/CHAN/SOLO", 0, 4, "Solo");
    keep("arm 5", "keys", "ORV/CHAN/ARM", 0, 4, "Arm");
    keep("strips solo 5", "strips", "MIX/CHAN/SOLO", 4);
    for (const char* page : {"Fhome", "Fsystem"}) keep(std::string("track sync ") + page, page, "SYSPAGE/TRACKSYNC", 0);
    // Work strip 1's dials.
    for (const auto& [name, path, band] : {std::tuple{"pan 1", "WORK/CHAN/XPAN", 0}, std::tuple{"eq low 1", "WORK/CHAN/EQBAND/GAIN", 0},
                                           std::tuple{"eq mid 1", "WORK/CHAN/EQBAND/GAIN", 1}}) {
      QWidget* dial = controlon<QWidget>("strips", object(path, 0, band));
      ASSERT_NE(dial, nullptr) << name;
      places[name] = {"strips", QRect(dial->mapTo(dial->window(), QPoint(0, 0)), dial->size())};
    }
    {
      // The keys view's own ground, where no control lies (a right click there lets go of
      // the keys held by Ctrl+click): on its middle row, left of the keys.
      PWINDOW* keys = showviewwindow("keys");
      ASSERT_NE(keys, nullptr);
      QPoint ground(-1, -1);
      for (int x = 2; x < keys->width() && ground.x() < 0; ++x)
        if (keys->childAt(x, keys->height() / 2) == nullptr) ground = QPoint(x, keys->height() / 2);
      ASSERT_GE(ground.x(), 0) << "no ground on the keys view's middle row";
      places["keys ground"] = {"keys", QRect(ground, QSize(1, 1))};
    }
    for (int c = 0; c < 16; ++c) {
      ASLIDER* s = controlon<ASLIDER>("strips", object("MIX/CHAN/LEVEL", c));
      ASSERT_NE(s, nullptr) << c;
      places["fader " + std::to_string(c)] = {"strips", QRect(s->mapTo(s->window(), QPoint(0, 0)), s->size())};
      VIEWCONTROL* sel = controlon<VIEWCONTROL>("strips", object("MIX/CHAN/SEL", c));
      ASSERT_NE(sel, nullptr) << c;
      places["strip sel " + std::to_string(c)] = {"strips", QRect(sel->mapTo(sel->window(), QPoint(0, 0)), sel->size())};
    }
  }

  // bash scripts/run from the clone with the test build's programs on the test's display,
  // its output into run.log; returns once the DAW is connected, the views show and the
  // strips show the DAW's track names.
  void run() {
    ASSERT_NO_FATAL_FAILURE(startrun());
    ASSERT_TRUE(within(120000, [&] { return dawlines(R"(\"event\": \"connected\")").size() > 0; })) << readfile(work / "peers.log");
    ASSERT_TRUE(within(60000, [&] { return dawlines(R"(\"event\": \"present\", \"unit\": 0, \"present\": true)").size() > 0; }))
        << readfile(work / "peers.log");
    // As a person waits for the track names on the strips before working: while the console
    // reads the DAW's session every channel is out of use (a recorder Sel passes over it) and
    // the read sets the system page's texts again, the active key's name among them.
    ASSERT_TRUE(tracknamed(60000));
    // The first names show while the read still pages through the DAW's banks; a person's
    // work waits for the console to settle: no key to the DAW for 2 s.
    size_t heard = received(0).size();
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(within(60000, [&] {
      const size_t now = received(0).size();
      if (now != heard) {
        heard = now;
        since = std::chrono::steady_clock::now();
      }
      return std::chrono::steady_clock::now() - since >= std::chrono::seconds(2);
    })) << "the console still sends to the DAW 60 s after the names showed:\n"
        << tail(readfile(work / "peers.log"), 40);
  }
  // The start of scripts/run with its switches: returns once the views and the first page
  // show.
  // The script runs on a port offset this process holds (apart from the one of the views
  // built here to learn the places); when the console or a peer could not bind a port of it
  // (another program took it after the check), the script is ended and started again on
  // another offset.
  void startrun(const std::vector<std::string>& args = {}) {
    int runoffset = testports::claim(1);
    for (int attempt = 1;; ++attempt) {
      const std::string script = (clone / "scripts" / "run").string();
      const std::string logfile = (tmp / "run.log").string();
      const std::string shownas = x->name;
      console = programrun::spawnscript(
          script, args, logfile, false,
          {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "KVX_REGISTRY_ROOT", "KVX_DRIVE_C",
           "KVX_NET_BINDADDR", "KVX_NET_BROADCAST", "KVX_NET_PANELNET"},
          {{"DISPLAY", shownas}, {"KVX_PROGRAMS", KVX_BINARY_DIR}, {"KVX_NET_PORTOFFSET", std::to_string(runoffset)}});
      ASSERT_GT(console, 0);
      int wx = 0, wy = 0;
      ASSERT_TRUE(within(120000, [&] { return pointer->window("keys", wx, wy) && pointer->window("strips", wx, wy); }))
          << readfile(tmp / "run.log");
      // The first page the console shows.
      ASSERT_TRUE(within(30000, [&] { return pointer->window("Fhome", wx, wy) || pointer->window("Fsystem", wx, wy); }));
      const std::string said = readfile(tmp / "run.log");
      if (said.find("Address already in use") == std::string::npos &&
          readfile(work / "peers.log").find(R"({"ready":false})") == std::string::npos)
        return;
      ASSERT_LT(attempt, testports::STARTS) << "a port of every offset tried was taken:\n" << said << readfile(work / "peers.log");
      std::cerr << "walk: offset " << runoffset << " lost a port at the start, taking another:\n" << said;
      ASSERT_NO_FATAL_FAILURE(endrun());
      runoffset = testports::another(1);
    }
  }
  // The script ended as Ctrl+C ends it, and the peers with it.
  void endrun() {
    if (console <= 0) return;
    ::kill(console, SIGTERM);
    if (!within(30000, [&] { return ::waitpid(console, nullptr, WNOHANG) != 0; })) {
      ::kill(console, SIGKILL);
      ::waitpid(console, nullptr, 0);
    }
    console = 0;
    // The peers end with the console; the next walk of this process takes their ports.
    within(30000, [&] { return readfile(work / "peers.log").find(R"({"ended":true})") != std::string::npos; });
  }
  // Whether the strips show a track name within ms: black letters on the white name box
  // (a blank name is white alone), seen twice half a second apart, so that a box caught
  // while it is being painted counts for nothing. When not, what was seen: the screen kept,
  // the ends of peers.log and run.log.
  testing::AssertionResult tracknamed(int ms) {
    auto lettered = [&] {
      const std::vector<uint32_t> pixels = drawn("track name 2");
      const std::set<uint32_t> colours(pixels.begin(), pixels.end());
      return colours.count(0x000000) == 1 && colours.count(0xffffff) == 1;
    };
    if (within(ms, [&] {
          if (!lettered()) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          return lettered();
        }))
      return testing::AssertionSuccess();
    pointer->savescreen(screenfile().string());
    return testing::AssertionFailure() << "no track name on the strips after " << ms / 1000 << " s (the screen: "
                                       << screenfile().string() << ")\npeers.log ends:\n"
                                       << tail(readfile(work / "peers.log"), 60) << "\nrun.log ends:\n"
                                       << tail(readfile(tmp / "run.log"), 40);
  }

  // Where a failed walk keeps the screen.
  static fs::path screenfile() {
    return fs::temp_directory_path() / ("kvx_pointer_" + std::to_string(::getpid()) + ".ppm");
  }
  // The last lines of a text.
  static std::string tail(const std::string& text, int lines) {
    size_t at = text.size();
    if (at > 0 && text[at - 1] == '\n') --at;  // the end of the last line
    for (int n = 0; n < lines; ++n) {
      const size_t nl = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
      if (nl == std::string::npos) return text;
      at = nl;
    }
    return text.substr(at + 1);
  }

  static std::string readfile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The lines of peers.log that hold every part, in order.
  std::vector<std::string> dawlines(const std::string& a, const std::string& b = "", const std::string& c = "") {
    std::vector<std::string> out;
    std::istringstream in(readfile(work / "peers.log"));
    std::string line;
    while (std::getline(in, line))
      if (line.find(a) != std::string::npos && line.find(b) != std::string::npos && line.find(c) != std::string::npos)
        out.push_back(line);
    return out;
  }
  // How many lines peers.log holds now: what came before a step is left out of its checks.
  size_t logmark() {
    std::istringstream in(readfile(work / "peers.log"));
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) ++n;
    return n;
  }
  // What the DAW received since the mark: {"daw": ...} lines, as they stand.
  std::vector<std::string> received(size_t mark) {
    std::vector<std::string> out;
    std::istringstream in(readfile(work / "peers.log"));
    std::string line;
    for (size_t n = 0; std::getline(in, line); ++n)
      if (n >= mark && line.rfind("{\"daw\":", 0) == 0) out.push_back(line);
    return out;
  }

  // The last fader move the DAW received since the mark, "" for none.
  std::string lastmove(size_t mark) {
    std::string last;
    for (const std::string& l : received(mark))
      if (l.rfind(R"({"daw":"fader",)", 0) == 0) last = l;
    return last;
  }
  // The same, a line each (failure messages).
  std::string said(size_t mark) {
    std::string out;
    for (const std::string& l : received(mark)) out += l + "\n";
    return out;
  }

  // Where a point of a control is on the screen (its window found where the server shows it).
  QPoint onscreen(const std::string& name, QPoint at) {
    const PLACE& p = places.at(name);
    int wx = 0, wy = 0;
    EXPECT_TRUE(within(10000, [&] { return pointer->window(p.view, wx, wy); })) << p.view << " is not shown";
    return QPoint(wx, wy) + p.rect.topLeft() + at;
  }
  QPoint centre(const std::string& name) { return onscreen(name, QPoint(places.at(name).rect.width() / 2, places.at(name).rect.height() / 2)); }
  // A person's click: pressed, held while the console works, let go.
  void click(const std::string& name, int holdms = CLICKMS) {
    const QPoint p = centre(name);
    pointer->move(p.x(), p.y());
    pointer->press();
    std::this_thread::sleep_for(std::chrono::milliseconds(holdms));
    pointer->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
  }
  // A click with the keyboard's Ctrl key held around it, as a hand gives it.
  void ctrlclick(const std::string& name) {
    const QPoint p = centre(name);
    pointer->move(p.x(), p.y());
    pointer->ctrl(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
    pointer->press();
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
    pointer->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
    pointer->ctrl(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
  }
  // A click of the right button.
  void rightclick(const std::string& name) {
    const QPoint p = centre(name);
    pointer->move(p.x(), p.y());
    pointer->press(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
    pointer->release(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
  }
  // A drag with the button held, in steps a hand's move gives.
  void drag(QPoint from, QPoint to) {
    pointer->move(from.x(), from.y());
    pointer->press();
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
    for (int i = 1; i <= 10; ++i) {
      pointer->move(from.x() + (to.x() - from.x()) * i / 10, from.y() + (to.y() - from.y()) * i / 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
    pointer->release();
  }
  // The colour of a key's label as the screen shows it.
  uint32_t label(const std::string& name) {
    const QPoint p = onscreen(name, LABEL);
    return pointer->pixel(p.x(), p.y());
  }
  // True when some pixel of the control shows the colour.
  bool anywhere(const std::string& name, uint32_t colour) {
    const QRect& r = places.at(name).rect;
    const QPoint origin = onscreen(name, QPoint(0, 0));
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x)
        if (pointer->pixel(origin.x() + x, origin.y() + y) == colour) return true;
    return false;
  }
  // The control's pixels as the screen shows them, row by row.
  std::vector<uint32_t> drawn(const std::string& name) {
    const QRect& r = places.at(name).rect;
    const QPoint origin = onscreen(name, QPoint(0, 0));
    return pointer->pixels(origin.x(), origin.y(), r.width(), r.height());
  }
  // The colours a control shows.
  std::set<uint32_t> colours(const std::string& name) {
    const std::vector<uint32_t> pixels = drawn(name);
    return std::set<uint32_t>(pixels.begin(), pixels.end());
  }
  // The DAW's lines since the mark that name one of its strips (its keys, touches, fader).
  std::vector<std::string> ofstrip(size_t mark, int strip) {
    std::vector<std::string> out;
    for (const std::string& l : received(mark))
      if (l.find("\"strip\":" + std::to_string(strip) + ",") != std::string::npos ||
          l.find("\"strip\":" + std::to_string(strip) + "}") != std::string::npos)
        out.push_back(l);
    return out;
  }
  // A press held as a hand holds it, the screen read meanwhile; then let go.
  template <class WHILE>
  void hold(const std::string& name, int ms, WHILE meanwhile) {
    const QPoint p = centre(name);
    pointer->move(p.x(), p.y());
    pointer->press();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    meanwhile();
    pointer->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
  }
  bool shows(const std::string& view) {
    int wx = 0, wy = 0;
    return pointer->window(view, wx, wy);
  }

  std::map<std::string, PLACE> places;
  fs::path tmp, clone, work;
  std::unique_ptr<XVFB> x;
  std::unique_ptr<XMOUSE> pointer;
  pid_t console = 0;
};


// Scene mode, 5, Store, Store: the cue is stored (its file, the cue list's row 2 with the
// cursor on it); Name from the cue list names it "Intro" letter by letter; channel 2's fader,
// dragged away, comes back when the scene page's Recall recalls it, and the DAW is told.
// The walks' start fails, with what the screen and the logs show, when no track name comes:
// a console started without its DAW names none.
TEST_F(POINTERWALK, TheStartFailsWhenNoTrackNameComes) {
  ASSERT_NO_FATAL_FAILURE(startrun({"--alone"}));
  const testing::AssertionResult named = tracknamed(5000);
  EXPECT_FALSE(named);
  const std::string said = named.message();
  EXPECT_EQ(said.rfind("no track name on the strips after 5 s (the screen: " + screenfile().string() + ")\npeers.log ends:\n", 0), 0u)
      << said;
  EXPECT_NE(said.find("\nrun.log ends:\n"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(screenfile()));
  fs::remove(screenfile());
}

TEST_F(POINTERWALK, StoringNamingAndRecallingACue) {
  ASSERT_NO_FATAL_FAILURE(run());
  const QPoint top = onscreen("fader 1", QPoint(24, 150)), high = onscreen("fader 1", QPoint(24, 75));
  const QPoint low = onscreen("fader 1", QPoint(24, 200));
  size_t mark = logmark();
  drag(top, high);
  const std::string stored = R"({"daw":"fader","unit":0,"strip":1,"value":390})";
  ASSERT_TRUE(within(10000, [&] { return lastmove(mark) == stored; }))
      << said(mark);
  click("scene mode");
  EXPECT_TRUE(within(5000, [&] { return label("scene mode") == LABEL_LIT; })) << std::hex << label("scene mode");
  click("keypad 5");
  click("keypad 11");
  EXPECT_TRUE(within(5000, [&] { return label("keypad 11") == LABEL_LIT; })) << std::hex << label("keypad 11");
  click("keypad 11");
  const fs::path cues = work / "drive_c" / "Korvo Scenes" / "thu" / "set01" / "act00" / "scene00";
  EXPECT_TRUE(within(10000, [&] { return fs::exists(cues / "cue05.ccf"); }));
  EXPECT_TRUE(within(5000, [&] { return label("keypad 11") == LABEL_UNLIT; })) << std::hex << label("keypad 11");
  click("cue list");
  ASSERT_TRUE(within(10000, [&] { return shows("Fcues"); })) << pointer->shown();
  // Row 2 is the cue stored (05, after the first act's 00), the cursor on it.
  EXPECT_TRUE(within(5000, [&] { return label("cursor 1") == LABEL_LIT; })) << std::hex << label("cursor 1");
  EXPECT_EQ(label("cursor 0"), LABEL_UNLIT);
  click("cue row 1");
  click("name");
  ASSERT_TRUE(within(10000, [&] { return shows("Fcuename"); })) << pointer->shown();
  // The name page's keys: 10 + n is the n-th letter of the alphabet.
  for (const char* k : {"caps", "letter 18", "caps", "letter 23", "letter 29", "letter 27", "letter 24"}) click(k);
  click("back");
  ASSERT_TRUE(within(10000, [&] { return shows("Fcues"); })) << pointer->shown();
  EXPECT_TRUE(within(10000, [&] { return fs::exists(cues / "cue05 Intro.ccf"); }));
  EXPECT_FALSE(fs::exists(cues / "cue05.ccf"));
  mark = logmark();
  drag(high, low);
  const std::string away = R"({"daw":"fader","unit":0,"strip":1,"value":166})";
  ASSERT_TRUE(within(10000, [&] { return lastmove(mark) == away; }))
      << said(mark);
  click("back");
  ASSERT_TRUE(within(10000, [&] { return shows("Fscenes"); })) << pointer->shown();
  mark = logmark();
  click("recall");
  EXPECT_TRUE(within(10000, [&] {
    const std::vector<std::string> r = received(mark);
    return std::find(r.begin(), r.end(), stored) != r.end();
  })) << said(mark);
}

// The name page ended by its own Name key: scene mode, the keypad's Up onto "Opening" (the
// cue list's second row lit), Name opens the name page; Caps lights itself and the page's keys
// on the screen and goes dark again (every key drawn anew each time); "X" with Caps, "y"
// without; the page's Name key ends the typing: the page leaves, the cue list shows the row's
// new name and the cue's file carries it.
TEST_F(POINTERWALK, TheNamePageEndsByItsOwnNameKey) {
  ASSERT_NO_FATAL_FAILURE(run());
  click("scene mode");
  EXPECT_TRUE(within(5000, [&] { return label("scene mode") == LABEL_LIT; })) << std::hex << label("scene mode");
  click("cue list");
  ASSERT_TRUE(within(10000, [&] { return shows("Fcues"); })) << pointer->shown();
  click("keypad 3");
  EXPECT_TRUE(within(5000, [&] { return label("cursor 1") == LABEL_LIT; })) << std::hex << label("cursor 1");
  const std::vector<uint32_t> before = drawn("cue row 1");
  click("name");
  ASSERT_TRUE(within(10000, [&] { return shows("Fcuename"); })) << pointer->shown();
  // Caps on and off: Caps, a digit and a letter key, as the screen shows them.
  auto keys = [&] { return std::vector<uint32_t>{label("caps"), label("digit 1"), label("letter 23")}; };
  EXPECT_TRUE(within(5000, [&] { return keys() == std::vector<uint32_t>(3, LABEL_UNLIT); })) << std::hex << keys()[0];
  const std::pair<const char*, uint32_t> steps[] = {
      {"caps", LABEL_LIT}, {"letter 33", LABEL_LIT}, {"caps", LABEL_UNLIT}, {"letter 34", LABEL_UNLIT}};
  for (const auto& [k, lit] : steps) {
    SCOPED_TRACE(k);
    click(k);
    EXPECT_TRUE(within(5000, [&] { return keys() == std::vector<uint32_t>(3, lit); }))
        << std::hex << keys()[0] << " " << keys()[1] << " " << keys()[2];
  }
  click("name key");
  EXPECT_TRUE(within(10000, [&] { return shows("Fcues") && !shows("Fcuename"); })) << pointer->shown();
  const fs::path scene = work / "drive_c" / "Korvo Scenes" / "thu" / "set01" / "act01" / "scene01";
  EXPECT_TRUE(within(10000, [&] { return fs::exists(scene / "cue01 OpeningXy.ccf"); }));
  EXPECT_FALSE(fs::exists(scene / "cue01 Opening.ccf"));
  // The row drawn anew with the longer name, in the list's text colour.
  EXPECT_TRUE(within(10000, [&] { return drawn("cue row 1") != before && anywhere("cue row 1", 0xc8d0d8); }));
}

// Memory 3 clicked, then recorder strip 2's Sel: channel 2 goes on a work strip, so its Sel
// lamp on the strips view and the keys view's recorder Sel 2 are lit, channel 1's lamp not.
TEST_F(POINTERWALK, SelAfterMemoryThreeSelectsTheChannel) {
  ASSERT_NO_FATAL_FAILURE(run());
  click("memory 3");
  click("recorder sel 2");
  EXPECT_TRUE(within(5000, [&] { return label("strip sel 1") == LABEL_LIT; })) << std::hex << label("strip sel 1");
  EXPECT_EQ(label("strip sel 0"), LAMP_UNLIT);
  EXPECT_EQ(label("recorder sel 2"), LABEL_LIT);
}

// Channel 3's fader dragged on the strips view: the DAW's fader 3 is touched, moved to where
// it is let go and released, in that order.
TEST_F(POINTERWALK, DraggingAStripFaderTouchesMovesAndLetsGoOfTheDawsFader) {
  ASSERT_NO_FATAL_FAILURE(run());
  const size_t mark = logmark();
  drag(onscreen("fader 2", QPoint(24, 150)), onscreen("fader 2", QPoint(24, 75)));
  const std::string down = R"({"daw":"touch","unit":0,"strip":2,"down":true})";
  const std::string up = R"({"daw":"touch","unit":0,"strip":2,"down":false})";
  const std::string last = R"({"daw":"fader","unit":0,"strip":2,"value":390})";
  // What the DAW received of its fader 3, in order.
  auto fader3 = [&] {
    std::vector<std::string> r;
    for (const std::string& l : received(mark))
      if (l == down || l == up || l.rfind(R"({"daw":"fader","unit":0,"strip":2,)", 0) == 0) r.push_back(l);
    return r;
  };
  ASSERT_TRUE(within(10000, [&] { return !fader3().empty() && fader3().back() == up; })) << said(mark);
  const std::vector<std::string> r = fader3();
  ASSERT_GE(r.size(), 3u) << said(mark);
  EXPECT_EQ(r.front(), down);
  EXPECT_EQ(r[r.size() - 2], last);
  for (size_t i = 1; i + 1 < r.size(); ++i)
    EXPECT_EQ(r[i].rfind(R"({"daw":"fader","unit":0,"strip":2,"value":)", 0), 0u) << r[i];
}

// A key clicked right after a fader's drag while the console is too busy to read the drag's
// release (the console's process stopped from the release to the end of the click): once it
// runs again the click reaches its key (scene mode lights) and the DAW's fader 3 is let go
// where the drag left it, not moved to where the key is.
TEST_F(POINTERWALK, AKeyClickedRightAfterADragReachesItsKeyOnABusyConsole) {
  ASSERT_NO_FATAL_FAILURE(run());
  const pid_t tesk = programrun::childrunning(console, fs::weakly_canonical(work / "release_thu" / "tesk"));
  ASSERT_NE(tesk, 0);
  const size_t mark = logmark();
  const QPoint from = onscreen("fader 2", QPoint(24, 150)), to = onscreen("fader 2", QPoint(24, 75));
  const QPoint key = centre("scene mode");
  const std::string down = R"({"daw":"touch","unit":0,"strip":2,"down":true})";
  const std::string up = R"({"daw":"touch","unit":0,"strip":2,"down":false})";
  const std::string last = R"({"daw":"fader","unit":0,"strip":2,"value":390})";
  auto heard = [&](const std::string& line) {
    const std::vector<std::string> r = received(mark);
    return std::find(r.begin(), r.end(), line) != r.end();
  };
  pointer->move(from.x(), from.y());
  pointer->press();
  ASSERT_TRUE(within(10000, [&] { return heard(down); })) << said(mark);
  for (int i = 1; i <= 10; ++i) {
    pointer->move(from.x() + (to.x() - from.x()) * i / 10, from.y() + (to.y() - from.y()) * i / 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ASSERT_TRUE(within(10000, [&] { return lastmove(mark) == last; })) << said(mark);
  ::kill(tesk, SIGSTOP);
  pointer->release();
  pointer->move(key.x(), key.y());
  pointer->press();
  std::this_thread::sleep_for(std::chrono::milliseconds(CLICKMS));
  pointer->release();
  ::kill(tesk, SIGCONT);
  EXPECT_TRUE(within(5000, [&] { return label("scene mode") == LABEL_LIT; })) << std::hex << label("scene mode");
  EXPECT_TRUE(within(10000, [&] { return heard(up); })) << said(mark);
  EXPECT_EQ(lastmove(mark), last) << said(mark);
}

// The DAW blinks track 3's record lamp: an armed track to the console, so the keys view's
// Arm 3, once lit, read from the screen every 100 ms for 6 s, is drawn lit in every sample.
TEST_F(POINTERWALK, TheDawsBlinkingRecordLampLightsArmThreeSteadily) {
  ASSERT_NO_FATAL_FAILURE(run());
  // The session arms track 3 once it plays.
  ASSERT_TRUE(within(20000, [&] { return label("arm 3") == LABEL_LIT; })) << std::hex << label("arm 3");
  std::map<uint32_t, int> seen;
  for (int i = 0; i < 60; ++i) {
    seen[label("arm 3")]++;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string colours;
  for (const auto& [c, n] : seen) colours += QString::asprintf("%06x x%d ", c, n).toStdString();
  EXPECT_EQ(seen, (std::map<uint32_t, int>{{LABEL_LIT, 60}})) << colours;
}

// Sel phase clicked on the keys view, as a touch on the console's screen, switches nothing
// (the key stays unlit) and puts the phase on the active key: the name beside the Active key
// on the strips view is written anew in its text colour.
TEST_F(POINTERWALK, SelPhasePutsThePhaseOnTheActiveKey) {
  ASSERT_NO_FATAL_FAILURE(run());
  constexpr uint32_t NAMETEXT = 0xffd060;
  const std::vector<uint32_t> before = drawn("active name");
  click("sel phase");
  EXPECT_TRUE(within(5000, [&] { return drawn("active name") != before; })) << "the name changes";
  EXPECT_TRUE(anywhere("active name", NAMETEXT));
  EXPECT_EQ(label("sel phase"), LABEL_UNLIT);
}

// Channel 1 chosen as a person chooses it: recorder Sel 1 puts it on work strip 1, work strip
// 1's On clicked twice (off and on again) selects it. The strips view then shows what the
// DAW's track 1 has, every control of it painted anew on the screen: no EQ and no dynamics
// plug-in, so the EQ graph is its background alone, the section's example texts are gone
// and the lines above the graphs say what is missing in their text colour; the panner's dot
// stands in the middle (the track's pan, the centre of the DAW's pan ring) where the
// example had it right of it. The lock key stays dark. Sel bus 1 is refused before the
// selection (dark, no output V-pot moved in the DAW); after it, with the DAW stopped (Stop
// held until the DAW has it), it has the engine turn track 1's output V-pot up to bus G01
// and lights.
TEST_F(POINTERWALK, AChannelChosenByItsWorkStripsOnAndItsSelBusOne) {
  ASSERT_NO_FATAL_FAILURE(run());
  constexpr uint32_t BACK = 0x101820, NOTE = 0xffd060, TEXT = 0xc0c8d0, DOT = 0xffffff;
  const std::vector<std::string> notes = {"eq note", "compressor note", "gate note"};
  std::vector<std::string> texts;
  for (int b = 0; b < 4; ++b)
    for (const char* member : {"eq type ", "eq frequency ", "eq gain ", "eq q "}) texts.push_back(member + std::to_string(b));
  for (int d = 0; d < 2; ++d) {
    texts.push_back("dyn name " + std::to_string(d));
    for (int p = 0; p < 3; ++p) texts.push_back("dyn parm " + std::to_string(d * 3 + p));
  }
  auto colours = [&](const std::string& name) {
    const std::vector<uint32_t> pixels = drawn(name);
    return std::set<uint32_t>(pixels.begin(), pixels.end());
  };
  // The dot's left edge in the panner; its width when none.
  auto dotleft = [&] {
    const std::vector<uint32_t> panner = drawn("panner");
    const int w = places.at("panner").rect.width();
    int left = w;
    for (size_t i = 0; i < panner.size(); ++i)
      if (panner[i] == DOT) left = std::min(left, static_cast<int>(i % w));
    return left;
  };
  // Track 1's outputs the DAW's V-pot showed since the mark, in order.
  auto outputs = [&](size_t mark) {
    std::vector<std::string> out;
    std::istringstream in(readfile(work / "peers.log"));
    std::string line;
    for (size_t n = 0; std::getline(in, line); ++n) {
      const std::string event = R"(\"event\": \"output\", \"track\": 0, \"output\": \")";
      const size_t at = line.find(event);
      if (n >= mark && at != std::string::npos) out.push_back(line.substr(at + event.size(), 4));
    }
    return out;
  };
  size_t mark = logmark();
  click("sel bus 1");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(label("sel bus 1"), LABEL_UNLIT);
  EXPECT_EQ(outputs(mark), std::vector<std::string>{});
  // Before a selection the note lines are blank and the section shows its example: every
  // text in its text colour, the dot right of the middle.
  const int middle = (places.at("panner").rect.width() - 6) * 10 / 20;
  for (const std::string& n : notes) EXPECT_EQ(colours(n), std::set<uint32_t>{BACK}) << n;
  for (const std::string& t : texts) EXPECT_EQ(colours(t), (std::set<uint32_t>{BACK, TEXT})) << t;
  EXPECT_GT(dotleft(), middle);
  click("recorder sel 1");
  click("work on 1");
  click("work on 1");
  auto shown = [&] {
    bool all = colours("eq graph") == std::set<uint32_t>{BACK} && dotleft() == middle;
    for (const std::string& n : notes) all = all && colours(n).count(NOTE) == 1;
    for (const std::string& t : texts) all = all && colours(t) == std::set<uint32_t>{BACK};
    return all;
  };
  EXPECT_TRUE(within(10000, shown)) << "what the track has";
  EXPECT_EQ(colours("eq graph"), std::set<uint32_t>{BACK});
  for (const std::string& n : notes) EXPECT_EQ(colours(n).count(NOTE), 1u) << n;
  for (const std::string& t : texts) EXPECT_EQ(colours(t), std::set<uint32_t>{BACK}) << t;
  EXPECT_EQ(dotleft(), middle);
  EXPECT_EQ(label("chan lock"), LABEL_UNLIT);
  // Stop, held until the DAW has it; then Sel bus 1.
  mark = logmark();
  {
    const QPoint p = centre("stop");
    pointer->move(p.x(), p.y());
    pointer->press();
    EXPECT_TRUE(within(10000, [&] {
      for (const std::string& l : received(mark))
        if (l == R"({"daw":"key","unit":0,"key":"0x0E03","down":true})") return true;
      return false;
    })) << said(mark);
    pointer->release();
  }
  EXPECT_TRUE(within(10000, [&] { return label("play lamp") == LABEL_UNLIT; }));
  mark = logmark();
  click("sel bus 1");
  EXPECT_TRUE(within(30000, [&] { return !outputs(mark).empty() && outputs(mark).back() == "G01 "; }))
      << ::testing::PrintToString(outputs(mark));
  // The seek starts from the output the console last read for the track: " - " (neither a
  // main output nor a bus) makes it step down to the start first and then up; a main output
  // below bus 1 makes it step up at once (the read is of the DAW's output display at the
  // track read; on a loaded machine it once held one). Either way each step is one output up
  // and it stops on bus 1.
  const std::vector<std::string> up = {"MA  ", "MB  ", "MC  ", "MD  ", "ME  ", "MF  ", "G01 "};
  std::vector<std::string> downfirst = up;
  downfirst.insert(downfirst.begin(), " -  ");
  const std::vector<std::string> stepped = outputs(mark);
  EXPECT_TRUE(stepped == downfirst || stepped == up) << ::testing::PrintToString(stepped);
  EXPECT_TRUE(within(5000, [&] { return label("sel bus 1") == LABEL_LIT; })) << std::hex << label("sel bus 1");
}

// The strips view's Sel under channel 4's fader is a lamp: held with the mouse for a second
// it shows nothing else (no held frame, no light) and the DAW receives nothing of track 4.
// Recorder Sel 4 puts channel 4 on work strip 1 and lights the lamp; a short drag of work
// strip 1's "EQ low" dial then selects channel 4: the EQ area shows what the DAW's track 4
// has (no EQ: its note line lights) and its band 2, the band the dial works on, stands out
// (its four texts, empty, on the active ground) while bands 1, 3 and 4 do not.
TEST_F(POINTERWALK, TheStripsViewsSelIsALampAndAWorkStripsDialSelectsTheChannel) {
  ASSERT_NO_FATAL_FAILURE(run());
  constexpr uint32_t BACK = 0x101820, NOTE = 0xffd060, ACTIVE = 0x2c3848;
  const std::vector<uint32_t> before = drawn("strip sel 3");
  EXPECT_EQ(label("strip sel 3"), LAMP_UNLIT);
  size_t mark = logmark();
  std::vector<uint32_t> held;
  hold("strip sel 3", 1000, [&] { held = drawn("strip sel 3"); });
  EXPECT_EQ(held, before) << "no held frame, no light";
  EXPECT_EQ(drawn("strip sel 3"), before);
  EXPECT_EQ(ofstrip(mark, 3), std::vector<std::string>{}) << said(mark);
  EXPECT_EQ(colours("eq note"), std::set<uint32_t>{BACK}) << "the EQ area shows its example";
  click("recorder sel 4");
  EXPECT_TRUE(within(5000, [&] { return label("strip sel 3") == LABEL_LIT; })) << std::hex << label("strip sel 3");
  drag(centre("eq low 1"), centre("eq low 1") + QPoint(20, 0));
  auto band = [&](int b) {
    std::set<uint32_t> all;
    for (const char* member : {"eq type ", "eq frequency ", "eq gain ", "eq q "}) {
      const std::set<uint32_t> c = colours(member + std::to_string(b));
      all.insert(c.begin(), c.end());
    }
    return all;
  };
  EXPECT_TRUE(within(10000, [&] { return colours("eq note").count(NOTE) == 1 && band(1) == std::set<uint32_t>{ACTIVE}; }))
      << "the note and band 2";
  for (int b : {0, 2, 3}) EXPECT_EQ(band(b), std::set<uint32_t>{BACK}) << b;
  EXPECT_EQ(label("strip sel 3"), LABEL_LIT);
}

// The keys view's recorder strip 5 On (lit: channel 5 is on), Solo and Arm (dark) are lamps:
// each held with the mouse for a second shows no held frame (its corner and label stay the
// lamp's colour), stays as it was once let go, and the DAW receives nothing of track 5. The
// strips view's SOLO of channel 5 lights Solo 5 (and solos track 5 in the DAW).
TEST_F(POINTERWALK, TheRecorderStripsOnSoloAndArmAreLamps) {
  ASSERT_NO_FATAL_FAILURE(run());
  const std::pair<const char*, uint32_t> lamps[] = {{"on 5", LABEL_LIT}, {"solo 5", LAMP_UNLIT}, {"arm 5", LAMP_UNLIT}};
  for (const auto& [lamp, colour] : lamps) {
    SCOPED_TRACE(lamp);
    EXPECT_EQ(label(lamp), colour);
    const size_t mark = logmark();
    uint32_t corner = 0, middle = 0;
    hold(lamp, 1000, [&] {
      const QPoint p = onscreen(lamp, QPoint(0, 0));
      corner = pointer->pixel(p.x(), p.y());
      middle = label(lamp);
    });
    EXPECT_EQ(corner, colour) << std::hex << corner;
    EXPECT_EQ(middle, colour) << std::hex << middle;
    EXPECT_EQ(label(lamp), colour);
    EXPECT_EQ(ofstrip(mark, 4), std::vector<std::string>{}) << said(mark);
  }
  const size_t mark = logmark();
  click("strips solo 5");
  EXPECT_TRUE(within(5000, [&] { return label("solo 5") == LABEL_LIT; })) << std::hex << label("solo 5");
  EXPECT_TRUE(within(10000, [&] {
    const std::vector<std::string> r = ofstrip(mark, 4);
    return std::find(r.begin(), r.end(), R"({"daw":"key","unit":0,"key":"0x0403","down":true,"strip":4})") != r.end();
  })) << said(mark);
}

// Work strip 1's dials, channel 1 put on it by recorder Sel 1. Its Pan dragged 100 pixels to
// the right turns track 1's pan in the DAW: the dial is drawn anew and, the drag having
// selected channel 1, the panner's dot stands right of the middle. Its "EQ mid" and "EQ low"
// dials each bring the band they work on forward in the EQ area: band 4, then band 2.
TEST_F(POINTERWALK, AWorkStripsPanTurnsTheTracksPanAndItsEqDialsReachBandsFourAndTwo) {
  ASSERT_NO_FATAL_FAILURE(run());
  constexpr uint32_t BACK = 0x101820, ACTIVE = 0x2c3848, DOT = 0xffffff;
  click("recorder sel 1");
  EXPECT_TRUE(within(5000, [&] { return label("strip sel 0") == LABEL_LIT; })) << std::hex << label("strip sel 0");
  // The dot's left edge in the panner; its width when none.
  auto dotleft = [&] {
    const std::vector<uint32_t> panner = drawn("panner");
    const int w = places.at("panner").rect.width();
    int left = w;
    for (size_t i = 0; i < panner.size(); ++i)
      if (panner[i] == DOT) left = std::min(left, static_cast<int>(i % w));
    return left;
  };
  const int middle = (places.at("panner").rect.width() - 6) * 10 / 20;
  const std::vector<uint32_t> before = drawn("pan 1");
  drag(centre("pan 1"), centre("pan 1") + QPoint(100, 0));
  EXPECT_TRUE(within(10000, [&] { return drawn("pan 1") != before && dotleft() > middle; }))
      << "the dot's left edge " << dotleft() << ", the middle " << middle;
  auto band = [&](int b) {
    std::set<uint32_t> all;
    for (const char* member : {"eq type ", "eq frequency ", "eq gain ", "eq q "}) {
      const std::set<uint32_t> c = colours(member + std::to_string(b));
      all.insert(c.begin(), c.end());
    }
    return all;
  };
  for (const auto& [dial, forward] : {std::pair{"eq mid 1", 3}, std::pair{"eq low 1", 1}}) {
    SCOPED_TRACE(dial);
    drag(centre(dial), centre(dial) + QPoint(20, 0));
    EXPECT_TRUE(within(10000, [&] { return band(forward) == std::set<uint32_t>{ACTIVE}; }));
    for (int b = 0; b < 4; ++b) {
      if (b != forward) {
        EXPECT_EQ(band(b), std::set<uint32_t>{BACK}) << b;
      }
    }
  }
}

// Memory 3 held as one pointer holds it: recorder Sel 1 puts channel 1 on work strip 1;
// Ctrl+click on Memory 3 leaves the key on (its frame lit, its lamp dark: nothing recorded
// yet); work strip 1's Pan dragged 100 pixels right is recorded instead of turned; a right
// click on the keys view's ground lets the key go: its frame goes out and its label is lit,
// the memory holding the pan. The dial stays as it was drawn and the DAW's pan of track 1 is
// not turned: dragged 100 pixels left afterwards, with no memory held, the dial turns it,
// and the first pan the DAW reports since Memory 3 was clicked is left of the middle, the
// first step of that drag (a pan of the first drag would have come before it, to the right).
TEST_F(POINTERWALK, MemoryThreeHeldByCtrlClickRecordsAWorkStripsPanInsteadOfTurningIt) {
  ASSERT_NO_FATAL_FAILURE(run());
  constexpr uint32_t KEYON = 0xffe080, KEYFRAME = 0x969696;
  // The pans of track 1 the DAW turned since the mark, as peers.log has them.
  auto pans = [&](size_t mark) {
    std::vector<std::string> out;
    std::istringstream in(readfile(work / "peers.log"));
    std::string line;
    for (size_t n = 0; std::getline(in, line); ++n) {
      const std::string event = R"(\"event\": \"pan\", \"track\": 0, \"pan\": )";
      const size_t at = line.find(event);
      if (n >= mark && at != std::string::npos) out.push_back(line.substr(at + event.size(), line.find('}', at) - at - event.size()));
    }
    return out;
  };
  auto rim = [&](const std::string& name) {
    const QPoint p = onscreen(name, QPoint(0, 0));
    return pointer->pixel(p.x(), p.y());
  };
  click("recorder sel 1");
  ASSERT_TRUE(within(5000, [&] { return label("strip sel 0") == LABEL_LIT; })) << std::hex << label("strip sel 0");
  EXPECT_EQ(label("memory 3"), LABEL_UNLIT);
  const size_t mark = logmark();
  ctrlclick("memory 3");
  EXPECT_TRUE(within(5000, [&] { return rim("memory 3") == KEYON; })) << std::hex << rim("memory 3");
  EXPECT_EQ(label("memory 3"), LABEL_UNLIT);
  const std::vector<uint32_t> dial = drawn("pan 1");
  drag(centre("pan 1"), centre("pan 1") + QPoint(100, 0));
  rightclick("keys ground");
  EXPECT_TRUE(within(5000, [&] { return label("memory 3") == LABEL_LIT && rim("memory 3") == KEYFRAME; }))
      << std::hex << label("memory 3") << " " << rim("memory 3");
  EXPECT_EQ(drawn("pan 1"), dial) << "the dial did not turn";
  drag(centre("pan 1"), centre("pan 1") - QPoint(100, 0));
  ASSERT_TRUE(within(10000, [&] { return !pans(mark).empty(); })) << said(mark);
  EXPECT_EQ(pans(mark).front().rfind('-', 0), 0u) << "the first pan is the drag's to the left: "
                                                  << ::testing::PrintToString(pans(mark));
  EXPECT_EQ(label("memory 3"), LABEL_LIT);
}

// Track sync, clicked on the system page, has the console move the DAW's window away and
// back (peers.log: the DAW's "window" lines) while the DAW's session moves track 1's fader:
// fader 2 on the strips view rests at the bottom, drawn as fader 3 (whose track the session
// leaves alone) is, in every look at it, every 200 ms for 20 s, while fader 1 moves.
TEST_F(POINTERWALK, FaderTwoStaysWhileTrackSyncMovesTheDawsWindow) {
  ASSERT_NO_FATAL_FAILURE(run());
  const std::string page = shows("Fsystem") ? "Fsystem" : "Fhome";
  EXPECT_TRUE(drawn("fader 1") == drawn("fader 2")) << "fader 2 rests at the bottom, drawn as fader 3";
  const size_t mark = logmark();
  click("track sync " + page);
  int apart = 0;
  std::set<std::vector<uint32_t>> one;
  for (int i = 0; i < 100; ++i) {
    if (drawn("fader 1") != drawn("fader 2")) apart++;
    one.insert(drawn("fader 0"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::vector<std::string> windows;
  {
    std::istringstream in(readfile(work / "peers.log"));
    std::string line;
    for (size_t n = 0; std::getline(in, line); ++n)
      if (n >= mark && line.find(R"(\"event\": \"window\")") != std::string::npos) windows.push_back(line);
  }
  EXPECT_GE(windows.size(), 2u) << "the window moved away and back";
  EXPECT_EQ(apart, 0) << "of 100 looks, fader 2 stood apart from fader 3 in " << apart;
  EXPECT_GT(one.size(), 1u) << "fader 1 moves";
}

}  // namespace pointerwalk
