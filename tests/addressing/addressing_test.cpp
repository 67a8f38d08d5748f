#include "core/addressing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/valuetable.h"
#include "core/subobject.h"
#include "foundation/records.h"
#include "objects/scenes.h"
#include "tests/support/freshstate.h"
#include "tests/support/tracecapture.h"
#include "testtree.h"

namespace {

// root: WORK (1) / CHAN x2 / ON, XPAN (P), XPANH (HP)
//       MIX (1) / CHAN x4 (channels) / ON, MEMSTATE (M), METER (m), LABEL (L),
//                                      EQBAND x3, SCENE / RECALL x4 (type mask 2)
class ADDRESSING : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &tree.core;
    capture.emplace();
    consoleoptions.uncheckedengine = 0;
    AOBJECT* root = tree.core.rootobject;
    AOBJECT* work = tree.add(root, "WORK", 1);
    AOBJECT* strip = tree.add(work, "WORK/CHAN", 2);
    tree.add(strip, "WORK/CHAN/ON", 1);
    tree.add(strip, "WORK/CHAN/XPAN", 1);
    tree.add(strip, "WORK/CHAN/XPANH", 1);
    AOBJECT* mix = tree.add(root, "MIX", 1);
    RECORDOBJ* chan = tree.add(mix, "MIX/CHAN", 4);
    chan->channel = true;
    tree.add(chan, "MIX/CHAN/ON", 1);
    tree.add(chan, "MIX/CHAN/MEMSTATE", 1);
    tree.add(chan, "MIX/CHAN/METER", 1);
    tree.add(chan, "MIX/CHAN/LABEL", 1);
    tree.add(chan, "MIX/CHAN/EQBAND", 3);
    AOBJECT* scene = tree.add(chan, "MIX/CHAN/SCENE", 1);
    tree.add(scene, "MIX/CHAN/SCENE/RECALL", 4)->typemask = 2;
    tree.finish();
  }
  RECORDOBJ* at(const char* path) {
    RECORDOBJ* o = tree.at(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  std::vector<int32_t> values(const std::vector<const char*>& paths) {
    std::vector<int32_t> v;
    for (const char* p : paths) v.push_back(at(p)->value);
    return v;
  }

  TESTTREE tree;
  std::optional<TRACECAPTURE> capture;  // the trace lines written while a test runs
};

}  // namespace

TEST_F(ADDRESSING, GetobjectByTypeAndIndices) {
  VORTHANE& core = tree.core;
  EXPECT_EQ(core.getobject(0), core.rootobject);
  EXPECT_EQ(core.getobject(typeofpath("MIX/CHAN/ON"), 2), at("Mc2O"));
  EXPECT_EQ(core.getobject(typeofpath("MIX/CHAN/SCENE/RECALL"), 1, 3), at("Mc1sR3"));
  EXPECT_EQ(core.getobject(typeofpath("WORK/CHAN/XPANH"), 1), at("Wc1HP"));
  // Out of the arrays, negative, unbuilt, outside the dictionary.
  EXPECT_EQ(core.getobject(typeofpath("MIX/CHAN/ON"), 4), nullptr);
  EXPECT_EQ(core.getobject(typeofpath("MIX/CHAN/ON"), -1), nullptr);
  EXPECT_EQ(core.getobject(typeofpath("MIX/CHAN/ON"), 0, 0, -1), nullptr);
  EXPECT_EQ(core.getobject(typeofpath("MIX/CHAN/ARM"), 0), nullptr);
  EXPECT_EQ(core.getobject(typeofpath("BUS/CHAN/ON"), 0), nullptr);
  EXPECT_EQ(core.getobject(OBJTYPE_COUNT), nullptr);
  EXPECT_EQ(core.getobject(-5), nullptr);
  EXPECT_EQ(core.countobjects(typeofpath("MIX/CHAN")), 4);
  EXPECT_EQ(core.countobjects(typeofpath("MIX/CHAN/EQBAND")), 3);
  EXPECT_EQ(core.countobjects(typeofpath("BUS/CHAN")), 0);
}

