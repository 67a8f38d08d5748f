// The operator's walk through the demo's pages, by mouse alone: every page key of the system
// page opens its page with the rows the demo's state gives (the cue names, the DAW found, the
// versions), a cue is stored and recalled from the keys view and the scene pages, and the
// keys view's keys of each family change the object they stand for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <arpa/inet.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/parmlist.h"
#include "app/parmtable.h"
#include "app/shellbox.h"
#include "app/vordlg.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "platform/msgbox.h"
#include "tests/panel/peer.h"
#include "tests/support/freshstate.h"
#include "views/drawncontrols.h"
#include "views/textcontrols.h"
#include "views/viewwindow.h"

namespace walkpages {

namespace fs = std::filesystem;
using paneltest::JSON;

const fs::path DEMODIR =
    fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";

void ensureapplication() {
  static int argc = 1;
  static char name[] = "test_demo";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

std::vector<std::string> messageboxes;
int answerbox(const char* text, const char*, unsigned) {
  messageboxes.emplace_back(text);
  return BOXANSWEROK;
}

// Runs the GUI thread's events until pred holds or ms have passed.
template <class PRED>
bool until(PRED pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    ::usleep(2000);
  }
  return true;
}
void settle(int ms) {
  until([] { return false; }, ms);
}

// The demo's peers, as scripts/run starts them.
class PEERS : public PEERCHILD {
 public:
  bool start(const fs::path& work, int offset) {
    running = PEERCHILD::start({std::string(KVX_PEERS) + "/demo_peers.py", "--work", work.string(),
                                "--offset", std::to_string(offset), "--no-session"});
    return running;
  }
  bool printed(const std::string& peer, const std::string& line, int ms) {
    return waitline(
        [&](const std::string& l) {
          const JSON j = JSON::parse(l);
          return j["peer"].text == peer && j["line"].text == line;
        },
        ms);
  }
  bool saw(const std::string& peer, const std::string& part, int ms) {
    bool found = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!found && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      found = waitline(
          [&](const std::string& l) {
            const JSON j = JSON::parse(l);
            return j["peer"].text == peer && j["line"].text.find(part) != std::string::npos;
          },
          10);
    }
    return found;
  }
  void quit() {
    if (!running) return;
    writeline("quit");
    ::usleep(500000);
  }
  bool running = false;
};

// One text a page shows: where it stands and what it reads.
struct SHOWN {
  int x, y;
  std::string text;
  int state;  // the frame state the text is drawn in
};

