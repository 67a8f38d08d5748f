// The firmware update of the demo console, walked as an operator walks it: the system page's
// Firmware key, the image the demo's Archive holds, Update, Confirm; the demo's peers serve
// the panel units' command service, so the job programs the one unit with version words
// (1.24) to the end: its flash takes the whole image, it is rebooted and the page says the
// panels are loaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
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
#include "foundation/fwversion.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "platform/msgbox.h"
#include "tests/panel/peer.h"
#include "tests/support/freshstate.h"
#include "views/viewwindow.h"

namespace firmwarewalk {

namespace fs = std::filesystem;
using paneltest::JSON;

const fs::path DEMO =
    fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";

QApplication& application() {
  static int argc = 1;
  static char name[] = "test_demo";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

std::vector<std::string> boxes;
int recordbox(const char* text, const char*, unsigned) {
  boxes.emplace_back(text);
  return BOXANSWEROK;
}

template <class PRED>
bool guiuntil(PRED pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    ::usleep(2000);
  }
  return true;
}

// The demo's peers: each line a peer prints comes as {"peer": name, "line": text}.
class PEERS : public PEERCHILD {
 public:
  bool start(const fs::path& work, int offset) {
    return running = PEERCHILD::start({std::string(KVX_PEERS) + "/demo_peers.py", "--work", work.string(),
                             "--offset", std::to_string(offset), "--no-session"});
  }
  // Waits, running the GUI thread's events, for a line of the peer that equals `line`.
  bool printed(const std::string& peer, const std::string& line, int ms) {
    return guiuntil(
        [&] {
          return waitline(
              [&](const std::string& l) {
                const JSON j = JSON::parse(l);
                return j["peer"].text == peer && j["line"].text == line;
              },
              10);
        },
        ms);
  }
  std::string said(const std::string& peer) {
    std::lock_guard<std::mutex> g(lock);
    std::string out;
    for (const std::string& l : lines)
      if (JSON::parse(l)["peer"].text == peer) out += JSON::parse(l)["line"].text + "\n";
    return out;
  }
  void quit() {
    if (!running) return;
    writeline("quit");
    ::usleep(500000);
  }
  bool running = false;
};

class FIRMWAREWALK : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    application();
    top = fs::temp_directory_path() / ("kvx_firmwarewalk_" + std::to_string(::getpid()));
    fs::remove_all(top);
    root = top / "console";
    // The working folder as scripts/run lays it out.
    for (const char* sub : {"x_THU", "cfg", "run", "drive_c/Korvo Scenes"}) fs::create_directories(root / sub);
    for (const auto& e : fs::directory_iterator(DEMO)) {
      const fs::path ext = e.path().extension();
      if (ext == ".xmc") fs::copy_file(e.path(), root / "x_THU" / e.path().filename());
      if (ext == ".names" || ext == ".bmp" || ext == ".ini") fs::copy_file(e.path(), root / e.path().filename());
    }
    fs::copy(DEMO / "scenes", root / "drive_c" / "Korvo Scenes" / "thu", fs::copy_options::recursive);
    {
      std::ifstream in(DEMO / "configuration.txt", std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
      std::string error;
      ASSERT_TRUE(readparmlist(table, text, error)) << error;
      FILE* out = std::fopen((root / "cfg" / "Default THU.cfg").c_str(), "wb");
      ASSERT_NE(out, nullptr);
      table.readwrite(out, true);
      std::fclose(out);
    }
    const std::string archive = "python3 '" + (DEMO.parent_path().parent_path() / "scripts" / "demoarchive").string() +
                                "' '" + root.string() + "'";
    ASSERT_EQ(std::system(archive.c_str()), 0) << archive;
    resetglobalstate();
    before = fs::current_path();
    fs::current_path(root);
    // Two apart from the other demo tests' offsets (scripts' tests: four and six).
    offset = -7000 + (::getpid() % 1000) * 8 + 2;
    env = {{"KVX_REGISTRY_ROOT", (root / "registry").string()},
           {"XDG_RUNTIME_DIR", (root / "run").string()},
           {"KVX_DRIVE_C", (root / "drive_c").string()},
           {"KVX_NET_BINDADDR", "127.0.0.1"},
           {"KVX_NET_BROADCAST", "127.255.255.255"},
           {"KVX_NET_PANELNET", "127.10"},
           {"KVX_NET_PORTOFFSET", std::to_string(offset)}};
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    installshellboxes(false);
    setboxrunner(recordbox);
    boxes.clear();
    plat::setdebugsink([](const char*) {});
  }
  void TearDown() override {
    peers.quit();
    if (window) {
      window->onclose();
      guiuntil([&] { return window->ended; }, 10000);
      window.reset();
    }
    peers.stop();
    plat::setdebugsink(nullptr);
    setboxrunner(nullptr);
    removeshellboxes();
    fs::current_path(before);
    for (const auto& [name, value] : env) ::unsetenv(name.c_str());
    fs::remove_all(top);
    FRESHSTATE::TearDown();
  }
  VORDLG_IMPL& start() {
    SHELLSETUP s;
    s.programpath = (root / "release_thu" / "tesk").string();
    s.args = {s.programpath, "-X"};
    s.screens = {QSize(1920, 1080)};
    s.changefolder = false;
    window = std::make_unique<VORDLG_IMPL>(std::move(s));
    return *window;
  }
  VIEWCONTROL* key(const char* path) {
    AOBJECT* o = thecore->getobject(findtypepath(path), 0, 0, 0);
    VIEWCONTROL* found = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
      auto* c = dynamic_cast<VIEWCONTROL*>(w);
      if (c == nullptr || c->widget == nullptr || c->widget->binding == nullptr || c->widget->binding->owner != o)
        continue;
      if (found == nullptr || c->isVisible()) found = c;
      if (found->isVisible()) break;
    }
    return found;
  }
  bool shown(const char* path) {
    VIEWCONTROL* c = key(path);
    return c != nullptr && c->isVisible();
  }
  void click(const char* path) {
    VIEWCONTROL* c = key(path);
    ASSERT_NE(c, nullptr) << path;
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
  }
  static std::string label(const char* path, int index) {
    AOBJECT* o = thecore->getobject(findtypepath(path), index);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next)
      if (auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b)) return l->label != nullptr ? l->label : "";
    return "<none>";
  }

  fs::path top, root, before;
  int offset = 0;
  std::vector<std::pair<std::string, std::string>> env;
  PEERS peers;
  std::unique_ptr<VORDLG_IMPL> window;
};

