#include "objects/statetext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "foundation/trace.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "statefixture.h"

namespace {

// root: MIX / CHAN x3 (type 5) / SEL, MEMSTATE, INUSE, RELIND, CURRENT, LOCKED, ON, LEVEL,
//                                AUXSEND x sends / LEVEL,
//                                SCENE (type 1) / FADING, FADETIME, RECALL x recalls, ISOLATE x4
//       MONLOWER / ERGO x10 / LED
std::string smallconsole(int recalls, int sends, const std::string& fadetime = "range=100",
                         const std::string& mappings = "") {
  return "HIERARCHY {\n"
         " SECTION MIX {\n"
         "  SECTION CHAN ( count=3 type=5 ) {\n"
         "   OBJECT SEL ( range=2 )\n"
         "   OBJECT MEMSTATE ( range=4 )\n"
         "   OBJECT INUSE ( range=2 )\n"
         "   OBJECT RELIND ( range=2 )\n"
         "   OBJECT CURRENT ( range=2 )\n"
         "   OBJECT LOCKED ( range=2 )\n"
         "   OBJECT ON ( range=2 )\n"
         "   OBJECT LEVEL ( range=1024 )\n"
         "   SECTION AUXSEND ( count=" + std::to_string(sends) + " ) {\n"
         "    OBJECT LEVEL ( range=100000000 )\n"
         "   }\n"
         "   SECTION SCENE ( type=1 ) {\n"
         "    OBJECT FADING ( range=2 )\n"
         "    OBJECT FADETIME ( " + fadetime + " )\n"
         "    OBJECT RECALL ( count=" + std::to_string(recalls) + " range=2 value=1 )\n"
         "    OBJECT ISOLATE ( count=4 range=2 )\n"
         "   }\n"
         "  }\n"
         " }\n"
         " SECTION MONLOWER {\n"
         "  SECTION ERGO ( count=10 ) {\n"
         "   OBJECT LED ( range=2 )\n"
         "  }\n"
         " }\n"
         "}\n" + mappings;
}

bool contains(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

}  // namespace

TEST(StateDump, ListsTheDeepestMultiElementLevelWithZerosEmpty) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  c.set("Mc0O", 1);
  c.set("Mc1O", 0);
  c.set("Mc2O", 1);
  const int sends[3][3] = {{5, 0, 7}, {0, 0, 0}, {1, 2, 3}};
  for (int ch = 0; ch < 3; ch++) {
    for (int s = 0; s < 3; s++) {
      c.set(("Mc" + std::to_string(ch) + "a" + std::to_string(s) + "L").c_str(), sends[ch][s]);
    }
  }
  const std::string acronym = c.dump(OBJFLAG_ACRONYM);
  EXPECT_TRUE(contains(acronym, "\nMc0O=1,,1\n")) << acronym;
  // Two multi-element levels: a line per channel, its index and index 0 for the sends.
  EXPECT_TRUE(contains(acronym, "\nMc0a0L=5,,7\n")) << acronym;
  EXPECT_TRUE(contains(acronym, "\nMc1a0L=,,\n")) << acronym;
  EXPECT_TRUE(contains(acronym, "\nMc2a0L=1,2,3\n")) << acronym;
  EXPECT_FALSE(contains(acronym, "sR")) << "recall enables are not [ACRONYM] state";

  c.set("Mc1si2", 1);
  EXPECT_EQ(c.dump(OBJFLAG_ISOLATE), "Mc0si0=,,,\nMc1si0=,,1,\nMc2si0=,,,\n");
  EXPECT_EQ(c.dump(0), "");
}