TEST_F(ADDRESSING, NothingAnswersBeforeTheHierarchyIsReady) {
  VORTHANE& core = tree.core;
  AOBJECT* on = at("Mc1O");
  core.hierarchyready = 0;
  char buffer[64] = "untouched";
  EXPECT_EQ(core.getobject(0), nullptr);
  EXPECT_EQ(core.getobject(typeofpath("MIX/CHAN/ON"), 1), nullptr);
  EXPECT_EQ(core.countobjects(typeofpath("MIX/CHAN")), 0);
  EXPECT_EQ(core.findpath("Mc1O"), nullptr);
  EXPECT_EQ(core.findpathat("Mc*O", 1), nullptr);
  EXPECT_EQ(core.pathname(buffer, sizeof buffer, on), 0);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_FALSE(core.setbypath("Mc1O", "5", false, SRC_RECALL, false));
  core.settextbypath("Mc1L", "x", SRC_REMOTE);
  EXPECT_EQ(on->value, 0);
}

TEST_F(ADDRESSING, FindpathIndexRules) {
  VORTHANE& core = tree.core;
  struct CASE {
    const char* path;
    bool found;
  };
  const CASE cases[] = {
      {"M", true},        // one element: no index needed
      {"M0", true},       {"M1", false},  // index at or above the count
      {"McO", false},     // four channels: an index is required
      {"Mc3O", true},     {"Mc4O", false}, {"Mc3", true},
      {"Mc3e2", true},    {"Mc3e3", false}, {"Mc3e", false},
      {"Mc3O0", true},    {"Mc3O1", false},
      {"Mc3Ox", false},   // text after the last level
      {"Mc3O=", false},   // findpath takes no "="
      {"3Mc", false},     // a digit where an acronym belongs
      {"Mc3B", false},    // not built on this level
      {"Mc99999999999999999999O", false},  // an index far beyond any array
      {"Mc*O", false},    // "*" only with findpathat
      {"WcO", false},     {"Wc1HP", true}, {"Wc1P", true},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(core.findpath(c.path) != nullptr, c.found) << c.path;
  }
  EXPECT_EQ(core.findpath(""), core.rootobject);
  EXPECT_EQ(core.findpath("Mc2e1"), core.getobject(typeofpath("MIX/CHAN/EQBAND"), 2, 1));
}

TEST_F(ADDRESSING, FindpathatClampsTheGivenIndex) {
  VORTHANE& core = tree.core;
  AOBJECT* last = core.findpath("Mc3O");
  EXPECT_EQ(core.findpathat("Mc*O", 7), last);
  EXPECT_EQ(core.findpathat("Mc*O", -1), last);
  EXPECT_EQ(core.findpathat("Mc*O", 1), core.findpath("Mc1O"));
  EXPECT_EQ(core.findpathat("Mc*O=12", 2), core.findpath("Mc2O"));  // ends at "="
  // The clamped index stands for every later "*": channel 3's band 2.
  EXPECT_EQ(core.findpathat("Mc*e*", 9), core.findpath("Mc3e2"));
  EXPECT_EQ(core.findpathat("Mc*e*", 1), core.findpath("Mc1e1"));
  EXPECT_EQ(core.findpathat("McO", 1), nullptr);
}

TEST_F(ADDRESSING, PathnameReadsBackThroughEveryLookup) {
  VORTHANE& core = tree.core;
  char buffer[64];
  struct CASE {
    const char* path;
    const char* name;
  };
  // Numbered levels carry their index; MIX is a one-element array and has none.
  const CASE cases[] = {{"Mc2O", "Mc2O"}, {"Mc1e2", "Mc1e2"}, {"Mc0sR3", "Mc0sR3"},
                        {"Wc1HP", "Wc1HP"}};
  for (const CASE& c : cases) {
    AOBJECT* o = core.findpath(c.path);
    ASSERT_NE(o, nullptr) << c.path;
    EXPECT_EQ(core.pathname(buffer, sizeof buffer, o), static_cast<int>(strlen(c.name)));
    EXPECT_STREQ(buffer, c.name);
    EXPECT_EQ(core.findpath(buffer), o);
  }
  // Cut to the buffer.
  EXPECT_EQ(core.pathname(buffer, 4, core.findpath("Mc1e2")), 3);
  EXPECT_STREQ(buffer, "Mc1");
  EXPECT_STREQ(core.pathassignment(core.findpath("Mc1O"), -4), "Mc1O=-4");
}

