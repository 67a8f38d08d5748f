// The archive library against Info-ZIP archives, real scripts and fake drives: list keys and
// order, import (never overwriting, a full target leaving nothing), install over a folder
// (programs moved aside, keeping newer files, unsafe and damaged archives changing nothing),
// patch runs and the edit-panel export.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "foundation/archives.h"
#include "foundation/sysutil.h"
#include "platform/drives.h"
#include "platform/registry.h"
#include "tests/support/eventually.h"
#include "tests/zip/ziptestutil.h"

namespace {

using namespace ziptest;

// Every test gets its own registry root below tmp, so what the library records there does not
// touch the user's settings. The variable belongs to the whole process, which is why TearDown
// takes it away again before the next test.
class Archives : public ZIPFIXTURE {
 protected:
  void SetUp() override {
    ZIPFIXTURE::SetUp();
    setenv("KVX_REGISTRY_ROOT", (tmp / "registry").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KVX_REGISTRY_ROOT");
    ZIPFIXTURE::TearDown();
  }
  // Zips the files below src (relative names) into archive with Info-ZIP zip.
  void zipfolder(const fs::path& src, const fs::path& archive, const std::string& what = ".") {
    // The cd makes the entry names relative to src. The argument what goes to the shell unquoted,
    // so it may hold several names or a pattern. A failed ASSERT leaves just this helper and the
    // calling test runs on, so a broken zip run shows up as further failures there.
    ASSERT_EQ(run("cd " + quote(src) + " && zip -r -X -q " + quote(archive) + " " + what), 0);
  }
  // Keeps the order of the list, so comparing the result with a vector checks the sorting as well
  // as the contents.
  std::vector<std::string> names(const std::vector<ARCHIVEENTRY>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.name);
    return out;
  }
};

// A positive result of comparearchivenames means that the first argument belongs further down the
// list, so the newer archive comes out on top.
TEST_F(Archives, SoftwareKeysOrderByTheLargerVersionFirst) {
  // 1.10.0.0 counts ten in its second part, so it is above 1.2.3.5.
  EXPECT_GT(comparearchivenames({"", softwarekey("1.2.3.4 1.2.3.5 THU")}, {"", softwarekey("1.10.0.0 1.2.0.0 THU")}), 0);
  EXPECT_EQ(softwarekey("1.10.0.0 1.2.0.0 THU"),
            "00001000100000000000 00001000020000000000 THU");
  // One version: it and 0; none: two zeros and the whole name.
  EXPECT_EQ(softwarekey("release 2.1 final"), "00002000010000000000 00000000000000000000 final");
  // With no version found the whole name stays as the tail, so such archives can still be told
  // apart and sort below those with a version.
  EXPECT_EQ(softwarekey("nightly build"), "00000000000000000000 00000000000000000000 nightly build");
  EXPECT_EQ(softwarekey(""), "00000000000000000000 00000000000000000000 ");
  // Ten thousand digits in a row must neither overflow a field nor make the key grow with the
  // name.
  EXPECT_LE(softwarekey(std::string(10000, '7')).size(), 4096u);
}

TEST_F(Archives, FirmwareKeysWidenEveryNumberAfterAPoint) {
  // Numbers after a point are padded to six digits. Compared as plain text, "10" would sort before
  // "2"; as 000010 and 000002 they compare by value. The number before the first point stays as it
  // is.
  EXPECT_EQ(firmwarekey("1.5.2.98"), "1.000005.000002.000098");
  EXPECT_EQ(firmwarekey("1.5.10.1"), "1.000005.000010.000001");
  // Existing zeros do not add to the width: 0012 becomes 000012. A point with no digit after it is
  // copied unchanged.
  EXPECT_EQ(firmwarekey("v.0012 x."), "v.000012 x.");
  EXPECT_LT(comparearchivenames({"", firmwarekey("1.5.10.1")}, {"", firmwarekey("1.5.2.98")}), 0);
  // Widening turns one digit into six, so the key can outgrow the name; its length is capped
  // whatever the input.
  EXPECT_LE(firmwarekey(std::string(5000, '.') + "1").size(), 4094u);
}

TEST_F(Archives, ListsShowTheirKindNewestFirstAndHideOtherEngines) {
  // The mix holds near misses for each kind: a prefix in lower case, a wrong extension, and a
  // layout for another engine. ".ZIP" in capitals does count, so the extension is matched without
  // case while the prefix is not.
  fs::path a = tmp / "Archive";
  for (const char* n : {"Dudedevuvor 1.2.3.4 1.2.3.5 THU.zip", "Dudedevuvor 1.10.0.0 1.2.0.0 THU.ZIP",
                        "dudedevuvor 9.9.9.9 THU.zip", "Dudedevuvor 5.0.0.0 THU.txt",
                        "Zozadudirev 1.5.2.98.bin", "Zozadudirev 1.5.10.1.bin",
                        "Vezorezizivu 20261201 1200 thu .zip", "Vezorezizivu 20261202 1200 thu .zip",
                        "Vezorezizivu 20261203 1200 pmx .zip"})
    writefile(a / n, "x");
  fs::create_directory(a / "Dudedevuvor 7.0.0.0 THU.zip");  // a folder is no archive
  fs::create_symlink(a / "Dudedevuvor 1.2.3.4 1.2.3.5 THU.zip", a / "Dudedevuvor 8.0.0.0 THU.zip");
  EXPECT_EQ(names(listarchives(a.string(), ARCHIVE_SOFTWARE)),
            (std::vector<std::string>{"1.10.0.0 1.2.0.0 THU", "1.2.3.4 1.2.3.5 THU"}));
  EXPECT_EQ(names(listarchives(a.string(), ARCHIVE_FIRMWARE)),
            (std::vector<std::string>{"1.5.10.1", "1.5.2.98"}));
  // The filter "THU" finds "thu" in the names, so it is matched without case, and the pmx layout
  // drops out. The blank before ".zip" is part of the name and is kept.
  EXPECT_EQ(names(listarchives(a.string(), ARCHIVE_LAYOUT, "THU")),
            (std::vector<std::string>{"20261202 1200 thu ", "20261201 1200 thu "}));
  // A folder that does not exist gives an empty list, the same as a folder without archives.
  EXPECT_TRUE(listarchives((tmp / "missing").string(), ARCHIVE_SOFTWARE).empty());
}

TEST_F(Archives, ImportCopiesOnceAndNeverOverwrites) {
  fs::path drive = tmp / "usb", into = tmp / "Archive";
  writefile(drive / "Dudedevuvor 1.0.0.0 THU.zip", "new");
  writefile(drive / "sub" / "deeper" / "Dudedevuvor 2.0.0.0 THU.zip", "two");
  writefile(drive / "Dudedevuvor bad\\name.zip", "x");   // would lead elsewhere
  writefile(drive / "Zozadudirev 1.5.2.98.bin", "other kind");
  writefile(into / "DUDEDEVUVOR 1.0.0.0 thu.ZIP", "old");  // names match without case
  fs::create_directory(tmp / "outside");
  writefile(tmp / "outside" / "Dudedevuvor 3.0.0.0 THU.zip", "linked");
  fs::create_directory_symlink(tmp / "outside", drive / "link");
  ARCHIVEPROGRESS p;
  int steps = 0;
  p.step = [&] { ++steps; };
  EXPECT_EQ(countarchives(drive.string(), true, "Dudedevuvor ", into.string()), 1);
  IMPORTRESULT r = importarchives(drive.string(), true, "Dudedevuvor ", into.string(), p);
  EXPECT_EQ(r.copied, 1);
  // A file skipped because its name is taken does not count as a failure.
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(readfile(into / "DUDEDEVUVOR 1.0.0.0 thu.ZIP"), "old");
  EXPECT_EQ(readfile(into / "Dudedevuvor 2.0.0.0 THU.zip"), "two");
  // The archive found in sub/deeper lands directly in the target; the folders of the drive are not
  // rebuilt there.
  EXPECT_EQ(listtree(into), (std::vector<std::string>{"DUDEDEVUVOR 1.0.0.0 thu.ZIP", "Dudedevuvor 2.0.0.0 THU.zip"}));
  // Not recursive: only the top folder; a second import copies nothing.
  EXPECT_EQ(importarchives(drive.string(), false, "Dudedevuvor ", into.string(), p).copied, 0);
  // Both imports share p. The second one copied nothing, so the item count and the step calls
  // still stand at one.
  EXPECT_EQ(p.items.load(), 1);
  EXPECT_EQ(steps, 1);
}

TEST_F(Archives, CountOfArchivesWaitingToBeImported) {
  const fs::path in = tmp / "in", into = tmp / "Archive";
  for (const char* name : {"upd_a.ZIP", "upd_b.bin", "upd_c.txt", "other.zip", "upd_d.zip", "sub/upd_e.Zip",
                           "sub/deeper/upd_f.bin", "upd"})
    writefile(in / name, "x");
  writefile(into / "UPD_D.ZIP", "x");  // already there (names match without case)
  // The link points back to the top folder. Following it would count the same archives again, or
  // go round without end.
  fs::create_directory_symlink(in, in / "sub" / "loop");
  struct CASE {
    const char* what;
    fs::path folder;
    bool recursive;
    const char* prefix;
    int count;
  };
  // In the top folder upd_a.ZIP and upd_b.bin count; upd_c.txt and the bare "upd" lack an archive
  // extension and upd_d.zip is already in the target. The sub-folders add upd_e.Zip and upd_f.bin,
  // making 4. Without a prefix other.zip joins the first two, making 3.
  for (const CASE& c : {CASE{"top folder", in, false, "upd", 2}, CASE{"with sub-folders, no link", in, true, "upd", 4},
                        CASE{"prefix compared with case", in, false, "UPD", 0},
                        CASE{"no prefix", in, false, "", 3}, CASE{"missing folder", tmp / "missing", true, "", 0}})
    EXPECT_EQ(countarchives(c.folder.string(), c.recursive, c.prefix, into.string()), c.count) << c.what;
}

TEST_F(Archives, ImportIntoAFullTargetLeavesNothing) {
  fs::path drive = tmp / "usb", into = tmp / "Archive";
  // 200000 bytes are well above the 65536 allowed below, so the copy breaks off after part of the
  // file has been written.
  writefile(drive / "Dudedevuvor 1.0.0.0 THU.zip", pseudorandom(200000, 1));
  fs::create_directory(into);
  // A child whose file size limit stands for a full disk.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default the signal for exceeding the file size limit ends the process. Ignored, it lets
    // the write fail with an error that the import has to handle. The limit is set in the child
    // because the lowered hard limit would otherwise stay with the test program.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{65536, 65536};
    setrlimit(RLIMIT_FSIZE, &lim);
    ARCHIVEPROGRESS p;
    IMPORTRESULT r = importarchives(drive.string(), true, "Dudedevuvor ", into.string(), p);
    // Test failures noted in the child would not reach the parent, so the outcome travels as the
    // exit status. _exit also skips the exit handlers inherited from the test program.
    _exit(r.copied == 0 && r.failed == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The part that did fit must be removed again, or it would later be taken for a complete
  // archive.
  EXPECT_TRUE(listtree(into).empty());
}

// The installed program folder of the install tests.
class Install : public Archives {
 protected:
  // Files put into src are zipped into archive, and install() unpacks that over prog. Everything
  // lies below tmp.
  fs::path prog, src, archive;
  void SetUp() override {
    Archives::SetUp();
    prog = tmp / "prog";
    src = tmp / "src";
    archive = tmp / "Dudedevuvor 2.0.0.0 THU.zip";
    fs::create_directories(prog);
  }
  // With random left null, the library uses its own source of numbers for spare names. A test that
  // needs known names passes a function instead.
  INSTALLREPORT install(bool keepnewer = false, std::function<uint32_t()> random = nullptr) {
    INSTALLOPTIONS o;
    o.keepnewer = keepnewer;
    o.random = std::move(random);
    return installarchive(archive.string(), prog.string(), o, progress);
  }
  // Shared by the installs of one test. Callbacks such as pause have to be set before install() is
  // called.
  ARCHIVEPROGRESS progress;
};

TEST_F(Install, ReplacesFilesAndMovesProgramsAside) {
  writefile(prog / "tesk_thu", "old program");
  writefile(prog / "x.dll", "old library");
  // An aside copy from an earlier install is already there. It gives way to the library being
  // replaced now, so one generation is kept.
  writefile(prog / "$$_x.dll", "older library");
  writefile(prog / "keep.txt", "untouched");
  writefile(src / "tesk_thu", "new program");
  writefile(src / "x.dll", "new library");
  writefile(src / "cfg" / "a.cfg", "config");
  fs::permissions(src / "tesk_thu", fs::perms::owner_all);
  zipfolder(src, archive);
  // A running program is replaced under its name.
  pid_t running = fork();
  if (running == 0) {
    execl("/bin/sleep", "sleep", "5", nullptr);
    _exit(1);
  }
  // The size is the sum of the unpacked files: "new program" and "new library" have 11 bytes each,
  // "config" has 6.
  EXPECT_EQ(archivesize(archive.string()), 11u + 11u + 6u);
  INSTALLREPORT r = install();
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  ASSERT_EQ(r.result, INSTALLRESULT::DONE) << r.reason;
  EXPECT_EQ(readfile(prog / "tesk_thu"), "new program");
  EXPECT_EQ(readfile(prog / "x.dll"), "new library");
  EXPECT_EQ(readfile(prog / "$$_x.dll"), "old library");
  EXPECT_EQ(readfile(prog / "cfg" / "a.cfg"), "config");
  EXPECT_EQ(readfile(prog / "keep.txt"), "untouched");
  EXPECT_TRUE(fs::status(prog / "tesk_thu").permissions() == fs::perms::owner_all ||
              (fs::status(prog / "tesk_thu").permissions() & fs::perms::owner_exec) != fs::perms::none);
  // The complete listing also proves what must not be there: no staging folder, and no aside copy
  // of tesk_thu, whose name holds neither ".exe" nor ".dll".
  EXPECT_EQ(listtree(prog), (std::vector<std::string>{"$$_x.dll", "cfg", "cfg/a.cfg", "keep.txt", "tesk_thu", "x.dll"}));
  EXPECT_EQ(progress.done.load(), progress.total.load());
  // Three files are counted; the entry that zip writes for the folder cfg is not.
  EXPECT_EQ(progress.items.load(), 3);
}

// What is kept aside is told by ".exe" or ".dll" as written, anywhere in the entry's path:
// not by the letters' case, and also in a folder's name.
TEST_F(Install, ProgramsAndLibrariesAsWrittenAreKeptAside) {
  struct CASE {
    const char* name;
    const char* aside;  // null: replaced without an aside copy
  };
  // The "$$_" goes before the last part of the path, even when the match was in a folder:
  // plug.dll.d/readme.txt is kept as plug.dll.d/$$_readme.txt. "a.exec" matches because it
  // contains ".exe".
  const CASE cases[] = {
      {"tesk_nue.exe", "$$_tesk_nue.exe"},
      {"TESK_TLM.EXE", nullptr},
      {"Zembo/cfg/x.dll", "Zembo/cfg/$$_x.dll"},
      {"y.Dll", nullptr},
      {"plug.dll.d/readme.txt", "plug.dll.d/$$_readme.txt"},
      {"a.exec", "$$_a.exec"},
      {"notes.txt", nullptr},
  };
  for (const CASE& c : cases) {
    writefile(prog / c.name, "old");
    writefile(src / c.name, "new");
  }
  zipfolder(src, archive);
  INSTALLREPORT r = install();
  ASSERT_EQ(r.result, INSTALLRESULT::DONE) << r.reason;
  std::vector<std::string> expected;
  for (const CASE& c : cases) {
    EXPECT_EQ(readfile(prog / c.name), "new") << c.name;
    expected.push_back(c.name);
    if (c.aside != nullptr) {
      EXPECT_EQ(readfile(prog / c.aside), "old") << c.name;
      expected.push_back(c.aside);
    }
  }
  // listtree names folders as well, so they belong in the expected list. Comparing the whole tree
  // also shows that the cases with a null aside left no copy behind.
  for (const char* folder : {"Zembo", "Zembo/cfg", "plug.dll.d"}) expected.push_back(folder);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listtree(prog), expected);
}

TEST_F(Install, KeepNewerKeepsTheNewerFileAndSparesTheOther) {
  writefile(src / "Zembo" / "cfg" / "THU" / "edit00" / "a.ecf", "from archive");
  writefile(src / "Zembo" / "cfg" / "THU" / "edit00" / "b.ecf", "older in archive");
  // With -X the archive holds just the local time in steps of two seconds. The times compared here
  // lie 50000000 seconds apart, so neither the rounding nor the time zone can change which file is
  // newer.
  setmtime(src / "Zembo" / "cfg" / "THU" / "edit00" / "a.ecf", 1700000000);
  setmtime(src / "Zembo" / "cfg" / "THU" / "edit00" / "b.ecf", 1600000000);
  zipfolder(src, archive);
  fs::path tab = prog / "Zembo" / "cfg" / "THU" / "edit00";
  writefile(tab / "a.ecf", "installed older");
  writefile(tab / "b.ecf", "installed newer");
  writefile(tab / "b^0007.ecf", "a spare taken");
  setmtime(tab / "a.ecf", 1650000000);
  setmtime(tab / "b.ecf", 1650000000);
  // 42775 loses its top part to the 15-bit mask, giving 10007, and modulo 10000 that is 7. The
  // test does not depend on which entry comes first: b rejects each 7 until it gets 42, a accepts
  // a 7, and the list starts over when it is used up.
  std::vector<uint32_t> numbers = {7, 10007 + 32768, 42};  // 7 taken; 10007 low 15 bits -> 7 again
  size_t next = 0;
  ASSERT_EQ(install(true, [&] { return numbers[next++ % numbers.size()]; }).result, INSTALLRESULT::DONE);
  // a: the archive's is newer and takes the name; the installed one goes to a spare name.
  EXPECT_EQ(readfile(tab / "a.ecf"), "from archive");
  EXPECT_EQ(readfile(tab / "a^0007.ecf"), "installed older");
  // b: the installed one is newer and keeps the name; the archive's is spared (7 was taken).
  EXPECT_EQ(readfile(tab / "b.ecf"), "installed newer");
  EXPECT_EQ(readfile(tab / "b^0042.ecf"), "older in archive");
  EXPECT_EQ(readfile(tab / "b^0007.ecf"), "a spare taken");
  // No file with the "!!" ending may remain next to either name once the install is done.
  EXPECT_FALSE(fs::exists(tab / "a.ecf!!"));
  EXPECT_FALSE(fs::exists(tab / "b.ecf!!"));
  // A number already in the name is replaced, not followed by a second one, so names do not grow
  // with repeated installs.
  EXPECT_EQ(sparename("cfg/x^0001.ecf", 3), "cfg/x^0003.ecf");
  // The point in the folder "c.d" is not taken for the start of an extension, so the number goes
  // to the end.
  EXPECT_EQ(sparename("c.d/noext", 12), "c.d/noext^0012");
}

TEST_F(Install, SpareNamesComeFromTheSharedRandomState) {
  writefile(src / "a.ecf", "from archive");
  setmtime(src / "a.ecf", 1700000000);
  zipfolder(src, archive);
  writefile(prog / "a.ecf", "installed older");
  setmtime(prog / "a.ecf", 1600000000);
  // The state is a global of the library. The test starts it at a known value, draws one number to
  // work out the expected name, then sets it back so that the install draws the same number.
  randomstate = 0xFFFFFFFFu;
  const uint32_t step = nextrandom();
  char suffix[16];
  // The same reduction as for the supplied numbers above: the low 15 bits modulo 10000, written
  // with four digits. A masked value of 32767, for example, gives ^2767.
  std::snprintf(suffix, sizeof suffix, "a^%04u.ecf", (step & 0x7FFFu) % 10000u);
  randomstate = 0xFFFFFFFFu;
  ASSERT_EQ(install(true).result, INSTALLRESULT::DONE);
  // nextrandom returns the new state, so equality means that exactly one number was drawn. A
  // second draw would shift the sequence for other users of the state.
  EXPECT_EQ(randomstate, step) << "one step for one spare name";
  EXPECT_EQ(readfile(prog / "a.ecf"), "from archive");
  EXPECT_EQ(readfile(prog / suffix), "installed older");
}

TEST_F(Install, UnsafeOrDamagedArchivesChangeNothing) {
  writefile(prog / "tesk_thu", "old program");
  // Taken before the link is made, so the link has to be removed again before the final
  // comparison.
  const auto before = listtree(prog);
  fs::create_directory(tmp / "outside");
  // Hand-made archives with names that lead out, and a link below the target.
  fs::create_directory_symlink(tmp / "outside", prog / "linked");
  // In order: up one folder, an absolute path, a drive letter, through a link, a way out hidden
  // behind a harmless first folder, and a control character in a folder name.
  const std::vector<std::string> bad = {"../evil.txt", "/abs/evil.txt", "C:\\evil.txt", "linked/evil.txt",
                                        "ok/../../evil.txt", "a/\x01/evil.txt"};
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    // The harmless entry comes first on purpose. If names were checked one by one during the
    // install, tesk_thu would already be replaced when the bad name turned up.
    writefile(archive, buildzip({{"tesk_thu", "new program"}, {name, "evil"}}));
    INSTALLREPORT r = install();
    EXPECT_NE(r.result, INSTALLRESULT::DONE);
    EXPECT_EQ(readfile(prog / "tesk_thu"), "old program");
    EXPECT_TRUE(listtree(tmp / "outside").empty());
    // Both names with ".." would resolve to this path, one folder above prog.
    EXPECT_FALSE(fs::exists(tmp / "evil.txt"));
  }
  fs::remove(prog / "linked");
  // Damaged: a good archive cut short, and no archive at all.
  writefile(src / "tesk_thu", pseudorandom(300000, 3));
  zipfolder(src, archive);
  std::string whole = readfile(archive);
  // A zip file keeps its directory and end record at the tail, so losing the last 100 bytes takes
  // away what is needed to find the entries.
  writefile(archive, whole.substr(0, whole.size() - 100));
  EXPECT_NE(install().result, INSTALLRESULT::DONE);
  fs::remove(archive);
  EXPECT_EQ(install().result, INSTALLRESULT::NOARCHIVE);
  EXPECT_EQ(listtree(prog), before);  // no staging folder left either
}

