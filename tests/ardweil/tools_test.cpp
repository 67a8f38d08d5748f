// The tools' work: the root from the Run entry, the archive list by version, the installed
// versions, the model and layout texts, installs of Info-ZIP archives and imports from fake
// drives.
#include "ardweil/tools.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <map>

#include "tests/ardweil/ardweilfixture.h"

namespace {

using namespace ardweiltest;
using ziptest::listtree;
using ziptest::quote;
using ziptest::readfile;
using ziptest::run;
using ziptest::writefile;

// Builds a small installation: root holds Archive and the program folder, and the Run entry names
// a program in that folder. The tools find root through this entry, so a test that changes it also
// changes where they work.
class Tools : public ARDWEILFIXTURE {
 protected:
  void SetUp() override {
    ARDWEILFIXTURE::SetUp();
    root = tmp / "root";
    prog = root / "Korvo Console";
    fs::create_directories(prog);
    fs::create_directories(root / "Archive");
    // Only the path in the entry counts for finding the root; tesk_thu itself is not created here.
    setrun("Tesk", "\"" + (prog / "tesk_thu").string() + "\"");
  }
  // A program file that carries a product version.
  static void program(const fs::path& p, const std::string& version) {
    // The literal is split after \x7f because the E that follows is a hex digit and would be read
    // as part of the escape.
    std::string body = "\x7f" "ELF..........";
    // The zero byte ends the version, and the text written after it must not show up in a row. It
    // is added as a string of one character, since a "\0" literal would append nothing.
    if (!version.empty()) body += std::string("KVX-ProductVersion=") + version + std::string(1, '\0');
    writefile(p, body + "tail");
  }
  // Zips the files below src into root\Archive\<name> with Info-ZIP zip.
  fs::path zipinto(const fs::path& src, const std::string& name) {
    const fs::path archive = root / "Archive" / name;
    // zip runs inside src, so the entries are named relative to it, as they should land in the
    // program folder. EXPECT is used because ASSERT cannot return from a function that has a
    // result.
    EXPECT_EQ(run("cd " + quote(src) + " && zip -r -X -q " + quote(archive) + " ."), 0);
    return archive;
  }
  // Every file below the program folder with its contents.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    // Folders are recorded too, so an empty folder left behind by a failed install makes two
    // snapshots differ.
    for (const std::string& n : listtree(prog))
      out[n] = fs::is_directory(prog / n) ? "<dir>" : readfile(prog / n);
    return out;
  }
  TOOLSRESULT install(const std::string& name) {
    // Each call makes its own TOOLS, but all of them work on the fixture's busy flag. That is how
    // a test can pretend that another operation is running and see whether the flag is released.
    TOOLS t(busy, [this](const std::string& l) { traces.push_back(l); });
    ARCHIVEPROGRESS p;
    return t.install(name, p);
  }
  fs::path root, prog;
  bool busy = false;
  std::vector<std::string> traces;
};

}  // namespace

// The program's name and its folder are taken off the path, after quotes and arguments:
// "/x/y/TESKLET -a" gives "/x". Backslashes separate folders as well, and a bare name has no
// folders to go up.
TEST_F(Tools, TheRootIsTwoFoldersAboveTheConsoleProgram) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"/apps/Korvo Console/tesk_nue.exe\"", "/apps"},
      {"'C:\\Apps\\Korvo Console\\tesk_nue.exe'", "C:\\Apps"},
      {"/a/b/Korvo Console/tesk_thu", "/a/b"},
      {"/x/y/TESKLET -a", "/x"},
      {"tesk_thu", ""},
  };
  for (const auto& [entry, want] : cases) {
    SCOPED_TRACE(entry);
    setrun("Tesk", entry);
    EXPECT_EQ(consoleroot(), want);
  }
  plat::REGKEY runkey;
  ASSERT_TRUE(runkey.open(plat::RUNKEYPATH));
  runkey.deletevalue("Tesk");
  // Another program's entry must not serve as a substitute for the console's.
  setrun("Orvane", "/opt/orvane");
  EXPECT_EQ(consoleroot(), "");
  // No root: install and import only trace.
  EXPECT_EQ(install("Dudedevuvor 1.zip").status, TOOLSSTATUS::NOROOT);
  EXPECT_EQ(traces.back(), "Install: no Run entry names the console program");
  EXPECT_FALSE(busy);
}

