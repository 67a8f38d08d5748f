// The whole-strip copy's later steps: the channel title and plug-in names as texts, the aux
// destination names, the EQ display and the post-panel strip over the work strip; and the
// text objects' own text.
#include <string>

#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "mirrorfixture.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/pages.h"
#include "objects/mirror.h"
#include "objects/casts.h"

namespace {

// Two work strips with the members the later copy steps write, three ordinary channels
// with plug-ins, sends and EQ bands, a bus without any, eight post-panel strips and two
// fader panels.
std::string copytree() {
  const std::string members =
      "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
      "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=6 ) {\n"
         "   OBJECT SELTYPE\n   OBJECT SELNO\n   OBJECT PICTURE\n   OBJECT CURINSERT\n"
         "   SECTION INSERT ( count=3 ) {\n    OBJECT IDENT\n    OBJECT IDENTFOG\n   }\n"
         "   SECTION AUX {\n    OBJECT AUXSEL\n    OBJECT LEVELS ( count=3 )\n"
         "    OBJECT DESTS ( count=3 )\n    OBJECT ONH ( count=3 )\n   }\n"
         "   OBJECT EQEXIST\n   OBJECT EQON\n   OBJECT EQLOSHELF\n   OBJECT EQHISHELF\n"
         "   SECTION EQBAND ( count=3 ) {\n    OBJECT ON\n    OBJECT GAIN\n   }\n"
         "  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=3 ) {\n" + members +
         "   OBJECT CURINSERT\n"
         "   SECTION INSERT ( count=2 ) {\n    OBJECT IDENT ( range=100 )\n   }\n"
         "   SECTION AUXSEND ( count=2 ) {\n    OBJECT LEVEL\n    OBJECT DEST ( range=20 )\n"
         "   }\n"
         "   OBJECT EQON\n   OBJECT EQEXIST\n"
         "   SECTION EQBAND ( count=8 ) {\n    OBJECT ON\n    OBJECT EQTYPE ( range=6 )\n"
         "    OBJECT GAIN ( range=100 )\n   }\n"
         "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=1 ) {\n" + members + "  }\n }\n"
         " SECTION POSTPANEL {\n  SECTION GROUP0 ( count=4 ) {\n   OBJECT SELTYPE ( value=8 )\n"
         "   OBJECT SELNO\n  }\n  SECTION GROUP2 ( count=6 ) {\n   OBJECT KEY\n  }\n }\n"
         " SECTION FADERPANEL {\n  OBJECT ACTIVE ( count=4 )\n }\n"
         "}\n";
}

ASTRING nameofsend(ENGINE_IFACE*, int kind, int32_t destination) {
  return kind == 2 ? ASTRING(("Dest " + std::to_string(destination)).c_str()) : ASTRING();
}

class STRIPCOPY : public MIRRORTREE {
 protected:
  void SetUp() override {
    MIRRORTREE::SetUp();
    workingconfig.postpanel = 0;
    workingconfig.enginekind = 0;
    ASSERT_TRUE(build(copytree()));
  }
  void TearDown() override {
    core.engine = nullptr;
    MIRRORTREE::TearDown();
  }
  // Work strip i shows (type, number) and the channel's SEL is lit.
  void show(int i, int type, int number) {
    object("WORK/CHAN/SELTYPE", i)->storevalue(type);
    object("WORK/CHAN/SELNO", i)->storevalue(number + 1);
    if (type == CHANTYPE_CHANNEL) object("MIX/CHAN/SEL", number)->storevalue(1);
  }
  AOBJECT_CHAN* mix(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", n)); }
  AOBJECT_CHAN* bus() { return dynamic_cast<AOBJECT_CHAN*>(object("BUS/CHAN", 0)); }
  std::string text(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? std::string(static_cast<const char*>(o->gettext())) : "<none>";
  }
};

TEST_F(STRIPCOPY, TextObjectStoresItsTextAndHandsOutCopies) {
  AOBJECT* title = object("MIX/CHAN/CURRENT", 0);
  EXPECT_TRUE(title->settext("Kick", CHANGE_ORIGIN(2), SRC_UI));
  EXPECT_EQ(text("MIX/CHAN/CURRENT", 0), "Kick");
  EXPECT_TRUE(title->settext("Kick", CHANGE_ORIGIN(2), SRC_UI));
  title->changetext(nullptr, SRC_UI);
  EXPECT_EQ(text("MIX/CHAN/CURRENT", 0), "");
  // A copy handed out earlier keeps its text.
  title->changetext("Snare", SRC_UI);
  const ASTRING before = title->gettext();
  title->changetext("Hat", SRC_UI);
  EXPECT_STREQ(static_cast<const char*>(before), "Snare");
}

TEST_F(STRIPCOPY, CopyShowsTheTitlePluginNamesAndDestinationNames) {
  auto* reverb = new PLUGINDESCR;  // the core's plug-in map owns it
  reverb->settitle("Reverb");
  core.plugins[7] = reverb;
  mirrorhooks.sendname = nameofsend;
  int engine = 0;  // any non-null engine: the name service is a hook
  core.engine = reinterpret_cast<ENGINE_IFACE*>(&engine);
  show(0, CHANTYPE_CHANNEL, 1);
  object("MIX/CHAN/CURRENT", 1)->changetext("Vocal", SRC_UI);
  object("MIX/CHAN/CURINSERT", 1)->storevalue(1);
  object("MIX/CHAN/INSERT/IDENT", 1, 0)->storevalue(7);
  object("MIX/CHAN/INSERT/IDENT", 1, 0)->flag = 0;
  object("MIX/CHAN/INSERT/IDENT", 1, 1)->storevalue(9);  // not in the plug-in map
  object("MIX/CHAN/AUXSEND/DEST", 1, 1)->storevalue(4);
  object("WORK/CHAN/INSERT/IDENT", 0, 2)->changetext("stale", SRC_UI);
  object("WORK/CHAN/INSERT/IDENTFOG", 0, 2)->flag = 0;
  object("WORK/CHAN/AUX/DESTS", 0, 2)->changetext("stale", SRC_UI);

  copytowork(mix(1), object("WORK/CHAN", 0));

  EXPECT_EQ(text("WORK/CHAN/PICTURE", 0), "Vocal");
  EXPECT_EQ(value("WORK/CHAN/CURINSERT", 0), 1);
  EXPECT_EQ(text("WORK/CHAN/INSERT/IDENT", 0, 0), "Reverb");
  EXPECT_EQ(object("WORK/CHAN/INSERT/IDENTFOG", 0, 0)->flag, 0);
  EXPECT_EQ(text("WORK/CHAN/INSERT/IDENT", 0, 1), "");
  // Positions beyond the channel's plug-ins and sends are cleared.
  EXPECT_EQ(text("WORK/CHAN/INSERT/IDENT", 0, 2), "");
  EXPECT_EQ(object("WORK/CHAN/INSERT/IDENTFOG", 0, 2)->flag, 0);
  EXPECT_EQ(text("WORK/CHAN/AUX/DESTS", 0, 1), "Dest 4");
  EXPECT_EQ(value("WORK/CHAN/AUX/DESTS", 0, 1), 4);
  EXPECT_EQ(text("WORK/CHAN/AUX/DESTS", 0, 0), "Dest 0");
  EXPECT_EQ(text("WORK/CHAN/AUX/DESTS", 0, 2), "");

  // Without an engine no destination has a name; a bus clears every plug-in name.
  core.engine = nullptr;
  show(1, CHANTYPE_MIXBUS, 0);
  object("WORK/CHAN/INSERT/IDENT", 1, 0)->changetext("stale", SRC_UI);
  object("WORK/CHAN/CURINSERT", 1)->storevalue(1);
  copytowork(bus(), object("WORK/CHAN", 1));
  EXPECT_EQ(text("WORK/CHAN/INSERT/IDENT", 1, 0), "");
  EXPECT_EQ(value("WORK/CHAN/CURINSERT", 1), 0);
  EXPECT_EQ(text("WORK/CHAN/PICTURE", 1), "");
  copytowork(mix(1), object("WORK/CHAN", 0));
  EXPECT_EQ(text("WORK/CHAN/AUX/DESTS", 0, 1), "");
}

TEST_F(STRIPCOPY, CopyShowsTheChannelsEq) {
  show(1, CHANTYPE_CHANNEL, 2);
  AOBJECT_CHAN* chan = mix(2);
  chanmember(chan, ROLE_EQEXIST)->storevalue(1);
  chanmember(chan, ROLE_EQON)->storevalue(1);
  for (int j = 0; j < 8; j++) {
    channested(chan, ROLE_EQBAND_ON, j)->storevalue(j == 6 ? 1 : 0);
    channested(chan, ROLE_EQBAND_GAIN, j)->storevalue(10 * j + 1);
  }
  copytowork(chan, object("WORK/CHAN", 1));
  EXPECT_EQ(value("WORK/CHAN/EQEXIST", 1), 1);
  EXPECT_EQ(value("WORK/CHAN/EQON", 1), 1);
  // LGC: the high shelf follows band 6, so position 2 shows band 6 and position 0 band 2.
  EXPECT_EQ(value("WORK/CHAN/EQLOSHELF", 1), 0);
  EXPECT_EQ(value("WORK/CHAN/EQHISHELF", 1), 1);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAIN", 1, 0), 21);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAIN", 1, 1), 31);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAIN", 1, 2), 61);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/ON", 1, 2), 1);
}

