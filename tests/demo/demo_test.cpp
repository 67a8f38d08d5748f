// The demo console as `scripts/run` starts it, in this process on the offscreen platform, with
// its peers (tests/peers/demo_peers.py) on loopback: the start is clean; the DAW is found
// through discovery and the engine connects to it; the DAW's fader moves the view's fader and
// the fader panel's motor fader; a mouse press of a channel's ON key on the view reaches the
// DAW as the track's mute; the system page opens its pages, the versions pages listing the
// archives scripts/demoarchive puts in the working folder.
#include "tests/demo/walk.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace demowalk;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// The session the DAW plays: its track names show on the strips beside the channel numbers,
// its running time code shows on the time-code digits as hours, minutes, seconds and frames
// (30 a second), never a digit of one pair in the next, and the channels' meters follow its
// swelling levels down as well as up. First of the tests with a DAW: the HUI engine's
// manager lives as long as the process and does not post again the names it knows already.
TEST_F(DEMO_RUN, TheSessionsNamesTimeCodeAndMetersShow) {
  ASSERT_NO_FATAL_FAILURE(startpeers({}, true));
  ASSERT_NO_FATAL_FAILURE(startconsole());
  ASSERT_NE(peers.await("daw", {"\"connected\""}, 30000), "");
  const int title = findtypepath("ORV/CHAN/NAME");
  for (const auto& [channel, name] : {std::pair{0, "Kick"}, std::pair{15, "Room"}}) {
    // The channel's number and the name of the recorder strip that shows it.
    const AOBJECT* numbered = thecore->getobject(findtypepath("MIX/CHAN/LABEL"), channel);
    const AOBJECT* named = thecore->getobject(title, 0, channel);
    TEXTBUTN *number = nullptr, *track = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
      auto* t = dynamic_cast<TEXTBUTN*>(w);
      if (t == nullptr || t->widget == nullptr || t->widget->binding == nullptr) continue;
      if (t->widget->binding->owner == numbered) number = t;
      if (t->widget->binding->owner == named) track = t;
    }
    ASSERT_TRUE(number && track) << channel;
    EXPECT_TRUE(guiuntil([&] { return std::string(track->style.text) == name; }, 20000))
        << channel << ": " << track->style.text;
    number->setdrawnvalue(number->value);
    EXPECT_EQ(number->style.text, (channel < 9 ? "0" : "") + std::to_string(channel + 1));
    EXPECT_EQ(number->geometry().top(), track->geometry().top());
    EXPECT_LE(number->geometry().right(), track->geometry().left()) << "side by side";
  }
  const int led = findtypepath("XPORT/TIMECODE/LED");
  auto digits = [&] {
    std::vector<int32_t> d;
    for (int i = 0; i < 4; i++) {
      AOBJECT* o = thecore->getobject(led, i);
      d.push_back(o != nullptr ? o->getvalue() : -1);
    }
    return d;
  };
  // The session counts three frames every tenth of a second from 0.
  ASSERT_TRUE(guiuntil([&] { return digits()[2] >= 2; }, 30000))
      << digits()[0] << " " << digits()[1] << " " << digits()[2] << " " << digits()[3];
  for (int n = 0; n < 20; n++) {
    const std::vector<int32_t> d = digits();
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 0);
    EXPECT_LT(d[2], 60);
    EXPECT_LT(d[3], 30) << "frames";
    EXPECT_EQ(d[3] % 3, 0) << "frames " << d[0] << ":" << d[1] << ":" << d[2] << ":" << d[3];
    guiuntil([] { return false; }, 50);
  }
  const int meter = findtypepath("MIX/CHAN/METER");
  for (int channel : {0, 5}) {
    AOBJECT* m = thecore->getobject(meter, channel);
    ASSERT_NE(m, nullptr);
    int32_t high = m->getvalue(), low = high;
    guiuntil([&] {
      high = std::max(high, m->getvalue());
      low = std::min(low, m->getvalue());
      return high - low >= 20;
    }, 10000);
    EXPECT_GE(high - low, 20) << "channel " << channel + 1 << "'s meter stays at " << high;
  }
}

