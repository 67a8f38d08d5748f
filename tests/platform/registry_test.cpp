/*
 * Exercises a registry kept as files: a key is a folder under the registry root, with its values
 * in a file named .key. REGKEY handles open or create a key by path, then read, write, list and
 * delete its values. The tests go from names and values to the exact bytes on disk, damaged files,
 * and writers in other processes, some of them killed at work. The Run key is a special case that
 * shows the desktop's autostart entries as values. Both fixtures steer the code through
 * environment variables, which must be set before a key is opened.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using plat::REGKEY;
using plat::REGTYPE;
using plat::REGVALUE;

namespace {

// Each test gets a registry root of its own.
class Registry : public ::testing::Test {
 protected:
  // Points the registry at a new folder, so the tests stay out of the user's own keys.
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "kvxreg.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    ::setenv("KVX_REGISTRY_ROOT", root.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KVX_REGISTRY_ROOT");
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Reads in binary so that the bytes compare as they stand. A file that cannot be opened gives an
  // empty text.
  static std::string readfile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string root;
};

constexpr const char* SETUP = "Software\\Korvo AV Tesk\\tesk_thu\\SETUP";

}  // namespace

// The order of choice is KVX_REGISTRY_ROOT, then kvx/registry below XDG_CONFIG_HOME, then the same
// below a .config folder.
TEST_F(Registry, RootComesFromTheEnvironment) {
  EXPECT_EQ(plat::registryroot(), root);
  ::unsetenv("KVX_REGISTRY_ROOT");
  const char* oldxdg = std::getenv("XDG_CONFIG_HOME");
  // A copy, because the setenv that follows may invalidate the pointer from getenv.
  std::string keep = oldxdg ? oldxdg : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg/home", 1);
  EXPECT_EQ(plat::registryroot(), "/cfg/home/kvx/registry");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(plat::registryroot().ends_with("/.config/kvx/registry"));
  if (oldxdg) ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
}

// open() finds only keys that exist, while create() also makes the parents a path needs. A key
// keeps the spelling it was first created with, whatever later paths use.
TEST_F(Registry, KeysMatchWithoutCaseAndKeepTheirCase) {
  REGKEY k;
  EXPECT_FALSE(k.open(SETUP));
  ASSERT_TRUE(k.create(SETUP));
  EXPECT_TRUE(k.isopen());
  EXPECT_EQ(k.path(), SETUP);
  ASSERT_TRUE(k.setstring("CurrentSet", "12"));

  REGKEY same;
  // One backslash at either end of the path is ignored, so this names the same key as SETUP.
  ASSERT_TRUE(same.open("\\SOFTWARE\\korvo av tesk\\TESK_THU\\setup\\"));
  std::string v;
  ASSERT_TRUE(same.getstring("currentset", v));
  EXPECT_EQ(v, "12");

  // creating under another spelling finds the existing parents and keeps their case
  REGKEY common;
  ASSERT_TRUE(common.create("software\\KORVO AV TESK\\Common"));
  REGKEY product;
  ASSERT_TRUE(product.open("Software\\Korvo AV Tesk"));
  EXPECT_EQ(product.subkeys(), (std::vector<std::string>{"Common", "tesk_thu"}));
  REGKEY software;
  ASSERT_TRUE(software.open("software"));
  EXPECT_EQ(software.subkeys(), std::vector<std::string>{"Korvo AV Tesk"});
  // sub-keys come sorted without regard to case
  for (const char* n : {"b", "A", "C", "_x", "a2"}) ASSERT_TRUE(REGKEY().create(std::string("Order\\") + n));
  REGKEY order;
  ASSERT_TRUE(order.open("order"));
  // The order is that of the lower-case names: an underscore (0x5F) sorts before a (0x61). Folded
  // to upper case, _x would come last instead.
  EXPECT_EQ(order.subkeys(), (std::vector<std::string>{"_x", "A", "a2", "b", "C"}));
}

TEST_F(Registry, InvalidPathsCreateNothing) {
  REGKEY k;
  // An empty part between two backslashes and a part of 256 characters are both refused. The path
  // has to be checked whole before any folder is made, or the first part, a, would exist
  // afterwards.
  for (std::string bad : {std::string("a\\\\b"), std::string("a\\") + std::string(256, 'x')}) {
    EXPECT_FALSE(k.create(bad)) << bad;
    EXPECT_FALSE(k.open(bad)) << bad;
    EXPECT_FALSE(k.isopen());
  }
  EXPECT_FALSE(plat::regkeyexists("a"));
  // names that are awkward as file names are still keys of their own
  for (const char* odd : {"..", ".", "a/b", "50%", ".key", "x y"}) {
    ASSERT_TRUE(k.create(std::string("Odd\\") + odd)) << odd;
    // The value with the empty name holds the key's own name, so two odd names that ended up in
    // one folder would show as a wrong text below.
    ASSERT_TRUE(k.setstring("", odd));
  }
  REGKEY parent;
  ASSERT_TRUE(parent.open("Odd"));
  EXPECT_EQ(parent.subkeys(), (std::vector<std::string>{".", "..", ".key", "50%", "a/b", "x y"}));
  // A key's values live in a file called .key, and the sub-key of that name must not be mistaken
  // for it.
  EXPECT_TRUE(parent.values().empty());
  for (const char* odd : {"..", ".", "a/b", "50%", ".key", "x y"}) {
    std::string v;
    ASSERT_TRUE(k.open(std::string("Odd\\") + odd));
    ASSERT_TRUE(k.getstring("", v));
    EXPECT_EQ(v, odd);
  }
}

TEST_F(Registry, ValuesOfEachKindRoundTrip) {
  REGKEY k;
  ASSERT_TRUE(k.create(SETUP));
  // Texts that a file of lines with % escapes could spoil: %41 must not come back as A, and an
  // empty text must stay distinct from a lone %. The text with a NUL gives its length, 10, because
  // the string would otherwise stop after nul.
  const std::string texts[] = {"", "plain", "with space", "100%", "%41", "line\nbreak\ttab",
                               std::string("nul\0inside", 10), "Grüße", "%", " lead"};
  for (size_t i = 0; i < std::size(texts); ++i)
    ASSERT_TRUE(k.setstring("T" + std::to_string(i), texts[i]));
  ASSERT_TRUE(k.setdword("Restart", 0xFFFFFFFFu));
  ASSERT_TRUE(k.setdword("Zero", 0));
  const std::vector<uint8_t> bin = {0, 1, 0x7f, 0x80, 0xff};
  ASSERT_TRUE(k.setbinary("Blob", bin));
  ASSERT_TRUE(k.setbinary("Empty", {}));

  REGKEY r;
  ASSERT_TRUE(r.open(SETUP));
  for (size_t i = 0; i < std::size(texts); ++i) {
    // Starts with other text, so reading the stored empty text has to overwrite it.
    std::string v = "junk";
    ASSERT_TRUE(r.getstring("t" + std::to_string(i), v)) << i;
    EXPECT_EQ(v, texts[i]) << i;
  }
  uint32_t d = 0;
  ASSERT_TRUE(r.getdword("RESTART", d));
  EXPECT_EQ(d, 0xFFFFFFFFu);
  std::vector<uint8_t> b;
  ASSERT_TRUE(r.getbinary("blob", b));
  EXPECT_EQ(b, bin);
  // b still holds the five bytes of Blob, and reading an empty value has to clear them.
  ASSERT_TRUE(r.getbinary("Empty", b));
  EXPECT_TRUE(b.empty());
  REGVALUE raw;
  ASSERT_TRUE(r.getvalue("Restart", raw));
  EXPECT_EQ(raw.type, REGTYPE::DWORD);
  // The four bytes of this number are alike, so the check fixes the length and says nothing about
  // byte order.
  EXPECT_EQ(raw.data, (std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff}));

  // typed reads refuse another kind; missing values read as missing
  std::string s;
  EXPECT_FALSE(r.getstring("Restart", s));
  EXPECT_FALSE(r.getdword("T1", d));
  EXPECT_FALSE(r.getbinary("T1", b));
  EXPECT_FALSE(r.getstring("Nothing", s));
  // a DWORD is four bytes, and NONE is no kind to store
  EXPECT_FALSE(k.setvalue("Bad", REGTYPE::DWORD, {1, 2}));
  EXPECT_FALSE(k.setvalue("Bad", REGTYPE::NONE, {}));
  // Read through the other handle: the two refused writes left no value behind.
  EXPECT_FALSE(r.getvalue("Bad", raw));
}

// Writing a value under another spelling replaces it where it stands: MaxEngines stays first and
// keeps its name while its kind becomes DWORD. values() keeps the order in which the names were
// first written, unlike the sorted subkeys().
TEST_F(Registry, ReplacingKeepsNameAndPlaceDeletingRemoves) {
  REGKEY k;
  ASSERT_TRUE(k.create("Software\\Korvo AV Tesk\\Coexistence"));
  ASSERT_TRUE(k.setstring("MaxEngines", "2"));
  ASSERT_TRUE(k.setstring("KEY0", "tesk_thu"));
  ASSERT_TRUE(k.setstring("", "default"));
  ASSERT_TRUE(k.setdword("maxengines", 3));  // same value, another spelling and kind
  auto vals = k.values();
  ASSERT_EQ(vals.size(), 3u);
  EXPECT_EQ(vals[0].name, "MaxEngines");
  EXPECT_EQ(vals[0].type, REGTYPE::DWORD);
  EXPECT_EQ(vals[1].name, "KEY0");
  EXPECT_EQ(vals[2].name, "");

  EXPECT_TRUE(k.deletevalue("key0"));
  EXPECT_FALSE(k.deletevalue("KEY0"));
  vals = k.values();
  ASSERT_EQ(vals.size(), 2u);
  EXPECT_EQ(vals[1].name, "");
}

// Handles outlive the key they were opened on. Reads and writes through them have to fail from
// then on; a write that made the folder again would bring part of the key back.
TEST_F(Registry, DeletingAKeyTakesItsSubKeysAndStopsOpenHandles) {
  REGKEY k, sub;
  ASSERT_TRUE(k.create("Software\\Korvo AV Tesk\\EngineServers"));
  ASSERT_TRUE(sub.create("Software\\Korvo AV Tesk\\EngineServers\\{1234}\\Deeper"));
  ASSERT_TRUE(sub.setstring("", "x"));
  // The empty path is refused, so it cannot take the whole registry with it.
  EXPECT_FALSE(plat::regdeletekey(""));
  EXPECT_FALSE(plat::regdeletekey("Software\\Nothing"));
  ASSERT_TRUE(plat::regdeletekey("software\\korvo av tesk\\engineservers"));
  EXPECT_FALSE(plat::regkeyexists("Software\\Korvo AV Tesk\\EngineServers"));
  EXPECT_TRUE(plat::regkeyexists("Software\\Korvo AV Tesk"));
  EXPECT_FALSE(sub.setstring("", "y"));
  EXPECT_FALSE(k.setdword("v", 1));
  std::string s;
  EXPECT_FALSE(sub.getstring("", s));
  // nothing of the deleted key is left on disk
  for (auto& e : fs::recursive_directory_iterator(root))
    EXPECT_EQ(e.path().string().find("engineservers"), std::string::npos) << e.path();
  // the path can be created again, empty
  ASSERT_TRUE(k.create("Software\\Korvo AV Tesk\\EngineServers"));
  EXPECT_TRUE(k.subkeys().empty());
  EXPECT_TRUE(k.values().empty());
}

// The file other programs and builds share: its form is fixed.
TEST_F(Registry, KeyFileFormat) {
  REGKEY k;
  ASSERT_TRUE(k.create("Software\\Korvo AV Tesk\\Common"));
  ASSERT_TRUE(k.setstring("Skin", "Dark Blue 100%"));
  ASSERT_TRUE(k.setstring("", ""));
  ASSERT_TRUE(k.setdword("Layout", 7));
  ASSERT_TRUE(k.setbinary("Mac", {0x00, 0x1b, 0xfe}));
  // Folder names are lower case, and the key line keeps the given spelling. A blank is written as
  // %20 and a percent sign as %25, so Dark Blue 100% stays one word on its line. An empty name or
  // text is a lone %, and binary data has two upper-case hex digits for each byte.
  EXPECT_EQ(readfile(fs::path(root) / "software" / "korvo av tesk" / "common" / ".key"),
            "KVXREG 1\n"
            "key Common\n"
            "sz Skin Dark%20Blue%20100%25\n"
            "sz % %\n"
            "dword Layout 7\n"
            "binary Mac 001BFE\n");
}

TEST_F(Registry, DamagedKeyFileReadsAsMissingAndIsReplacedByTheNextWrite) {
  REGKEY k;
  ASSERT_TRUE(k.create("Damaged"));
  ASSERT_TRUE(k.setstring("a", "1"));
  fs::path file = fs::path(root) / "damaged" / ".key";
  // In order: a last line without its newline, another number in the header, an escape cut short,
  // a DWORD of 4294967296, which is one past the largest, and an odd count of hex digits. The last
  // three also have no key line.
  for (const char* bad : {"KVXREG 1\nkey Damaged\nsz a 1", "KVXREG 9\n", "KVXREG 1\nsz a %4\n",
                          "KVXREG 1\ndword a 4294967296\n", "KVXREG 1\nbinary a 0\n"}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
    std::string s;
    // k was opened before the file changed, so it has to read the file again instead of answering
    // from values it holds in memory.
    EXPECT_FALSE(k.getstring("a", s)) << bad;
    EXPECT_TRUE(k.values().empty()) << bad;
    // a write does not build on a file it cannot read
    EXPECT_FALSE(k.setstring("b", "2")) << bad;
  }
}

namespace {

// Runs body in a child process; returns its pid. The child ends with _exit(body()).
template <typename F>
pid_t spawn(F body) {
  pid_t pid = ::fork();
  // _exit skips the exit handlers and stream buffers copied from the parent, so the child does not
  // repeat the test program's output or clean-up.
  if (pid == 0) ::_exit(body());
  return pid;
}

// Waits for the child to end. A normal end gives its exit code and a death by signal gives 128
// plus the signal, so SIGKILL, 9, gives 137. -1 means the wait itself failed.
int exitcode(pid_t pid) {
  int st = 0;
  if (::waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace

// The two children write different names into the same key file. A writer that put back an older
// copy of the file would wipe out values of the other, so all 2 * 200 = 400 must be there at the
// end.
TEST_F(Registry, TwoProcessesWritingOneKeyLoseNothing) {
  constexpr int N = 200;
  REGKEY k;
  ASSERT_TRUE(k.create(SETUP));
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  pid_t kids[2];
  for (int p = 0; p < 2; ++p) {
    kids[p] = spawn([&, p] {
      ::close(gate[1]);
      char c;
      // read returns 0 only when no process holds the write end any more. Each child therefore
      // closes its own copy first, and the parent closes its copy after both are started.
      if (::read(gate[0], &c, 1) != 0) return 3;  // both start together when the gate closes
      REGKEY w;
      if (!w.open(SETUP)) return 1;
      for (int i = 0; i < N; ++i)
        if (!w.setstring("P" + std::to_string(p) + "_" + std::to_string(i), std::to_string(i * 7)))
          return 2;
      return 0;
    });
    ASSERT_GT(kids[p], 0);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  // 0 is a complete run; 1, 2 and 3 tell a failed open, a failed write and a failed gate apart.
  EXPECT_EQ(exitcode(kids[0]), 0);
  EXPECT_EQ(exitcode(kids[1]), 0);

  auto vals = k.values();
  EXPECT_EQ(vals.size(), 2u * N);
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < N; ++i) {
      std::string v;
      ASSERT_TRUE(k.getstring("p" + std::to_string(p) + "_" + std::to_string(i), v)) << p << " " << i;
      EXPECT_EQ(v, std::to_string(i * 7));
    }
}

// A writer killed at some point of its write loop leaves the key readable, holding every value
// it finished, and the next writer goes on normally.
TEST_F(Registry, WriterKilledMidLoopLeavesAReadableKey) {
  REGKEY k;
  ASSERT_TRUE(k.create(SETUP));
  int written = 0;  // values the earlier rounds left
  for (int round = 0; round < 4; ++round) {
    int start = written;
    pid_t kid = spawn([start] {
      REGKEY w;
      if (!w.open(SETUP)) return 1;
      // The loop has no end of its own: the child writes until it is killed, and returns 2 if a
      // write fails before that.
      for (int i = start;; ++i) {
        // Length and letter follow from i, so the parent can rebuild each value and compare it: V3
        // is the letter d 103 times.
        std::string big(100 + i % 50, static_cast<char>('a' + i % 26));
        if (!w.setstring("V" + std::to_string(i), big) || !w.setdword("Count", static_cast<uint32_t>(i + 1)))
          return 2;
      }
    });
    ASSERT_GT(kid, 0);
    // let it get going, then kill it at whatever point it has reached
    for (int tries = 0; tries < 2000; ++tries) {
      uint32_t c = 0;
      // Waits for at least 5 new values in the first round, 12 in the second and so on, for about
      // 2 s at most, so the kill falls at a different point each time.
      if (k.getdword("Count", c) && c >= static_cast<uint32_t>(start + 5 + round * 7)) break;
      ::usleep(1000);
    }
    ::usleep(static_cast<useconds_t>(round * 1500));
    ::kill(kid, SIGKILL);
    // The child must have died by the signal. A 2 here would mean one of its writes had failed.
    EXPECT_EQ(exitcode(kid), 128 + SIGKILL);

    auto vals = k.values();
    ASSERT_FALSE(vals.empty()) << round;
    uint32_t count = 0;
    ASSERT_TRUE(k.getdword("Count", count));
    // Count is written after its value: V0 .. V(Count-1) are all there and whole
    int have = 0;
    for (const auto& v : vals)
      if (v.name[0] == 'V') ++have;
    // A kill between the two writes leaves one value more than Count says: with V7 stored and
    // Count still 7, have is 8. A value counted but absent would break the order of the writes.
    EXPECT_GE(have, static_cast<int>(count));
    EXPECT_LE(have, static_cast<int>(count) + 1);
    for (int i = 0; i < have; ++i) {
      std::string s;
      ASSERT_TRUE(k.getstring("V" + std::to_string(i), s)) << i;
      EXPECT_EQ(s, std::string(100 + i % 50, static_cast<char>('a' + i % 26)));
    }
    // The next child goes on from have, not from Count, so it does not write a value again that
    // was stored just before the kill.
    written = have;
    // the next writer succeeds and clears what the dead one left behind
    ASSERT_TRUE(k.setstring("After", std::to_string(round)));
    for (auto& e : fs::recursive_directory_iterator(root)) {
      std::string n = e.path().filename().string();
      // In this store a leading dot marks a file that is not a key. After a completed write only
      // .key and .lock may remain; another such name would be something the killed writer left.
      EXPECT_TRUE(n == ".key" || n == ".lock" || n[0] != '.') << e.path();
    }
  }
}

namespace {

// The Run key shows the autostart folder of a configuration folder of the test's own.
class RunKey : public Registry {
 protected:
  // The base class has to go first, because config lies inside the root it makes. The autostart
  // folder is only named here, not created, so a test can start without it.
  void SetUp() override {
    Registry::SetUp();
    config = root + "/config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    autodir = fs::path(config) / "autostart";
  }
  // config lies inside root, so the base class removes it along with the rest.
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    Registry::TearDown();
  }
  void put(const std::string& file, const std::string& text) {
    fs::create_directories(autodir);
    std::ofstream(autodir / file, std::ios::binary) << text;
  }
  std::string config;
  fs::path autodir;
};

}  // namespace

TEST_F(RunKey, EntriesAreValuesInNameOrderAndHiddenOnesAreAbsent) {
  REGKEY k;
  EXPECT_FALSE(k.open(plat::RUNKEYPATH)) << "no autostart folder: no Run key";
  EXPECT_FALSE(plat::regkeyexists("software\\microsoft\\windows\\currentversion\\run"));
  put("Tesk.desktop", "[Desktop Entry]\nType=Application\nName=Tesk\nExec=/opt/kvx/tesk_thu -x\n");
  put("Alpha.desktop", "# comment\n[Desktop Entry]\nName=A\nExec = /usr/bin/a\\sb \\\\x\nHidden=false\n");
  put("Gone.desktop", "[Desktop Entry]\nExec=/usr/bin/gone\nHidden=true\n");
  put("Other.desktop", "[Other Group]\nExec=/usr/bin/other\n");
  put("notes.txt", "Exec=/usr/bin/notes\n");
  ASSERT_TRUE(k.open("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"));
  auto vs = k.values();
  ASSERT_EQ(vs.size(), 2u);
  EXPECT_EQ(vs[0].name, "Alpha");
  // In the file \s stands for a blank and a doubled backslash for one, and the blanks around the
  // equals sign do not count.
  EXPECT_EQ(std::string(vs[0].data.begin(), vs[0].data.end()), "/usr/bin/a b \\x");
  EXPECT_EQ(vs[1].name, "Tesk");
  std::string s;
  ASSERT_TRUE(k.getstring("tesk", s));
  EXPECT_EQ(s, "/opt/kvx/tesk_thu -x");
  EXPECT_FALSE(k.getstring("Gone", s));
  EXPECT_TRUE(k.subkeys().empty());
  EXPECT_FALSE(plat::regdeletekey(plat::RUNKEYPATH)) << "the desktop's folder is never removed";
  EXPECT_FALSE(k.create(std::string(plat::RUNKEYPATH) + "\\Sub"));
}

// TESK finds Tesk.desktop whatever the case. The write replaces the Exec line of the [Desktop
// Entry] group and drops Hidden=true; the Exec line of the second group has to stay as it was.
TEST_F(RunKey, SettingRewritesTheEntryWholeAndKeepsItsOtherLines) {
  put("Tesk.desktop", "[Desktop Entry]\nType=Application\nName=Tesk\nExec=/old/tesk_thu\nHidden=true\n"
                      "X-Custom=1\n[Desktop Action New]\nExec=/other\n");
  REGKEY k;
  ASSERT_TRUE(k.open(plat::RUNKEYPATH));
  ASSERT_TRUE(k.setstring("TESK", "/opt/Korvo Console/tesk_nue \\x"));
  EXPECT_EQ(readfile(autodir / "Tesk.desktop"),
            "[Desktop Entry]\nType=Application\nName=Tesk\nExec=/opt/Korvo Console/tesk_nue \\\\x\n"
            "X-Custom=1\n[Desktop Action New]\nExec=/other\n");
  std::string s;
  ASSERT_TRUE(k.getstring("Tesk", s)) << "a set value is present, even one that was hidden";
  EXPECT_EQ(s, "/opt/Korvo Console/tesk_nue \\x");

  ASSERT_TRUE(k.setstring("Dovra", "/opt/dovra"));
  // A name without an entry gets a new file of just these four lines, with the value's name in
  // both the file name and the Name line.
  EXPECT_EQ(readfile(autodir / "Dovra.desktop"),
            "[Desktop Entry]\nType=Application\nName=Dovra\nExec=/opt/dovra\n");
  for (auto& e : fs::directory_iterator(autodir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary left";

  // only plain names and texts
  for (const char* bad : {"../evil", "a/b", ".hidden", "", "tab\there"})
    EXPECT_FALSE(k.setstring(bad, "/bin/true")) << bad;
  // An entry holds a command line, so only text can be stored here.
  EXPECT_FALSE(k.setdword("Tesk", 1));
  // Taken as a path, ../evil would have landed in the folder above autostart.
  EXPECT_FALSE(fs::exists(fs::path(config) / "evil.desktop"));

  EXPECT_TRUE(k.deletevalue("dovra"));
  EXPECT_FALSE(fs::exists(autodir / "Dovra.desktop"));
  EXPECT_FALSE(k.deletevalue("Dovra"));
}

// The configuration folder does not exist yet either, so create() has to make both levels.
TEST_F(RunKey, CreateMakesTheFolder) {
  REGKEY k;
  ASSERT_TRUE(k.create(plat::RUNKEYPATH));
  EXPECT_TRUE(fs::is_directory(autodir));
  EXPECT_TRUE(k.values().empty());
  EXPECT_TRUE(k.setstring("Tesk", "/opt/tesk_thu"));
  EXPECT_FALSE(fs::exists(fs::path(root) / "software")) << "the Run key is not in the store";
}