TEST_F(ADDRESSING, CommaListsSetConsecutiveElements) {
  VORTHANE& core = tree.core;
  // Recall: an empty item is 0, also at the end of the text.
  at("Mc3O")->value = 9;
  EXPECT_TRUE(core.setbypath("Mc0O", "5,,7,", false, SRC_RECALL, false));
  EXPECT_EQ(values({"Mc0O", "Mc1O", "Mc2O", "Mc3O"}), (std::vector<int32_t>{5, 0, 7, 0}));
  // Engine: the empty middle item sets 0; an empty item at the end sets nothing.
  at("Mc3O")->value = 9;
  EXPECT_TRUE(core.setbypath("Mc0O", "1,,2,", false, SRC_EXTERN, false));
  EXPECT_EQ(values({"Mc0O", "Mc1O", "Mc2O", "Mc3O"}), (std::vector<int32_t>{1, 0, 2, 9}));
  // The list starts at the given element and stops after the last one.
  EXPECT_TRUE(core.setbypath("Mc2O", "3,4,5,6", false, SRC_RECALL, false));
  EXPECT_EQ(values({"Mc1O", "Mc2O", "Mc3O"}), (std::vector<int32_t>{0, 3, 4}));
  // The deepest numbered level takes the list: channel 1's bands.
  EXPECT_TRUE(core.setbypath("Mc1e", "10,20,30,40", false, SRC_RECALL, false));
  EXPECT_EQ(values({"Mc1e0", "Mc1e1", "Mc1e2", "Mc2e0"}),
            (std::vector<int32_t>{10, 20, 30, 0}));
  // Below the list level: the levels of the next elements are walked again.
  EXPECT_TRUE(core.setbypath("WcHP", "1,2,3", false, SRC_RECALL, false));
  EXPECT_EQ(values({"Wc0HP", "Wc1HP"}), (std::vector<int32_t>{1, 2}));
  // A missing index is 0 for setbypath.
  EXPECT_TRUE(core.setbypath("WcP", "8", false, SRC_RECALL, false));
  EXPECT_EQ(at("Wc0P")->value, 8);
}

TEST_F(ADDRESSING, SetbypathAnswers) {
  VORTHANE& core = tree.core;
  struct CASE {
    const char* path;
    bool answer;
  };
  const CASE cases[] = {
      {"Mc4O", true},      // beyond the array: handled, nothing set
      {"Mc1e3", true},     {"Mc99999999999999999999O", true},
      {"3M", false},       // a digit where an acronym belongs
      {"Mc1Q", false},     // unknown acronym
      {"Mc1O", true},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(core.setbypath(c.path, "1", false, SRC_RECALL, false), c.answer) << c.path;
  }
  EXPECT_EQ(values({"Mc0O", "Mc1O", "Mc2O", "Mc3O"}), (std::vector<int32_t>{0, 1, 0, 0}));
  EXPECT_FALSE(core.setbypath(nullptr, "1", false, SRC_RECALL, false));
}

