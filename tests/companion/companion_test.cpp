// The soft recorder display and graphic console links on a console against the scripted
// companion program on loopback: announcements and the recorder maps, items byte-exact,
// commands split across segments and malformed ones, the silence drop on the injected clock,
// reconnects, the recorder-monitor keys through an announced display; the graphic console's
// items in value and text mode, repeats (and their flag changes), keys, knob lists, the status
// item, the command list again after a reconnect and a refused peer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "companionpeer.h"
#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "links/grclink.h"
#include "links/softorv.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/pots.h"
#include "objects/transport.h"
#include "tests/panel/panelfixture.h"
#include "tests/support/eventually.h"

namespace {

using companiontest::COMPANIONPEER;
using companiontest::JSON;
using paneltest::fakenow;
using paneltest::seconds;

const char* const CONSOLE = R"(
HIERARCHY {
  SECTION ORV ( count=2 ) {
    SECTION CHAN ( count=72 ) {
      OBJECT SEL ( range=2 )
      OBJECT TOUCHED ( range=2 )
      OBJECT LEVEL ( range=1024 )
      OBJECT NAME
    }
    OBJECT LAYER ( count=8 range=2 )
    OBJECT GROUPMODE ( range=16 )
  }
  SECTION MONORV {
    OBJECT SCROLL ( count=3 range=100 )
    SECTION CHAN ( count=24 ) {
      OBJECT SEL
    }
  }
  SECTION MONLOWER {
    OBJECT CHAIR ( range=2 )
  }
  SECTION WORK {
    SECTION CHAN ( count=1 ) {
      OBJECT LEVEL ( range=1024 )
    }
  }
  SECTION SCENEPAGE {
    OBJECT SCENENAME ( range=101 )
  }
  SECTION HKILPANEL {
    SECTION CTRL ( count=2 ) {
      OBJECT KNOB ( range=128 )
    }
    SECTION WORKCTRL ( count=1 ) {
      OBJECT KNOB ( range=128 )
    }
  }
  SECTION SELECT {
    SECTION INSERT ( count=1 ) {
      OBJECT PARM ( count=8 range=128 )
    }
    SECTION INSVIEW {
      OBJECT TITLE
      SECTION INSPARM ( count=8 ) {
        OBJECT VALUE
      }
    }
  }
}
HARDWARE {
  SECTION ORV {
    SECTION CHAN {
      OBJECT SEL {
        XORV ( class=OUT id="A%dc%dS%d" p1=ORV p2=CHAN )
      }
      OBJECT TOUCHED {
        GRC ( class=OUTRPT id="s%dc%d=%.0f" p1=ORV p2=CHAN )
      }
      OBJECT LEVEL {
        XORV ( class=OUT id="A%dc%dL%d" p1=ORV p2=CHAN p3=7 )
      }
      OBJECT NAME {
        XORV ( class=TEXTOUT id="N%dc%d" p1=ORV p2=CHAN )
      }
    }
    OBJECT LAYER {
      XORV ( class=OUT id="A%dc%dY%d" p1=ORV p2=LAYER )
    }
    OBJECT GROUPMODE {
      XORV ( class=OUT id="A%dc%dG%d" p1=ORV )
    }
  }
  SECTION MONORV {
    OBJECT SCROLL {
      XORV ( class=OUT id="z%dc%d" p2=SCROLL )
    }
  }
  SECTION WORK {
    SECTION CHAN {
      OBJECT LEVEL {
        GRC ( class=OUT id="a%dc%dL=%.0f" p2=5 )
        GRC ( class=OUTRPT id="r%dL=%.1f" factor=0.5 )
      }
    }
  }
  SECTION SELECT {
    SECTION INSVIEW {
      OBJECT TITLE {
        GRC ( class=OUT id='N%d"%s' )
      }
    }
  }
}
)";

// The value the function gives, read under the console lock (the link threads write there).
template <class F>
auto locked(F f) {
  COREHOLD hold;
  return f();
}

// An engine with a key list of three names.
class KEYENGINE : public ENGINE_IFACE {
 public:
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
  bool keyname(int index, ASTRING* name, int32_t* code) override {
    static const char* const names[] = {"Play", "Stop", "Rec"};
    if (index < 0 || index >= 3) return false;
    *name = names[index];
    *code = 0x0E00 + index;
    return true;
  }
};

// A key list of 50 names whose name 45 is asked while a graphic console is accepted (it asks
// for the list again).
class ACCEPTINGENGINE : public KEYENGINE {
 public:
  explicit ACCEPTINGENGINE(GRCLINKS& links) : links(links) {}
  bool keyname(int index, ASTRING* name, int32_t* code) override {
    if (index < 0 || index >= 50) return false;
    if (index == 45 && !accepted) {
      accepted = true;
      links.requestlist();
    }
    *name = "Key";
    *code = index;
    return true;
  }
  GRCLINKS& links;
  bool accepted = false;
};

// The command list on the Out thread's passes, without the links' threads.
class GraphicConsoleList : public paneltest::PANELFIXTURE {};

TEST_F(GraphicConsoleList, AConsoleAcceptedWhileTheListGoesOutGetsItFromTheStart) {
  build(CONSOLE, false);
  auto* engine = new ACCEPTINGENGINE(core->grclinks);
  core->engine.store(engine);
  core->grclinks.requestlist();
  grcpass(*core, false, fakenow);
  EXPECT_EQ(core->grclinks.state(), GRCLIST_SENDING);
  EXPECT_EQ(core->grclinks.listindex, 40);
  // Index 45 is asked as the console is accepted: that pass ends there; the next starts the
  // list again and sends it whole.
  grcpass(*core, false, fakenow);
  EXPECT_EQ(core->grclinks.state(), GRCLIST_REQUESTED);
  grcpass(*core, false, fakenow);
  grcpass(*core, false, fakenow);
  EXPECT_EQ(core->grclinks.state(), GRCLIST_SENT);
  EXPECT_EQ(core->grclinks.listindex, 50);
}