class WALK : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    ensureapplication();
    top = fs::temp_directory_path() / ("kvx_walk_" + std::to_string(::getpid()));
    fs::remove_all(top);
    root = top / "console";
    for (const char* d : {"x_THU", "cfg", "run", "drive_c/Korvo Scenes"}) fs::create_directories(root / d);
    for (const auto& e : fs::directory_iterator(DEMODIR)) {
      const fs::path ext = e.path().extension();
      if (ext == ".xmc") fs::copy_file(e.path(), root / "x_THU" / e.path().filename());
      if (ext == ".names" || ext == ".bmp" || ext == ".ini") fs::copy_file(e.path(), root / e.path().filename());
    }
    fs::copy(DEMODIR / "scenes", root / "drive_c" / "Korvo Scenes" / "thu", fs::copy_options::recursive);
    writeconfiguration();
    const std::string archive = "python3 '" +
                                (DEMODIR.parent_path().parent_path() / "scripts" / "demoarchive").string() +
                                "' '" + root.string() + "'";
    ASSERT_EQ(std::system(archive.c_str()), 0) << archive;
    resetglobalstate();
    before = fs::current_path();
    fs::current_path(root);
    offset = -7000 + (::getpid() % 1000) * 8;
    env = {{"KVX_REGISTRY_ROOT", (root / "registry").string()},
           {"XDG_RUNTIME_DIR", (root / "run").string()},
           {"KVX_DRIVE_C", (root / "drive_c").string()},
           {"KVX_NET_BINDADDR", "127.0.0.1"},
           {"KVX_NET_BROADCAST", "127.255.255.255"},
           {"KVX_NET_PANELNET", "127.10"},
           {"KVX_NET_PORTOFFSET", std::to_string(offset)}};
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    installshellboxes(false);
    setboxrunner(answerbox);
    messageboxes.clear();
  }
  void TearDown() override {
    peers.quit();
    if (window) {
      window->onclose();
      until([&] { return window->ended; }, 10000);
      window.reset();
    }
    peers.stop();
    setboxrunner(nullptr);
    removeshellboxes();
    fs::current_path(before);
    for (const auto& [name, value] : env) ::unsetenv(name.c_str());
    fs::remove_all(top);
    FRESHSTATE::TearDown();
  }
  void writeconfiguration() {
    std::ifstream in(DEMODIR / "configuration.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
    std::string error;
    ASSERT_TRUE(readparmlist(table, text, error)) << error;
    FILE* out = std::fopen((root / "cfg" / "Default THU.cfg").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    table.readwrite(out, true);
    std::fclose(out);
  }
  // The console with its DAW and panels, the DAW connected.
  void startwithpeers() {
    ASSERT_TRUE(peers.start(root, offset));
    ASSERT_TRUE(peers.printed("panel", "ready", 30000));
    ASSERT_TRUE(peers.printed("host", "ready", 30000));
    SHELLSETUP s;
    s.programpath = (root / "release_thu" / "tesk").string();
    s.args = {s.programpath, "-X"};
    s.screens = {QSize(1920, 1080)};
    s.changefolder = false;
    window = std::make_unique<VORDLG_IMPL>(std::move(s));
    ASSERT_TRUE(window->initialise());
    ASSERT_TRUE(peers.saw("daw", "\"connected\"", 30000));
    // The DAW found is the chosen one.
    ASSERT_TRUE(until([] { return thecore->dawip.load() == htonl(0x7F000002); }, 30000));
    ASSERT_TRUE(until([] { return shownpage() == "Fhome" || shownpage() == "Fsystem"; }, 10000));
  }

  // The name of the page view shown, "" for none.
  static std::string shownpage() {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<PWINDOW*>(t); p && p->isVisible() && p->name.size() > 1 && p->name[0] == 'F')
        return p->name;
    return "";
  }
  static PWINDOW* view(const std::string& name) {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<PWINDOW*>(t); p && p->name == name) return p;
    return nullptr;
  }
  // The control of an object's element on a view (the first one, or the one whose text is
  // `text`); null when none.
  static VIEWCONTROL* controlon(const std::string& viewname, const char* path, int index,
                                const std::string& text = "", int second = 0) {
    AOBJECT* o = object(path, index, second);
    PWINDOW* v = view(viewname);
    if (o == nullptr || v == nullptr) return nullptr;
    for (QWidget* w : v->findChildren<QWidget*>()) {
      auto* c = dynamic_cast<VIEWCONTROL*>(w);
      if (c == nullptr || c->widget == nullptr || c->widget->binding == nullptr || c->widget->binding->owner != o) continue;
      if (text.empty()) return c;
      if (auto* t = dynamic_cast<TEXTBUTN*>(c)) {
        t->setdrawnvalue(t->value);
        if (t->style.text == text) return c;
      }
    }
    return nullptr;
  }
  // A click on the control of the view, as a finger or the mouse gives it.
  static void click(const std::string& viewname, const char* path, int index = 0, const std::string& text = "",
                    int second = 0) {
    VIEWCONTROL* c = controlon(viewname, path, index, text, second);
    ASSERT_NE(c, nullptr) << viewname << ": " << path << " " << index << " " << text;
    if (viewname[0] == 'F') {
      ASSERT_TRUE(c->isVisible()) << viewname << ": " << path << " " << index;
    }
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
  }
  // The texts the page view shows, top to bottom and left to right.
  static std::vector<SHOWN> texts(const std::string& viewname) {
    std::vector<SHOWN> out;
    PWINDOW* v = view(viewname);
    if (v == nullptr) return out;
    for (QWidget* w : v->findChildren<QWidget*>()) {
      auto* t = dynamic_cast<TEXTBUTN*>(w);
      if (t == nullptr || !t->isVisibleTo(v)) continue;
      t->setdrawnvalue(t->value);
      out.push_back({t->x(), t->y(), t->style.text, t->style.framestate});
    }
    std::sort(out.begin(), out.end(), [](const SHOWN& a, const SHOWN& b) {
      return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return out;
  }
  static std::string dump(const std::string& viewname) {
    std::string s;
    for (const SHOWN& t : texts(viewname))
      s += std::to_string(t.x) + "," + std::to_string(t.y) + " [" + t.text + "] " + std::to_string(t.state) + "\n";
    return s;
  }
  // True when the page shows the text, in the state when one is given.
  static bool shows(const std::string& viewname, const std::string& text, int state = -1) {
    for (const SHOWN& t : texts(viewname))
      if (t.text == text && (state < 0 || t.state == state)) return true;
    return false;
  }
  // The object of the path, its numbered levels taking the indexes in turn.
  static AOBJECT* object(const char* path, int index = 0, int second = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? thecore->getobject(type, index, second) : nullptr;
  }
  static int32_t valueof(const char* path, int index = 0, int second = 0) {
    AOBJECT* o = object(path, index, second);
    return o != nullptr ? o->getvalue() : -1;
  }
  // A click on the up arrow of the object's spin text on the view.
  static void spinup(const std::string& viewname, const char* path, int index = 0) {
    AOBJECT* o = object(path, index);
    PWINDOW* v = view(viewname);
    ASSERT_TRUE(o != nullptr && v != nullptr) << path;
    for (QWidget* w : v->findChildren<QWidget*>()) {
      auto* spin = dynamic_cast<TEXTSPIN*>(w);
      if (spin == nullptr || spin->widget == nullptr || spin->widget->binding == nullptr ||
          spin->widget->binding->owner != o)
        continue;
      QTest::mouseClick(spin->up, Qt::LeftButton);
      return;
    }
    FAIL() << "no spin text of " << path << " " << index << " on " << viewname;
  }

  fs::path top, root, before;
  int offset = 0;
  std::vector<std::pair<std::string, std::string>> env;
  PEERS peers;
  std::unique_ptr<VORDLG_IMPL> window;
};

// One row a page shows: its text and the state it is drawn in (-1: any state).
struct ROW {
  std::string text;
  int state;
};

// The system page's keys, each from the system page: the page opens and shows its rows as the
// demo's state gives them (the one build installed and the DAW it uses, the bus and aux formats,
// the stages of the connection to the DAW found, the selected channel's mic pre-amp, the
// archives' versions).
TEST_F(WALK, ClickingEachSystemPageKeyOpensItsPageWithItsRows) {
  startwithpeers();
  struct PAGE {
    const char* key;
    const char* view;
    std::vector<ROW> rows;
  };
  const std::vector<PAGE> pages = {
      {"SYSPAGE/ENGINES", "Fengines", {{"Engine select", 0}, {"tesk_thu", 2}, {"DAW", 0},
                                      {"(DEMODAW)", 0}, {"Restart", 1}}},
      {"SYSPAGE/MIXES", "Fbusformat", {{"Bus format", 0}, {"Stereo", 2}, {"LCR", 0}, {"Quad", 0},
                                       {"5.1", 0}, {"Mix / aux", 0}}},
      {"SYSPAGE/TRACKSYNC", "Fconnection",
       {{"Engine connection", 0}, {"Connecting to Engine", 0}, {"DAW address set", 0},
        {"DEMODAW (127.0.0.2)", 0}, {"DEMODAW discovered", 0}, {"Network connected", -1},
        {"Net Korvo detected", 0}, {"Subnet compatible", 0}, {"DAW Application installed", 0},
        {"Connection complete", 0}, {"Synchronising...", 0}, {"", 0}, {"Ignore", 0}}},
      {"SYSPAGE/MICPRE", "Fmic", {{"Mic pre-amps", 0}, {"48V", 0}, {"Pad", 1}, {"Gain 0", 0}, {"Trim 0", 0}}},
      {"SYSPAGE/VERSIONS", "Fsoftware", {{"Software versions", 0}, {"1.0.0.0 1.0.0.0 THU", 0}}},
      {"SYSPAGE/FIRMWARE", "Ffirmware", {{"Firmware versions", 0}, {"1.5.2.98", 0}}},
  };
  for (const PAGE& p : pages) {
    SCOPED_TRACE(p.key);
    click("keys", "SYSPAGE/BACK");
    ASSERT_TRUE(until([] { return shownpage() == "Fsystem" || shownpage() == "Fhome"; }, 5000)) << shownpage();
    click(shownpage(), p.key);
    ASSERT_TRUE(until([&] { return shownpage() == p.view; }, 5000)) << shownpage();
    // The rows, in their order from the top; the connection page is drawn again every 2.5 s
    // and learns the DAW's host name within 30 s.
    auto rows = [&] {
      std::vector<ROW> r;
      for (const SHOWN& t : texts(p.view)) {
        for (const ROW& want : p.rows)
          if (t.text == want.text) r.push_back({t.text, want.state < 0 ? -1 : t.state});
      }
      return r;
    };
    auto same = [&] {
      const std::vector<ROW> r = rows();
      if (r.size() != p.rows.size()) return false;
      for (size_t i = 0; i < r.size(); i++)
        if (r[i].text != p.rows[i].text || r[i].state != p.rows[i].state) return false;
      return true;
    };
    EXPECT_TRUE(until(same, 40000)) << dump(p.view);
  }
  EXPECT_TRUE(messageboxes.empty()) << messageboxes.front();
}

// The DAW key of the engine select page opens the DAW chooser, which lists the DAW the console
// found, marked as the one in use, with the way of finding it that is chosen lit.
TEST_F(WALK, TheEnginePagesDawKeyOpensTheChooserListingTheDaw) {
  startwithpeers();
  click(shownpage(), "SYSPAGE/ENGINES");
  ASSERT_TRUE(until([] { return shownpage() == "Fengines"; }, 5000));
  click("Fengines", "ENGINEPAGE/CHOOSER", 0, "DAW");
  ASSERT_TRUE(until([] { return shownpage() == "Fdaws"; }, 5000)) << shownpage();
  EXPECT_EQ(consolestate.page.load(), 23);
  const std::vector<std::pair<std::string, int>> rows = {
      {"Find the DAW", 2}, {"The DAW chosen below", 0}, {"Fixed engine address", 0}, {"DEMODAW", 3}};
  for (const auto& [text, state] : rows) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(until([&] { return shows("Fdaws", text, state); }, 5000)) << dump("Fdaws");
  }
}