TEST_F(ADDRESSING, FlagsAndSourceEffects) {
  VORTHANE& core = tree.core;
  RECORDOBJ* o = at("Mc0O");
  RECORDOBJ* next = at("Mc1O");
  o->flag = 0;
  next->flag = 0;
  // "@1": flag then value; "@" at the end: the flag only.
  EXPECT_TRUE(core.setbypath("Mc0O", "@1,@", false, SRC_EXTERN, false));
  EXPECT_EQ(o->flag, 1);
  EXPECT_EQ(o->value, 1);
  ASSERT_EQ(o->calls.size(), 2u);
  EXPECT_EQ(o->calls[0].op, "flag");
  EXPECT_EQ(o->calls[1].op, "change");
  EXPECT_EQ(o->calls[1].source, SRC_EXTERN);
  EXPECT_EQ(next->flag, 1);
  ASSERT_EQ(next->calls.size(), 1u);
  EXPECT_EQ(next->calls[0].op, "flag");
  // Remote: a plain item clears a set flag.
  o->calls.clear();
  EXPECT_TRUE(core.setbypath("Mc0O", "4", false, SRC_REMOTE, false));
  ASSERT_EQ(o->calls.size(), 2u);
  EXPECT_EQ(o->flag, 0);
  EXPECT_EQ(o->calls[1].op, "change");
  EXPECT_EQ(o->calls[1].source, SRC_REMOTE);
  // Graphic console: operate, then touched.
  o->calls.clear();
  EXPECT_TRUE(core.setbypath("Mc0O", "6", false, SRC_GRC, false));
  ASSERT_EQ(o->calls.size(), 2u);
  EXPECT_EQ(o->calls[0].op, "operate");
  EXPECT_EQ(o->calls[0].value, 6);
  EXPECT_EQ(o->calls[1].op, "touch");
  EXPECT_EQ(o->calls[1].value, 1);
  // Touched objects are skipped when asked.
  o->calls.clear();
  EXPECT_TRUE(core.setbypath("Mc0O", "2", false, SRC_RECALL, true));
  EXPECT_TRUE(o->calls.empty());
  EXPECT_TRUE(core.setbypath("Mc0O", "2", false, SRC_RECALL, false));
  EXPECT_EQ(o->value, 2);
}

// The error list's entries as "code:text", and a list clock that counts the reports.
static std::vector<std::string> errorrows(const VORTHANE& core) {
  LISTROW rows[ENTRYLIST::SIZE];
  const int n = core.errorlist.copyrows(0, ENTRYLIST::SIZE, rows, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < n; i++) out.push_back(std::to_string(rows[i].code) + ":" + rows[i].text);
  return out;
}
static int reports = 0;
static int64_t countreports() { return ++reports; }

TEST_F(ADDRESSING, EngineWritesToUnmarkedTypesAreReported) {
  VORTHANE& core = tree.core;
  reports = 0;
  core.listclock.store(countreports);
  // WORK/CHAN/ON lacks the engine-may-write flag; MIX/CHAN/ON has it.
  EXPECT_TRUE(core.setbypath("Wc1O", "3", false, SRC_EXTERN, false));
  EXPECT_EQ(at("Wc1O")->value, 3);
  EXPECT_EQ(errorrows(core), std::vector<std::string>{"12:Write to WORK CHAN 1 ON"});
  EXPECT_TRUE(core.setbypath("Mc1O", "3", false, SRC_EXTERN, false));
  EXPECT_TRUE(core.setbypath("Wc1O", "4", false, SRC_RECALL, false));
  EXPECT_EQ(reports, 1);
  core.settextbypath("Wc0O", "t", SRC_EXTERN);
  EXPECT_EQ(errorrows(core), (std::vector<std::string>{"12:Write to WORK CHAN 1 ON",
                                                       "12:Write to WORK CHAN 0 ON"}));
  consoleoptions.uncheckedengine = 1;
  EXPECT_TRUE(core.setbypath("Wc1O", "5", false, SRC_EXTERN, false));
  EXPECT_EQ(at("Wc1O")->value, 5);
  EXPECT_EQ(reports, 2);
}