// The messages of a graphic console handled as its In thread does, on a console with work
// strip knob targets and the name entry, without the links' threads.
const char* const MESSAGECONSOLE = R"(
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=1 ) {
      OBJECT LEVEL ( range=1024 )
      OBJECT XPAN ( range=128 )
      OBJECT YPAN ( range=128 )
      OBJECT DIV ( range=128 )
      OBJECT SUB ( range=128 )
      SECTION EQBANDK ( count=4 ) {
        OBJECT GAIN ( range=128 )
        OBJECT FREQ ( range=128 )
        OBJECT Q ( range=128 )
        OBJECT TYPE ( range=128 )
      }
      SECTION DYNK ( count=2 ) {
        OBJECT PARM ( count=4 range=128 )
      }
      SECTION AUX {
        OBJECT AUXLEVEL ( range=128 )
        OBJECT AUXSEL ( range=8 )
        OBJECT LEVELS ( count=8 range=128 )
      }
      SECTION MIC {
        OBJECT IPAD ( range=2 )
        OBJECT PHANTOM ( range=2 )
        OBJECT ANALGAIN ( range=128 )
        OBJECT TRIM ( range=128 )
        OBJECT IPHASE ( range=2 )
        OBJECT SRCIND ( range=2 )
        OBJECT PFL ( range=2 )
        OBJECT OPAD ( range=2 )
        OBJECT LINEIN ( range=2 )
        OBJECT PHLEVEL ( range=2 )
        OBJECT AGC ( range=2 )
        OBJECT PHASE ( range=2 )
      }
    }
  }
  SECTION HKILPANEL {
    SECTION WORKCTRL ( count=2 ) {
      OBJECT KNOB ( range=128 )
    }
  }
  SECTION SCENEPAGE {
    OBJECT SCENENAME ( range=101 )
  }
  SECTION SYSPAGE {
    OBJECT BACK
  }
}
HARDWARE {
  SECTION SCENEPAGE {
    OBJECT SCENENAME {
      GRC ( class=OUT id="Sn=%.0f" )
    }
  }
}
)";

// The page layer's calls as text: "draw <PAGEDRAW> <arg>", "view <n>".
class RECORDEDPAGES : public PAGEOPS {
 public:
  void showpage(int view) override { calls.push_back("view " + std::to_string(view)); }
  void draw(PAGEDRAW which, int arg, CHANGE_SOURCE) override {
    calls.push_back("draw " + std::to_string(int(which)) + " " + std::to_string(arg));
  }
  std::vector<std::string> calls;
};

class GraphicConsoleMessages : public paneltest::PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    build(MESSAGECONSOLE, false);
    setpageops(&pages);
  }
  void message(const std::string& text) {
    std::string copy = text;
    grcmessage(*core, 0, copy.data());
  }
  std::string path(AOBJECT* o) {
    char text[64] = {};
    core->pathname(text, sizeof text, o);
    return text;
  }
  // Whether the name cursor's output was queued since the last call (the queue emptied).
  bool namequeued() {
    bool queued = false;
    while (SUBOBJECT* s = core->queues.grcqueue.pop()) queued = queued || s->owner == name();
    return queued;
  }
  AOBJECT* name() { return object("SCENEPAGE/SCENENAME"); }
  RECORDEDPAGES pages;
};

// Wknobs: a new target of work strip 0's knob names the active parameter by the target's
// type (code, argument, extra); the aux levels also choose the send on the strip's AUXSEL.
TEST_F(GraphicConsoleMessages, WorkKnobTargetsNameTheActiveParameter) {
  struct NAMING {
    const char* path;
    int i2, i3;         // the indices below the work strip (strip 0)
    const char* index;  // the "(i)" text after the path
    int code, argument, extra;
    int auxsel;  // the AUXSEL value after, -1: unchanged (0)
  };
  const NAMING cases[] = {
      {"WORK/CHAN/XPAN", 0, 0, "", 18, 5, 0, -1},
      {"WORK/CHAN/YPAN", 0, 0, "", 19, 5, 0, -1},
      {"WORK/CHAN/DIV", 0, 0, "", 20, 5, 0, -1},
      {"WORK/CHAN/SUB", 0, 0, "", 23, 5, 0, -1},
      {"WORK/CHAN/EQBANDK/GAIN", 2, 0, "", 34, 2, 0, -1},
      {"WORK/CHAN/EQBANDK/FREQ", 3, 0, "", 35, 3, 0, -1},
      {"WORK/CHAN/EQBANDK/Q", 1, 0, "", 36, 1, 0, -1},
      {"WORK/CHAN/EQBANDK/TYPE", 2, 0, "", 36, 2, 0, -1},
      {"WORK/CHAN/DYNK/PARM", 1, 3, "", 40, 1, 3, -1},
      {"WORK/CHAN/AUX/AUXLEVEL", 0, 0, "(6)", 49, 6, 0, 6},
      {"WORK/CHAN/AUX/LEVELS", 4, 0, "(1)", 49, 4, 0, 4},
      {"WORK/CHAN/MIC/IPAD", 0, 0, "", 8, 0, 0, -1},
      {"WORK/CHAN/MIC/PHANTOM", 0, 0, "", 8, 1, 0, -1},
      {"WORK/CHAN/MIC/ANALGAIN", 0, 0, "", 8, 2, 0, -1},
      {"WORK/CHAN/MIC/TRIM", 0, 0, "", 8, 8, 0, -1},
      {"WORK/CHAN/MIC/IPHASE", 0, 0, "", 8, 10, 0, -1},
      {"WORK/CHAN/MIC/SRCIND", 0, 0, "", 8, 11, 0, -1},
      {"WORK/CHAN/MIC/PFL", 0, 0, "", 8, 12, 0, -1},
      {"WORK/CHAN/MIC/OPAD", 0, 0, "", 8, 13, 0, -1},
      {"WORK/CHAN/MIC/LINEIN", 0, 0, "", 8, 14, 0, -1},
      {"WORK/CHAN/MIC/PHLEVEL", 0, 0, "", 8, 15, 0, -1},
      {"WORK/CHAN/MIC/AGC", 0, 0, "", 8, 16, 0, -1},
      {"WORK/CHAN/MIC/PHASE", 0, 0, "", 8, 17, 0, -1},
      {"WORK/CHAN/LEVEL", 0, 0, "", 95, 5, 7, -1},  // no naming
  };
  auto* knob = dynamic_cast<AOBJECT_HKLWKNOB*>(object("HKILPANEL/WORKCTRL/KNOB", 0));
  auto* other = dynamic_cast<AOBJECT_HKLWKNOB*>(object("HKILPANEL/WORKCTRL/KNOB", 1));
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(other, nullptr);
  AOBJECT* auxsel = object("WORK/CHAN/AUX/AUXSEL");
  for (const NAMING& c : cases) {
    SCOPED_TRACE(c.path);
    AOBJECT* target = core->getobject(findtypepath(c.path), 0, c.i2, c.i3);
    ASSERT_NE(target, nullptr);
    {
      COREHOLD hold;
      consolestate.activeparm = 95;
      consolestate.activeindex = 5;
      consolestate.activesub = 7;
      knob->target = nullptr;
    }
    auxsel->change(0, SRC_UI);
    message("Wknobs0 0>" + path(target) + c.index + ":2.5");
    EXPECT_EQ(knob->target, target);
    EXPECT_EQ(knob->scale, 2.5);
    EXPECT_EQ(consolestate.activeparm, c.code);
    EXPECT_EQ(consolestate.activeindex, c.argument);
    EXPECT_EQ(consolestate.activesub, c.extra);
    EXPECT_EQ(auxsel->getvalue(), c.auxsel < 0 ? 0 : c.auxsel);
    // The same target again names nothing; only the factor is stored.
    {
      COREHOLD hold;
      consolestate.activeparm = 95;
    }
    message("Wknobs0 0>" + path(target) + c.index + ":3");
    EXPECT_EQ(consolestate.activeparm, 95);
    EXPECT_EQ(knob->scale, 3.0);
    // Work strip 1's knob takes the target without naming.
    message("Wknobs0 1>" + path(target) + c.index + ":1");
    EXPECT_EQ(other->target, target);
    EXPECT_EQ(consolestate.activeparm, 95);
  }
}