// The writer lists the deepest multi-element level, the reader continues a list at the
// deepest numbered level: where these differ (one recall enable per channel) every
// element must still read back.
TEST(StateDump, EveryWrittenLineReadsBackToTheSameValues) {
  for (int recalls : {1, 4}) {
    SCOPED_TRACE(recalls);
    CONSOLE c;
    ASSERT_TRUE(c.build(smallconsole(recalls, 3)));
    std::vector<std::string> paths;
    for (int ch = 0; ch < 3; ch++) {
      for (int j = 0; j < recalls; j++) {
        paths.push_back("Mc" + std::to_string(ch) + "sR" + std::to_string(j));
      }
      paths.push_back("Mc" + std::to_string(ch) + "sFf");
      paths.push_back("Mc" + std::to_string(ch) + "stf");
    }
    std::vector<int32_t> stored;
    for (size_t k = 0; k < paths.size(); k++) {
      const int32_t v = paths[k].find("stf") != std::string::npos ? int32_t(10 + k) : int32_t(k % 3 == 1);
      c.set(paths[k].c_str(), v);
      stored.push_back(c.value(paths[k].c_str()));
    }
    const std::string text = "[RECALL]\n" + c.dump(OBJFLAG_RECALL);
    for (const std::string& p : paths) c.set(p.c_str(), p.find("stf") != std::string::npos ? 99 : 1);
    ASSERT_TRUE(c.readsettings(text));
    for (size_t k = 0; k < paths.size(); k++) {
      EXPECT_EQ(c.value(paths[k].c_str()), stored[k]) << paths[k] << "\n" << text;
    }
  }
}

TEST(StateDump, LongListsStayWithinTheSinkAndReadBackWhole) {
  constexpr int SENDS = 1200;
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, SENDS)));
  for (int s = 0; s < SENDS; s++) {
    c.set(("Mc0a" + std::to_string(s) + "L").c_str(), 12345678 + s);
  }
  LINESINK sink;
  ASSERT_TRUE(c.core->dumpstate(sink, OBJFLAG_ACRONYM));
  std::string sendlines;
  for (const std::string& line : sink.lines) {
    EXPECT_LT(line.size(), size_t(TEXTSINK::SIZE));
    if (line.rfind("Mc0a", 0) == 0) sendlines += line + "\n";
  }
  for (int s = 0; s < SENDS; s++) c.set(("Mc0a" + std::to_string(s) + "L").c_str(), 0);
  ASSERT_TRUE(c.readsettings("[SETTING]\n" + sendlines));
  for (int s : {0, 1, SENDS / 2, SENDS - 1}) {
    EXPECT_EQ(c.value(("Mc0a" + std::to_string(s) + "L").c_str()), 12345678 + s) << s;
  }

  // A line written by another program may be longer than any this one writes: it is read
  // whole, however long.
  std::string longline = "[SETTING]\nMc1a0L=";
  for (int s = 0; s < SENDS; s++) longline += std::to_string(20000000 + s) + ",";
  ASSERT_GT(longline.size(), size_t(10000));
  ASSERT_TRUE(c.readsettings(longline + "\n"));
  EXPECT_EQ(c.value("Mc1a0L"), 20000000);
  EXPECT_EQ(c.value(("Mc1a" + std::to_string(SENDS - 1) + "L").c_str()), 20000000 + SENDS - 1);
}

// A failed flush stops the dump and is reported.
TEST(StateDump, AFailedFlushIsReported) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  TEXTSINK_SAVEFILE nostream;
  EXPECT_FALSE(c.core->dumpstate(nostream, OBJFLAG_ACRONYM));
}

TEST(ReadSettings, AcronymLinesQueueOnlyChangedValuesOfEnabledNotIsolatedChannels) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  c.set("Mc1si2", 1);    // channel 1 isolates type 5
  c.set("Mc2F", 500);    // channel 2 holds the stored value already
  c.set("Mc0sFf", 1);    // channel 0 fades
  const std::string cue =
      "[RECALL]\nMc0sR=,,1,\nMc1sR=,,1,\nMc2sR=,,1,\n"
      "[ACRONYM]\nMc0F=500,500,500\nMc0O=,1,1\n";
  c.core->corethreads.scenechangeevent.reset();
  ASSERT_TRUE(c.readsettings(cue));
  EXPECT_TRUE(c.core->corethreads.scenechangeevent.isset());
  AOBJECT* level0 = c.at("Mc0F");
  EXPECT_EQ(level0->getvalue(), 0) << "applied later by the scene threads";
  std::vector<AOBJECT*> fades;
  while (AOBJECT* o = c.core->queues.fadequeue.pop()) fades.push_back(o);
  EXPECT_EQ(fades, std::vector<AOBJECT*>{level0});
  EXPECT_EQ(level0->scenetarget, 500);
  EXPECT_EQ(level0->scenestarttime, TESTSTART);
  // Channel 0's ON holds its value already, channel 1 isolates them; channel 2's changes.
  std::vector<AOBJECT*> changes;
  while (AOBJECT* o = c.core->queues.scenequeue.pop()) changes.push_back(o);
  EXPECT_EQ(changes, std::vector<AOBJECT*>{c.at("Mc2O")});

  // Without the recall enable of type 5 nothing of the channel is queued.
  ASSERT_TRUE(c.readsettings("[RECALL]\nMc0sR=,,,\n[ACRONYM]\nMc0F=700\n"));
  EXPECT_EQ(c.core->queues.fadequeue.pop(), nullptr);
  EXPECT_EQ(c.core->queues.scenequeue.pop(), nullptr);
}

