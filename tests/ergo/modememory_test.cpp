// Mode and learn memories: capture paths, the capture sequence with its debug lines, the
// restart of a memory, the touch captures, applying a memory to a channel, learn maps.
#include <string>
#include <thread>
#include <vector>

#include "ergofixture.h"
#include "foundation/critsect.h"
#include "objects/channels.h"
#include "objects/modememory.h"

namespace {

std::string pathof(AOBJECT* object, bool mark) {
  char buffer[CAPTUREPATH_SIZE];
  capturepath(object, mark, buffer, sizeof buffer);
  return buffer;
}

int32_t entry(int set, int memory, const char* path) {
  int32_t v = -1;
  return consolestate.modememories[set][memory].lookup(ASTRING(path), v) ? v : -1;
}

}  // namespace

TEST_F(ERGOCONSOLE, CapturePathsMarkChannelLevelsOnly) {
  ASSERT_TRUE(build());
  struct CASE {
    const char* object;
    int index;
    bool mark;
    const char* path;
  } const cases[] = {
      {"MIX/CHAN/LEVEL", 3, true, "Mc*F"},   {"MIX/CHAN/LEVEL", 3, false, "Mc3F"},
      {"AUX/CHAN/LEVEL", 1, true, "Ac*F"},   {"WORK/CHAN/ON", 2, true, "Wc*O"},
      {"MONLOWER/MEMORY/LED", 3, true, "mm3L"}, {"MIX/CHAN/DYNSLOT", 5, true, "Mc*Zd0"},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(pathof(object(c.object, c.index), c.mark), c.path) << c.object;
  }
  EXPECT_EQ(pathof(core.rootobject, true), "");
  char small[4];
  EXPECT_EQ(capturepath(object("MIX/CHAN/LEVEL", 3), false, small, sizeof small), 3);
  EXPECT_STREQ(small, "Mc3");
}

TEST_F(ERGOCONSOLE, CaptureSequenceTracesNewAddedAndChangedEntries) {
  ASSERT_TRUE(build());
  consolestate.membit = 1;
  debugcategory = MEMDEBUG_CAPTURE;
  AOBJECT* fader = object("MIX/CHAN/LEVEL", 3);
  AOBJECT* on = object("MIX/CHAN/ON", 3);
  fader->storevalue(10);
  on->storevalue(1);

  EXPECT_TRUE(fader->capturemode(0, true, nullptr));
  EXPECT_TRUE(on->capturemode(0, true, nullptr));
  fader->storevalue(20);
  EXPECT_TRUE(fader->capturemode(0, true, nullptr));
  EXPECT_TRUE(fader->capturemode(0, true, nullptr));  // the same value again: no new entry
  // The value may come from another object; without marks the channel index stays.
  object("MIX/CHAN/LEVEL", 4)->storevalue(33);
  EXPECT_TRUE(fader->capturemode(0, false, object("MIX/CHAN/LEVEL", 4)));

  const std::vector<std::string> want = {
      "M1 = \"Mc*F = 10\"", "M1 += \"Mc*O = 1\"", "M1 <- \"Mc*F = 20\"", "M1 += \"Mc3F = 33\""};
  EXPECT_EQ(debuglines, want);
  EXPECT_EQ(consolestate.modememories[0][1].getcount(), 3);
  EXPECT_EQ(entry(0, 1, "Mc*F"), 20);
  EXPECT_EQ(entry(0, 1, "Mc3F"), 33);
  EXPECT_EQ(consolestate.memflags[0][1], 1);
  EXPECT_EQ(consolestate.memaux[0][1], 1);
  EXPECT_EQ(consolestate.modememories[1][1].getcount(), 0);
  EXPECT_EQ(value("MONLOWER/MEMORY/LED", 1), 1);

  // Set 1 keeps its own entries and states.
  EXPECT_TRUE(on->capturemode(1, true, nullptr));
  EXPECT_EQ(debuglines.back(), "M1 = \"Mc*O = 1\"");
  EXPECT_EQ(consolestate.memaux[1][1], 1);
}

TEST_F(ERGOCONSOLE, MemoryMarkedForReplaceStartsAfreshAtTheNextCapture) {
  ASSERT_TRUE(build());
  consolestate.membit = 2;
  debugcategory = MEMDEBUG_CAPTURE;
  object("MIX/CHAN/ON", 1)->capturemode(0, true, nullptr);
  object("MIX/CHAN/LEVEL", 1)->capturemode(0, true, nullptr);
  consolestate.memaux[0][2] = 2;
  set("MIX/CHAN/MEMSTATE", 4, 7);
  set("BUS/CHAN/MEMSTATE", 1, 4);
  debuglines.clear();

  AOBJECT* level = object("MIX/CHAN/LEVEL", 0);
  level->storevalue(5);
  EXPECT_TRUE(level->capturemode(0, true, nullptr));
  EXPECT_EQ(debuglines, std::vector<std::string>{"M2 = \"Mc*F = 5\""});
  EXPECT_EQ(consolestate.modememories[0][2].getcount(), 1);
  EXPECT_EQ(entry(0, 2, "Mc*F"), 5);
  EXPECT_EQ(consolestate.memaux[0][2], 1);
  EXPECT_EQ(value("MIX/CHAN/MEMSTATE", 4), 3);  // bit 2 of the channels' memory marks cleared
  EXPECT_EQ(value("BUS/CHAN/MEMSTATE", 1), 0);
  EXPECT_EQ(value("MONLOWER/MEMORY/LED", 2), 1);
}

