// The demo console walked through as a person does: the working folder laid out as
// `scripts/run` lays it out, the program's window made in this process on the offscreen
// platform, the demo's peers (tests/peers/demo_peers.py) on loopback, and the view windows'
// controls found by the object they show, to be clicked, dragged and looked at.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <mutex>
#include <optional>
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
#include "platform/registry.h"
#include "tests/panel/peer.h"
#include "tests/support/programrun.h"
#include "tests/support/freshstate.h"
#include "tests/support/picturecompare.h"
#include "tests/support/terminalcapture.h"
#include "tests/support/testports.h"
#include "tests/support/tracecapture.h"
#include "views/drawncontrols.h"
#include "views/textcontrols.h"
#include "views/viewwindow.h"

namespace demowalk {

namespace fs = std::filesystem;
using paneltest::JSON;


inline const fs::path DEMO =
    fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "test_demo";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// What the program traces, kept for the checks of the start's output: made by the walk's
// SetUp, ended by its TearDown once the window and its core are gone.
inline std::optional<TRACECAPTURE> tracecapture;
inline std::string tracedtext() { return tracecapture ? tracecapture->text() : std::string(); }

// Nobody answers a message box here: each is recorded and answered OK.
inline std::vector<std::string> boxes;
inline int recordbox(const char* text, const char*, unsigned) {
  boxes.emplace_back(text);
  return BOXANSWEROK;
}

// Runs the GUI thread's events until pred holds or ms have passed.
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
// Runs the GUI thread's events for ms.
inline void settle(int ms) {
  guiuntil([] { return false; }, ms);
}

// A view window by its name, shown where the views file puts it (its events run until it
// shows).
inline PWINDOW* showviewwindow(const std::string& name) {
  PWINDOW* found = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* p = dynamic_cast<PWINDOW*>(t); p != nullptr && p->name == name) found = p;
  if (found != nullptr && !found->isVisible() && found->host != nullptr) {
    found->host->move(found->x(), found->y(), true);
    guiuntil([&] { return found->isVisible(); }, 5000);
    settle(50);
  }
  return found;
}

// How long a person's click holds the mouse button down (and a hand rests between the steps
// of a drag).
constexpr int CLICKMS = 150;

// A key's label as the keys and strips views draw it (RRGGBB): its background unlit and lit,
// read at a point of the label clear of its text and of the held frame's rim.
constexpr uint32_t LABEL_UNLIT = 0x2a3646;
constexpr uint32_t LABEL_LIT = 0xf0c040;
const QPoint LABEL(3, 2);
// A lamp as the views draw it: flat, on a dark ground until it lights (then LABEL_LIT).
constexpr uint32_t LAMP_UNLIT = 0x121820;
// The points of a key looked at besides its label's: its rim, and a point of the held frame's
// screen (the label shows there while the key is not held).
const QPoint RIM(0, 0);
const QPoint SCREEN(4, 2);

// Where a pointer over the control's point lands: the topmost control of its window there (a
// key's frame drawn over its label takes the click, not the label), and the point in it.
struct POINTED {
  QPointer<QWidget> control;
  QPoint at;
};
inline POINTED pointed(QWidget* control, QPoint at = QPoint(-1, -1)) {
  if (at == QPoint(-1, -1)) at = control->rect().center();
  QWidget* top = control->window();
  // A pointer reaches only a window on the screen: a view not shown yet is shown first.
  if (auto* view = dynamic_cast<PWINDOW*>(top); view != nullptr && !view->isVisible())
    showviewwindow(view->name);
  const QPoint p = control->mapTo(top, at);
  QWidget* under = top != control ? top->childAt(p) : nullptr;
  if (under == nullptr) return {control, at};
  return {under, under->mapFrom(top, p)};
}
// The left button pressed over the control's point (its centre unless given), as the pointer
// gives it to what lies on top there; what was pressed, for its release.
inline POINTED personpress(QWidget* control, QPoint at = QPoint(-1, -1)) {
  const POINTED p = pointed(control, at);
  QTest::mousePress(p.control, Qt::LeftButton, {}, p.at);
  return p;
}
// The button let go: the release goes where the press went (the pointer's grab), unless that
// control has gone meanwhile.
inline void personrelease(const POINTED& pressed) {
  if (pressed.control) QTest::mouseRelease(pressed.control, Qt::LeftButton, {}, pressed.at);
}
// A left-button click as a person's hand gives it: the press, then the event loop and the
// console's jobs running for held ms, then the release. A hold passes a longer time.
inline void personclick(QWidget* control, int held = CLICKMS, QPoint at = QPoint(-1, -1)) {
  const POINTED p = personpress(control, at);
  settle(held);
  personrelease(p);
}

