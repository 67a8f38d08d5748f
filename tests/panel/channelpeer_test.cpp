// End to end: the core started with its panel threads and an engine that the core creates
// at its init; the engine's text lines, posted on the engine's own thread, light a strip
// meter and rename a strip text, and the scripted panel unit 127.10.1.1 receives them as
// datagrams. Nothing the engine reported goes back to it.
#include <cstring>
#include <string>
#include <vector>

#include "core/engineiface.h"
#include "links/panel.h"
#include "tests/engine/enginefakes.h"
#include "tests/panel/panelfixture.h"
#include "tests/panel/peer.h"

namespace {

using namespace paneltest;

// Channel 0 on work strip 0 and recorder strip 0; unit 1.1 shows the work strip's meter at
// 100, its strip text at 10 and the recorder strip's meter at 200.
const char* CONSOLE = R"(
MAPPINGS {
  TABLE LED ( count=12 ) {
    DATA "-120, -80, -60, -40, -30, -20, -12, -6, -2, 0, 6, 12"
  }
}
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=2 ) {
      OBJECT SELTYPE ( range=9 value=8 )
      OBJECT SELNO ( range=241 )
      OBJECT PICTURE
      OBJECT METER ( range=12 table=LED )
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=4 ) {
      OBJECT SEL ( range=2 )
      OBJECT INUSE ( range=2 value=1 )
      OBJECT RELIND ( range=2 )
      OBJECT CURRENT ( range=2 )
      OBJECT LOCKED ( range=2 )
      OBJECT MEMSTATE ( range=4 )
      OBJECT ON ( range=2 )
      OBJECT LEVEL ( range=1024 )
      OBJECT METER ( range=241 )
    }
  }
  SECTION ORV ( count=1 ) {
    SECTION CHAN ( count=4 ) {
      OBJECT SEL ( range=2 )
      OBJECT NAME
      OBJECT METER ( range=12 table=LED )
    }
  }
}
HARDWARE {
  SECTION WORK {
    SECTION CHAN {
      OBJECT PICTURE {
        OUT ( class=TEXT ip="1.1" addr=CHAN+10 id="0123456789" p1=1 p2=0 )
      }
      OBJECT METER {
        OUT ( class=INT ip="1.1" addr=CHAN+100 )
      }
    }
  }
  SECTION ORV {
    SECTION CHAN {
      OBJECT METER {
        OUT ( class=INT ip="1.1" addr=CHAN+200 )
      }
    }
  }
}
)";

// The engine: records the calls the console makes and, on its own thread once the console
// is ready, posts the lines it was given.
enginetest::ENGINELOG* enginelog = nullptr;
std::vector<std::string>* enginelines = nullptr;

int postlines(ENGCONTEXT* host, WORKTHRD*, void*) {
  for (const std::string& line : *enginelines) host->posttext(line.c_str(), 0);
  return 0;
}

void creator(ENGCONTEXT* host, int version) {
  if (version != ENGINE_IFACEVERSION) return;
  host->attachengine(new enginetest::RECORDINGENGINE(*enginelog));
  host->startthread("Test Engine", postlines, nullptr);
}

class ChannelPeerMT : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    linkhooks.activesensems = 60000;  // no active sense: the test sends the alive message
    enginelog = &log;
    enginelines = &lines;
  }
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
    enginelog = nullptr;
    enginelines = nullptr;
  }
  // The console with its network and the engine creator; the engine has been created.
  void start() {
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    installlinks(core->corethreads.roles);
    ASSERT_TRUE(mutex.take("tesk-instance"));
    setinstancemutex(&mutex);
    core->enginecreator = creator;
    core->init();
    ASSERT_TRUE(buildconsole(*core, CONSOLE));
    ASSERT_EQ(core->networkready, 1);
    ASSERT_TRUE(eventually([&] { return core->enginestarting.load() == 0; }));
    ASSERT_NE(core->engine, nullptr);
  }
  std::string path(const char* slashpath, int i1 = 0) {
    char text[64];
    core->pathname(text, sizeof text, object(slashpath, i1));
    return text;
  }
  // The characters of a text display message (after its four leading bytes).
  static std::string chars(const JSON& m) {
    std::string s;
    for (size_t i = 4; i < m["values"].size(); i++) s += char(m["values"][i].integer());
    return s;
  }

  enginetest::ENGINELOG log;
  std::vector<std::string> lines;
  PEER peer;
};

TEST_F(ChannelPeerMT, EngineLinesLightTheStripMetersAndRenameTheStripTexts) {
  consoleoptions.vfdname = 1;  // the strip texts show the channel names
  start();
  object("WORK/CHAN/SELTYPE", 0)->storevalue(CHANTYPE_CHANNEL);
  object("WORK/CHAN/SELNO", 0)->storevalue(1);
  object("MIX/CHAN/SEL", 0)->storevalue(1);
  lines = {path("MIX/CHAN/METER") + "=200", path("MIX/CHAN/CURRENT") + "\"Choir"};
  ASSERT_TRUE(peer.start("1.1", port(PORT_CONSOLEIN), "127.0.0.1"));
  peer.command("alive 1.1");
  ASSERT_TRUE(eventually([&] { return core->groupunit[1].load() == 1; }));

  core->setready(true);  // the engine's thread posts its lines now

  // 0 dB lights ten segments of the LED table (index 9) on both strips; the work strip's
  // text shows the new name. The unit's datagrams may carry several of them at once.
  int32_t workmeter = -1;
  int32_t orvmeter = -1;
  std::string name;
  auto arrived = [&] {
    for (const JSON& r : peer.all()) {
      if (r["to"].text != "1.1") continue;
      for (const JSON& m : r["messages"].items) {
        const long index = m["index"].integer();
        if (index == 100) workmeter = int32_t(m["values"][0].integer());
        if (index == 200) orvmeter = int32_t(m["values"][0].integer());
        if (index == 10) name = chars(m);
      }
    }
    return workmeter == 9 && orvmeter == 9 && name.find("Choir") != std::string::npos;
  };
  EXPECT_TRUE(eventually(arrived)) << "work strip meter " << workmeter << ", recorder strip meter "
                                   << orvmeter << ", strip text \"" << name << "\"";
  EXPECT_EQ(std::string(object("ORV/CHAN/NAME", 0, 0)->gettext()), "Choir");

  // Nothing went back to the engine.
  for (const std::string& call : log.take()) {
    EXPECT_EQ(call.rfind("set", 0), std::string::npos) << call;
  }
}

}  // namespace