// The fade time of a recalled fader comes from its channel's FADETIME as the description
// scales it: through its table when it names one, else value x step + offset.
TEST(ReadSettings, TheFadeTimeIsScaledAsTheDescriptionSays) {
  const std::string table = "MAPPINGS {\n TABLE FT ( count=4 ) {\n  DATA \"0, 1, 6, 9\"\n }\n}\n";
  struct CASE {
    const char* attributes;
    int32_t value;
    int64_t ticks;  // at 1e9 ticks a second
  } cases[] = {
      {"range=100", 4, 4'000'000'000},
      {"range=100 step=0.5 offset=1", 3, 2'500'000'000},
      {"range=100 step=0.25", 6, 1'500'000'000},
      {"range=4 step=5 table=\"FT\"", 2, 6'000'000'000},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.attributes);
    CONSOLE c;
    ASSERT_TRUE(c.build(smallconsole(4, 3, k.attributes, table)));
    c.set("Mc0sFf", 1);
    c.set("Mc0stf", k.value);
    ASSERT_TRUE(c.readsettings("[RECALL]\nMc0sR=,,1,\n[ACRONYM]\nMc0F=500\n"));
    AOBJECT* level = c.core->queues.fadequeue.pop();
    ASSERT_EQ(level, c.at("Mc0F"));
    EXPECT_EQ(level->scenefade, k.ticks);
    EXPECT_EQ(c.core->queues.fadequeue.pop(), nullptr);
  }
}

TEST(ReadSettings, SectionsCommentsAndTheErgoHeader) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  consolestate.chanrecs[3].used = 1;
  consolestate.chanrecs[ERGORECORD_COUNT - 1].used = 1;
  c.set("mE4L", 1);
  c.set("Mc0stf", 5);

  // Before any header lines are [ACRONYM]; "$" lines are comments; an unknown section's
  // lines are ignored, its header (line 4) counted as the one damaged line; a cue without
  // [ERGO] leaves the ERGO records alone.
  READDAMAGE damage;
  ASSERT_TRUE(c.readsettings("$Mc0stf=1\n[SETTING]\n$Mc0stf=2\n[OTHER]\nMc0stf=3\n", &damage));
  EXPECT_EQ(c.value("Mc0stf"), 5);
  EXPECT_EQ(damage.lines, 1);
  EXPECT_EQ(damage.first, 4);
  EXPECT_EQ(consolestate.chanrecs[3].used, 1);
  ASSERT_TRUE(c.readsettings("[SETTING]\nMc0stf=7\nMc0stf\n"));
  EXPECT_EQ(c.value("Mc0stf"), 7);

  // An [ERGO] section clears the records and their lamps even with ERGO recall disabled.
  ASSERT_TRUE(c.readsettings("[ERGO]\nA3 \n"));
  EXPECT_EQ(consolestate.chanrecs[3].used, 0);
  EXPECT_EQ(consolestate.chanrecs[ERGORECORD_COUNT - 1].used, 0);
  EXPECT_EQ(c.value("mE4L"), 0);
}

TEST(ReadSettings, RecallStartEnablesEveryChannelAndMasksItsIsolates) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  c.set("Mc2si1", 1);
  c.set("Mc0sR3", 0);
  c.core->enablemask[0][1] = 0xFFFF0000;
  ASSERT_TRUE(c.readsettings(""));
  EXPECT_EQ(c.core->enablemask[0][1], 0x6u);
  EXPECT_EQ(c.core->isolatemask[0][2], 1u << 4);
  EXPECT_EQ(c.value("Mc0sR3"), 1);
}

TEST(ModeMemories, WrittenMemoriesReadBackWhole) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  const std::string longkey = "Mc*O" + std::string(1500, 'x');
  {
    SCOPEDLOCK lock(consolestate.memlock);
    for (auto& set : consolestate.modememories) {
      for (auto& memory : set) memory.removeall();
    }
    consolestate.modememories[0][1][ASTRING("Mc*F")] = 700;
    consolestate.modememories[0][1][ASTRING(longkey.c_str())] = -3;
    consolestate.modememories[1][3][ASTRING("Mc*sFf")] = 1;
    memset(consolestate.memflags, 0, sizeof consolestate.memflags);
    memset(consolestate.memaux, 0, sizeof consolestate.memaux);
  }
  const std::string text = written([&](FILE* f) { EXPECT_TRUE(c.core->writememories(f)); });
  EXPECT_TRUE(contains(text, "D1=Mc*F,700\n")) << text;
  EXPECT_TRUE(contains(text, "S3=Mc*sFf,1\n")) << text;
  {
    SCOPEDLOCK lock(consolestate.memlock);
    for (auto& set : consolestate.modememories) {
      for (auto& memory : set) memory.removeall();
    }
  }
  TEXTFILE file(text + "D9=Mc*F,1\nX1=Mc*F,1\nD2Mc*F,1\nD2=Mc*F\n");
  c.core->readmemories(file.file);
  int32_t v = 0;
  EXPECT_TRUE(consolestate.modememories[0][1].lookup(ASTRING("Mc*F"), v));
  EXPECT_EQ(v, 700);
  EXPECT_TRUE(consolestate.modememories[0][1].lookup(ASTRING(longkey.c_str()), v));
  EXPECT_EQ(v, -3);
  EXPECT_TRUE(consolestate.modememories[1][3].lookup(ASTRING("Mc*sFf"), v));
  EXPECT_EQ(consolestate.modememories[0][2].getcount(), 0);
  EXPECT_EQ(consolestate.memflags[0][1], 1);
  EXPECT_EQ(consolestate.memaux[0][1], 2);
  EXPECT_EQ(consolestate.memflags[1][3], 1);
  EXPECT_EQ(consolestate.memflags[1][1], 0);
  SCOPEDLOCK lock(consolestate.memlock);
  for (auto& set : consolestate.modememories) {
    for (auto& memory : set) memory.removeall();
  }
}

TEST(TimeCodes, WrittenCodesReadBackAndBadLinesAreIgnored) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  for (int i = 0; i < 10; i++) consolestate.tcmemories[i] = i == 3 ? 0x01020304 : -1;
  for (int i = 0; i < 5; i++) consolestate.locatememories[i] = i == 4 ? 0x7fffffff : -1;
  const std::string text = written([&](FILE* f) { EXPECT_TRUE(c.core->writetimecodes(f)); });
  EXPECT_TRUE(contains(text, "0 ffffffff\n1 ffffffff\n2 ffffffff\n3 1020304\n")) << text;
  EXPECT_TRUE(contains(text, "14 7fffffff\n")) << text;
  for (int32_t& t : consolestate.tcmemories) t = 0;
  for (int32_t& t : consolestate.locatememories) t = 0;
  TEXTFILE file(text + "15 ff\n-1 ff\nx 5\n2 zz\n");
  c.core->readtimecodes(file.file);
  EXPECT_EQ(consolestate.tcmemories[0], -1);
  EXPECT_EQ(consolestate.tcmemories[3], 0x01020304);
  EXPECT_EQ(consolestate.tcmemories[2], -1);
  EXPECT_EQ(consolestate.locatememories[4], 0x7fffffff);

  TEXTFILE one("14 ff\n");
  c.core->readtimecodes(one.file);
  EXPECT_EQ(consolestate.locatememories[4], 255);
  for (int32_t& t : consolestate.tcmemories) t = -1;
  for (int32_t& t : consolestate.locatememories) t = -1;
}