TEST_F(DEMO_RUN, TheEngineFindsTheDawAndTheViewsThePanelsAndTheDawMoveTogether) {
  startwithpeers();
  // The start finds every member its channels check and every file it reads.
  for (const char* fault : {"Assertion failed", "Can't open"})
    EXPECT_EQ(tracedtext().find(fault), std::string::npos) << fault;

  // Discovery: the announced DAW becomes the core's DAW, is stored as the chosen one, and
  // the engine's link reaches the relay, whose DAW then counts the units present.
  ASSERT_TRUE(guiuntil([] { return thecore->dawip.load() == htonl(0x7F000002); }, 30000))
      << "the DAW address is " << std::hex << thecore->dawip.load();
  ASSERT_GE(consolestate.dawcount, 1) << "the DAW chooser's list";
  EXPECT_STREQ(static_cast<const char*>(consolestate.dawtable[0].host), "DEMODAW");
  EXPECT_STREQ(static_cast<const char*>(consolestate.dawtable[0].label), "Scripted DAW");
  std::string chosen;
  plat::REGKEY setup;
  EXPECT_TRUE(setup.open("Software\\Korvo AV Tesk\\tesk_thu\\SETUP") &&
              setup.getstring("DAWIP", chosen));
  EXPECT_EQ(chosen, "127.0.0.2") << "the DAW found is the chosen one";
  ASSERT_NE(peers.await("daw", {"\"connected\""}, 30000), "");
  ASSERT_NE(peers.await("daw", {"\"present\"", "\"unit\": 0", "true"}, 30000), "");

  // The DAW's fader of track 1 reaches channel 1's fader on the view and on the panel.
  peers.tell("daw", R"({"cmd":"fader","unit":0,"strip":0,"value":300})");
  ASSERT_TRUE(guiuntil([&] { return value("MIX/CHAN/LEVEL", 0) > 0; }, 20000));
  ASLIDER* fader = control<ASLIDER>("MIX/CHAN/LEVEL", 0);
  ASSERT_NE(fader, nullptr) << "channel 1's fader is on a view";
  // The slider's position runs from its maximum (the value 0) down.
  EXPECT_TRUE(guiuntil(
      [&] { return fader->value() == fader->maximum() - value("MIX/CHAN/LEVEL", 0); }, 5000))
      << fader->value() << " of " << fader->maximum() << " for " << value("MIX/CHAN/LEVEL", 0);
  // Channel 1 onto work strip 1 with its recorder Sel (once the engine has read the session
  // and put the channel back in use): the fader panel's motor fader showing it, address 3 of
  // work strip 1 (unit 1.16), moves.
  ASSERT_TRUE(sessionread(0, "T00 "));
  BMPBUTN* sel1 = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 0));
  ASSERT_NE(sel1, nullptr);
  personclick(sel1);
  ASSERT_TRUE(guiuntil([&] { return value("WORK/CHAN/SELNO", 0) == 1; }, 10000)) << "work strip 1 shows channel 1";
  std::string motor;
  do {
    motor = peers.await("panel", {"\"to\":\"1.16\"", "\"index\":3,"}, 10000);
    const JSON record = JSON::parse(motor);
    for (const JSON& m : record["messages"].items)
      if (m["index"].number == 3 && !m["values"].items.empty() && m["values"].items[0].number > 0)
        motor = "moved";
  } while (!motor.empty() && motor != "moved");
  EXPECT_EQ(motor, "moved") << "the motor fader of unit 1.16 moves";

  // A click on channel 1's ON key on the view is the DAW's mute key of track 1 (strip 0,
  // port 2).
  peers.tell("daw", R"({"cmd":"keys","on":true})");
  ASSERT_NE(peers.await("daw", {"\"ack\"", "\"keys\""}, 5000), "");
  VIEWCONTROL* on = control<VIEWCONTROL>("MIX/CHAN/ON", 0);
  ASSERT_NE(on, nullptr) << "channel 1's ON key is on a view";
  personclick(on);
  EXPECT_NE(peers.await("daw", {"\"key\"", "\"unit\": 0", "\"key\": 2,", "\"down\": 1"}, 10000), "");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The peers live as long as the console: once the console's process has ended, every peer