TEST_F(FIRMWAREWALK, UpdateThenConfirmProgramsThePanelUnitToTheEnd) {
  ASSERT_TRUE(peers.start(root, offset));
  ASSERT_TRUE(peers.printed("services", "ready", 30000)) << peers.said("services");
  VORDLG_IMPL& w = start();
  ASSERT_TRUE(w.initialise());
  ASSERT_TRUE(guiuntil([&] { return shown("SYSPAGE/FIRMWARE"); }, 10000)) << "the system page";
  ASSERT_TRUE(guiuntil(
      [] { return versionequal(thecore->panelversion(1, 24), FWVERSION{{1, 5, 2, 97}}); }, 30000))
      << "unit 1.24 reports its version";
  click("SYSPAGE/FIRMWARE");
  ASSERT_TRUE(guiuntil([&] { return shown("VERSIONPAGE/INSTALL"); }, 5000)) << "the firmware page";
  click("VERSIONPAGE/INSTALL");
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 69; }, 5000)) << consolestate.page.load();
  click("DIALOGPAGE/CONFIRM");
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 73; }, 5000)) << consolestate.page.load();
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 0), "Process 1 panels ?");
  click("DIALOGPAGE/CONFIRM");
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 75; }, 5000)) << consolestate.page.load();
  // The unit's command service: asked for its firmware, its panel application stopped, the
  // whole image (3,000,000 bytes as 6,000,000 characters) written, the pass closed, the unit
  // rebooted.
  const std::vector<std::string> commands = {
      R"({"command":"FIRMWARE","unit":"1.24"})",
      R"({"command":"EXECUTE killpan","unit":"1.24"})",
      R"({"command":"FLASHWRITE /dev/mtd1 0","unit":"1.24"})",
      R"({"flash":"FLASHWRITE /dev/mtd1 0","hexchars":6000000,"upper":true,"end":true,"faults":[],"trailing":0,"unit":"1.24"})",
      R"({"command":"PRINT Programming Complete","unit":"1.24"})",
      R"({"command":"EXECUTE reboot","unit":"1.24"})"};
  for (const std::string& line : commands) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(peers.printed("services", line, 60000)) << peers.said("services");
  }
  // The reboot waits 10 s before the page may count the unit done.
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 76; }, 30000)) << consolestate.page.load();
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 0), "Loaded 1 panels");
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 1), " with version  1.  5.  2. 98");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace firmwarewalk