// The post-panel strip over a work strip: the strip's index less four strips for each fader
// panel heard within 15 seconds beyond the second.
TEST_F(STRIPCOPY, PostPanelStripOverTheWorkStripShowsTheChannel) {
  workingconfig.postpanel = 1;
  struct CASE {
    int strip;
    int active;   // fader panels heard just now
    int stale;    // fader panels last heard 16 seconds ago
    int key4;     // the follow key, POSTPANEL/GROUP2 element 4's KEY
    int post;     // post-panel strip expected to show the channel, -1 none
  };
  const CASE cases[] = {
      {1, 0, 0, 0, 1},
      {5, 3, 0, 0, 1},   // 3 panels: shifted by 4
      {5, 2, 2, 0, -1},  // stale panels do not count: strip 5 has no post strip
      {1, 3, 0, 0, -1},  // shifted below the first post strip
      {1, 0, 0, 1, -1},  // the follow key on keeps the post strips where they are
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.strip * 100 + c.active * 10 + c.stale);
    for (int g = 0; g < 4; g++) {
      object("POSTPANEL/GROUP0/SELTYPE", g)->storevalue(8);
      object("POSTPANEL/GROUP0/SELNO", g)->storevalue(0);
    }
    object("POSTPANEL/GROUP2/KEY", 4)->storevalue(c.key4);
    const int64_t now = perfcounter();
    for (int p = 0; p < 4; p++) {
      AOBJECT_ACTIVE* active = toactive(object("FADERPANEL/ACTIVE", p));
      ASSERT_NE(active, nullptr);
      active->lastseen = p < c.active ? now
                         : p < c.active + c.stale ? now - 16 * perffrequency
                                                  : 0;
    }
    show(c.strip, CHANTYPE_CHANNEL, 2);
    copytowork(mix(2), object("WORK/CHAN", c.strip));
    for (int g = 0; g < 4; g++) {
      EXPECT_EQ(value("POSTPANEL/GROUP0/SELTYPE", g), g == c.post ? 0 : 8) << g;
      EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", g), g == c.post ? 2 : 0) << g;
    }
  }
}

}  // namespace
