// The ERGO line reader: how each line kind is taken apart, what it sets and what it leaves.
#include <utility>
#include <vector>

#include "ergofixture.h"

namespace {

void expectsamelines(const ERGORECORD& a, const ERGORECORD& b, int n) {
  ASSERT_EQ(a.used, b.used) << "record " << n;
  for (int k = 0; k < 32; k++) {
    EXPECT_EQ(a.strips[k].type, b.strips[k].type) << "record " << n << " strip " << k;
    EXPECT_EQ(a.strips[k].number, b.strips[k].number) << "record " << n << " strip " << k;
  }
  for (int j = 0; j < 2; j++) {
    EXPECT_EQ(a.pairs[j][0], b.pairs[j][0]) << "record " << n;
    EXPECT_EQ(a.pairs[j][1], b.pairs[j][1]) << "record " << n;
  }
  for (int i = 0; i < 3; i++) EXPECT_EQ(a.scroll[i], b.scroll[i]) << "record " << n;
}

}  // namespace

TEST_F(ERGOCONSOLE, RecordLinesResetEntriesAndReadWhatIsThere) {
  ASSERT_TRUE(build());
  struct CASE {
    const char* line;
    int record;  // -1: the line changes no record
    uint8_t used;
    std::vector<std::pair<int, int>> strips;  // the first entries; the rest type 8
    int32_t pairs[4];
    int32_t scroll[3];
  };
  const CASE cases[] = {
      {"A5 ", 5, 0, {}, {0, 0, 0, 0}, {11, 12, 13}},
      {"A5", 5, 0, {}, {0, 0, 0, 0}, {11, 12, 13}},
      {"A5 a1,b2,c3", 5, 1, {{0, 1}, {1, 2}, {2, 3}}, {0, 0, 0, 0}, {11, 12, 13}},
      {"A5 a1,z2,a240,b-1,,c4x {a0:5+6,a2:9+9,a1:-7+8} [1,2]", 5, 1,
       {{0, 1}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {2, 4}}, {5, 6, -7, 8}, {1, 2, 13}},
      {"A5 {a1:3+4}   [4,5,6]", 5, 1, {}, {0, 0, 3, 4}, {4, 5, 6}},
      {"A5 h239 [1,2,3]", 5, 1, {{7, 239}}, {0, 0, 0, 0}, {1, 2, 3}},
      {"B3 a1", ERGORECORD_STRIPS + 3, 1, {{0, 1}}, {0, 0, 0, 0}, {11, 12, 13}},
      {"A240 a1", -1, 0, {}, {}, {}},
      {"B10 a1", -1, 0, {}, {}, {}},
      {"Ax a1", -1, 0, {}, {}, {}},
      {"Q5 a1", -1, 0, {}, {}, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.line);
    ERGORECORD preset = {};
    preset.used = 1;
    for (ERGOSTRIP& s : preset.strips) s = {7, 99};
    preset.pairs[0][0] = preset.pairs[0][1] = preset.pairs[1][0] = preset.pairs[1][1] = 1;
    preset.scroll[0] = 11;
    preset.scroll[1] = 12;
    preset.scroll[2] = 13;
    for (ERGORECORD& r : consolestate.chanrecs) r = preset;
    core.parseergo(c.line);
    for (int n = 0; n < ERGORECORD_COUNT; n++) {
      if (n == c.record) continue;
      expectsamelines(preset, consolestate.chanrecs[n], n);
    }
    if (c.record < 0) continue;
    const ERGORECORD& r = consolestate.chanrecs[c.record];
    EXPECT_EQ(r.used, c.used);
    for (int k = 0; k < 32; k++) {
      const auto want = k < static_cast<int>(c.strips.size()) ? c.strips[k] : std::make_pair(8, 0);
      EXPECT_EQ(r.strips[k].type, want.first) << k;
      EXPECT_EQ(r.strips[k].number, want.second) << k;
    }
    EXPECT_EQ(r.pairs[0][0], c.pairs[0]);
    EXPECT_EQ(r.pairs[0][1], c.pairs[1]);
    EXPECT_EQ(r.pairs[1][0], c.pairs[2]);
    EXPECT_EQ(r.pairs[1][1], c.pairs[3]);
    for (int i = 0; i < 3; i++) EXPECT_EQ(r.scroll[i], c.scroll[i]) << i;
  }
  // A memory record's LED follows its used flag.
  core.parseergo("B3 a1");
  EXPECT_EQ(value("MONLOWER/ERGO/LED", 3), 1);
  core.parseergo("B3 ");
  EXPECT_EQ(value("MONLOWER/ERGO/LED", 3), 0);
}

TEST_F(ERGOCONSOLE, WorkStripItemsAssignOnlyValidChannelsToStripsWithoutInject) {
  ASSERT_TRUE(build());
  consolestate.assignstrip(0, 4, 3, 1, 1, 1);
  set("WORK/CHAN/INJECT", 1, 1);
  const int undohead = consolestate.undohead;
  core.parseergo("W a1,a2,i0,x0,a240,b1");
  EXPECT_EQ(shown(0), 1);
  EXPECT_EQ(shown(1), -1);  // inject on
  EXPECT_EQ(shown(2), -1);  // no channel type 8
  EXPECT_EQ(shown(3), 4);   // "x0" leaves the strip as it is
  EXPECT_EQ(shown(4), -1);  // number beyond 239
  EXPECT_EQ(value("WORK/CHAN/SELTYPE", 5), 1);
  EXPECT_EQ(shown(5), 1);
  EXPECT_EQ(consolestate.undohead, undohead);
  // A shorter list leaves the later strips alone.
  core.parseergo("W x0,a6");
  EXPECT_EQ(shown(1), -1);
  EXPECT_EQ(shown(3), 4);
  EXPECT_EQ(shown(5), 1);
}

TEST_F(ERGOCONSOLE, SlotAndPostPanelLines) {
  ASSERT_TRUE(build());
  core.parseergo("SM2 1,2,3");
  EXPECT_EQ(value("MIX/CHAN/EQSLOT", 2), 1);
  EXPECT_EQ(value("MIX/CHAN/DYNSLOT", 2, 0), 2);
  EXPECT_EQ(value("MIX/CHAN/DYNSLOT", 2, 1), 3);
  core.parseergo("SM2 4,5");  // fewer than three values: nothing
  core.parseergo("SM2 4,5,");
  EXPECT_EQ(value("MIX/CHAN/EQSLOT", 2), 1);
  core.parseergo("SA1 7,8,9");
  EXPECT_EQ(value("AUX/CHAN/DYNSLOT", 1, 1), 9);
  core.parseergo("ST1 7,8,9");  // masters have an EQ slot only
  EXPECT_EQ(value("MASTER/CHAN/EQSLOT", 1), 7);
  for (const char* ignored : {"SM99 1,1,1", "SM-1 1,1,1", "SB1 1,1,1", "S", "SM", "SMx 1,1,1"}) {
    core.parseergo(ignored);
  }
  EXPECT_EQ(value("MIX/CHAN/EQSLOT", 0), 0);

  core.parseergo("P c4,,b7");
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELTYPE", 0), 2);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 0), 4);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 1), 0);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELTYPE", 2), 1);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 2), 7);
  core.parseergo("P ");
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 0), 4);
}

// The cue store deletes a cue whose ERGO lines could not all be written: the writer must
// say so, and stop at once.