// Kpress on the name pages: the keys that move, delete and leave, with the name cursor's
// output (queued when its value changes, or for 0x802E always: the name was redrawn).
TEST_F(GraphicConsoleMessages, NamePageKeys) {
  struct KEY {
    const char* key;
    const char* before;
    int cursor;
    const char* after;
    int cursorafter;
    bool queued;
    int page;  // the page state after (13 unchanged)
    std::vector<std::string> calls;
  };
  const std::string hundred(100, 'x');
  const std::string cuelist = "draw " + std::to_string(int(DRAW_CUELIST)) + " 0";
  const std::string setpage = "draw " + std::to_string(int(DRAW_FILEPAGE)) + " 0";
  const KEY cases[] = {
      {"802e", "ABC", 1, "AC", 1, true, 13, {}},
      {"802E", "ABC", 3, "ABC", 3, true, 13, {}},
      {"8027", "ABC", 1, "ABC", 2, true, 13, {}},
      {"8027", "ABC", 3, "ABC", 3, false, 13, {}},
      {"8027", hundred.c_str(), 99, hundred.c_str(), 100, true, 13, {}},
      {"8027", hundred.c_str(), 100, hundred.c_str(), 100, false, 13, {}},
      // Back on the cue name page keeps the name and shows the cue list.
      {"800d", "ABC", 1, "ABC", 1, false, 6, {cuelist, "view 9"}},
      // Escape: the set page drawn, on page view 13.
      {"801b", "ABC", 1, "ABC", 1, false, 16, {setpage, "view 13"}},
  };
  for (const KEY& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.cursor));
    {
      COREHOLD hold;
      consolestate.page = 13;
      consolestate.fmode = 13;
      std::snprintf(consolestate.dovraname, sizeof consolestate.dovraname, "%s", c.before);
      consolestate.namecursor = c.cursor;
    }
    name()->change(c.cursor, SRC_UI);
    namequeued();
    pages.calls.clear();
    message(std::string("Kpress ") + c.key);
    EXPECT_EQ(std::string(consolestate.dovraname), c.after);
    EXPECT_EQ(consolestate.namecursor, c.cursorafter);
    EXPECT_EQ(name()->getvalue(), c.cursorafter);
    EXPECT_EQ(namequeued(), c.queued);
    EXPECT_EQ(consolestate.page, c.page);
    EXPECT_EQ(consolestate.fmode, c.page);
    EXPECT_EQ(pages.calls, c.calls);
  }
}

// The keep-alive: "Dovra " sets the time (and the address when it parses); a console silent
// for more than 10 s is dropped, on an idle pass of the Out thread only.
TEST_F(GraphicConsoleMessages, SilentConsoleIsDroppedOnIdlePassesOnly) {
  GRCTHREAD& g = core->grclinks.consoles[0];
  const int64_t heard = fakenow.load();
  message("Dovra 127.0.0.7:1");
  EXPECT_EQ(g.lastkeepalive.load(), heard);
  EXPECT_EQ(g.announced.load(), paneltest::address("127.0.0.7"));
  fakenow += paneltest::seconds(1);
  message("Dovra 127.0.0.8");  // no number: the address stays, the time is taken
  EXPECT_EQ(g.lastkeepalive.load(), fakenow.load());
  EXPECT_EQ(g.announced.load(), paneltest::address("127.0.0.7"));
  struct PASS {
    bool idle;
    int64_t after;  // ticks since the last keep-alive
    bool dropped;
  };
  const int64_t ten = paneltest::seconds(10);
  for (const PASS& p : {PASS{true, ten, false}, PASS{false, ten + paneltest::seconds(50), false},
                        PASS{true, ten + 1, true}}) {
    SCOPED_TRACE(std::to_string(p.idle) + " " + std::to_string(p.after));
    g.connected.store(1);
    g.announced.store(paneltest::address("127.0.0.7"));
    g.lastkeepalive.store(heard);
    grcpass(*core, p.idle, heard + p.after);
    EXPECT_EQ(g.connected.load(), p.dropped ? 0 : 1);
    EXPECT_EQ(g.announced.load(), p.dropped ? 0u : paneltest::address("127.0.0.7"));
  }
  g.connected.store(0);
}

// A recall output's item: its format with section and strip, the held recall value, for the
// display of that section number; without a format nothing is sent.
class RecorderItems : public paneltest::PANELFIXTURE {};

TEST_F(RecorderItems, ARecallOutputSendsItsHeldValueAndNothingWithoutAFormat) {
  build(CONSOLE, false);
  AOBJECT_RECALLITEM item;
  auto* out = static_cast<SUBOBJECT_XORV_RCOUT*>(newsubobject(SUBOBJ_XORV_RCOUT));
  item.addsubobject(out);
  out->p1 = 1;
  out->p2 = 3;
  out->id = "R%dc%d";
  item.pendingvalue = 5;
  char text[1024] = {};
  int section = 0;
  EXPECT_TRUE(softorvitem(*core, out, text, sizeof text, &section));
  EXPECT_STREQ(text, "R1c3=5;");
  EXPECT_EQ(section, -2);
  out->id = "";
  EXPECT_FALSE(softorvitem(*core, out, text, sizeof text, &section));
  EXPECT_STREQ(text, "");
  // The sends: nothing without a client, nor to a display or console the core lacks.
  EXPECT_FALSE(core->softorvsend(0, "L0=1;"));
  EXPECT_FALSE(core->softorvsend(3, "L0=1;"));
  EXPECT_FALSE(core->grcsend(0, "XmS\"M:,E:0,;"));
  EXPECT_FALSE(core->grcsend(2, "XmS\"M:,E:0,;"));
}