// has ended and its ports are free again.
TEST_F(DEMO_RUN, ThePeersEndWhenTheConsoleEnds) {
  const fs::path sleeper = "/bin/sleep";
  programrun::CHILD console = programrun::spawn(sleeper, {"60"}, root, root);
  ASSERT_GT(console.pid, 0);
  ASSERT_NO_FATAL_FAILURE(startpeers({"--console-pid", std::to_string(console.pid)}));
  ::kill(console.pid, SIGTERM);
  console.wait(10);
  ASSERT_TRUE(peers.says("ended", 20000));
  // The DAW's port and a panel unit's port can be bound again.
  auto freed = [](int type, const char* address, int port) {
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    // An earlier test's connection may wait out its time on the DAW's port (a datagram
    // socket with the option would share the port even with a live peer).
    const int on = 1;
    if (type == SOCK_STREAM) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, address, &at.sin_addr);
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(s);
    return ok;
  };
  EXPECT_TRUE(freed(SOCK_STREAM, "127.0.0.2", 47585 + offset)) << "the DAW";
  EXPECT_TRUE(freed(SOCK_DGRAM, "127.10.2.1", 47526 + offset)) << "the panel unit 2.1";
  EXPECT_TRUE(freed(SOCK_DGRAM, "127.0.0.2", 55766 + offset)) << "the announcer";
}