TEST_F(ADDRESSING, ConversionThroughInputMaps) {
  VORTHANE& core = tree.core;
  VALUETABLE table("steps", 3);
  table.values[0] = 0.0;
  table.values[1] = 10.0;
  table.values[2] = 20.0;
  table.computemidpoints();
  RECORDOBJ* o = at("Mc0O");
  auto* inmap = static_cast<SUBOBJECT_ENGINE_INMAP*>(newsubobject(SUBOBJ_ENGINE_INMAP));
  inmap->table = &table;
  inmap->letter = 'S';
  o->addsubobject(inmap);
  // "S": the index of the exact value, -1 (clamped by the setter) when absent.
  EXPECT_TRUE(core.setbypath("Mc0O", "20", true, SRC_RECALL, false));
  EXPECT_EQ(o->value, 2);
  EXPECT_TRUE(core.setbypath("Mc0O", "15", true, SRC_RECALL, false));
  EXPECT_EQ(o->calls.back().value, -1);
  inmap->letter = 'R';  // nearest
  EXPECT_TRUE(core.setbypath("Mc0O", "14", true, SRC_RECALL, false));
  EXPECT_EQ(o->value, 1);
  inmap->letter = 'x';  // the table's value at the truncated index
  EXPECT_TRUE(core.setbypath("Mc0O", "1.9", true, SRC_RECALL, false));
  EXPECT_EQ(o->value, 10);
  // Without convert the map is not used.
  EXPECT_TRUE(core.setbypath("Mc0O", "14.7", false, SRC_RECALL, false));
  EXPECT_EQ(o->value, 14);

  // A graphic-console map without a table: factor and offset.
  RECORDOBJ* p = at("Mc1O");
  auto* grc = static_cast<SUBOBJECT_GRC_INMAP*>(newsubobject(SUBOBJ_GRC_INMAP));
  grc->factor = 0.5;
  grc->offset = 1.0;
  p->addsubobject(grc);
  EXPECT_TRUE(core.setbypath("Mc1O", "3", true, SRC_RECALL, false));
  EXPECT_EQ(p->value, 4);  // (3 - 1) / 0.5 + 0.5 truncated
  // No map: the object's own table, nearest.
  RECORDOBJ* q = at("Mc2O");
  q->table = &table;
  EXPECT_TRUE(core.setbypath("Mc2O", "9", true, SRC_RECALL, false));
  EXPECT_EQ(q->value, 1);
  q->table = nullptr;
}

TEST_F(ADDRESSING, OutOfRangeRealsAreSaturated) {
  VORTHANE& core = tree.core;
  RECORDOBJ* o = at("Mc0O");
  EXPECT_TRUE(core.setbypath("Mc0O", "1e300", false, SRC_RECALL, false));
  EXPECT_EQ(o->value, INT32_MAX);
  EXPECT_TRUE(core.setbypath("Mc0O", "-1e300", false, SRC_RECALL, false));
  EXPECT_EQ(o->value, INT32_MIN);
  EXPECT_TRUE(core.setbypath("Mc0O", "nan", false, SRC_RECALL, false));
  EXPECT_EQ(o->value, 0);
}

TEST_F(ADDRESSING, RecallEnablesMarkTheirChannel) {
  VORTHANE& core = tree.core;
  EXPECT_TRUE(core.setbypath("Mc2sR", "1,,1,0", false, SRC_RECALL, false));
  EXPECT_EQ(core.enablemask[CHANTYPE_CHANNEL][2], (1u << 3) | (1u << 5));
  EXPECT_EQ(core.enablemask[CHANTYPE_CHANNEL][1], 0u);
  // Objects of another type mask mark nothing.
  EXPECT_TRUE(core.setbypath("Mc1O", "1", false, SRC_RECALL, false));
  EXPECT_EQ(core.enablemask[CHANTYPE_CHANNEL][1], 0u);
}

TEST(Addressingsafety, EnableBitsStayInsideTheirWord) {
  // A recall-enable array of 40 elements: elements 29 and above have no bit.
  TESTTREE tree;
  AOBJECT* mix = tree.add(tree.core.rootobject, "MIX", 1);
  RECORDOBJ* chan = tree.add(mix, "MIX/CHAN", 1);
  chan->channel = true;
  AOBJECT* scene = tree.add(chan, "MIX/CHAN/SCENE", 1);
  tree.add(scene, "MIX/CHAN/SCENE/RECALL", 40)->typemask = 2;
  tree.finish();
  std::string ones = "1";
  for (int k = 1; k < 40; k++) ones += ",1";
  EXPECT_TRUE(tree.core.setbypath("Mc0sR0", ones.c_str(), false, SRC_RECALL, false));
  EXPECT_EQ(tree.core.enablemask[CHANTYPE_CHANNEL][0], 0xFFFFFFF8u);
  EXPECT_EQ(tree.at("Mc0sR39")->value, 1);
}