class CompanionMT : public paneltest::PANELFIXTURE {
 protected:
  void SetUp() override {
    // The allowed peer networks are the default ones (loopback among them) unless a test
    // sets them.
    unsetenv("KVX_NET_PEERNETS");
    PANELFIXTURE::SetUp();
    workingconfig.recorderlayers = 3;
    workingconfig.recorderchannels = 48;
    capturedebug();
  }
  void TearDown() override {
    peer.stop();
    second.stop();
    PANELFIXTURE::TearDown();
    // Once the links' threads have ended (they read it at each accept).
    unsetenv("KVX_NET_PEERNETS");
  }
  VORTHANE& console() {
    build(CONSOLE, true);
    while (core->queues.orvqueue.pop() != nullptr) {
    }
    while (core->queues.grcqueue.pop() != nullptr) {
    }
    EXPECT_TRUE(peer.start());
    return *core;
  }
  // The port of display or graphic console n, once its server listens (its thread starts
  // with the core and may not have run yet).
  int orvport(int n) {
    EXPECT_TRUE(eventually([&] { return core->softorv.displays[n].listening.load() != 0; }));
    return port(SOFTORV_PORT + n);
  }
  int grcport(int n) {
    EXPECT_TRUE(eventually([&] { return core->grclinks.consoles[n].listening.load() != 0; }));
    return port(GRC_PORT + n);
  }
  bool send(COMPANIONPEER& p, const std::string& text, const std::vector<int>& splits = {}) {
    return p.send(text, splits);
  }
  static int count(const std::vector<JSON>& events, const std::string& text) {
    int n = 0;
    for (const JSON& e : events)
      if (e["event"].text == "item" && e["text"].text == text) n++;
    return n;
  }
  // The item came, in any order with the others (a resend's items follow the Out queue,
  // where an output already queued keeps its place).
  static bool seen(COMPANIONPEER& p, const std::string& text) {
    return eventually([&] { return count(p.all(), text) > 0; }, 10000);
  }
  // The display is active once the core has its address.
  bool active(int n) {
    return eventually([&] { return core->softorv.displays[n].active.load() != 0; });
  }

  COMPANIONPEER peer;
  COMPANIONPEER second;
};

TEST_F(CompanionMT, AnnouncedDisplayGetsItsStripsMapsAndAFullResend) {
  paneltest::showncategory = 32;
  console();
  object("ORV/CHAN/LEVEL", 1, 5)->change(300, SRC_UI);
  object("MONORV/SCROLL", 1)->change(4, SRC_UI);
  ASSERT_TRUE(peer.connect(orvport(1)));
  // The announcement split in three segments, the second command as well.
  ASSERT_TRUE(send(peer, "SoftOrv 1. 127.0.0.9:1 0:24:0,24:24:48;SOGro", {5, 20}));
  ASSERT_TRUE(active(1));
  EXPECT_EQ(core->softorv.displays[1].section.load(), 1);
  for (int d = 0; d < 240; d++) {
    SCOPED_TRACE(d);
    EXPECT_EQ(core->softorv.valuemap[1][d].load(), d < 48 ? 1 : -1);
    EXPECT_EQ(core->softorv.selectmap[1][d].load(), d < 24 || (d >= 48 && d < 72) ? 1 : -1);
    EXPECT_EQ(core->softorv.valuemap[0][d].load(), -1);
  }
  EXPECT_EQ(core->softorv.selectdisplay(1, 50), 1);
  // The full resend of section 1 and MONORV, byte-exact, p3 above nothing.
  EXPECT_TRUE(seen(peer, "A1c5L7=300;"));
  EXPECT_TRUE(seen(peer, "A1c71S0=0;"));
  EXPECT_TRUE(seen(peer, "z0c1=4;"));
  EXPECT_EQ(count(peer.all(), "A0c5L7=0;"), 0) << "section 0 is not this display's";
  // The rest of the split command comes; a later announcement of section 0 keeps section 1.
  ASSERT_TRUE(send(peer, "up 1 3;SoftOrv 0 127.0.0.9:1 0:24:0;"));
  EXPECT_TRUE(peer.item("A1c0G0=3;"));
  ASSERT_TRUE(send(peer, "SOGroup 1 4;"));
  EXPECT_TRUE(peer.item("A1c0G0=4;"));
  EXPECT_EQ(core->softorv.displays[1].section.load(), 1);
  EXPECT_EQ(core->softorv.valuemap[1][30].load(), 1) << "the second range stays as it was";
  // The refresh (every 10 s; the first went out before the display came): the strips, then
  // layers, channels and meter mode; the modify and layer items go at once.
  fakenow += seconds(5);
  ASSERT_TRUE(send(peer, "SoftOrv 1 127.0.0.9:1;SOGroup 1 9;"));
  ASSERT_TRUE(peer.item("A1c0G0=9;"));
  const int strips = count(peer.all(), "V0c47X=1;");
  const int layers = count(peer.all(), "l1=3;W1=48;F1=0;");
  fakenow += seconds(5.5);
  core->orvoutevent.set();
  EXPECT_TRUE(eventually([&] {
    auto all = peer.all();
    return count(all, "V0c47X=1;") > strips && count(all, "l1=3;W1=48;F1=0;") > layers;
  }));
  EXPECT_EQ(count(peer.all(), "C1=0;"), 1);
  EXPECT_EQ(count(peer.all(), "L1=0;"), 1);
  EXPECT_EQ(count(peer.all(), "V0c48X=1;"), 0);

  EXPECT_TRUE(debugged(32, "SoftOrv 1. 127.0.0.9:1 0:24:0,24:24:48"));
}