// The system page's keys open the software, firmware and panel versions pages and, after
// the keys view's Back key, the sets page and the network page: a click on a page key shows
// the page it names, and the network page names every row it shows. The versions pages list
// the working folder's archives; the firmware image is newer than what the fader panel's
// unit (the one panel unit with version words) reports, so its update counts that panel.
TEST_F(DEMO_RUN, TheSystemPageOpensTheVersionsSetsAndNetworkPages) {
  ASSERT_NO_FATAL_FAILURE(startpeers());
  ASSERT_NO_FATAL_FAILURE(startconsole());
  auto click = [&](const char* path) {
    VIEWCONTROL* key = control<VIEWCONTROL>(path, 0);
    ASSERT_NE(key, nullptr) << path;
    personclick(key);
  };
  auto text = [](const char* path, int index) {
    AOBJECT* o = thecore->getobject(findtypepath(path), index);
    const ASTRING t = o != nullptr ? o->gettext() : ASTRING("");
    return std::string(static_cast<const char*>(t) != nullptr ? static_cast<const char*>(t) : "");
  };
  auto label = [](const char* path, int index) -> std::string {
    AOBJECT* o = thecore->getobject(findtypepath(path), index);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next)
      if (auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b)) return l->label != nullptr ? l->label : "";
    return "<none>";
  };
  ASSERT_TRUE(guiuntil([&] { return shown("SYSPAGE/VERSIONS"); }, 10000));
  click("SYSPAGE/VERSIONS");
  EXPECT_TRUE(guiuntil([&] { return shown("VERSIONPAGE/INSTALL"); }, 5000))
      << "the software versions page";
  EXPECT_FALSE(shown("SYSPAGE/FILEPAGE"));
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 0), "1.0.0.0 1.0.0.0 THU");
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 1), " ");
  click("SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([&] { return shown("SYSPAGE/EDITPANEL"); }, 5000)) << "the system page";
  click("SYSPAGE/EDITPANEL");
  ASSERT_TRUE(guiuntil([&] { return shown("VERSIONPAGE/INSTALL"); }, 5000)) << "the panel versions page";
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 0), "2026.01.01 00.00 thu ");
  click("SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([&] { return shown("SYSPAGE/FIRMWARE"); }, 5000)) << "the system page";
  ASSERT_TRUE(guiuntil(
      [] { return versionequal(thecore->panelversion(1, 24), FWVERSION{{1, 5, 2, 97}}); }, 30000))
      << "unit 1.24's version " << thecore->panelversion(1, 24).part[0] << "."
      << thecore->panelversion(1, 24).part[1] << "." << thecore->panelversion(1, 24).part[2] << "."
      << thecore->panelversion(1, 24).part[3];
  click("SYSPAGE/FIRMWARE");
  ASSERT_TRUE(guiuntil([&] { return shown("VERSIONPAGE/INSTALL"); }, 5000)) << "the firmware page";
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 0), "1.5.2.98");
  click("VERSIONPAGE/INSTALL");
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 69; }, 5000)) << consolestate.page.load();
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 3), "   1.  5.  2. 97") << "the panels' version";
  click("DIALOGPAGE/CONFIRM");
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 73; }, 5000)) << consolestate.page.load();
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 0), "Process 1 panels ?");
  click("DIALOGPAGE/ESCAPE");
  click("SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([&] { return shown("SYSPAGE/FILEPAGE"); }, 5000)) << "the system page";
  click("SYSPAGE/FILEPAGE");
  EXPECT_TRUE(guiuntil([&] { return shown("FILEPAGE/DELETE"); }, 5000)) << "the sets page";
  // The network page names each of its rows.
  click("SYSPAGE/BACK");
  ASSERT_TRUE(guiuntil([&] { return shown("SYSPAGE/IPCONFIG"); }, 5000)) << "the system page";
  click("SYSPAGE/IPCONFIG");
  ASSERT_TRUE(guiuntil([&] { return shown("CONFIGPAGE/NAME"); }, 5000)) << "the network page";
  guiuntil([] { return false; }, 500);
  const AOBJECT* names = thecore->getobject(findtypepath("CONFIGPAGE/NAME"));
  int rows = 0;
  for (QWidget* c : QApplication::allWidgets()) {
    auto* t = dynamic_cast<TEXTBUTN*>(c);
    if (t == nullptr || !t->isVisible() || t->widget == nullptr || t->widget->binding == nullptr ||
        t->widget->binding->owner != names)
      continue;
    rows++;
    t->setdrawnvalue(t->value);
    EXPECT_STRNE(t->style.text, "") << "the row at " << t->y();
  }
  EXPECT_EQ(rows, 4);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A screen turned by a quarter (the configuration's screen rotation, read at the start): the
// full-screen pages and the layered views stand on their side, their widgets turned with
// them. The plug-ins page shows texts and film strips as the demo has it; the strips view,
// made a layered view here, shows every other kind (bitmap keys, faders, meters, knobs, the
// channel picture, the spin text and the EQ, dynamics and panner graphs).
TEST_F(DEMO_RUN, ATurnedScreenTurnsThePagesAndTheirWidgets) {
  writeconfiguration({{"Screen rotation multiple of 90deg.~", "1"}});
  {
    const fs::path file = root / "x_THU" / "views.xmc";
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string head = "VIEW ( name=strips id=BMP_STRIPS class=CHILDW ";
    const std::string::size_type at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + head.size(), "format=X100 ");
    std::ofstream(file, std::ios::binary) << text;
  }
  ASSERT_NO_FATAL_FAILURE(startconsole());
  auto view = [](const char* name) -> PWINDOW* {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<PWINDOW*>(t); p != nullptr && p->name == name) return p;
    return nullptr;
  };
  PWINDOW* strips = view("strips");
  PWINDOW* keys = view("keys");
  PWINDOW* plugins = view("Fplugins");
  ASSERT_TRUE(strips && keys && plugins);
  EXPECT_EQ(strips->orientation, 1);
  EXPECT_EQ(keys->orientation, 1);
  EXPECT_EQ(plugins->orientation, 1);
  EXPECT_EQ(strips->size(), QSize(720, 1280));
  EXPECT_EQ(keys->size(), QSize(338, 1280));
  EXPECT_EQ(plugins->size(), QSize(1000, 640));

  ASSERT_TRUE(guiuntil([&] { return shown("SYSPAGE/PLUGIN"); }, 10000));
  VIEWCONTROL* key = control<VIEWCONTROL>("SYSPAGE/PLUGIN", 0);
  ASSERT_NE(key, nullptr);
  personclick(key);
  ASSERT_TRUE(guiuntil([&] { return shown("PLUGPAGE/OPEN") && plugins->isVisible(); }, 5000));
  // Whatever the drawing thread still has to draw is drawn.
  guiuntil([] { return false; }, 1500);
  EXPECT_TRUE(matchespicture(renderwidget(plugins), "turned-plugins-page", {.channel = 24, .pixels = 0.003}));
  // The layered view is shown where the views file puts it.
  strips->host->move(0, 0, true);
  ASSERT_TRUE(guiuntil([&] { return strips->isVisible(); }, 5000));
  guiuntil([] { return false; }, 1500);
  EXPECT_TRUE(matchespicture(renderwidget(strips), "turned-strips-view", {.channel = 24, .pixels = 0.003}));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Another program on the machine takes a port of the test's offset after the test checked it
// (a socat here, on a port a connection's local end could have taken): the start says which
// port and who holds it, gives the offset up for another and starts there, where the engine
// finds the DAW as on any start.
class PORTTAKEN : public DEMO_RUN {
 protected:
  void TearDown() override {
    if (socat > 0) {
      ::kill(socat, SIGTERM);
      ::waitpid(socat, nullptr, 0);
    }
    DEMO_RUN::TearDown();
  }
  // The UDP port, moved by the offset, held on the address by socat.
  void take(const char* address, int fixed) {
    const int port = fixed + offset;
    const std::string log = (top / "socat.log").string();
    socat = programrun::spawnscript(
        "-c", {"exec socat -u UDP4-RECV:" + std::to_string(port) + ",bind=" + address + " /dev/null"}, log, false,
        {}, {});
    ASSERT_GT(socat, 0);
    ASSERT_TRUE(guiuntil([&] { return !testports::bindable(SOCK_DGRAM, port); }, 10000));
  }
  pid_t socat = 0;
};

TEST_F(PORTTAKEN, TheConsolesPortTakenMovesTheStartToAnotherOffset) {
  const int first = offset;
  ASSERT_NO_FATAL_FAILURE(take("127.0.0.1", 55766));
  ASSERT_NO_FATAL_FAILURE(startwithdaw());
  EXPECT_NE(offset, first);
  EXPECT_EQ(std::string(::getenv("KVX_NET_PORTOFFSET")), std::to_string(offset));
  // (a busy machine's connections may take a port of the next offset too)
  ASSERT_GE(lost.size(), 1u);
  EXPECT_NE(lost[0].find("Can't bind UDP port " + std::to_string(55766 + first) +
                         " on 127.0.0.1 for Hellokorvo Recv: Address already in use, held by process " +
                         std::to_string(socat) + " (socat)\n"),
            std::string::npos)
      << lost[0];
}

// The kernel may give a sender socket of the test's own process (a passing port) a port of the
// offset: the console's receiver cannot bind it then, and the start moves on as for another
// program's socket, though this process holds a socket on the port.
TEST_F(PORTTAKEN, APassingPortOfTheTestsOwnProcessMovesTheStartToAnotherOffset) {
  const int first = offset;
  struct HELD {
    int fd;
    ~HELD() { ::close(fd); }
  } sender{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  ASSERT_GE(sender.fd, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(uint16_t(55766 + first));
  ASSERT_EQ(::bind(sender.fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_NO_FATAL_FAILURE(startwithdaw());
  EXPECT_NE(offset, first);
  ASSERT_GE(lost.size(), 1u);
  EXPECT_NE(lost[0].find("Can't bind UDP port " + std::to_string(55766 + first) +
                         " on 127.0.0.1 for Hellokorvo Recv: Address already in use, held by process " +
                         std::to_string(::getpid()) + " (test_demo)\n"),
            std::string::npos)
      << lost[0];
}

TEST_F(PORTTAKEN, APeersPortTakenMovesTheStartToAnotherOffset) {
  const int first = offset;
  ASSERT_NO_FATAL_FAILURE(take("127.10.1.16", 47526));  // the first panel unit's
  ASSERT_NO_FATAL_FAILURE(startwithdaw());
  EXPECT_NE(offset, first);
  ASSERT_GE(lost.size(), 1u);
  EXPECT_NE(lost[0].find("OSError: [Errno 98] Address already in use"), std::string::npos) << lost[0];
}