// In scene mode (the keys view's "Scene mode" key), the keys view's "Cue list" key opens the
// cue list, and its Back key the scene page: both list the demo's cues by their names.
TEST_F(WALK, TheCueListAndTheScenePageNameTheCues) {
  startwithpeers();
  click("keys", "DOVRASTATE/SCENEMODE");
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(until([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  auto names = [](const std::string& viewname) {
    std::vector<std::string> n;
    for (const SHOWN& t : texts(viewname))
      if (t.x == (viewname == "Fcues" ? 260 : 170) && t.y >= (viewname == "Fcues" ? 60 : 230)) n.push_back(t.text);
    return n;
  };
  const std::vector<std::string> cues = {"Start", "Opening", "Verse", "Finale", " ", " ", " ", " "};
  EXPECT_TRUE(until([&] { return names("Fcues") == cues; }, 5000)) << dump("Fcues");
  click("keys", "SYSPAGE/BACK");
  ASSERT_TRUE(until([] { return shownpage() == "Fscenes"; }, 5000)) << shownpage();
  EXPECT_TRUE(until([&] { return names("Fscenes") == cues; }, 5000)) << dump("Fscenes");
}

// The keys of each family, clicked on the keys view or the plumbing page: each changes the
// object its kind of key changes.
TEST_F(WALK, ClickingTheKeysOfEachFamilyChangesTheirObjects) {
  startwithpeers();
  struct KEY {
    const char* view;
    const char* path;
    int index, second;
    const char* what;  // the object the click changes
    int windex, wsecond;
    int32_t value;
  };
  const KEY keys[] = {
      // The selected channel's bus keys flip and light the lamp of its bus assignment.
      {"keys", "SELECT/ROUTE", 1, 0, "SELECT/ROUTE", 1, 0, 1},
      {"keys", "SELECT/ROUTE", 2, 0, "SELECT/ROUTESEL", 0, 0, 1},
      // The volume's reference key and the auto-write keys flip; the first auto-write key
      // alone is mode 2.
      {"keys", "XPORT/REF/KEY", 0, 0, "XPORT/REF/KEY", 0, 0, 1},
      {"keys", "MONLOWER/ATWRMODE", 0, 0, "MONLOWER/ATWRMODEX", 2, 0, 1},
      {"keys", "MONLOWER/ATWRMODE", 1, 0, "MONLOWER/ATWRMODEX", 3, 0, 1},
      {"keys", "MONLOWER/ATWRMODE", 1, 0, "MONLOWER/ATWRMODEX", 2, 0, 1},
      // The lock key locks the selected channel.
      {"keys", "SELECT/CHNUM", 0, 0, "SELECT/CHANLOCK", 0, 0, 1},
      {"keys", "SELECT/CHNUM", 0, 0, "SELECT/CHANLOCK", 0, 0, 0},
  };
  for (const KEY& k : keys) {
    SCOPED_TRACE(std::string(k.path) + " " + std::to_string(k.index) + " -> " + k.what + " " +
                 std::to_string(k.windex) + "," + std::to_string(k.wsecond));
    click(k.view, k.path, k.index, "", k.second);
    EXPECT_TRUE(until([&] { return valueof(k.what, k.windex, k.wsecond) == k.value; }, 3000))
        << valueof(k.what, k.windex, k.wsecond);
  }
  EXPECT_EQ(consolestate.chanlock.load(), 0) << "the second click unlocks";
  // The selected channel's phase key, clicked, makes the phase the active parameter.
  click("keys", "SELECT/MIC/PHASE");
  EXPECT_TRUE(until([] { return consolestate.activeparm == 8; }, 3000)) << consolestate.activeparm;
  // A recorder section's bank type and the monitor volume step by their arrows.
  const int32_t volume = valueof("XPORT/VOLUME");
  spinup("keys", "ORV/SELTYPE", 1);
  spinup("keys", "XPORT/VOLUME");
  EXPECT_TRUE(until([] { return valueof("ORV/SELTYPE", 1) == 1; }, 3000)) << valueof("ORV/SELTYPE", 1);
  EXPECT_TRUE(until([&] { return valueof("XPORT/VOLUME") == volume + 1; }, 3000)) << valueof("XPORT/VOLUME");
  // The plumbing page (the library key 6): channel 3's phase and its bus 4.
  click("keys", "ANCIL/UPPER/LIBRARY/KEY", 6);
  ASSERT_TRUE(until([] { return shownpage() == "Fplumbing"; }, 5000)) << shownpage();
  click("Fplumbing", "MIX/CHAN/PHASE", 2);
  click("Fplumbing", "MIX/CHAN/ROUTE", 2, "", 3);
  EXPECT_TRUE(until([] { return valueof("MIX/CHAN/PHASE", 2) == 1; }, 3000));
  EXPECT_TRUE(until([] { return valueof("MIX/CHAN/ROUTE", 2, 3) == 1; }, 3000));
  EXPECT_TRUE(shows("Fplumbing", "03"));
  // The DAW view key shows the DAW's page while it is held.
  VIEWCONTROL* held = controlon("keys", "ANCIL/UPPER/LIBRARY/KEY", 11);
  ASSERT_NE(held, nullptr);
  QTest::mousePress(held, Qt::LeftButton, {}, held->rect().center());
  EXPECT_TRUE(until([] { return view("Fdawview")->isVisible(); }, 3000));
  EXPECT_TRUE(shows("Fdawview", "Play"));
  QTest::mouseRelease(held, Qt::LeftButton, {}, held->rect().center());
  EXPECT_TRUE(messageboxes.empty()) << messageboxes.front();
}

// In scene mode, a cue number typed on the keys view's keypad and its Store key clicked twice
// store a cue: the first click arms the store and lights the key's lamp, the second stores
// the cue (cue 5 of act 0, scene 0, without a name), which the cue list then shows between
// the root cue and the named ones.
TEST_F(WALK, StoringACueFromTheKeypadListsIt) {
  startwithpeers();
  click("keys", "DOVRASTATE/SCENEMODE");
  ASSERT_TRUE(until([] { return consolestate.scenecount == 4; }, 5000)) << consolestate.scenecount;
  const int STORE = 11, FIVE = 5;
  click("keys", "XPORT/KEYPAD/KEY", FIVE);
  click("keys", "XPORT/KEYPAD/KEY", STORE);
  EXPECT_TRUE(until([] { return valueof("XPORT/KEYPAD/LED", STORE) == 2; }, 3000)) << valueof("XPORT/KEYPAD/LED", STORE);
  click("keys", "XPORT/KEYPAD/KEY", STORE);
  ASSERT_TRUE(until([] { return consolestate.scenecount == 5; }, 5000)) << consolestate.scenecount;
  EXPECT_EQ(consolestate.sceneindex[1].key, 0x050000u);
  EXPECT_STREQ(static_cast<const char*>(consolestate.sceneindex[1].name), "");
  EXPECT_TRUE(fs::exists(root / "drive_c" / "Korvo Scenes" / "thu" / "set01" / "act00" / "scene00" / "cue05.ccf"));
  click("keys", "SCENEPAGE/MANAGE");
  ASSERT_TRUE(until([] { return shownpage() == "Fcues"; }, 5000)) << shownpage();
  auto column = [](int x) {
    std::vector<std::string> c;
    for (const SHOWN& t : texts("Fcues"))
      if (t.x == x && t.y >= 60 && t.y < 300) c.push_back(t.text);
    return c;
  };
  const std::vector<std::string> cues = {"00", "05", "01", "02", "01", " ", " ", " "};
  const std::vector<std::string> names = {"Start", " ", "Opening", "Verse", "Finale", " ", " ", " "};
  EXPECT_TRUE(until([&] { return column(170) == cues && column(260) == names; }, 5000)) << dump("Fcues");
}

// The firmware page's Install opens the dialog page, whose three progress bars are meters
// filled from the left, not sliders to drag.
TEST_F(WALK, TheDialogPagesBarsAreMeters) {
  startwithpeers();
  click(shownpage(), "SYSPAGE/FIRMWARE");
  ASSERT_TRUE(until([] { return shownpage() == "Ffirmware"; }, 5000)) << shownpage();
  click("Ffirmware", "VERSIONPAGE/INSTALL");
  ASSERT_TRUE(until([] { return shownpage() == "Fdialog"; }, 5000)) << shownpage();
  AOBJECT* bars = object("DIALOGPAGE/PROGRESS");
  int meters = 0, sliders = 0;
  for (QWidget* w : view("Fdialog")->findChildren<QWidget*>()) {
    VIEWOBJECT* widget = nullptr;
    if (auto* c = dynamic_cast<VIEWCONTROL*>(w)) widget = c->widget;
    if (auto* s = dynamic_cast<ASLIDER*>(w)) widget = s->widget;
    if (widget == nullptr || widget->binding == nullptr || widget->binding->owner->type != bars->type) continue;
    if (dynamic_cast<ASLIDER*>(w) != nullptr) sliders++;
    if (dynamic_cast<VUMETER*>(w) != nullptr) meters++;
  }
  EXPECT_EQ(meters, 3);
  EXPECT_EQ(sliders, 0);
  click("Fdialog", "DIALOGPAGE/ESCAPE");
}

// The plug-in page's Add key opens the list of plug-ins to add: the scripted DAW describes
// none, so the list is empty, one page of one.
TEST_F(WALK, ThePluginPagesAddKeyOpensTheEmptyListOfOnePage) {
  startwithpeers();
  click(shownpage(), "SYSPAGE/PLUGIN");
  ASSERT_TRUE(until([] { return shownpage() == "Fplugins"; }, 5000)) << shownpage();
  click("Fplugins", "PLUGPAGE/ADD");
  ASSERT_TRUE(until([] { return shownpage() == "Fplugadd"; }, 5000)) << shownpage();
  EXPECT_EQ(consolestate.page.load(), 43);
  auto rows = [] {
    std::vector<std::string> r;
    for (const SHOWN& t : texts("Fplugadd")) r.push_back(t.text);
    return r;
  };
  std::vector<std::string> want = {"Add a plug-in"};
  for (int i = 0; i < 16; i++) want.push_back(" ");
  want.push_back(" 1");
  want.push_back(" of 1 ");
  EXPECT_TRUE(until([&] { return rows() == want; }, 5000)) << dump("Fplugadd");
}

}  // namespace walkpages