// A display that gives no address takes no strips from the display that shows them: the maps
// keep that display's, and the 10-second refresh lists the strips to it alone.
TEST_F(CompanionMT, ADisplayWithoutAnAddressTakesNoStripsFromAnActiveOne) {
  console();
  AOBJECT* group = object("ORV/GROUPMODE", 0);
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(second.connect(orvport(1)));
  ASSERT_TRUE(send(second, "SoftOrv 0 127.0.0.9:1 0:8:0;"));
  ASSERT_TRUE(active(1));
  ASSERT_TRUE(peer.connect(orvport(0)));
  ASSERT_TRUE(send(peer, "SoftOrv 0 0.0.0.0:1 0:8:0;SOGroup 0 5;"));
  ASSERT_TRUE(eventually([&] { return group->getvalue() == 5; }));
  EXPECT_EQ(core->softorv.displays[0].active.load(), 0u);
  for (int d = 0; d < 9; d++) {
    SCOPED_TRACE(d);
    EXPECT_EQ(core->softorv.valuemap[0][d].load(), d < 8 ? 1 : -1);
    EXPECT_EQ(core->softorv.selectmap[0][d].load(), d < 8 ? 1 : -1);
  }
  EXPECT_TRUE(second.item("A0c0G0=5;"));
  // Both keep announcing; the refresh after 10 s. The second's announcement is handled on its
  // own connection: the clock goes on only once it is (a pass that ran first would drop that
  // display as silent for 10.5 s).
  fakenow += seconds(5);
  ASSERT_TRUE(send(second, "SoftOrv 0 127.0.0.9:1 0:8:0;"));
  const auto& heard = core->softorv.displays[1].laststatus;
  ASSERT_TRUE(eventually([&] { return heard.load() == fakenow.load(); }))
      << "the second display's announcement was not handled; its last at "
      << heard.load() << ", the clock at " << fakenow.load();
  ASSERT_TRUE(send(peer, "SoftOrv 0 0.0.0.0:1 0:8:0;SOGroup 0 6;"));
  ASSERT_TRUE(second.item("A0c0G0=6;"));
  const int strips = count(second.all(), "V0c7X=1;");
  fakenow += seconds(5.5);
  core->orvoutevent.set();
  EXPECT_TRUE(eventually([&] { return count(second.all(), "V0c7X=1;") > strips; }));
  EXPECT_EQ(count(peer.all(), "V0c7X=1;"), 0);
  EXPECT_EQ(count(peer.all(), "A0c0G0=6;"), 0);
  EXPECT_EQ(core->softorv.valuemap[0][7].load(), 1);
}

TEST_F(CompanionMT, CommandsMalformedIgnoredAndTheirEffects) {
  consoleoptions.orvlayerkeys = 1;  // layer keys past the first work (read by the In thread)
  console();
  AOBJECT* group = object("ORV/GROUPMODE", 0);
  ASSERT_TRUE(peer.connect(orvport(0)));
  // 0.0.0.0 never makes a display active.
  ASSERT_TRUE(send(peer, "SoftOrv 0 0.0.0.0:1 0:8:0;SOGroup 0 1;"));
  ASSERT_TRUE(eventually([&] { return group->getvalue() == 1; }));
  EXPECT_EQ(core->softorv.displays[0].active.load(), 0u);
  EXPECT_EQ(core->softorv.valuemap[0][0].load(), -1);

  // A malformed command ends the handling of its receive: the command before it is applied,
  // the announcement after it in the same receive is lost.
  const std::vector<std::string> malformed = {"SoftOrv 2 127.0.0.9:1 0:8:0", "SoftOrv x 1:1",
                                             "SoftOrv 0 127.0.0.9", "SOGroup 7 1",
                                             "SOGroup 0", "SOChan 0 x", "SoftOrv 0 1.2.3:1"};
  int value = 2;
  for (const std::string& bad : malformed) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(send(peer, "SOGroup 0 " + std::to_string(value) + ";" + bad +
                               ";SoftOrv 0 127.0.0.9:1 0:8:0;"));
    EXPECT_TRUE(eventually([&] { return group->getvalue() == value; }));
    value++;
  }
  // A later receive is handled whole again; by then every announcement above would have been.
  ASSERT_TRUE(send(peer, "SOGroup 0 15;"));
  ASSERT_TRUE(eventually([&] { return group->getvalue() == 15; }));
  EXPECT_EQ(core->softorv.displays[0].active.load(), 0u);
  EXPECT_EQ(core->softorv.valuemap[0][0].load(), -1);

  // '*' holds the meters; '$' sets the zoom of the three scroll objects.
  ASSERT_TRUE(send(peer, "SoftOrv 0* 127.0.0.9:1 $7 0:8:0;"));
  ASSERT_TRUE(active(0));
  EXPECT_EQ(consolestate.meterhold.load(), 1);
  EXPECT_EQ(consolestate.meterholdtime.load(), fakenow.load());
  EXPECT_TRUE(eventually([&] { return object("MONORV/SCROLL", 2)->getvalue() == 7; }));
  EXPECT_EQ(core->softorv.valuemap[0][7].load(), 0);
  EXPECT_EQ(core->softorv.valuemap[0][8].load(), -1);
  ASSERT_TRUE(send(peer, "SoftOrv 0 127.0.0.9:1 0:8:0;"));
  EXPECT_TRUE(eventually([] { return consolestate.meterhold.load() == 0; }));

  // A layer beyond the configured three is ignored; a known one is pressed.
  ASSERT_TRUE(send(peer, "SOLayer 0 5;SOGroup 0 12;"));
  ASSERT_TRUE(peer.item("A0c0G0=12;"));
  EXPECT_EQ(object("ORV/LAYER", 0, 5)->getvalue(), 0);
  EXPECT_EQ(count(peer.all(), "A0c5Y0=1;"), 0);
  // Layer 2 is pressed (its key lights, the section's layer becomes 2) and section 0's outputs
  // are sent again (the group mode a second time).
  EXPECT_EQ(count(peer.all(), "A0c0G0=12;"), 1);
  ASSERT_TRUE(send(peer, "SOLayer 0 2;"));
  EXPECT_TRUE(peer.item("A0c2Y0=1;"));
  EXPECT_EQ(object("ORV/LAYER", 0, 2)->getvalue(), 1);
  EXPECT_TRUE(eventually([&] { return count(peer.all(), "L0=2;") == 1; }))
      << "the section's layer, as the display is told";
  EXPECT_TRUE(eventually([&] { return count(peer.all(), "A0c0G0=12;") == 2; }));
}

TEST_F(CompanionMT, SilentDisplayIsDroppedAndComesBack) {
  console();
  ASSERT_TRUE(peer.connect(orvport(2)));
  // The group change comes after the announcement is handled whole.
  ASSERT_TRUE(send(peer, "SoftOrv 0 127.0.0.9:1 0:4:0;SOGroup 0 1;"));
  ASSERT_TRUE(peer.item("A0c0G0=1;"));
  // 9.5 s after the announcement the display stays.
  fakenow += seconds(9.5);
  core->orvoutevent.set();
  ASSERT_TRUE(send(peer, "SOGroup 0 2;"));
  ASSERT_TRUE(peer.item("A0c0G0=2;"));
  EXPECT_NE(core->softorv.displays[2].active.load(), 0u);
  // 10.5 s: dropped, the maps cleared, the connection closed.
  fakenow += seconds(1.0);
  core->orvoutevent.set();
  ASSERT_TRUE(peer.closed());
  EXPECT_EQ(core->softorv.displays[2].active.load(), 0u);
  EXPECT_EQ(core->softorv.valuemap[0][0].load(), -1);
  // A new connection is served as the first.
  ASSERT_TRUE(peer.connect(orvport(2)));
  ASSERT_TRUE(send(peer, "SoftOrv 0 127.0.0.9:1 0:4:0;"));
  ASSERT_TRUE(active(2));
  EXPECT_TRUE(peer.item("A0c3S0=0;"));
  // It is told the layer again at once (the layer has not changed): one "L" per connection,
  // ahead of the resend.
  EXPECT_EQ(count(peer.all(), "L0=0;"), 2);
  // The client closes: the display is no longer active, its map entries go.
  ASSERT_TRUE(peer.close());
  EXPECT_TRUE(eventually([&] { return core->softorv.valuemap[0][0].load() == -1; }));
  EXPECT_EQ(core->softorv.displays[2].active.load(), 0u);
}