TEST_F(Tools, ArchivesListByTheirFirstFourNumbersHighestFirst) {
  // Each number is padded to six digits and missing ones count as zero, so comparing the keys as
  // text orders them by value: 000010 sorts above 000009, which puts 2.10 before 2.9. Numbers
  // after the fourth are ignored, and a huge one is held at 999999999.
  EXPECT_EQ(toolsarchivekey("Dudedevuvor 3.zip"), "000003.000000.000000.000000");
  EXPECT_EQ(toolsarchivekey("Dudedevuvor 2.10.0.0 1.4 THU.zip"), "000002.000010.000000.000000");
  EXPECT_EQ(toolsarchivekey("x99999999999999999999y"), "999999999.000000.000000.000000");
  for (const char* n : {"Dudedevuvor 2.9.0.0 1.0 THU.zip", "Dudedevuvor 2.10.0.0 1.0 THU.zip",
                        "Dudedevuvor 3.zip", "DUDEDEVUVOR 1.0.zip", "Zozadudirev 9.bin",
                        "Dudedevuvor 4.txt"})
    writefile(root / "Archive" / n, "x");
  // A folder link with an archive's name; if it were listed, its 9 would put it first.
  fs::create_directory_symlink(tmp, root / "Archive" / "Dudedevuvor 9.zip");
  EXPECT_EQ(toolsarchives(root.string()),
            (std::vector<std::string>{"Dudedevuvor 3.zip", "Dudedevuvor 2.10.0.0 1.0 THU.zip",
                                      "Dudedevuvor 2.9.0.0 1.0 THU.zip", "DUDEDEVUVOR 1.0.zip"}));
  // An empty root gives an empty list and not the archives of some folder relative to the working
  // directory.
  EXPECT_TRUE(toolsarchives("").empty());
}

TEST_F(Tools, VersionRowsShowOneVersionOrEveryBuild) {
  // The versions are stored with commas, partly with spaces, and shown with dots. Builds that
  // agree share one version; as soon as one differs, each is listed with its code, in the order of
  // the codes.
  program(prog / "tesk_thu", "1,2,3,4");
  program(prog / "tesk_nue.exe", "1,2,3,4");
  EXPECT_EQ(teskversionrow(root.string(), 0), "Tesk: 1.2.3.4");
  program(prog / "tesk_nue.exe", "1, 2, 3, 5");
  EXPECT_EQ(teskversionrow(root.string(), 0), "Tesk: NUE:1.2.3.5, THU:1.2.3.4");
  // Files beside the programs that share their prefix are no builds.
  writefile(prog / "tesk_a_THU.ini", "[VIEWS]\n");
  // This file carries a readable version, so only its name keeps it out of the row.
  program(prog / "tesk_thu.log", "9,9,9,9");
  EXPECT_EQ(teskversionrow(root.string(), 0), "Tesk: NUE:1.2.3.5, THU:1.2.3.4");
  // A build without a version after the first found differs from it as well.
  program(prog / "tesk_nue.exe", "1,2,3,4");
  // A build without a version is not skipped: it is listed as "TLM:" with nothing after it, and
  // its presence alone splits the row.
  program(prog / "tesk_tlm", "");
  EXPECT_EQ(teskversionrow(root.string(), 0), "Tesk: NUE:1.2.3.4, THU:1.2.3.4, TLM:");
  fs::remove(prog / "tesk_tlm");
  // Type 1 looks for tesklet and ignores the tesk_ builds, so the row stays empty until that file
  // exists.
  EXPECT_EQ(teskversionrow(root.string(), 1), "Tesk: ");
  program(prog / "tesklet", "7,0,0,1");
  EXPECT_EQ(teskversionrow(root.string(), 1), "Tesk: 7.0.0.1");
  // Type 3 shows neither tesklet nor the THU and NUE builds, though all of them are still in the
  // folder.
  EXPECT_EQ(teskversionrow(root.string(), 3), "Tesk: ");
  EXPECT_EQ(orvaneversionrow(root.string()), "Orvane: ");
  // Orvane and Dovra have folders of their own below the program folder, and their files are found
  // with or without ".exe". A file without a version gives the same bare label as a missing one.
  program(prog / "MonOrv" / "orvane.exe", "3,1,0,0");
  program(prog / "Zembo" / "dovra", "");
  EXPECT_EQ(orvaneversionrow(root.string()), "Orvane: 3.1.0.0");
  EXPECT_EQ(dovraversionrow(root.string()), "Dovra: ");
  EXPECT_EQ(ardweilversionrow(root.string()), "Ardweil: ");
  EXPECT_EQ(teskversionrow((tmp / "none").string(), 0), "Tesk: ");
}

