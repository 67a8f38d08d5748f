// The ERGO strip-layout lines: what the writer puts out, that it stops at a failed print,
// and that a written state, saved as a file, reads back whole.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "objects/ergo.h"
#include "objects/statetext.h"
#include "ergofixture.h"

namespace {

std::string written(VORTHANE& core) {
  WRITESINK_STRING sink;
  EXPECT_TRUE(core.writeergo(sink));
  return sink.text;
}

void expectsamerecord(const ERGORECORD& a, const ERGORECORD& b, int n) {
  ASSERT_EQ(a.used, b.used) << "record " << n;
  if (!a.used) return;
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

// Fails every print from the given one on and counts the prints tried after that.
class FAILINGSINK : public WRITESINK {
 public:
  explicit FAILINGSINK(int okprints) : left(okprints) {}
  bool print(const char*, ...) override {
    if (failed > 0) tried++;
    if (left-- > 0) return true;
    failed++;
    return false;
  }
  bool close() override { return true; }
  int left;
  int failed = 0;
  int tried = 0;  // prints after the first failed one
};

}  // namespace

TEST_F(ERGOCONSOLE, WrittenStateReadsBackWhole) {
  ASSERT_TRUE(build());
  CONSOLESTATE& cs = consolestate;
  // A3: every channel type, "none" entries, extreme pair values, negative scroll values.
  ERGORECORD& a3 = cs.chanrecs[3];
  a3.used = 1;
  for (int k = 0; k < 32; k++) {
    const int type = k % 9;
    a3.strips[k] = {type, static_cast<int16_t>(type == 8 ? 0 : (k * 37) % 240)};
  }
  a3.pairs[0][0] = 1;
  a3.pairs[0][1] = -2;
  a3.pairs[1][0] = INT32_MAX;
  a3.pairs[1][1] = INT32_MIN;
  a3.scroll[0] = 7;
  a3.scroll[1] = -8;
  a3.scroll[2] = 9;
  cs.chanrecs[239] = a3;
  cs.chanrecs[239].strips[31] = {7, 239};
  cs.chanrecs[ERGORECORD_STRIPS + 0] = a3;
  cs.chanrecs[ERGORECORD_STRIPS + 9] = a3;
  cs.chanrecs[ERGORECORD_STRIPS + 9].scroll[2] = 0;
  cs.chanrecs[7].scroll[0] = 55;  // not in use: not written

  cs.assignstrip(0, 3, 0, 1, 1, 1);
  cs.assignstrip(3, 1, 2, 1, 1, 1);
  set("POSTPANEL/GROUP0/SELTYPE", 0, 1);
  set("POSTPANEL/GROUP0/SELNO", 0, 5);
  set("POSTPANEL/GROUP0/SELTYPE", 2, 2);  // after the strips: a strip may show on the post panel
  set("POSTPANEL/GROUP0/SELNO", 2, 7);
  set("POSTPANEL/GROUP0/SELTYPE", 3, 8);
  set("MIX/CHAN/EQSLOT", 2, 4);
  set("MIX/CHAN/DYNSLOT", 2, 6, 1);
  set("AUX/CHAN/DYNSLOT", 1, 3, 0);
  set("MASTER/CHAN/EQSLOT", 3, 9);

  const std::string text = written(core);
  std::string a3line = "\nA3 ";
  for (int k = 0; k < 32; k++) {
    a3line += std::string(1, static_cast<char>('a' + a3.strips[k].type)) +
              std::to_string(a3.strips[k].number) + (k < 31 ? "," : " ");
  }
  a3line += "{a0:1+-2,a1:2147483647+-2147483648} [7,-8,9]\n";
  EXPECT_NE(text.find(a3line), std::string::npos) << text.substr(0, 400);
  EXPECT_EQ(text.rfind("A0 \n", 0), 0u);
  EXPECT_NE(text.find("\nA7 \nA8 \n"), std::string::npos);
  EXPECT_NE(text.find("\nB8 \nB9 a"), std::string::npos);
  EXPECT_NE(text.find("\nW a3,x0,d1,x0,x0,x0\nP b5,a0,c7,i0\n"), std::string::npos);
  const std::string tail = "\nSM2 4,0,6\nSA1 0,3,0\nST3 9,0,0\n\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);  // no line for all-zero slots

  // Everything back to its start, then the text read from a file.
  ERGORECORD saved[ERGORECORD_COUNT];
  std::memcpy(saved, cs.chanrecs, sizeof saved);
  std::memset(cs.chanrecs, 0, sizeof cs.chanrecs);
  for (int s = 0; s < 6; s++) cs.assignstrip(8, 0, s, 1, 1, 1);
  for (int p = 0; p < 4; p++) {
    set("POSTPANEL/GROUP0/SELTYPE", p, 0);
    set("POSTPANEL/GROUP0/SELNO", p, 0);
  }
  set("MIX/CHAN/EQSLOT", 2, 0);
  set("MIX/CHAN/DYNSLOT", 2, 0, 1);
  set("AUX/CHAN/DYNSLOT", 1, 0, 0);
  set("MASTER/CHAN/EQSLOT", 3, 0);
  const int undohead = cs.undohead;

  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  fputs(text.c_str(), file);
  rewind(file);
  core.readergofile(file);
  fclose(file);

  for (int n = 0; n < ERGORECORD_COUNT; n++) expectsamerecord(saved[n], cs.chanrecs[n], n);
  EXPECT_EQ(shown(0), 3);
  EXPECT_EQ(value("WORK/CHAN/SELTYPE", 2), 3);
  EXPECT_EQ(shown(2), 1);
  EXPECT_EQ(shown(1), -1);
  EXPECT_EQ(cs.undohead, undohead);  // strips read back write no undo step
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 0), 5);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 2), 7);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELTYPE", 3), 8);
  EXPECT_EQ(value("MIX/CHAN/DYNSLOT", 2, 1), 6);
  EXPECT_EQ(value("AUX/CHAN/DYNSLOT", 1, 0), 3);
  EXPECT_EQ(value("MASTER/CHAN/EQSLOT", 3), 9);
  for (int b = 0; b < 10; b++) EXPECT_EQ(value("MONLOWER/ERGO/LED", b), b == 0 || b == 9) << b;
  EXPECT_EQ(written(core), text);
}