// The recorder-monitor keys follow the display as its link keeps it: with no display
// connected key i is recorder strip i; once a display has announced the range 10:4:0 its key
// 2 is strip 12; when it has gone, strip 2 again.
TEST_F(CompanionMT, MonitorKeysFollowTheAnnouncedDisplay) {
  workingconfig.recorderchannels = 240;  // the keys act only with 240 recorder channels
  console();
  AOBJECT* key = object("MONORV/CHAN/SEL", 2);
  ASSERT_NE(key, nullptr);
  // The touch lamps of strips 2 and 12 while the key is held (the strip key pressed lights
  // its lamp).
  const auto held = [&] {
    key->press(SRC_INTERN);
    const std::pair<int32_t, int32_t> lit(object("ORV/CHAN/TOUCHED", 0, 2)->getvalue(),
                                          object("ORV/CHAN/TOUCHED", 0, 12)->getvalue());
    key->release(SRC_INTERN);
    return lit;
  };
  EXPECT_EQ(held(), std::make_pair(1, 0)) << "no display: the key's own strip";
  ASSERT_TRUE(peer.connect(orvport(0)));
  ASSERT_TRUE(send(peer, "SoftOrv 0 127.0.0.9:1 10:4:0;"));
  ASSERT_TRUE(active(0));
  EXPECT_EQ(held(), std::make_pair(0, 1)) << "the display's range: strip 10 + 2";
  ASSERT_TRUE(peer.close());
  ASSERT_TRUE(eventually([&] { return core->softorv.displays[0].connected.load() == 0; }));
  EXPECT_EQ(held(), std::make_pair(1, 0)) << "the display gone: the key's own strip again";
}

// A strip's text goes to the displays of its section, and only while some display shows the
// strip; a recalled value goes to the display whose number the output names, whatever
// section that display shows.
TEST_F(CompanionMT, TextAndRecallItemsReachTheirDisplays) {
  console();
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(peer.connect(orvport(0)));
  ASSERT_TRUE(second.connect(orvport(1)));
  ASSERT_TRUE(send(peer, "SoftOrv 1 127.0.0.9:1 0:4:0;"));
  ASSERT_TRUE(send(second, "SoftOrv 0 127.0.0.9:1 0:4:0;"));
  ASSERT_TRUE(active(0));
  ASSERT_TRUE(active(1));
  object("ORV/CHAN/NAME", 1, 10)->changetext("Far", SRC_UI);  // no display shows strip 10
  object("ORV/CHAN/NAME", 1, 2)->changetext("Vox;1", SRC_UI);
  object("ORV/CHAN/NAME", 0, 3)->changetext("Gtr", SRC_UI);
  EXPECT_TRUE(peer.item("N1c2\"Vox;1;"));
  EXPECT_TRUE(second.item("N0c3\"Gtr;"));
  // A recall item (no dictionary item has the class: made here) with a recall output of
  // section 1, strip 4: display 1 (section 0) receives it, display 0 (section 1) does not.
  auto item = std::make_unique<AOBJECT_RECALLITEM>();
  item->type = typeofpath("ORV/CHAN/LEVEL");
  auto* recall = static_cast<SUBOBJECT_XORV_RCOUT*>(newsubobject(SUBOBJ_XORV_RCOUT));
  recall->id = "R%dc%d";
  recall->p1 = 1;
  recall->p2 = 4;
  item->addsubobject(recall);
  item->change(3, SRC_UI);  // not a recall: nothing
  item->change(5, SRC_RECALL);
  EXPECT_TRUE(second.item("R1c4=5;"));
  // The end marks: what came before them on each connection has arrived.
  object("ORV/CHAN/NAME", 1, 2)->changetext("End", SRC_UI);
  object("ORV/CHAN/NAME", 0, 3)->changetext("End", SRC_UI);
  ASSERT_TRUE(peer.item("N1c2\"End;"));
  ASSERT_TRUE(second.item("N0c3\"End;"));
  EXPECT_EQ(count(peer.all(), "N1c10\"Far;"), 0);
  EXPECT_EQ(count(peer.all(), "N0c3\"Gtr;"), 0);
  EXPECT_EQ(count(second.all(), "N1c2\"Vox;1;"), 0);
  EXPECT_EQ(count(peer.all(), "R1c4=5;"), 0);
  EXPECT_EQ(count(second.all(), "R1c4=3;"), 0);
  EXPECT_EQ(count(peer.all(), "R1c4=3;"), 0);
}

TEST_F(CompanionMT, ChannelSelectWaitsForAnIdleConsoleWithTheChairKey) {
  workingconfig.zembo = 1;  // the deferred select goes to section 0
  console();
  // A graphic console sees every press and release of the select keys (the repeat outputs
  // of their strips' TOUCHED lamps, which follow the hand on the key).
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(second.connect(grcport(0)));
  // Served once the status item comes (a client may wait in the backlog while the core
  // starts).
  ASSERT_NE(second.itemstarting("XmS").kind, JSON::NONE);
  ASSERT_TRUE(peer.connect(orvport(0)));
  ASSERT_TRUE(send(peer, "SoftOrv 1 127.0.0.9:1 0:72:0;"));
  ASSERT_TRUE(active(0));
  // Chair off: pressed and released at once in the section asked for.
  ASSERT_TRUE(send(peer, "SOChan 1 5;"));
  EXPECT_TRUE(second.item("s1c5=1;"));
  EXPECT_TRUE(second.item("s1c5=0;"));
  // Chair on, idle: the select thread presses, in section 0 on this console.
  object("MONLOWER/CHAIR")->change(1, SRC_UI);
  ASSERT_TRUE(send(peer, "SOChan 1 6;"));
  EXPECT_TRUE(second.item("s0c6=1;"));
  EXPECT_TRUE(second.item("s0c6=0;"));
  // Chair on, busy (an automation mode chosen): at once again.
  locked([] { return consolestate.automodesel = 2; });
  ASSERT_TRUE(send(peer, "SOChan 1 7;"));
  EXPECT_TRUE(second.item("s1c7=1;"));
  EXPECT_EQ(count(second.all(), "s0c6=1;"), 1);
  EXPECT_EQ(count(second.all(), "s0c7=1;"), 0);
}