TEST_F(ERGOCONSOLE, TouchCapturesAndNoCurrentMemory) {
  ASSERT_TRUE(build());
  AOBJECT* level = object("MIX/CHAN/LEVEL", 2);
  for (int membit : {-1, 4}) {
    consolestate.membit = membit;
    EXPECT_FALSE(level->capturemode(0, true, nullptr)) << membit;
  }
  consolestate.membit = 0;
  EXPECT_FALSE(level->capturemode(2, true, nullptr));  // no such memory set

  consolestate.captureflag = 1;
  EXPECT_TRUE(level->capturemode(0, true, nullptr));
  EXPECT_EQ(level->touched, 1);
  EXPECT_EQ(consolestate.modememories[0][0].getcount(), 0);
  EXPECT_EQ(consolestate.capturekey, 0);

  consolestate.captureflag = 0;
  consolestate.capturing = 1;
  AOBJECT* on = object("MIX/CHAN/ON", 2);
  EXPECT_TRUE(on->capturemode(0, true, nullptr));
  EXPECT_EQ(on->touched, 1);
  EXPECT_EQ(consolestate.capturekey, 1);
  EXPECT_EQ(consolestate.modememories[0][0].getcount(), 0);
}

// The recall bodies belong to the object behaviour; the debug lines show which entries
// reached which objects.
TEST_F(ERGOCONSOLE, ApplyingReplaysEntriesOntoTheChannel) {
  ASSERT_TRUE(build());
  consolestate.membit = 2;
  object("MIX/CHAN/LEVEL", 3)->storevalue(10);
  object("MIX/CHAN/LEVEL", 3)->capturemode(0, true, nullptr);  // Mc*F
  object("AUX/CHAN/LEVEL", 1)->storevalue(11);
  object("AUX/CHAN/LEVEL", 1)->capturemode(0, true, nullptr);  // Ac*F: an aux send's fader
  object("MIX/CHAN/ON", 3)->storevalue(1);
  object("MIX/CHAN/ON", 3)->capturemode(0, false, nullptr);  // Mc3O
  consolestate.modememories[0][2][ASTRING("Zz9")] = 1;       // resolves to nothing

  AOBJECT_CHAN* channel = static_cast<AOBJECT_CHAN*>(object("MIX/CHAN", 5));
  char name[300];
  debugcategory = MEMDEBUG_APPLYANY;
  channel->applymodememory(2);
  EXPECT_EQ(debuglines, std::vector<std::string>{std::string("M2: ") +
                                                 object("MIX/CHAN/LEVEL", 5)->longname(name, sizeof name) +
                                                 " = 10"});
  debuglines.clear();
  debugcategory = MEMDEBUG_APPLY;
  channel->applymodememory(2);
  EXPECT_EQ(debuglines, std::vector<std::string>{std::string("M2: ") +
                                                 object("MIX/CHAN/ON", 3)->longname(name, sizeof name) +
                                                 " = 1"});

  // An aux channel takes the aux entry and not the ordinary channel's.
  debuglines.clear();
  debugcategory = MEMDEBUG_APPLYANY;
  static_cast<AOBJECT_CHAN*>(object("AUX/CHAN", 0))->applymodememory(2);
  EXPECT_EQ(debuglines, std::vector<std::string>{std::string("M2: ") +
                                                 object("AUX/CHAN/LEVEL", 0)->longname(name, sizeof name) +
                                                 " = 11"});

  // Function modes 4 and 5 apply the scene-attribute set, which is empty; memories
  // outside 0..3 apply nothing.
  debuglines.clear();
  consolestate.fmode = 4;
  channel->applymodememory(2);
  consolestate.fmode = 0;
  channel->applymodememory(4);
  channel->applymodememory(-1);
  EXPECT_TRUE(debuglines.empty());
}

TEST_F(ERGOCONSOLE, LearnRecordsObjectsOfTheLookChannelIntoActiveMaps) {
  ASSERT_TRUE(build());
  consolestate.lookchan = {2, 0};
  AOBJECT* level = object("MIX/CHAN/LEVEL", 2);
  level->storevalue(9);
  EXPECT_FALSE(level->capturelearn());  // no learn map active
  consolestate.learnflags[1] = 1;
  EXPECT_TRUE(level->capturelearn());
  int32_t v = 0;
  EXPECT_TRUE(consolestate.learnmaps[1].lookup(ASTRING("Mc*F"), v));
  EXPECT_EQ(v, 9);
  EXPECT_EQ(consolestate.learnmaps[0].getcount(), 0);
  EXPECT_FALSE(object("MIX/CHAN/LEVEL", 3)->capturelearn());
  EXPECT_FALSE(object("PANEL/TMTR")->capturelearn());
  consolestate.lookchan = {-1, 0};
  EXPECT_FALSE(level->capturelearn());
}

// Captures from a thread that holds the console lock (a setter's caller) beside captures
// that restart a memory and so set its lamp: both take the console lock before the memory
// lock, so neither waits on the other in the opposite order.
class MODEMEMORYMT : public ERGOCONSOLE {};

TEST_F(MODEMEMORYMT, CapturesUnderAndOutsideTheConsoleLockKeepOneLockOrder) {
  ASSERT_TRUE(build());
  consolestate.membit = 2;
  AOBJECT* level = object("MIX/CHAN/LEVEL", 0);
  AOBJECT* on = object("MIX/CHAN/ON", 1);
  std::thread setter([&] {
    for (int i = 0; i < 200; i++) {
      SCOPEDLOCK hold(core.consolelock);
      level->capturemode(0, true, nullptr);
    }
  });
  for (int i = 0; i < 200; i++) {
    {
      SCOPEDLOCK hold(consolestate.memlock);
      consolestate.memaux[0][2] = 2;  // marked for replace: the next capture restarts it
    }
    on->capturemode(0, true, nullptr);
  }
  setter.join();
  EXPECT_EQ(entry(0, 2, "Mc*O"), on->getvalue());
}