TEST_F(ERGOCONSOLE, WriterStopsAtTheFirstFailedPrint) {
  ASSERT_TRUE(build());
  consolestate.chanrecs[0].used = 1;
  set("MIX/CHAN/EQSLOT", 1, 1);
  FAILINGSINK counting(1 << 30);
  ASSERT_TRUE(core.writeergo(counting));
  const int prints = (1 << 30) - counting.left;
  for (int okprints : {0, 1, 5, 40, 250, prints - 2, prints - 1}) {
    SCOPED_TRACE(okprints);
    FAILINGSINK sink(okprints);
    EXPECT_FALSE(core.writeergo(sink));
    EXPECT_EQ(sink.failed, 1);
    EXPECT_EQ(sink.tried, 0);
  }
  EXPECT_FALSE(core.writeergofile(nullptr));
}

// A post-panel line longer than any fixed line buffer is written, saved and read back whole,
// and the save leaves the complete file alone under its name.
TEST_F(ERGOCONSOLE, LongLinesSaveAndReadBackWhole) {
  constexpr int POSTS = 2000;
  ASSERT_TRUE(build(2, POSTS));
  for (int p = 0; p < POSTS; p++) set("POSTPANEL/GROUP0/SELNO", p, 123456 + p);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ergotest" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "set01.ecf").string();
  {
    FILE* old = fopen(path.c_str(), "w");
    ASSERT_NE(old, nullptr);
    fputs("old\n", old);
    fclose(old);
  }
  ASSERT_TRUE(saveergofile(core, path.c_str()));
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename(), "set01.ecf");
    files++;
  }
  EXPECT_EQ(files, 1);
  EXPECT_FALSE(saveergofile(core, (folder / "missing" / "set02.ecf").c_str()));

  for (int p = 0; p < POSTS; p++) set("POSTPANEL/GROUP0/SELNO", p, 0);
  FILE* file = fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  core.readergofile(file);
  fclose(file);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 0), 123456);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", POSTS - 1), 123456 + POSTS - 1);
  std::filesystem::remove_all(folder);
}