TEST_F(Install, AnEntryThatFailsLeavesTheOldSoftware) {
  writefile(prog / "a.txt", "old a");
  writefile(prog / "b.txt", "old b");
  // The second entry's data is damaged: its check sum fails.
  std::string zip = buildzip({{"a.txt", "new a"}, {"b.txt", "new b"}});
  // The text can be found because buildzip stores the data uncompressed. The changed byte keeps
  // the length the same, so the sizes still agree and the check sum alone gives the damage away.
  size_t at = zip.find("new b");
  ASSERT_NE(at, std::string::npos);
  zip[at] = 'N';
  writefile(archive, zip);
  INSTALLREPORT r = install();
  EXPECT_EQ(r.result, INSTALLRESULT::FAILED);
  EXPECT_FALSE(r.reason.empty());
  // The first entry is intact and would have unpacked well. It must still not be installed, since
  // a mix of old and new files would be left.
  EXPECT_EQ(readfile(prog / "a.txt"), "old a");
  EXPECT_EQ(listtree(prog), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(Install, AStopBeforeTheMoveChangesNothing) {
  writefile(prog / "a.txt", "old a");
  writefile(src / "a.txt", "new a");
  writefile(src / "b.txt", "new b");
  zipfolder(src, archive);
  // A return value of true asks for a stop, so the install ends at the first point where it calls
  // pause.
  progress.pause = [](uint32_t) { return true; };
  EXPECT_EQ(install().result, INSTALLRESULT::STOPPED);
  EXPECT_EQ(listtree(prog), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(readfile(prog / "a.txt"), "old a");
}

class Patches : public Archives {
 protected:
  fs::path work;
  ARCHIVEPROGRESS progress;
  const std::string key = "Software\\Korvo AV Tesk\\Patches";
  void SetUp() override {
    Archives::SetUp();
    work = tmp / "work";
    fs::create_directories(work / "patches");
  }
  // Sets the modes explicitly so that the umask of the test run has no influence. The script gets
  // no execute bit, so it has to be handed to a shell rather than started directly.
  void patch(const std::string& name, const std::string& script) {
    writefile(work / "patches" / name / "patchexec.bat", script);
    fs::permissions(work / "patches" / name, fs::perms::owner_all);
    fs::permissions(work / "patches" / name / "patchexec.bat", fs::perms::owner_read | fs::perms::owner_write);
  }
  // The pattern is written with a backslash and matched without case, so PATCH2 is found as well.
  // The same key serves each run, which lets a second run see what the first recorded.
  PATCHREPORT runpatches() { return installpatches(work.string(), "patches\\patch*", key, progress); }
};

TEST_F(Patches, RunInDescendingOrderOnceAndOnlyWhenTheySucceed) {
  const std::string order = (work / "order").string();
  patch("patch1", "echo 1 >> '" + order + "'\n");
  // The second command notes the working directory, which is expected to be the patch's own
  // folder. A relative path inside a script therefore refers to files shipped with it.
  patch("PATCH2", "echo 2 >> '" + order + "'; pwd > where\n");
  patch("patch3", "exit 3\n");
  patch("other", "echo x >> '" + order + "'\n");
  writefile(work / "patches" / "patch9", "a file, not a folder");
  PATCHREPORT r = runpatches();
  EXPECT_TRUE(r.keyopen);
  EXPECT_EQ(r.run, 2);
  // patch3 comes first in descending order and fails, yet PATCH2 and patch1 still run: one failure
  // does not end the series.
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(readfile(order), "2\n1\n");
  EXPECT_EQ(readfile(work / "patches" / "PATCH2" / "where"), (work / "patches" / "PATCH2").string() + "\n");
  plat::REGKEY k;
  ASSERT_TRUE(k.open(key));
  std::string text;
  ASSERT_TRUE(k.getstring("patch1", text));
  EXPECT_EQ(text.rfind("Installed ", 0), 0u);
  // The time itself varies, so just the beginning and the length are compared; the date here is an
  // example of the format.
  EXPECT_EQ(text.size(), std::string("Installed 2026/12/15 09:00:00").size());
  // A failed patch leaves no record, and that is what makes the next run try it again.
  EXPECT_FALSE(k.getstring("patch3", text));
  // Again: the recorded ones are skipped, the failed one runs again.
  r = runpatches();
  EXPECT_EQ(r.run, 0);
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(readfile(order), "2\n1\n");
}

TEST_F(Patches, AWritableScriptIsNotRun) {
  const std::string mark = (work / "ran").string();
  patch("patch1", "touch '" + mark + "'\n");
  // Anyone able to write the script could choose what gets run, so write access for others is
  // enough to refuse it. The refusal counts as a failure, and the missing mark file proves that
  // the script did not start.
  fs::permissions(work / "patches" / "patch1" / "patchexec.bat", fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(runpatches().failed, 1);
  EXPECT_FALSE(fs::exists(mark));
}

TEST_F(Patches, AStopEndsAHangingPatchPromptly) {
  patch("patch1", "sleep 60\n");
  std::atomic<bool> stop{false};
  progress.pause = [&](uint32_t) { return stop.load(); };
  // The stop may come before the patch starts or while it sleeps. The checks hold in both cases,
  // as the patch needs 60 seconds and the limit is 20.
  std::thread t([&] { stop = true; });
  const auto start = std::chrono::steady_clock::now();
  PATCHREPORT r = runpatches();
  // Joined before the checks: a thread still joinable when it is destroyed would end the whole
  // program.
  t.join();
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.run, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(Archives, ExportPacksTheTabsButNotTheTildeOnes) {
  fs::path root = tmp / "prog";
  fs::path cfg = root / "Zembo" / "cfg" / "THU";
  writefile(cfg / "edit00" / "one.ecf", "1");
  writefile(cfg / "edit00" / "~old.ecf", "old");
  writefile(cfg / "edit02" / "two.ECF", "2");
  writefile(cfg / "edit01" / "notes.txt", "n");
  // This file has the right extension but does not appear in the expected archive, so edit03 lies
  // outside the tabs that are exported.
  writefile(cfg / "edit03" / "three.ecf", "3");
  fs::path out = tmp / "Vezorezizivu 20261215 0900 thu .zip";
  ASSERT_TRUE(packeditpanel(out.string(), root.string(), "Zembo\\cfg\\THU"));
  fs::path x = tmp / "x";
  fs::create_directory(x);
  ASSERT_EQ(run("cd " + quote(x) + " && unzip -q " + quote(out)), 0);
  // The entries carry the path from root with forward slashes, so the archive can be installed
  // over a program folder. two.ECF shows that the extension is matched without case; edit01 is
  // absent because it holds no matching file.
  EXPECT_EQ(listtree(x), (std::vector<std::string>{"Zembo", "Zembo/cfg", "Zembo/cfg/THU", "Zembo/cfg/THU/edit00",
                                                   "Zembo/cfg/THU/edit00/one.ecf", "Zembo/cfg/THU/edit02",
                                                   "Zembo/cfg/THU/edit02/two.ECF"}));
  // The export does not create missing folders for its target; it reports false.
  EXPECT_FALSE(packeditpanel((tmp / "no" / "such" / "folder.zip").string(), root.string(), "Zembo\\cfg\\THU"));
  // The clean-up of old tabs goes through every sub-folder.
  writefile(cfg / "edit01" / "~b.ecf", "b");
  // The two are ~b.ecf and the ~old.ecf from the start, which the export left out of the archive
  // but did not delete.
  EXPECT_EQ(removematching((root / "Zembo" / "cfg").string(), "~", ".ecf"), 2);
  EXPECT_TRUE(fs::exists(cfg / "edit00" / "one.ecf"));
}

TEST_F(Archives, DrivesComeFromSettingsOrTheMediaMounts) {
  fs::path mounts = tmp / "mounts";
  // \040 is how the mount table writes a blank, so the root must come back as "STICK ONE". The
  // system disk and the network mount are not media mounts and get no letter; letters start at D.
  writefile(mounts,
            "/dev/sda1 / ext4 rw 0 0\n"
            "/dev/sdb1 /media/user/STICK\\040ONE vfat rw 0 0\n"
            "/dev/sr0 /run/media/user/DISC iso9660 ro 0 0\n"
            "server:/x " + (tmp / "net").string() + " nfs4 rw 0 0\n");
  setenv("KVX_MOUNTS", mounts.c_str(), 1);
  std::vector<plat::DRIVE> d = plat::listdrives();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].letter, 'D');
  EXPECT_EQ(d[0].root, "/media/user/STICK ONE");
  EXPECT_EQ(d[0].kind, plat::DRIVEKIND::REMOVABLE);
  EXPECT_EQ(d[1].kind, plat::DRIVEKIND::CDROM);
  // Once drives are named in the settings, the media mounts are no longer listed. F has no type
  // setting, so its kind comes from the nfs4 mount that its path lies in.
  setenv("KVX_DRIVE_F", (tmp / "net" / "share").c_str(), 1);
  setenv("KVX_DRIVE_E", (tmp / "usb").c_str(), 1);
  setenv("KVX_DRIVETYPE_E", "Removable", 1);
  d = plat::listdrives();
  ASSERT_EQ(d.size(), 2u);
  // Ordered by letter, although F was set before E.
  EXPECT_EQ(d[0].letter, 'E');
  EXPECT_EQ(d[0].kind, plat::DRIVEKIND::REMOVABLE);
  EXPECT_EQ(d[1].letter, 'F');
  EXPECT_EQ(d[1].kind, plat::DRIVEKIND::REMOTE);
  // These variables would otherwise remain for later tests in the same process, and TearDown does
  // not remove them.
  for (const char* v : {"KVX_MOUNTS", "KVX_DRIVE_F", "KVX_DRIVE_E", "KVX_DRIVETYPE_E"}) unsetenv(v);
}

}  // namespace