TEST_F(CompanionMT, GraphicConsoleValueTextAndRepeatItems) {
  console();
  AOBJECT* level = object("WORK/CHAN/LEVEL", 0);
  level->changeflag(0, SRC_UI);
  ASSERT_TRUE(peer.connect(grcport(0)));
  // The full state at accept, then the status item every pass.
  ASSERT_TRUE(peer.item("a0c5L=0;"));
  EXPECT_TRUE(peer.itemstarting("XmS\"M:").kind != JSON::NONE);
  // Two changes before a pass: one item with the later value; repeats go one by one. The
  // queue's lock (taken after the console lock, as a change takes it) keeps the Out thread's
  // pop from falling between the two changes: it would send 11 on its own.
  {
    COREHOLD hold;
    SCOPEDLOCK queue(core->queues.grcqueue.lock);
    level->change(11, SRC_UI);
    level->change(12, SRC_UI);
  }
  ASSERT_TRUE(peer.item("a0c5L=12;"));
  EXPECT_TRUE(eventually([&] {
    auto all = peer.all();
    return count(all, "r0L=5.5;") == 1 && count(all, "r0L=6.0;") == 1;
  }));
  EXPECT_EQ(count(peer.all(), "a0c5L=11;"), 0);
  // The flag byte set: '@' before the value, on the repeat output's item as well (its flag
  // change reaches the console once, with the value it stands at).
  level->changeflag(1, SRC_UI);
  EXPECT_TRUE(eventually([&] {
    auto all = peer.all();
    return count(all, "a0c5L=@12;") == 1 && count(all, "r0L=@6.0;") == 1;
  })) << "the flag change of both outputs";
  ASSERT_TRUE(peer.item("a0c5L=@12;"));
  // Text mode: ';' in the text becomes a blank.
  object("SELECT/INSVIEW/TITLE")->changetext("Take;1", SRC_UI);
  EXPECT_TRUE(peer.item("N0\"Take 1;"));
}

TEST_F(CompanionMT, GraphicConsoleMessagesKeysAndKnobs) {
  console();
  ASSERT_TRUE(peer.connect(grcport(0)));
  ASSERT_TRUE(peer.itemstarting("XmS").kind != JSON::NONE);
  // An assignment applied with source GRC.
  char path[64] = {};
  core->pathname(path, sizeof path, object("WORK/CHAN/LEVEL", 0));
  ASSERT_TRUE(send(peer, std::string(path) + "=300;"));
  EXPECT_TRUE(eventually([&] { return object("WORK/CHAN/LEVEL", 0)->getvalue() == 300; }));
  // Kpress on page 13 inserts, on page 2 not.
  locked([] { return consolestate.page = 13; });
  ASSERT_TRUE(send(peer, "Kpress 41;Kpress 42;Kpress 8025;Kpress 8008;"));
  EXPECT_TRUE(eventually([] { return locked([] { return std::string(consolestate.dovraname); }) == "B"; }));
  EXPECT_EQ(locked([] { return consolestate.namecursor; }), 0);
  // The printable keys of the single-byte text below 0x100 go in, other codes and the
  // characters a file name cannot hold do not; "Kpress 5a" (Z) ends each case.
  struct KEYCASE {
    const char* key;
    const char* name;
  };
  for (const KEYCASE& k : {KEYCASE{"e9", "\xE9Z"}, KEYCASE{"ff", "\xFFZ"}, KEYCASE{"a0", "\xA0Z"},
                           KEYCASE{"7e", "~Z"}, KEYCASE{"7f", "Z"}, KEYCASE{"80", "Z"},
                           KEYCASE{"9f", "Z"}, KEYCASE{"1f", "Z"}, KEYCASE{"3f", "Z"}}) {
    SCOPED_TRACE(k.key);
    locked([] {
      consolestate.dovraname[0] = 0;
      return consolestate.namecursor = 0;
    });
    ASSERT_TRUE(send(peer, std::string("Kpress ") + k.key + ";Kpress 5a;"));
    EXPECT_TRUE(eventually([] {
      return locked([] { return std::string(consolestate.dovraname); }).find('Z') != std::string::npos;
    }));
    EXPECT_EQ(locked([] { return std::string(consolestate.dovraname); }), k.name);
  }
  locked([] {
    std::strcpy(consolestate.dovraname, "B");
    return consolestate.namecursor = 0;
  });
  locked([] { return consolestate.page = 2; });
  ASSERT_TRUE(send(peer, "Kpress 43;Dovra 127.0.0.9:1;"));
  EXPECT_TRUE(eventually([&] { return core->grclinks.consoles[0].announced.load() != 0; }));
  EXPECT_EQ(locked([] { return std::string(consolestate.dovraname); }), "B");
  EXPECT_EQ(core->grclinks.consoles[0].announced.load(), paneltest::address("127.0.0.9"));

  // Vknobs: a '+' plug-in parameter target selects its row; a factor each.
  auto* knob0 = dynamic_cast<AOBJECT_HKLKNOB*>(object("HKILPANEL/CTRL/KNOB", 0, 0));
  auto* knob1 = dynamic_cast<AOBJECT_HKLKNOB*>(object("HKILPANEL/CTRL/KNOB", 1, 0));
  ASSERT_NE(knob0, nullptr);
  ASSERT_NE(knob1, nullptr);
  core->pathname(path, sizeof path, object("SELECT/INSERT/PARM", 0, 3));
  ASSERT_TRUE(send(peer, std::string("Vknobs 0>") + path + ":+2.5,1>,;"));
  AOBJECT* parm = object("SELECT/INSERT/PARM", 0, 3);
  EXPECT_TRUE(eventually([&] { return locked([&] { return knob0->target; }) == parm; }));
  EXPECT_EQ(locked([&] { return knob0->scale; }), 2.5);
  EXPECT_EQ(locked([&] { return knob1->target; }), nullptr);
  EXPECT_EQ(locked([] { return consolestate.insparmsel; }), 3);
  // A factor that is no finite number ends the list where it stands: knob 1 takes its entry,
  // knob 0 keeps what it had.
  char path2[64] = {};
  core->pathname(path2, sizeof path2, object("SELECT/INSERT/PARM", 0, 2));
  AOBJECT* parm2 = object("SELECT/INSERT/PARM", 0, 2);
  for (const char* factor : {"inf", "nan", "1e999", "-1e999"}) {
    locked([&] { return knob1->target = nullptr; });
    ASSERT_TRUE(send(peer, std::string("Vknobs 1>") + path2 + ":3,0>" + path + ":" + factor + ";"));
    EXPECT_TRUE(eventually([&] { return locked([&] { return knob1->target; }) == parm2; })) << factor;
    EXPECT_EQ(locked([&] { return knob1->scale; }), 3.0);
    EXPECT_EQ(locked([&] { return knob0->target; }), parm) << factor;
    EXPECT_EQ(locked([&] { return knob0->scale; }), 2.5) << factor;
  }
  // No target in the whole list: every knob follows its function knob.
  ASSERT_TRUE(send(peer, "Vknobs 1>;"));
  EXPECT_TRUE(eventually([&] { return locked([&] { return knob0->target; }) == core->rootobject; }));
  EXPECT_EQ(locked([&] { return knob1->target; }), core->rootobject);

  // Wknobs 1 with one graphic console: ignored; Wknobs 0 sets the target.
  auto* wknob = dynamic_cast<AOBJECT_HKLWKNOB*>(object("HKILPANEL/WORKCTRL/KNOB", 0, 0));
  ASSERT_NE(wknob, nullptr);
  core->pathname(path, sizeof path, object("WORK/CHAN/LEVEL", 0));
  ASSERT_TRUE(send(peer, std::string("Wknobs1 0>") + path + ":3;Dovra 127.0.0.7:1;"));
  EXPECT_TRUE(eventually([&] {
    return core->grclinks.consoles[0].announced.load() == paneltest::address("127.0.0.7");
  }));
  EXPECT_EQ(locked([&] { return wknob->target; }), nullptr);
  ASSERT_TRUE(send(peer, std::string("Wknobs0 0>") + path + "(2):4;"));
  AOBJECT* level = object("WORK/CHAN/LEVEL", 0);
  EXPECT_TRUE(eventually([&] { return locked([&] { return wknob->target; }) == level; }));
  EXPECT_EQ(locked([&] { return wknob->subindex; }), 2);
  EXPECT_EQ(locked([&] { return wknob->scale; }), 4.0);
}