// Whether the console's announcements receiver holds its UDP port: a UDP socket of this
// process bound to the port with SO_REUSEADDR, as that receiver binds it. A socket of the
// process on the port without it (a sender's passing port, which the kernel may give from
// the test's block) does not count: while it holds the port the receiver's bind fails.
inline bool receiverbound(uint16_t port) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    int type = 0, reuse = 0;
    socklen_t typesize = sizeof type, reusesize = sizeof reuse;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typesize) == 0 && type == SOCK_DGRAM &&
        ::getsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, &reusesize) == 0 && reuse != 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == port)
      return true;
  }
  return false;
}

// One text a page shows: where it stands, what it reads and the frame state it is drawn in.
struct SHOWN {
  int x, y;
  std::string text;
  int state;
};

// The demo's peers: every line a peer prints comes as {"peer": name, "line": text}.
class DEMOPEERS : public PEERCHILD {
 public:
  // Without the session unless asked for: the DAW then plays only what a test tells it.
  bool start(const fs::path& work, int offset, const std::vector<std::string>& more = {},
             bool session = false) {
    std::vector<std::string> args = {std::string(KVX_PEERS) + "/demo_peers.py", "--work",
                                     work.string(), "--offset", std::to_string(offset)};
    if (!session) args.push_back("--no-session");
    args.insert(args.end(), more.begin(), more.end());
    started = args;
    running = PEERCHILD::start(args);
    return running;
  }
  // The peers started again as they were, on another port offset.
  bool restart(int offset) {
    quit();
    stop();
    {
      std::lock_guard<std::mutex> g(lock);
      lines.clear();
      taken = 0;
    }
    std::vector<std::string> args = started;
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == "--offset") args[i + 1] = std::to_string(offset);
    started = args;
    running = PEERCHILD::start(args);
    return running;
  }
  // Whether a peer could not bind a port of its own: another program held it.
  bool portlost() {
    std::lock_guard<std::mutex> g(lock);
    for (const std::string& l : lines)
      if (l.find("Address already in use") != std::string::npos) return true;
    return false;
  }
  // One line to a peer.
  void tell(const std::string& peer, const std::string& text) { writeline(peer + " " + text); }
  // Waits (running the GUI thread's events) until a line of the peer not yet taken holds
  // all the parts; it and the lines before it are taken. The line, or "" after the time.
  std::string await(const std::string& peer, const std::vector<std::string>& parts, int ms) {
    std::string found;
    auto match = [&](const std::string& l) {
      const JSON j = JSON::parse(l);
      if (j["peer"].text != peer) return false;
      for (const std::string& p : parts)
        if (j["line"].text.find(p) == std::string::npos) return false;
      found = j["line"].text;
      return true;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (found.empty() && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      waittaken(match, 10);
    }
    return found;
  }
  // Waits (running the GUI thread's events) until the peer has printed the line, taking
  // nothing.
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
  // Waits until the program says {"<word>": true}.
  bool says(const std::string& word, int ms) {
    return waitline([&](const std::string& l) { return l == "{\"" + word + "\":true}"; }, ms);
  }
  // Waits until the peers are ready: true once each has started, false when one did not
  // (its port was another program's, portlost()) or the time is up.
  bool ready(int ms) {
    bool started = false;
    waitline(
        [&](const std::string& l) {
          started = l == "{\"ready\":true}";
          return started || l == "{\"ready\":false}";
        },
        ms);
    return started;
  }
  // What the peer printed, a line each (failure messages).
  std::string said(const std::string& peer) {
    std::lock_guard<std::mutex> g(lock);
    std::string out;
    for (const std::string& l : lines)
      if (JSON::parse(l)["peer"].text == peer) out += JSON::parse(l)["line"].text + "\n";
    return out;
  }
  // The lines beginning with `start` from line `next` on, in order; `next` moves past them.
  std::vector<std::string> linesfrom(size_t& next, const std::string& start) {
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::string> out;
    for (; next < lines.size(); next++)
      if (lines[next].rfind(start, 0) == 0) out.push_back(lines[next]);
    return out;
  }
  // The peers end in order (the kill of stop then finds the program gone or ending).
  void quit() {
    if (!running) return;
    writeline("quit");
    ::usleep(500000);
  }
  bool running = false;
  std::vector<std::string> started;  // the arguments of the last start
};