TEST_F(Tools, ModelAndLayoutShowAndGoBackToTheirDefaults) {
  const std::pair<const char*, const char*> cases[] = {
      {"NONE", "Zembo 08"},   {"lpra", "Zembo 32 (xLP+xRA)"}, {"LaRp", "Zembo 32 (xLA+xRP)"},
      {"MBRIG", "Meter Bridge"}, {"RA", "Zembo 20 (xRA)"},    {"XYZ", "Corrupted"},
      {"", "Corrupted"},
  };
  // Codes are matched without regard to case. An unknown or empty code reads "Corrupted", and so
  // does a missing value, as checked next.
  for (const auto& [code, name] : cases) EXPECT_EQ(modelname(code), name) << code;
  EXPECT_EQ(modeltext(), "Model: Corrupted") << "missing";
  EXPECT_EQ(layouttext(), "DOVRA Config: ");
  setreg(COMMONKEY, "ZemboExtensionBay", "lpra");
  EXPECT_EQ(modeltext(), "Model: Zembo 32 (xLP+xRA)");
  resetmodel();
  resetlayout();
  // The reset writes the code NONE and does not delete the value, since a missing one would read
  // as corrupted.
  EXPECT_EQ(reg(COMMONKEY, "ZemboExtensionBay"), "NONE");
  EXPECT_EQ(modeltext(), "Model: Zembo 08");
  EXPECT_EQ(layouttext(), "DOVRA Config: Default Layout");
}

TEST_F(Tools, InstallMovesProgramsAsideAndReplacesTheRest) {
  writefile(prog / "tesk_nue.exe", "installed");
  // An aside copy from an earlier install is in the way; it has to give place to the program that
  // is being replaced now.
  writefile(prog / "$$_tesk_nue.exe", "older aside");
  writefile(prog / "Zembo" / "cfg" / "x.dll", "old library");
  writefile(prog / "notes.txt", "old notes");
  const fs::path src = tmp / "src";
  writefile(src / "tesk_nue.exe", "new program");
  writefile(src / "Zembo" / "cfg" / "x.dll", "new library");
  writefile(src / "notes.txt", "new notes");
  zipinto(src, "Dudedevuvor 2.0.0.0 THU.zip");
  const TOOLSRESULT r = install("Dudedevuvor 2.0.0.0 THU.zip");
  EXPECT_EQ(r.status, TOOLSSTATUS::DONE) << r.report;
  EXPECT_EQ(readfile(prog / "tesk_nue.exe"), "new program");
  EXPECT_EQ(readfile(prog / "$$_tesk_nue.exe"), "installed");
  EXPECT_EQ(readfile(prog / "Zembo" / "cfg" / "x.dll"), "new library");
  // Libraries are set aside like programs, beside the new file in their own folder and not at the
  // top.
  EXPECT_EQ(readfile(prog / "Zembo" / "cfg" / "$$_x.dll"), "old library");
  EXPECT_EQ(readfile(prog / "notes.txt"), "new notes");
  EXPECT_FALSE(busy);
  // A second install while one runs is refused.
  busy = true;
  EXPECT_EQ(install("Dudedevuvor 2.0.0.0 THU.zip").status, TOOLSSTATUS::EXCLUDED);
  EXPECT_EQ(traces.back(), "Excluded");
  EXPECT_TRUE(busy) << "the running operation keeps the flag";
  busy = false;
  // The flag is cleared before this call, or the refusal for a running operation would hide the
  // one for an empty name.
  EXPECT_EQ(install("").status, TOOLSSTATUS::NOSELECTION);
}