// Each time-code line either stores its 32-bit code at its index or is counted damaged and
// changes nothing; a code that does not fit in 32 bits is damage, not its low bits.
TEST(TimeCodes, ALineStoresItsCodeOrIsCountedDamaged) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  struct CASE {
    const char* line;
    int index;      // the stored time code looked at (0..9 keypad, 10..14 locate keys)
    int32_t value;  // its value after the line, 0x55 when it is left as it was
    bool damaged;
  };
  const CASE cases[] = {
      {"14 ff", 14, 0xff, false},
      {"3 ffffffff", 3, -1, false},
      {"3 7fffffff", 3, 0x7fffffff, false},
      {"3 -1", 3, -1, false},
      {"3 100000005", 3, 0x55, true},
      {"3 ffffffff0", 3, 0x55, true},
      {"3 1ffffffffffffffffff", 3, 0x55, true},
      {"3 -100000005", 3, 0x55, true},
      {"15 ff", 14, 0x55, true},
      {"-1 ff", 0, 0x55, true},
      {"x 5", 0, 0x55, true},
      {"2 zz", 2, 0x55, true},
      {"", 0, 0x55, false},
  };
  for (const CASE& k : cases) {
    for (int32_t& t : consolestate.tcmemories) t = 0x55;
    for (int32_t& t : consolestate.locatememories) t = 0x55;
    TEXTFILE file(std::string("1 2\n") + k.line + "\n");
    READDAMAGE damage;
    c.core->readtimecodes(file.file, &damage);
    const int32_t stored = k.index < 10 ? consolestate.tcmemories[k.index]
                                        : consolestate.locatememories[k.index - 10];
    EXPECT_EQ(stored, k.value) << '"' << k.line << '"';
    EXPECT_EQ(consolestate.tcmemories[1], 2) << "the line before is read: \"" << k.line << '"';
    EXPECT_EQ(damage.lines, k.damaged ? 1 : 0) << '"' << k.line << '"';
    EXPECT_EQ(damage.first, k.damaged ? 2 : 0) << '"' << k.line << '"';
  }
  for (int32_t& t : consolestate.tcmemories) t = -1;
  for (int32_t& t : consolestate.locatememories) t = -1;
}