TEST_F(ADDRESSING, TextLines) {
  VORTHANE& core = tree.core;
  RECORDOBJ* label = at("Mc1L");
  EXPECT_TRUE(posttextline(core, "Mc0O=5,6", SRC_REMOTE));
  EXPECT_EQ(values({"Mc0O", "Mc1O"}), (std::vector<int32_t>{5, 6}));
  EXPECT_TRUE(posttextline(core, "Mc1L\"Vocals = lead #1", SRC_GRC));
  EXPECT_EQ(label->text, "Vocals = lead #1");
  EXPECT_EQ(label->calls.back().source, SRC_GRC);
  // "#" converts through the object's own table.
  VALUETABLE table("t", 2);
  table.values[0] = -10.0;
  table.values[1] = 10.0;
  table.computemidpoints();
  at("Mc2O")->table = &table;
  EXPECT_TRUE(posttextline(core, "Mc2O#7.5", SRC_EXTERN));
  EXPECT_EQ(at("Mc2O")->value, 1);
  at("Mc2O")->table = nullptr;
  // No separator: ignored; a bad path: false.
  EXPECT_FALSE(posttextline(core, "Mc0O 5", SRC_EXTERN));
  EXPECT_FALSE(posttextline(core, "Zz=1", SRC_EXTERN));
  EXPECT_FALSE(posttextline(core, nullptr, SRC_EXTERN));
  // A line longer than the limit is cut, not overrun.
  std::string longline = "Mc3O=" + std::string(TEXTLINE_MAX * 2, '1');
  EXPECT_TRUE(posttextline(core, longline.c_str(), SRC_RECALL));
  EXPECT_EQ(at("Mc3O")->value, INT32_MAX);
}

TEST_F(ADDRESSING, TypeAndLongNameAssignments) {
  VORTHANE& core = tree.core;
  const int indices[] = {2, 1};
  const int value = 33;
  core.setbytype(typeofpath("MIX/CHAN/EQBAND"), indices, &value);
  EXPECT_EQ(at("Mc2e1")->value, 33);
  EXPECT_EQ(at("Mc2e1")->calls.back().source, SRC_EXTERN);
  const int beyond[] = {2, 3};
  core.setbytype(typeofpath("MIX/CHAN/EQBAND"), beyond, &value);  // no band 3: nothing

  char name[128];
  at("Mc3sR2")->longname(name, sizeof name);
  EXPECT_STREQ(name, " MIX CHAN 3 SCENE RECALL 2");
  const int v2 = 12;
  core.setbylongname(name, &v2);
  EXPECT_EQ(at("Mc3sR2")->value, 12);
  core.setbylongname("mix chan 1 on", &v2);  // keywords without regard to case
  EXPECT_EQ(at("Mc1O")->value, 12);
  const char* bad[] = {"MIX CHAN ON", "MIX CHAN 4 ON", "MIX CHAN 1x ON", "MIX CHAN 1 ARM",
                       "MIXX CHAN 1 ON"};
  const int v3 = 99;
  for (const char* text : bad) core.setbylongname(text, &v3);
  for (int k = 0; k < 4; k++) {
    const std::string path = "Mc" + std::to_string(k) + "O";
    EXPECT_NE(at(path.c_str())->value, 99) << path;
  }
}