TEST_F(Tools, AFailedInstallLeavesTheProgramFolderAsItWas) {
  writefile(prog / "tesk_thu", "installed");
  writefile(prog / "lib.dll", "library");
  const auto before = snapshot();
  // An entry reaching out of the folder.
  ASSERT_EQ(run("cd " + quote(tmp) + " && python3 -c \"import zipfile; z=zipfile.ZipFile('evil.zip','w');"
                " z.writestr('tesk_thu','new'); z.writestr('../../evil','x'); z.close()\""), 0);
  fs::rename(tmp / "evil.zip", root / "Archive" / "Dudedevuvor 3.0 evil.zip");
  // A truncated archive.
  const fs::path src = tmp / "src";
  // Pseudorandom contents hardly shrink, so half of the archive is cut inside the data and has
  // lost the directory at its end. Each file is also larger than the size limit set further down.
  writefile(src / "tesk_thu", ziptest::pseudorandom(300000, 3));
  writefile(src / "lib.dll", ziptest::pseudorandom(300000, 4));
  const fs::path whole = zipinto(src, "Dudedevuvor 4.0 whole.zip");
  const std::string bytes = readfile(whole);
  writefile(root / "Archive" / "Dudedevuvor 4.1 cut.zip", bytes.substr(0, bytes.size() / 2));
  for (const char* name : {"Dudedevuvor 3.0 evil.zip", "Dudedevuvor 4.1 cut.zip", "Dudedevuvor 9 missing.zip"}) {
    SCOPED_TRACE(name);
    const TOOLSRESULT r = install(name);
    EXPECT_EQ(r.status, TOOLSSTATUS::FAILED);
    EXPECT_NE(r.report.find(name), std::string::npos) << r.report;
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(fs::exists(tmp / "evil"));
    EXPECT_FALSE(fs::exists(root / "evil"));
  }
  // A full disk: a child whose file size limit stands for it.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Without this the signal would end the child at the limit; ignored, it lets the write fail
    // with an error that install can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &lim);
    const TOOLSRESULT r = install("Dudedevuvor 4.0 whole.zip");
    // The parent cannot see the child's assertions, so the result travels in the exit code. _exit
    // keeps the child from running the parent's exit handlers.
    _exit(r.status == TOOLSSTATUS::FAILED && r.report.find("cannot extract") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Tools, ImportCopiesFromTheDrivesOnceWithoutOverwriting) {
  // Of the five archives on these drives one is imported: 1.0 lies in Archive already and appears
  // on two drives, 5.0 is in a subfolder of the network drive and 6.0 is on a fixed drive. That
  // leaves 2.0, from a subfolder of the removable drive.
  const fs::path usb = tmp / "usb", net = tmp / "net", fixed = tmp / "fixed";
  writefile(usb / "sub" / "Dudedevuvor 2.0 THU.zip", "two");
  writefile(usb / "Dudedevuvor 1.0 THU.zip", "new one");
  writefile(net / "Dudedevuvor 1.0 THU.zip", "net one");
  writefile(net / "deep" / "Dudedevuvor 5.0 THU.zip", "five");
  writefile(fixed / "Dudedevuvor 6.0 THU.zip", "six");
  writefile(root / "Archive" / "Dudedevuvor 1.0 THU.zip", "kept");
  fs::create_directory_symlink(usb, usb / "loop");  // a loop is never followed
  const std::pair<const char*, fs::path> drives[] = {{"D", usb}, {"E", net}, {"F", fixed}};
  const char* kinds[] = {"removable", "remote", "fixed"};
  for (int i = 0; i < 3; ++i) {
    setenv((std::string("KVX_DRIVE_") + drives[i].first).c_str(), drives[i].second.c_str(), 1);
    setenv((std::string("KVX_DRIVETYPE_") + drives[i].first).c_str(), kinds[i], 1);
  }
  TOOLS t(busy, [this](const std::string& l) { traces.push_back(l); });
  ARCHIVEPROGRESS p;
  // Starts at -1 so that a callback that never ran differs from one that reported 0 files.
  int counted = -1;
  TOOLSRESULT r = t.import(p, [&](int n) { counted = n; });
  EXPECT_EQ(r.status, TOOLSSTATUS::DONE);
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(readfile(root / "Archive" / "Dudedevuvor 1.0 THU.zip"), "kept");
  EXPECT_EQ(readfile(root / "Archive" / "Dudedevuvor 2.0 THU.zip"), "two");
  EXPECT_FALSE(fs::exists(root / "Archive" / "Dudedevuvor 5.0 THU.zip")) << "network drives: top folder only";
  EXPECT_FALSE(fs::exists(root / "Archive" / "Dudedevuvor 6.0 THU.zip")) << "fixed drives are not searched";
  // Nothing new: nothing to import.
  r = t.import(p, [&](int n) { counted = n; });
  EXPECT_EQ(r.status, TOOLSSTATUS::NOFILES);
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(listtree(root / "Archive").size(), 2u);
  // The environment belongs to the process and outlasts the test, so tests after this one would
  // otherwise see the fake drives.
  for (const char* l : {"D", "E", "F"}) {
    unsetenv((std::string("KVX_DRIVE_") + l).c_str());
    unsetenv((std::string("KVX_DRIVETYPE_") + l).c_str());
  }
}