TEST(GroupFile, GroupsReadBackAndALongFileIsReadWhole) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  consolestate.parsegroups("Mc0O;Mc2O;\n");
  ASSERT_NE(c.at("Mc0O")->group, -1);
  const std::string text = written([&](FILE* f) { EXPECT_TRUE(c.core->writebase(f)); });
  EXPECT_TRUE(contains(text, "[BASE]\n")) << text;
  EXPECT_TRUE(contains(text, "[MONITOR]\n")) << text;
  consolestate.parsegroups(nullptr);
  ASSERT_EQ(c.at("Mc0O")->group, -1);
  TEXTFILE base(text);
  c.core->readbase(base.file);
  EXPECT_NE(c.at("Mc0O")->group, -1);
  EXPECT_EQ(c.at("Mc0O")->group, c.at("Mc2O")->group);

  // A set file of 8191 bytes or more is read too, up to its last group.
  std::string big = "[BASE]\n" + std::string(9000, ' ') + "\nMc1O;Mc2O;\n[MONITOR]\n\n";
  TEXTFILE bigfile(big);
  c.core->readbase(bigfile.file);
  EXPECT_EQ(c.at("Mc0O")->group, -1);
  EXPECT_NE(c.at("Mc1O")->group, -1);
  EXPECT_EQ(c.at("Mc1O")->group, c.at("Mc2O")->group);
  consolestate.parsegroups(nullptr);
}