// Lookups on several threads at once: the walks only read the tree.
class ADDRESSINGMT : public ADDRESSING {};
TEST_F(ADDRESSINGMT, ConcurrentLookups) {
  VORTHANE& core = tree.core;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&core, t] {
      const std::string path = "Mc" + std::to_string(t) + "e0";
      for (int k = 0; k < 200; k++) {
        EXPECT_NE(core.findpath(path.c_str()), nullptr);
        EXPECT_NE(core.getobject(typeofpath("MIX/CHAN/EQBAND"), t, 2), nullptr);
      }
    });
  }
  for (std::thread& th : threads) th.join();
}

namespace {

// Channels MIX/CHAN x4, each with ON (type mask 1 << 5), LEVEL (automation kind 1) and
// SCENE / FADING, FADETIME (0.5 s steps from 1 s); WORK/CHAN/ON lies outside any channel.
class SCENEQUEUE : public ::testing::Test {
 protected:
  void SetUp() override {
    AOBJECT* root = tree.core.rootobject;
    AOBJECT* work = tree.add(root, "WORK", 1);
    AOBJECT* strip = tree.add(work, "WORK/CHAN", 2);
    tree.add(strip, "WORK/CHAN/ON", 1)->typemask = -1;
    AOBJECT* mix = tree.add(root, "MIX", 1);
    RECORDOBJ* chan = tree.add(mix, "MIX/CHAN", 4);
    chan->channel = true;
    tree.add(chan, "MIX/CHAN/ON", 1)->typemask = 1 << 5;
    RECORDOBJ* level = tree.add(chan, "MIX/CHAN/LEVEL", 1);
    level->typemask = 1 << 5;
    level->autokind = 1;
    AOBJECT* scene = tree.add(chan, "MIX/CHAN/SCENE", 1);
    tree.add(scene, "MIX/CHAN/SCENE/FADING", 1);
    auto* fadetime =
        tree.add<AOBJECT_CHNSCENEFTIME>(scene, typeofpath("MIX/CHAN/SCENE/FADETIME"), 1);
    fadetime->step = 0.5;
    fadetime->offset = 1.0;
    tree.finish();
    for (uint32_t& m : tree.core.enablemask[CHANTYPE_CHANNEL]) m = 0xFFFFFFFF;
  }
  void TearDown() override {
    while (queue(false).pop() != nullptr) {}
    while (queue(true).pop() != nullptr) {}
  }
  OBJQUEUE& queue(bool fade) {
    return fade ? tree.core.queues.fadequeue : tree.core.queues.scenequeue;
  }
  std::vector<AOBJECT*> drain(bool fade) {
    std::vector<AOBJECT*> popped;
    while (AOBJECT* o = queue(fade).pop()) popped.push_back(o);
    return popped;
  }

  TESTTREE tree;
};

}  // namespace

TEST_F(SCENEQUEUE, ChangedValuesOfEnabledChannelsAreQueued) {
  VORTHANE& core = tree.core;
  core.isolatemask[CHANTYPE_CHANNEL][1] = 1u << 5;  // channel 1 isolates type mask 1 << 5
  tree.at("Mc3O")->value = 1;                        // already at the stored value
  EXPECT_TRUE(core.queuebypath(1000, "Mc0O=1,1,1,1"));
  EXPECT_EQ(drain(false), (std::vector<AOBJECT*>{tree.at("Mc0O"), tree.at("Mc2O")}));
  EXPECT_EQ(tree.at("Mc2O")->scenetarget, 1);
  EXPECT_EQ(tree.at("Mc2O")->scenefade, 0);
  EXPECT_EQ(tree.at("Mc2O")->value, 0);  // applied later by the scene thread
  EXPECT_TRUE(drain(true).empty());
  // Outside every channel nothing is queued; without "=" nothing either.
  EXPECT_TRUE(core.queuebypath(1000, "WcO=5"));
  EXPECT_TRUE(core.queuebypath(1000, "Mc0O"));
  EXPECT_TRUE(drain(false).empty());
  // A bad path is false, an index beyond the array true.
  EXPECT_FALSE(core.queuebypath(1000, "Mc0Q=1"));
  EXPECT_TRUE(core.queuebypath(1000, "Mc7O=1"));
}