TEST_F(CompanionMT, StatusItemAndTheCommandListAgainAfterAReconnect) {
  console();
  core->dawip.store(paneltest::address("127.1.2.3"));
  {
    COREHOLD hold;
    consolestate.guiflavour = "STD";
  }
  locked([] { return consolestate.page = 13; });
  core->engine.store(new KEYENGINE);
  core->grclinks.requestlist();
  ASSERT_TRUE(peer.connect(grcport(0)));
  EXPECT_TRUE(peer.item("XmS\"M:sck,E:7f010203,F:STD,;"));
  ASSERT_TRUE(peer.item("$PPC 0,3584:Play;"));
  ASSERT_TRUE(peer.item("$PPC 2,3586:Rec;"));
  ASSERT_TRUE(peer.item("$PPC 3;"));
  // The Out thread can send the list to the console just accepted before the accept asks for
  // it again; then it goes out once more, and the state ends as sent.
  EXPECT_TRUE(eventually([&] { return core->grclinks.state() == GRCLIST_SENT; }))
      << "the list's state: " << core->grclinks.state();
  ASSERT_TRUE(peer.close());
  ASSERT_TRUE(peer.closed());
  ASSERT_TRUE(peer.connect(grcport(0)));
  EXPECT_TRUE(peer.item("$PPC 1,3585:Stop;"));
  EXPECT_TRUE(peer.item("$PPC 3;"));
}

TEST_F(CompanionMT, PeerFromARefusedNetworkIsClosedAtOnce) {
  setenv("KVX_NET_PEERNETS", "127.0.0.1/32", 1);
  console();
  ASSERT_TRUE(peer.connect(grcport(0), "127.0.0.9"));
  EXPECT_TRUE(peer.closed());
  EXPECT_TRUE(eventually(
      [] { return nettest::traced().find("Companion peer 127.0.0.9 refused") != std::string::npos; }));
  EXPECT_EQ(core->grclinks.consoles[0].connected.load(), 0);
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(second.connect(grcport(0), "127.0.0.1"));
  EXPECT_TRUE(second.itemstarting("XmS").kind != JSON::NONE);
}

// A graphic console that connects while the console program is still starting waits in the
// backlog and is served once the core is ready, with the full state.
TEST_F(CompanionMT, GraphicConsoleConnectingWhileTheCoreStartsIsServedWhenReady) {
  makecore(true, false);
  ASSERT_TRUE(peer.start());
  ASSERT_TRUE(peer.connect(grcport(0)));
  EXPECT_EQ(core->grclinks.consoles[0].connected.load(), 0) << "not served before the core";
  LINESOURCE source(CONSOLE);
  core->parse(source);
  core->start();
  EXPECT_NE(peer.itemstarting("a0c5L=").kind, JSON::NONE);
  EXPECT_NE(peer.itemstarting("XmS").kind, JSON::NONE);
}

// The demo console shows its recorder strips on a display and its channels on a graphic
// console.
TEST_F(CompanionMT, DemoConsoleFeedsBothCompanions) {
  buildfolder(KVX_DEMO, true);
  ASSERT_TRUE(peer.start());
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(peer.connect(orvport(0)));
  ASSERT_TRUE(send(peer, "SoftOrv 0 127.0.0.9:1 0:16:0;"));
  ASSERT_TRUE(active(0));
  EXPECT_TRUE(peer.item("A0c3L0=0;"));
  object("ORV/CHAN/LEVEL", 0, 3)->change(700, SRC_UI);
  EXPECT_TRUE(peer.item("A0c3L0=700;"));
  // The mix channels are not part of the full state a graphic console gets at once: their
  // changes are.
  ASSERT_TRUE(second.connect(grcport(0)));
  ASSERT_NE(second.itemstarting("XmS").kind, JSON::NONE);
  object("MIX/CHAN/LEVEL", 2)->change(300, SRC_UI);
  EXPECT_TRUE(second.wait([](const JSON& e) {
    return e["text"].text == "Mc2L=300;" || e["text"].text == "Mc2L=@300;";
  }).kind != JSON::NONE);
  object("MIX/CHAN/SOLO", 2)->change(1, SRC_UI);
  // '@' while the object carries its flag (every object does until the engine clears it).
  EXPECT_TRUE(second.wait([](const JSON& e) {
    return e["text"].text == "Mc2S=1;" || e["text"].text == "Mc2S=@1;";
  }).kind != JSON::NONE);
}

}  // namespace