TEST(SaveFile, TheTargetIsTheOldFileOrTheWholeNewOne) {
  SCRATCHDIR dir;
  const fs::path target = dir.path / "set01.xcf";
  std::ofstream(target) << "old\n";
  {
    plat::SAVEFILE f(target.c_str());
    ASSERT_NE(f.file(), nullptr);
    fputs("half of a new", f.file());
    fflush(f.file());
    EXPECT_EQ(readtext(target), "old\n");
  }  // abandoned: no commit
  EXPECT_EQ(readtext(target), "old\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
      << "the temporary is removed";
  {
    plat::SAVEFILE f(target.c_str());
    TEXTSINK_SAVEFILE sink;
    sink.stream = f.file();
    sink.append("[SETTING]");
    EXPECT_TRUE(sink.flush());
    sink.stream = nullptr;
    EXPECT_TRUE(f.commit());
    EXPECT_FALSE(f.commit());
  }
  EXPECT_EQ(readtext(target), "[SETTING]\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

  plat::SAVEFILE nowhere((dir.path / "missing" / "set01.xcf").c_str());
  EXPECT_EQ(nowhere.file(), nullptr);
  EXPECT_FALSE(nowhere.commit());
}

TEST(Sinks, LineSinksKeepOnlyWhatFitsAndReportFailedWrites) {
  TEXTSINK_SAVEFILE sink;
  EXPECT_TRUE(sink.append("abc"));
  EXPECT_FALSE(sink.flush()) << "no stream";
  EXPECT_STREQ(sink.text(), "abc");
  EXPECT_FALSE(sink.append(std::string(TEXTSINK::SIZE - 3, 'x').c_str()));
  EXPECT_TRUE(sink.append(std::string(TEXTSINK::SIZE - 4, 'x').c_str()));
  EXPECT_EQ(sink.length(), TEXTSINK::SIZE - 1);

  const std::string text = written([](FILE* f) {
    TEXTSINK_SAVEFILE s;
    s.stream = f;
    EXPECT_TRUE(s.flush());  // an empty line
    s.stream = nullptr;
    WRITESINK_FILE w(f);
    EXPECT_TRUE(w.print("%s=%d\n", "x", 5));
  });
  EXPECT_EQ(text, "\nx=5\n");

  WRITESINK_STRING s;
  const std::string big(5000, 'y');
  EXPECT_TRUE(s.print("%s|%d", big.c_str(), 7));
  EXPECT_EQ(s.text, big + "|7");
  WRITESINK_FILE none(nullptr);
  EXPECT_FALSE(none.print("x"));
}

// The base sink hands each line on once: one line on the debugger output and, while the log
// file is open, the same line in the log.
TEST(Sinks, TheBaseSinkTracesEachLineOnceAndLogsItWhileTheLogIsOpen) {
  static std::string seen;
  seen.clear();
  const plat::DEBUGSINK saved = plat::setdebugsink([](const char* t) { seen += t; });
  FILE* const savedlog = logfile;
  FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  logfile = log;
  TEXTSINK sink;
  EXPECT_TRUE(sink.append("Mc0L=1,,3"));
  EXPECT_TRUE(sink.flush());
  EXPECT_EQ(sink.length(), 0);
  EXPECT_STREQ(sink.text(), "");
  logfile = nullptr;
  EXPECT_TRUE(sink.append("Mc1L=7"));
  EXPECT_TRUE(sink.flush());
  logfile = savedlog;
  plat::setdebugsink(saved);
  EXPECT_EQ(seen, "Textsink Mc0L=1,,3\nTextsink Mc1L=7\n");
  std::rewind(log);
  std::string logged;
  char line[128];
  while (std::fgets(line, sizeof line, log) != nullptr) logged += line;
  std::fclose(log);
  EXPECT_EQ(logged, "Textsink Mc0L=1,,3\n") << "only while the log is open";
}

// Engine lines marking recall enables while a cue is read on another thread: both change
// the recall masks under the console lock.
TEST(ReadSettingsMT, RecallEnablesFromTheEngineWhileACueIsRead) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  std::atomic<bool> done{false};
  std::thread engine([&] {
    while (!done.load()) c.core->setbypath("Mc1sR", ",,,1", false, SRC_EXTERN, false);
  });
  for (int i = 0; i < 200; i++) {
    ASSERT_TRUE(c.readsettings("[RECALL]\nMc0sR=,,1,\n[ACRONYM]\nMc0F=500\n"));
    c.applyqueued();
  }
  done = true;
  engine.join();
  // Channel 0's recall enable of element 2 is marked by every read.
  EXPECT_NE(c.core->enablemask[0][0] & (1u << 5), 0u);
}

// A value line is usable when every item is empty or one number (an '@' before it, blanks
// around it, a carriage return after it); any other item makes the line unusable.
TEST(StateRead, ValueLinesAreUsableOnlyWithNumbersOrEmptyItems) {
  CONSOLE c;
  ASSERT_TRUE(c.build(smallconsole(4, 3)));
  struct CASE {
    const char* values;
    bool usable;
  };
  const CASE cases[] = {
      {"1,2,3", true},      {",,", true},         {"", true},           {" 7 , -2 ,+3", true},
      {"1\r", true},        {" \r", true},        {"@1,@,2", true},     {"1.5,1e3,0x10", true},
      {"-,", false},        {"12abc", false},     {"1 2", false},       {"1,x", false},
      {"\r1", false},       {"1,,z", false},      {"--1", false},       {"1\r,2", true},
  };
  for (const CASE& k : cases) {
    READDAMAGE damage;
    ASSERT_TRUE(c.readsettings(std::string("[SETTING]\nMc0stf=") + k.values + "\n", &damage));
    EXPECT_EQ(damage.lines == 0, k.usable) << '"' << k.values << '"';
  }
}