class DEMO_RUN : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    application();
    // The working folder lies in a folder of its own, which holds its "..\Archive".
    top = fs::temp_directory_path() / ("kvx_demo_" + std::to_string(::getpid()));
    fs::remove_all(top);
    root = top / "console";
    // The working folder as scripts/run lays it out.
    fs::create_directories(root / "x_THU");
    fs::create_directories(root / "cfg");
    fs::create_directories(root / "run");
    fs::create_directories(root / "drive_c" / "Korvo Scenes");
    for (const auto& e : fs::directory_iterator(DEMO)) {
      const fs::path ext = e.path().extension();
      if (ext == ".xmc") fs::copy_file(e.path(), root / "x_THU" / e.path().filename());
      if (ext == ".names" || ext == ".bmp" || ext == ".ini")
        fs::copy_file(e.path(), root / e.path().filename());
    }
    fs::copy(DEMO / "scenes", root / "drive_c" / "Korvo Scenes" / "thu", fs::copy_options::recursive);
    writeconfiguration();
    const std::string archive = "python3 '" + (DEMO.parent_path().parent_path() / "scripts" / "demoarchive").string() +
                                "' '" + root.string() + "'";
    ASSERT_EQ(std::system(archive.c_str()), 0) << archive;
    resetglobalstate();
    before = fs::current_path();
    fs::current_path(root);
    offset = testports::claim();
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
    tracecapture.emplace();
  }
  // Whether the process is this one or one started from it (its parents followed up).
  static bool ourown(pid_t pid) {
    for (int hops = 0; pid > 1 && hops < 64; ++hops) {
      if (pid == ::getpid()) return true;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const size_t close = text.rfind(')');
      if (close == std::string::npos) return false;
      std::istringstream fields(text.substr(close + 1));
      std::string state;
      fields >> state >> pid;
    }
    return false;
  }
  void TearDown() override {
    peers.quit();
    if (window) {
      window->onclose();
      guiuntil([&] { return window->ended; }, 10000);
      window.reset();
    }
    peers.stop();
    if (terminal) {
      const std::string said = terminal->text();
      terminal.reset();
      std::cerr << said;
    }
    // Nothing of this test is left for the next one of the process, which takes the same
    // port offset: every port of the console and its peers can be had again.
    const std::string portcheck = "python3 '" + (DEMO.parent_path().parent_path() / "scripts" / "portcheck").string() +
                                  "' " + std::to_string(offset) + " 127.0.0.1";
    // A port counts when this process or one it started holds it: the other tests' consoles
    // run beside this one, and a port of theirs, or the local end of a connection anywhere
    // on the machine, may fall on a port of this offset.
    std::string held;
    EXPECT_TRUE(guiuntil(
        [&] {
          FILE* check = ::popen(portcheck.c_str(), "r");
          if (check == nullptr) return false;
          char line[256] = {};
          held = std::fgets(line, sizeof line, check) != nullptr ? line : "";
          if (::pclose(check) == 0) return true;
          const size_t by = held.find(", held by process ");
          return by == std::string::npos || !ourown(std::atoi(held.c_str() + by + 18));
        },
        30000))
        << "still held: " << held;
    tracecapture.reset();
    setboxrunner(nullptr);
    removeshellboxes();
    fs::current_path(before);
    for (const auto& [name, value] : env) ::unsetenv(name.c_str());
    fs::remove_all(top);
    FRESHSTATE::TearDown();
  }
  // The demo's configuration as the configuration file the program reads at its start, with
  // the lines of `changed` (a description and its new value) in place of the demo's.
  void writeconfiguration(const std::vector<std::pair<std::string, std::string>>& changed = {}) {
    std::ifstream in(DEMO / "configuration.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [description, value] : changed) {
      const std::string::size_type at = text.find("\n" + description + " = ");
      ASSERT_NE(at, std::string::npos) << description;
      const std::string::size_type end = text.find('\n', at + 1);
      text.replace(at + 1, end - at - 1, description + " = " + value);
    }
    PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
    std::string error;
    ASSERT_TRUE(readparmlist(table, text, error)) << error;
    FILE* out = std::fopen((root / "cfg" / "Default THU.cfg").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    table.readwrite(out, true);
    std::fclose(out);
  }

  // The window made and started with its console, on ports of its own: when the console
  // says that another program took one of them after the offset was checked ("Can't bind
  // ... Address already in use"), the console is closed, another offset taken and the
  // console (with the peers, when they run) started again on it. What the program says on
  // the terminal meanwhile is kept in `terminal` and said on the terminal at the test's end.
  void startconsole() {
    for (int attempt = 1;; ++attempt) {
      if (terminal) {  // a start of the test before this one: its words to the terminal
        const std::string earlier = terminal->text();
        terminal.reset();
        std::cerr << earlier;
      }
      terminal.emplace();
      ASSERT_TRUE(start().initialise());
      ASSERT_NE(thecore, nullptr);
      // The host announcements' receiver binds on its own thread after the start (on a loaded
      // machine more than 10 s after it); a start that neither binds it nor says a port was
      // taken fails with what the console said.
      const uint16_t announcements = uint16_t(55766 + offset);
      const bool settled = guiuntil([&] { return portlost() || receiverbound(announcements); }, 60000);
      if (!portlost()) {
        ASSERT_TRUE(settled) << "the console neither bound UDP port " << announcements
                             << " nor said a port was taken within 60 s; it said:\n"
                             << terminal->text();
        return;
      }
      const std::string said = terminal->text();
      terminal.reset();
      std::cerr << said;
      ASSERT_LT(attempt, testports::STARTS) << "a port of every offset tried was taken";
      std::cerr << "walk: offset " << offset << " lost a port at the start, taking another\n";
      lost.push_back(said);
      window->onclose();
      guiuntil([&] { return window->ended; }, 10000);
      window.reset();
      moveoffset();
      resetglobalstate();
      installshellboxes(false);
      setboxrunner(recordbox);
      boxes.clear();
      tracecapture->clear();
      if (peers.running) {
        ASSERT_TRUE(peers.restart(offset));
        ASSERT_TRUE(peers.ready(60000)) << "the peers are not ready:\n" << peers.said("daw") << peers.said("panel");
      }
    }
  }
  // Whether the console said it could not bind a port another program held.
  bool portlost() {
    return terminal && terminal->text().find("Address already in use") != std::string::npos;
  }
  // The peers started on the fixture's offset, ready; when one of them could not bind its
  // port (another program took it after the check), on another offset.
  void startpeers(const std::vector<std::string>& more = {}, bool session = false) {
    ASSERT_TRUE(peers.start(root, offset, more, session));
    for (int attempt = 1; !peers.ready(60000); ++attempt) {
      ASSERT_TRUE(peers.portlost() && attempt < testports::STARTS) << "the peers are not ready:\n"
                                                   << peers.said("daw") << peers.said("panel") << peers.said("host")
                                                   << peers.said("services");
      const std::string said = peers.said("daw") + peers.said("panel") + peers.said("host") + peers.said("services");
      std::cerr << "walk: offset " << offset << " lost a port of the peers, taking another:\n" << said;
      lost.push_back(said);
      moveoffset();
      ASSERT_TRUE(peers.restart(offset));
    }
  }
  // Another port offset in place of the one a port of which another program took.
  void moveoffset() {
    offset = testports::another();
    ::setenv("KVX_NET_PORTOFFSET", std::to_string(offset).c_str(), 1);
    for (auto& [name, value] : env)
      if (name == "KVX_NET_PORTOFFSET") value = std::to_string(offset);
  }

  // The window as the program makes it: its own clock, timers, engine and views.
  VORDLG_IMPL& start() {
    SHELLSETUP s;
    s.programpath = (root / "release_thu" / "tesk").string();
    s.args = {s.programpath, "-X"};
    s.screens = {QSize(1920, 1080)};
    s.changefolder = false;
    window = std::make_unique<VORDLG_IMPL>(std::move(s));
    return *window;
  }

  // A control of the object on the views, a shown one before a hidden one (an object may
  // have a widget on several pages); null when it has none.
  template <class CONTROL>
  CONTROL* control(const char* path, int index) {
    const int type = findtypepath(path);
    AOBJECT* o = type >= 0 ? thecore->getobject(type, 0, index, 0) : nullptr;
    if (o == nullptr) return nullptr;
    CONTROL* found = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
      VIEWOBJECT* widget = nullptr;
      if (auto* c = dynamic_cast<VIEWCONTROL*>(w)) widget = c->widget;
      if (auto* s = dynamic_cast<ASLIDER*>(w)) widget = s->widget;
      if (widget == nullptr || widget->binding == nullptr || widget->binding->owner != o) continue;
      if (auto* c = dynamic_cast<CONTROL*>(w); c && (found == nullptr || c->isVisible())) found = c;
      if (found != nullptr && found->isVisible()) break;
    }
    return found;
  }
  // True when the object has a control on a shown page.
  bool shown(const char* path) {
    QWidget* c = control<VIEWCONTROL>(path, 0);
    return c != nullptr && c->isVisible();
  }
  int32_t value(const char* path, int index) {
    const int type = findtypepath(path);
    AOBJECT* o = type >= 0 ? thecore->getobject(type, 0, index, 0) : nullptr;
    return o != nullptr ? o->getvalue() : -1;
  }

  // Waits until the engine has read the DAW's session, as a person waits for the track names
  // on the strips before working: the channel (from 0) carries its track's name and is in use.
  // While the engine reads a session it takes every channel out of use, so that a recorder
  // Sel passes over them all, and puts them back in use after the names: a name and the
  // channel in use together mean the read is over.
  bool sessionread(int channel, const std::string& track, int ms = 30000) {
    return guiuntil(
        [&] {
          AOBJECT* name = object("MIX/CHAN/CURRENT", channel);
          return name != nullptr && std::string(static_cast<const char*>(name->gettext())) == track &&
                 object("MIX/CHAN/INUSE", channel)->getvalue() == 1;
        },
        ms);
  }

  // ---- Walking the views as a person does ----

  // The object at the path with the indices of its numbered levels in order; null for none.
  static AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    const int type = findtypepath(path);
    return type >= 0 && thecore != nullptr ? thecore->getobject(type, i1, i2, i3) : nullptr;
  }
  // The control of that class showing the object on the named view; null for none.
  template <class CONTROL>
  static CONTROL* controlon(const char* viewname, const AOBJECT* o) {
    if (o == nullptr) return nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
      VIEWOBJECT* widget = nullptr;
      if (auto* c = dynamic_cast<VIEWCONTROL*>(w)) widget = c->widget;
      if (auto* s = dynamic_cast<ASLIDER*>(w)) widget = s->widget;
      if (widget == nullptr || widget->binding == nullptr || widget->binding->owner != o) continue;
      auto* c = dynamic_cast<CONTROL*>(w);
      auto* v = dynamic_cast<PWINDOW*>(w->window());
      if (c != nullptr && v != nullptr && v->name == viewname) return c;
    }
    return nullptr;
  }
  // A view window by its name, shown where the views file puts it.
  static PWINDOW* showview(const char* name) { return showviewwindow(name); }
  // What the control's view window shows at a point of the control: the window's drawing
  // with every control over it, as RRGGBB.
  static uint32_t shows(QWidget* control, QPoint at) {
    QWidget* view = control->window();
    const QPoint p = control->mapTo(view, at);
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(p.x(), p.y(), 1, 1), QWidget::DrawChildren);
    return image.pixel(0, 0) & 0xffffff;
  }
  // A left-button drag on a control: pressed at from, moved to to with the button held,
  // released there.
  static void drag(QWidget* control, QPoint from, QPoint to) {
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent e(type, QPointF(at), QPointF(control->mapToGlobal(at)), button, held,
                    Qt::NoModifier);
      QApplication::sendEvent(control, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // The peers without a session, the panel units and the host ready, and the program started.
  void startwithpeers() {
    ASSERT_NO_FATAL_FAILURE(startpeers());
    ASSERT_NO_FATAL_FAILURE(startconsole());
  }
  // As startwithpeers; returns once the engine is connected to the DAW, the DAW counts the
  // master unit present and the engine has read the DAW's tracks (its first, "T00 ", names
  // channel 1), as a person starts working once the strips show the names: the read takes
  // every channel out of use and sets the system page's texts again, the active key's name
  // among them.
  void startwithdaw() {
    ASSERT_NO_FATAL_FAILURE(startwithpeers());
    ASSERT_NE(peers.await("daw", {"\"connected\""}, 30000), "");
    ASSERT_NE(peers.await("daw", {"\"present\"", "\"unit\": 0", "true"}, 30000), "");
    ASSERT_TRUE(sessionread(0, "T00 "));
  }
  // As startwithdaw; returns once the DAW found is the chosen one and the home or system page
  // shows.
  void startonpages() {
    ASSERT_NO_FATAL_FAILURE(startwithdaw());
    ASSERT_TRUE(guiuntil([] { return thecore->dawip.load() == htonl(0x7F000002); }, 30000));
    ASSERT_TRUE(guiuntil([] { return shownpage() == "Fhome" || shownpage() == "Fsystem"; }, 10000))
        << shownpage();
  }

  // ---- The pages ----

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
  static VIEWCONTROL* key(const std::string& viewname, const char* path, int index,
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
  // A click on the control of the view, as a finger or the mouse gives it; a page's control
  // must show.
  static void click(const std::string& viewname, const char* path, int index = 0, const std::string& text = "",
                    int second = 0) {
    VIEWCONTROL* c = key(viewname, path, index, text, second);
    ASSERT_NE(c, nullptr) << viewname << ": " << path << " " << index << " " << text;
    if (viewname[0] == 'F') {
      ASSERT_TRUE(c->isVisible()) << viewname << ": " << path << " " << index;
    }
    personclick(c);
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
  static bool reads(const std::string& viewname, const std::string& text, int state = -1) {
    for (const SHOWN& t : texts(viewname))
      if (t.text == text && (state < 0 || t.state == state)) return true;
    return false;
  }
  static int32_t valueof(const char* path, int index = 0, int second = 0) {
    AOBJECT* o = object(path, index, second);
    return o != nullptr ? o->getvalue() : -1;
  }
  // A click on the up (or down) arrow of the object's spin text on the view.
  static void spinup(const std::string& viewname, const char* path, int index = 0, bool up = true) {
    AOBJECT* o = object(path, index);
    PWINDOW* v = view(viewname);
    ASSERT_TRUE(o != nullptr && v != nullptr) << path;
    for (QWidget* w : v->findChildren<QWidget*>()) {
      auto* spin = dynamic_cast<TEXTSPIN*>(w);
      if (spin == nullptr || spin->widget == nullptr || spin->widget->binding == nullptr ||
          spin->widget->binding->owner != o)
        continue;
      personclick(up ? spin->up : spin->down);
      return;
    }
    FAIL() << "no spin text of " << path << " " << index << " on " << viewname;
  }
  // The first 16-bit value the panel unit's control receives after now that passes the
  // test, or -1 when none comes within the time.
  template <class PRED>
  long unitreceives(const std::string& unit, int index, PRED pass, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      const std::string line = peers.await("panel", {"\"to\":\"" + unit + "\"", "\"index\":" + std::to_string(index) + ","}, 500);
      if (line.empty()) continue;
      const JSON record = JSON::parse(line);
      for (const JSON& m : record["messages"].items) {
        if (m["index"].number == index && !m["values"].items.empty() && pass(m["values"].items[0].integer()))
          return m["values"].items[0].integer();
      }
    }
    return -1;
  }

  fs::path top, root, before;
  int offset = 0;
  std::optional<TERMINALCAPTURE> terminal;
  // What the console or the peers said of each offset given up at a start.
  std::vector<std::string> lost;
  std::vector<std::pair<std::string, std::string>> env;
  DEMOPEERS peers;
  std::unique_ptr<VORDLG_IMPL> window;
};


}  // namespace demowalk
