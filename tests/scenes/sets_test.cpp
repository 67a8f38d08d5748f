// Configuration sets: the set change's save and load of the set files, the file copy and the
// file-time comparison.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "core/vfdbmp.h"
#include "foundation/sysutil.h"
#include "platform/savefile.h"
#include "platform/registry.h"
#include "tests/scenes/scenefixture.h"

namespace {

class SETS : public SCENETEST {
 protected:
  fs::path config(const char* name) { return folders->work / "Config" / name; }
  // The profile's SETUP/CURRENTSET, -1 when it is not there.
  int profileset() {
    plat::REGKEY key;
    uint32_t v = 0;
    if (!key.open("Software\\Korvo AV Tesk\\tesk_thu\\SETUP") || !key.getdword("CURRENTSET", v))
      return -1;
    return static_cast<int>(v);
  }
  void settime(const fs::path& p, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
  }
};

TEST_F(SETS, TheSetChangeCases) {
  struct CASE {
    const char* what;
    std::function<void()> run;
  };
  const CASE cases[] = {
      {"saving only before any set was loaded writes nothing and leaves the profile",
       [&] {
         core->corethreads.imagepending.store(0);
         cs.changeset(-1);
         EXPECT_FALSE(fs::exists(folders->work / "Config"));
         EXPECT_EQ(profileset(), -1);
         EXPECT_EQ(core->corethreads.imagepending.load(), 0) << "the strip images are not sent";
         EXPECT_EQ(cs.currentset, -1);
       }},
      {"loading the current set again saves and loads nothing but writes the profile and "
       "wakes the image sender",
       [&] {
         cs.changeset(2);
         fs::remove_all(folders->work / "Config");
         core->corethreads.imagepending.store(0);
         writeprofileint("SETUP", "CURRENTSET", 7);
         cs.changeset(2);
         EXPECT_FALSE(fs::exists(folders->work / "Config"));
         EXPECT_EQ(profileset(), 2);
         EXPECT_EQ(core->corethreads.imagepending.load(), 1);
       }},
      {"a named set keeps its ERGO file name; a set without one gets the plain name",
       [&] {
         writetext(config("set03 Live show.ecf"), "");
         cs.changeset(2);
         cs.changeset(0);
         EXPECT_TRUE(fs::exists(config("set03 Live show.ecf")));
         EXPECT_FALSE(fs::exists(config("set03.ecf")));
         cs.changeset(1);
         EXPECT_TRUE(fs::exists(config("set01.ecf")));
       }},
      {"a set without its strip image gets the default image",
       [&] {
         writetext(folders->work / "defimage.bmp", "default picture");
         cs.changeset(4);
         EXPECT_EQ(readtext(folders->work / "temp" / "vfd.bmp"), "default picture");
       }},
      {"a set without its time-code file has all 15 stored time codes empty",
       [&] {
         cs.changeset(3);
         for (int32_t& t : cs.tcmemories) t = 0x01020304;
         for (int32_t& t : cs.locatememories) t = 0x05060708;
         cs.changeset(5);  // set 4 is saved with the codes; set 6 has none
         for (int32_t t : cs.tcmemories) EXPECT_EQ(t, -1);
         for (int32_t t : cs.locatememories) EXPECT_EQ(t, -1);
         cs.changeset(3);
         EXPECT_EQ(cs.tcmemories[9], 0x01020304);
         EXPECT_EQ(cs.locatememories[4], 0x05060708);
       }},
      {"the strip image is saved only when the working one is newer",
       [&] {
         cs.changeset(0);
         writetext(folders->work / "temp" / "vfd.bmp", "new picture");
         writetext(config("set01.bmp"), "stored picture");
         settime(folders->work / "temp" / "vfd.bmp", 1000000);
         settime(config("set01.bmp"), 2000000);
         cs.changeset(-1);
         EXPECT_EQ(readtext(config("set01.bmp")), "stored picture");
         settime(folders->work / "temp" / "vfd.bmp", 3000000);
         cs.changeset(-1);
         EXPECT_EQ(readtext(config("set01.bmp")), "new picture");
         EXPECT_FALSE(cs.isnewer("temp\\vfd.bmp", "Config\\set01.bmp"));  // time kept
       }},
      {"a copy of any length is whole and keeps the source's time",
       [&] {
         std::string big(100000, 'x');
         big[99999] = 'y';
         writetext(folders->work / "big.bin", big);
         settime(folders->work / "big.bin", 1234567);
         EXPECT_TRUE(cs.copyfile("BIG.bin", "temp2.bin"));
         EXPECT_EQ(readtext(folders->work / "temp2.bin"), big);
         EXPECT_FALSE(cs.isnewer("big.bin", "temp2.bin"));
         EXPECT_FALSE(cs.isnewer("temp2.bin", "big.bin"));
         EXPECT_TRUE(cs.isnewer("big.bin", "missing.bin"));
         EXPECT_FALSE(cs.isnewer("missing.bin", "big.bin"));
         EXPECT_FALSE(cs.copyfile("missing.bin", "temp2.bin"));
         EXPECT_EQ(readtext(folders->work / "temp2.bin"), big);  // untouched
       }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    cs.currentset = -1;
    fs::remove_all(folders->work / "Config");
    fs::remove_all(folders->work / "temp");
    c.run();
  }
}

// A console with the console plug-in slots of every channel kind that has them and the ten
// ERGO lamps.
class SETSLOTS : public SETS {
 protected:
  bool build(VORTHANE& c) override {
    std::string slots = "   OBJECT EQSLOT ( range=5 )\n   OBJECT DYNSLOT ( count=2 range=5 )\n";
    std::string tree = "HIERARCHY {\n";
    for (const char* kind : {"MIX", "AUX", "MASTER"}) {
      tree += std::string(" SECTION ") + kind + " {\n  SECTION CHAN ( count=2 ) {\n" + slots +
              "  }\n }\n";
    }
    tree += " SECTION MONLOWER {\n  SECTION ERGO ( count=10 ) {\n   OBJECT LED ( range=256 )\n"
            "  }\n }\n}\n";
    return buildconsole(c, tree);
  }
};

// Loading a set first clears the ERGO records (the strips' and the memories') and their lamps
// and empties the console plug-in slots; then its ERGO file brings back what it holds: its
// records (a memory record lights its lamp) and the slots it saved.
TEST_F(SETSLOTS, LoadingASetClearsTheErgoRecordsAndThePluginSlots) {
  const char* const kinds[] = {"MIX/CHAN", "AUX/CHAN", "MASTER/CHAN"};
  auto slot = [&](const char* kind, int ch, int n) {
    const std::string path = std::string(kind) + (n == 0 ? "/EQSLOT" : "/DYNSLOT");
    return n == 0 ? object(path.c_str(), ch) : object(path.c_str(), ch, n - 1);
  };
  auto arm = [&](std::initializer_list<int> records, int32_t slots) {
    for (int r : records) cs.chanrecs[r].used = 1;
    for (int n = 0; n < 10; n++) object("MONLOWER/ERGO/LED", n)->change(1, SRC_UI);
    for (const char* kind : kinds)
      for (int ch = 0; ch < 2; ch++)
        for (int n = 0; n < 3; n++) slot(kind, ch, n)->change(slots, SRC_UI);
  };
  auto used = [&] {
    std::vector<int> out;
    for (int r = 0; r < ERGORECORD_COUNT; r++)
      if (cs.chanrecs[r].used != 0) out.push_back(r);
    return out;
  };
  // The lamps and slots as text: ten lamps, then each channel's three slots.
  auto shown = [&] {
    std::string out;
    for (int n = 0; n < 10; n++) out += std::to_string(value(object("MONLOWER/ERGO/LED", n)));
    for (const char* kind : kinds)
      for (int ch = 0; ch < 2; ch++) {
        out += ' ';
        for (int n = 0; n < 3; n++) out += std::to_string(value(slot(kind, ch, n)));
      }
    return out;
  };
  cs.changeset(0);
  arm({5, 240}, 0);
  for (int n = 0; n < 3; n++) slot("MIX/CHAN", 0, n)->change(n == 0 ? 3 : 4, SRC_UI);
  cs.changeset(1);  // set 1 saved; set 2 has no files
  EXPECT_EQ(used(), std::vector<int>{});
  EXPECT_EQ(shown(), "0000000000 000 000 000 000 000 000");
  arm({7, 249}, 2);
  cs.changeset(0);  // set 2 saved; set 1 loaded
  EXPECT_EQ(used(), (std::vector<int>{5, 240}));
  EXPECT_EQ(shown(), "1000000000 344 000 000 000 000 000");
}

// The set change replaces the strip image under the lock "Image Send" reads it under: while
// a reader holds it, the picture stays as it was.
class SETSMT : public SETS {};

TEST_F(SETSMT, TheSetChangeWaitsForTheStripImageReader) {
  writetext(folders->work / "defimage.bmp", "default picture");
  fs::create_directories(folders->work / "temp");
  writetext(folders->work / "temp" / "vfd.bmp", "picture being sent");
  std::atomic<bool> done{false};
  vfdbmplock.lock();
  std::thread change([&] {
    cs.changeset(4);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(readtext(folders->work / "temp" / "vfd.bmp"), "picture being sent");
  vfdbmplock.unlock();
  change.join();
  EXPECT_EQ(readtext(folders->work / "temp" / "vfd.bmp"), "default picture");
}

class LINES : public TEXTSINK {
 public:
  bool flush() override {
    text += buffer;
    text += '\n';
    clear();
    return true;
  }
  std::string text;
};

TEST_F(SETS, ASetRoundTripsOnTheDemoConsole) {
  cs.changeset(0);
  int n = 0;
  setsettings(*core, core->rootobject, 1, n);
  ASSERT_GT(n, 0);
  for (int i = 0; i < 10; i++) cs.tcmemories[i] = 0x100 + i;
  {
    SCOPEDLOCK lock(cs.memlock);
    cs.modememories[1][2][ASTRING("Mc3O")] = 1;
  }
  LINES before;
  ASSERT_TRUE(core->dumpstate(before, 0x200));
  cs.changeset(1);
  n = 0;
  setsettings(*core, core->rootobject, 7, n);
  cs.changeset(0);
  LINES after;
  ASSERT_TRUE(core->dumpstate(after, 0x200));
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(cs.tcmemories[7], 0x107);
  EXPECT_EQ(cs.modememories[1][2].getcount(), 1);
  EXPECT_TRUE(errors(4).empty());
  EXPECT_TRUE(errors(28).empty());
}

TEST_F(SETS, DamagedLinesAreReportedAndTheRestApplied) {
  AOBJECT* a = object("MIX/CHAN/SCENE/FADING", 0);
  AOBJECT* b = object("MIX/CHAN/SCENE/FADING", 1);
  char pa[256], pb[256];
  core->pathname(pa, sizeof pa, a);
  core->pathname(pb, sizeof pb, b);
  // A setting file with a good line, garbage, a path this console lacks and a good line.
  writetext(folders->work / "Config" / "set02.xcf",
            std::string("[SETTING]\n") + pa + "=1\n\x01\x7f garbage\nQzz9=4\n" + pb + "=x\n" +
                pb + "=1\n");
  cs.changeset(1);
  EXPECT_EQ(value(a), 1);
  EXPECT_EQ(value(b), 1);
  const std::vector<std::string> damaged = errors(28);
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0], "Config\\set02.xcf line 3 (2 unusable)");
  EXPECT_EQ(cs.currentset, 1);
}

// A save that runs out of room (a file-size limit in a child process) keeps every old file
// whole, reports error 4 and leaves the current set loaded.
TEST_F(SETS, AFullDiskKeepsTheOldFilesAndTheSet) {
  cs.changeset(0);
  int n = 0;
  setsettings(*core, core->rootobject, 1, n);
  cs.changeset(-1);
  const std::string oldxcf = readtext(config("set01.xcf"));
  const std::string oldgcf = readtext(config("set01.gcf"));
  ASSERT_GT(oldxcf.size(), 16u);
  setsettings(*core, core->rootobject, 5, n);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    cs.changeset(1);
    const bool reported = !errors(4).empty();
    _exit(cs.currentset == 0 && reported ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the set was switched or no error 4 was reported";
  EXPECT_EQ(readtext(config("set01.xcf")), oldxcf);
  EXPECT_EQ(readtext(config("set01.gcf")), oldgcf);
  for (const auto& e : fs::directory_iterator(folders->work / "Config"))
    EXPECT_EQ(e.path().string().find(".kvxsave"), std::string::npos) << e.path();
}

// The set's save fails as it writes its rename record (here a folder stands at the record's
// name; a full disk does the same): the operator is told of the set's own file, never of the
// record, which they never see; the old files stay.
std::string recordfolder;
void blockrecord(int moved) {
  if (moved == -1) fs::create_directory(recordfolder);
}
TEST_F(SETS, ASaveFailingAtItsRenameRecordNamesTheSetsFile) {
  cs.changeset(0);
  int n = 0;
  setsettings(*core, core->rootobject, 1, n);
  cs.changeset(-1);
  const std::string oldxcf = readtext(config("set01.xcf"));
  setsettings(*core, core->rootobject, 5, n);
  recordfolder = config("set01.kvxrenames").string();
  plat::renametap = blockrecord;
  cs.changeset(-1);
  plat::renametap = nullptr;
  fs::remove(recordfolder);
  EXPECT_EQ(errors(4), std::vector<std::string>{"Config/set01.ecf: Is a directory (21)"});
  EXPECT_EQ(readtext(config("set01.xcf")), oldxcf);
}

// A disk that fills up part-way through a set's save (here: the time-code file, written
// last, does not fit; the settings file before it would) leaves every file of the set as it
// was, not a mix of old and new files, and says so.
TEST_F(SETS, ASaveThatFailsPartWayChangesNoFileOfTheSet) {
  cs.changeset(0);
  int n = 0;
  setsettings(*core, core->rootobject, 1, n);
  for (int i = 0; i < 10; i++) cs.tcmemories[i] = 1000 + i;
  cs.changeset(-1);
  std::map<fs::path, std::string> before;
  for (const auto& e : fs::directory_iterator(folders->work / "Config")) before[e.path()] = readtext(e.path());
  ASSERT_TRUE(before.count(config("set01.tcf")) && before.count(config("set01.xcf")));

  // The new files' sizes, from a save that is then undone.
  setsettings(*core, core->rootobject, 5, n);
  for (int i = 0; i < 10; i++) cs.tcmemories[i] = 2000 + i;
  cs.changeset(-1);
  const uintmax_t tcfsize = fs::file_size(config("set01.tcf"));
  const std::string newxcf = readtext(config("set01.xcf"));
  ASSERT_NE(newxcf, before[config("set01.xcf")]);
  ASSERT_LT(newxcf.size(), tcfsize);
  for (const auto& [path, text] : before) writetext(path, text);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t room = static_cast<rlim_t>(tcfsize - 1);
    struct rlimit limit = {room, room};
    setrlimit(RLIMIT_FSIZE, &limit);
    cs.changeset(-1);
    _exit(errors(4).empty() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was not reported";
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(folders->work / "Config")) {
    ++files;
    EXPECT_TRUE(readtext(e.path()) == before[e.path()]) << e.path() << " changed or appeared";
  }
  EXPECT_EQ(files, before.size());
}

// Where the set save in a child process ends itself: at this call of the save's rename tap.
int killat = -2;

void killhere(int moved) {
  if (moved == killat) ::kill(::getpid(), SIGKILL);
}

// A set save killed at any moment of its moves into place (before the rename record is in
// place, before the first move, between any two, after the last) and the set's load in the
// next start: every file of the set is then the old one (killed before the record) or every
// file the new one, with the loaded values to match.
TEST_F(SETS, ASetSaveKilledAmongItsMovesLoadsWhollyOldOrWhollyNew) {
  writetext(folders->work / "defimage.bmp", "default picture");
  cs.changeset(0);
  writetext(config("set01 Live show.ecf"), "");
  // The console state of version v: every set file differs between the two.
  auto variant = [&](int v) {
    int n = 0;
    setsettings(*core, core->rootobject, 3 + v, n);
    for (int i = 0; i < 10; i++) cs.tcmemories[i] = v * 1000 + i;
    {
      SCOPEDLOCK console(core->consolelock);
      SCOPEDLOCK lock(cs.memlock);
      cs.modememories[0][1].removeall();
      cs.modememories[0][1][ASTRING(v != 0 ? "Mc2O" : "Mc1O")] = 1;
      cs.parsegroups(v != 0 ? "Mc0O;Mc2O;\n" : "Mc1O;\n");
      cs.chanrecs[5].used = 1;
      cs.chanrecs[5].scroll[0] = 10 + v;
    }
    writetext(folders->work / "temp" / "vfd.bmp", v != 0 ? "new picture" : "old picture");
    settime(folders->work / "temp" / "vfd.bmp", 2000000);
  };
  auto configfiles = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folders->work / "Config"))
      files[e.path().filename().string()] = readtext(e.path());
    return files;
  };
  std::map<std::string, std::string> versions[2];
  for (int v : {1, 0}) {
    variant(v);
    if (fs::exists(config("set01.bmp"))) settime(config("set01.bmp"), 1000000);
    cs.changeset(-1);
    versions[v] = configfiles();
  }
  ASSERT_EQ(versions[0].size(), 6u);
  ASSERT_EQ(versions[1].size(), 6u);
  for (const auto& [name, text] : versions[0]) {
    ASSERT_EQ(versions[1].count(name), 1u) << name;
    ASSERT_NE(text, versions[1][name]) << name << ": the two versions must differ";
  }
  for (int at = -1; at <= 6; at++) {
    SCOPED_TRACE("killed at tap " + std::to_string(at));
    // The old set on the disk, the new state in memory, a working image newer than the set's.
    fs::remove_all(folders->work / "Config");
    for (const auto& [name, text] : versions[0]) writetext(config(name.c_str()), text);
    variant(1);
    settime(config("set01.bmp"), 1000000);
    cs.currentset = 0;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      killat = at;
      plat::renametap = killhere;
      cs.changeset(-1);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const auto killed = configfiles();
    EXPECT_EQ(killed.count("set01.kvxrenames"), at < 0 ? 0u : 1u);

    // The next start loads the set.
    cs.currentset = -1;
    cs.changeset(0);
    const int v = at < 0 ? 0 : 1;
    std::map<std::string, std::string> expected = versions[v];
    if (at < 0) {  // the killed save's temporaries stay until the set is saved again
      for (const auto& [name, text] : killed) {
        if (name.find(".kvxsave") != std::string::npos) expected[name] = text;
      }
      EXPECT_EQ(expected.size(), 12u);
    }
    EXPECT_EQ(configfiles(), expected);
    EXPECT_EQ(cs.tcmemories[3], v * 1000 + 3);
    EXPECT_EQ(cs.chanrecs[5].scroll[0], 10 + v);
    EXPECT_EQ(readtext(folders->work / "temp" / "vfd.bmp"), v != 0 ? "new picture" : "old picture");

    // The next save removes the leftovers of each file it saves; the strip image is not saved
    // again (the working one is the set's copy), so its leftover stays.
    cs.changeset(-1);
    std::vector<std::string> left;
    for (const auto& [name, text] : configfiles()) {
      if (versions[v].count(name) == 0) left.push_back(name);
    }
    EXPECT_EQ(left.size(), at < 0 ? 1u : 0u);
    if (at < 0 && left.size() == 1) {
      EXPECT_TRUE(left[0].starts_with("set01.bmp.kvxsave")) << left[0];
    }
  }
}

}  // namespace