TEST_F(SCENEQUEUE, FadeEnabledChannelsFadeOverTheirTime) {
  VORTHANE& core = tree.core;
  tree.at("Mc2sFf")->value = 1;
  core.findpath("Mc2stf")->value = 3;  // 3 x 0.5 s + 1 s
  tree.at("Mc2F")->value = 40;
  EXPECT_TRUE(core.queuebypath(5000, "Mc1F=70,90"));
  EXPECT_EQ(drain(false), (std::vector<AOBJECT*>{tree.at("Mc1F")}));
  const std::vector<AOBJECT*> fading = drain(true);
  ASSERT_EQ(fading.size(), 1u);
  AOBJECT* level = fading[0];
  EXPECT_EQ(level, tree.at("Mc2F"));
  EXPECT_EQ(level->scenestart, 40);
  EXPECT_EQ(level->scenetarget, 90);
  EXPECT_EQ(level->scenestarttime, 5000);
  EXPECT_EQ(level->scenefade, 2'500'000'000);
  // ON has automation kind 0: never faded.
  EXPECT_TRUE(core.queuebypath(5000, "Mc2O=1"));
  EXPECT_EQ(drain(false).size(), 1u);
}

// Every form an item may take reads as its real number truncated: plain integers, signs,
// reals, exponents, hexadecimal, blanks and empty items; a list element beyond the path's
// last channel ends the line with true.
TEST_F(SCENEQUEUE, ItemsReadAsTheirRealNumberTruncated) {
  VORTHANE& core = tree.core;
  struct CASE {
    const char* item;
    int32_t target;
  };
  const CASE cases[] = {{"7", 7},          {"-3", -3},      {"+4", 4},       {"2.9", 2},
                        {"1e2", 100},      {"0x10", 16},    {" 5", 5},       {"12 ", 12},
                        {"123456789", 123456789},            {"9999999999", INT32_MAX},
                        {"-9999999999", INT32_MIN},          {"007", 7},      {"-", 0}};
  for (const CASE& c : cases) {
    tree.at("Mc0F")->value = 1000;  // differs from every target
    const std::string line = std::string("Mc0F=") + c.item;
    EXPECT_TRUE(core.queuebypath(1000, line.c_str())) << c.item;
    EXPECT_EQ(drain(false), (std::vector<AOBJECT*>{tree.at("Mc0F")})) << c.item;
    EXPECT_EQ(tree.at("Mc0F")->scenetarget, c.target) << c.item;
  }
  // Channels 0 to 3 exist: the list ends after channel 3's item.
  EXPECT_TRUE(core.queuebypath(1000, "Mc2F=1,2,3,4,5,6"));
  EXPECT_EQ(drain(false), (std::vector<AOBJECT*>{tree.at("Mc2F"), tree.at("Mc3F")}));
  EXPECT_EQ(tree.at("Mc3F")->scenetarget, 2);
}

// A scene thread queues a fade while another thread, holding the console lock, changes the
// same level and queues it too: the fade queue's lock is always taken after the console
// lock, never around it.
class SCENEQUEUEMT : public SCENEQUEUE {};
TEST_F(SCENEQUEUEMT, FadesAreQueuedInsideTheConsoleLockNeverAroundIt) {
  VORTHANE& core = tree.core;
  tree.at("Mc2sFf")->value = 1;
  AOBJECT* level = tree.at("Mc2F");
  constexpr int ROUNDS = 50;
  std::thread scenes([&core] {
    for (int i = 0; i < ROUNDS; i++) EXPECT_TRUE(core.queuebypath(5000, "Mc2F=90"));
  });
  for (int i = 0; i < ROUNDS; i++) {
    SCOPEDLOCK hold(core.consolelock);
    level->change(i, SRC_UI);
    EXPECT_TRUE(core.queuebypath(6000, "Mc2F=90"));
  }
  scenes.join();
  EXPECT_EQ(drain(true), (std::vector<AOBJECT*>{level})) << "queued once";
  EXPECT_EQ(level->scenetarget, 90);
}
