// The Utility Thread: jobs run once and cleared, installs with the patch run, failures
// reported as error 4, the edit-panel export to the lowest removable drive, and commands
// that clear their job as soon as they started.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "core/vorthane.h"
#include "foundation/records.h"
#include "tests/support/eventually.h"
#include "tests/support/freshstate.h"
#include "tests/support/tracecapture.h"
#include "tests/zip/ziptestutil.h"

namespace {

using namespace ziptest;

class UtilityMT : public FRESHSTATE {
 protected:
  std::unique_ptr<VORTHANE> core;
  fs::path tmp, work, oldcwd;
  void SetUp() override {
    FRESHSTATE::SetUp();
    char templ[] = "/tmp/kvxutilXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    tmp = templ;
    work = tmp / "release_thu";
    fs::create_directories(work);
    oldcwd = fs::current_path();
    fs::current_path(work);
    setenv("KVX_REGISTRY_ROOT", (tmp / "registry").c_str(), 1);
    setenv("KVX_MOUNTS", "/dev/null", 1);
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
  }
  // True when a process works in the installed patch's folder (release_thu/patches/patch1).
  bool patchruns() const {
    std::error_code ec;
    for (const fs::directory_entry& p : fs::directory_iterator("/proc", ec)) {
      std::error_code gone;
      const fs::path cwd = fs::read_symlink(p.path() / "cwd", gone);
      if (!gone && cwd.filename() == "patch1" && cwd.string().rfind(fs::weakly_canonical(work).string(), 0) == 0)
        return true;
    }
    return false;
  }
  void TearDown() override {
    if (core) core->stopthreads();
    FRESHSTATE::TearDown();
    core.reset();
    fs::current_path(oldcwd);
    for (const char* v : {"KVX_REGISTRY_ROOT", "KVX_MOUNTS", "KVX_DRIVE_E", "KVX_DRIVE_F", "KVX_DRIVE_G",
                          "KVX_DRIVETYPE_E", "KVX_DRIVETYPE_F", "KVX_DRIVETYPE_G"})
      unsetenv(v);
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
};

TEST_F(UtilityMT, InstallRunsThePatchesAndReportsFailures) {
  fs::path src = tmp / "src";
  writefile(src / "tesk_thu", "new program");
  writefile(src / "patches" / "patch1" / "patchexec.bat", "echo done > ran\n");
  fs::create_directories(tmp / "Archive");
  ASSERT_EQ(run("cd " + quote(src) + " && zip -r -q " + quote(tmp / "Archive" / "Dudedevuvor 2.0.0.0 THU.zip") + " ."), 0);
  fs::permissions(src / "patches" / "patch1", fs::perms::owner_all);
  writefile(work / "tesk_thu", "old program");
  ASSERT_TRUE(core->startutilityjob(UTILJOB_INSTALL, "..\\Archive\\Dudedevuvor 2.0.0.0 THU.zip"));
  EXPECT_EQ(core->utilityjob.number.load(), UTILJOB_NONE);
  EXPECT_EQ(readfile(work / "tesk_thu"), "new program");
  EXPECT_EQ(readfile(work / "patches" / "patch1" / "ran"), "done\n");
  EXPECT_EQ(core->errorlist.size(), 0);
  // A damaged archive: nothing changes, error 4 is reported, the job is cleared all the same.
  writefile(tmp / "Archive" / "Dudedevuvor 3.0.0.0 THU.zip", "no archive");
  ASSERT_TRUE(core->startutilityjob(UTILJOB_EXTRACT, "..\\Archive\\Dudedevuvor 3.0.0.0 THU.zip"));
  EXPECT_EQ(readfile(work / "tesk_thu"), "new program");
  ASSERT_EQ(core->errorlist.size(), 1);
  EXPECT_EQ(core->archivesize("..\\Archive\\Dudedevuvor 2.0.0.0 THU.zip"), 11u + 16u);
  EXPECT_EQ(core->archivesize("..\\Archive\\Dudedevuvor 3.0.0.0 THU.zip"), 0u);
}

// A failed install, patch or export is not reported as done: error 4 names what failed.
TEST_F(UtilityMT, FailedJobsReportError4) {
  struct CASE {
    const char* name;
    std::function<void(const fs::path& tmp, const fs::path& work)> prepare;
    int job;
    const char* text;
    const char* error;
  };
  const CASE cases[] = {
      {"damaged archive",
       [](const fs::path& tmp, const fs::path&) {
         fs::create_directories(tmp / "Archive");
         writefile(tmp / "Archive" / "Dudedevuvor 3.0.0.0 THU.zip", "no archive");
       },
       UTILJOB_INSTALL, "..\\Archive\\Dudedevuvor 3.0.0.0 THU.zip",
       "..\\Archive\\Dudedevuvor 3.0.0.0 THU.zip: cannot open ../Archive/Dudedevuvor 3.0.0.0 THU.zip"},
      {"patch folder writable by others",
       [](const fs::path& tmp, const fs::path& work) {
         const fs::path src = tmp / "src";
         writefile(src / "tesk_thu", "new program");
         fs::create_directories(tmp / "Archive");
         ASSERT_EQ(run("cd " + quote(src) + " && zip -r -q " +
                       quote(tmp / "Archive" / "Dudedevuvor 2.0.0.0 THU.zip") + " ."),
                   0);
         writefile(work / "patches" / "patch1" / "patchexec.bat", "echo done > ran\n");
         fs::permissions(work / "patches" / "patch1", fs::perms::all);
       },
       UTILJOB_INSTALL, "..\\Archive\\Dudedevuvor 2.0.0.0 THU.zip",
       "Patch failed"},
      {"export without an archive folder", nullptr, UTILJOB_EXPORT,
       "..\\Archive\\Vezorezizivu 20261215 0900 thu .zip",
       "..\\Archive\\Vezorezizivu 20261215 0900 thu .zip"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    workingconfig.enginefilekind = 14;
    if (c.prepare) c.prepare(tmp, work);
    ASSERT_TRUE(core->startutilityjob(c.job, c.text));
    EXPECT_EQ(core->utilityjob.number.load(), UTILJOB_NONE);
    LISTROW row;
    int total = 0;
    ASSERT_EQ(core->errorlist.copyrows(0, 1, &row, &total), 1);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(row.code, 4);
    EXPECT_STREQ(row.text, c.error);
  }
}

TEST_F(UtilityMT, ExportGoesToTheLowestRemovableDrive) {
  workingconfig.enginefilekind = 14;
  writefile(work / "Zembo" / "cfg" / "THU" / "edit00" / "a.ecf", "a");
  writefile(work / "Zembo" / "cfg" / "THU" / "edit00" / "~a.ecf", "old");
  fs::create_directories(tmp / "Archive");
  for (const char* d : {"e", "f", "g"}) fs::create_directories(tmp / d);
  setenv("KVX_DRIVE_E", (tmp / "e").c_str(), 1);
  setenv("KVX_DRIVETYPE_E", "fixed", 1);
  setenv("KVX_DRIVE_F", (tmp / "f").c_str(), 1);
  setenv("KVX_DRIVETYPE_F", "removable", 1);
  setenv("KVX_DRIVE_G", (tmp / "g").c_str(), 1);
  setenv("KVX_DRIVETYPE_G", "removable", 1);
  // Another program's temporary on the drive's root is not the export's to remove.
  writefile(tmp / "f" / "holiday.tmp2024.12", "holiday");
  const std::string name = "Vezorezizivu 20261215 0900 thu .zip";
  ASSERT_TRUE(core->startutilityjob(UTILJOB_EXPORT, ("..\\Archive\\" + name).c_str()));
  EXPECT_TRUE(fs::exists(tmp / "Archive" / name));
  EXPECT_EQ(listtree(tmp / "f"), (std::vector<std::string>{name, "holiday.tmp2024.12"}));
  EXPECT_EQ(readfile(tmp / "f" / "holiday.tmp2024.12"), "holiday");
  EXPECT_TRUE(listtree(tmp / "e").empty());
  EXPECT_TRUE(listtree(tmp / "g").empty());
  EXPECT_EQ(readfile(tmp / "f" / name), readfile(tmp / "Archive" / name));
  EXPECT_EQ(core->errorlist.size(), 0);
  // The tabs come back through an extraction keeping newer files.
  fs::remove_all(work / "Zembo");
  ASSERT_TRUE(core->startutilityjob(UTILJOB_EXTRACT, ("..\\Archive\\" + name).c_str()));
  EXPECT_EQ(listtree(work / "Zembo" / "cfg" / "THU"), (std::vector<std::string>{"edit00", "edit00/a.ecf"}));
  // The clean-up command removes the tilde tabs without a shell.
  writefile(work / "Zembo" / "cfg" / "THU" / "edit01" / "~b.ecf", "old");
  ASSERT_TRUE(core->startutilityjob(UTILJOB_COMMAND, "del Zembo\\cfg\\~*.ecf /S"));
  EXPECT_EQ(listtree(work / "Zembo" / "cfg" / "THU"), (std::vector<std::string>{"edit00", "edit00/a.ecf", "edit01"}));
}

// A job that does not end (a patch that waits for ever) is given up by its starter after
// the starter's wait: said with its number and that wait, left to its thread, which keeps
// the job (no other starts meanwhile); the stop of the threads ends it.
TEST_F(UtilityMT, AJobThatDoesNotEndIsSaidAndLeftToItsThread) {
  fs::path src = tmp / "src";
  writefile(src / "tesk_thu", "new program");
  writefile(src / "patches" / "patch1" / "patchexec.bat", "exec sleep 600\n");
  fs::create_directories(tmp / "Archive");
  ASSERT_EQ(run("cd " + quote(src) + " && zip -r -q " + quote(tmp / "Archive" / "Dudedevuvor 2.0.0.0 THU.zip") + " ."), 0);
  fs::permissions(src / "patches" / "patch1", fs::perms::owner_all);
  core->utilityjob.waitlimitms = 300;
  TRACECAPTURE capture;
  ASSERT_TRUE(core->startutilityjob(UTILJOB_INSTALL, "..\\Archive\\Dudedevuvor 2.0.0.0 THU.zip"));
  EXPECT_TRUE(capture.contains("Utility job 1 did not end within 300 ms; left running\n")) << capture.text();
  EXPECT_EQ(core->utilityjob.number.load(), UTILJOB_INSTALL);
  EXPECT_EQ(readfile(work / "tesk_thu"), "new program") << "the install itself was done";
  // Another job is refused, and said: traced and entered as error 4.
  EXPECT_FALSE(core->startutilityjob(UTILJOB_EXTRACT, "..\\Archive\\Dudedevuvor 2.0.0.0 THU.zip"));
  EXPECT_TRUE(capture.contains("Utility job 2 (..\\Archive\\Dudedevuvor 2.0.0.0 THU.zip) not started: an "
                               "earlier job still runs\n"))
      << capture.text();
  LISTROW row;
  int total = 0;
  ASSERT_EQ(core->errorlist.copyrows(0, 1, &row, &total), 1);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(row.code, 4);
  EXPECT_STREQ(row.text, "..\\Archive\\Dudedevuvor 2.0.0.0 THU.zip: not started, an earlier job still runs");
  EXPECT_EQ(core->utilityjob.number.load(), UTILJOB_INSTALL) << "the running job's";
  // The stop comes once the patch runs (on a busy machine the starter's wait can end before
  // the job has got to it).
  EXPECT_TRUE(eventually([&] { return patchruns(); })) << capture.text();
  EXPECT_TRUE(core->stopthreads());
  EXPECT_EQ(core->utilityjob.number.load(), UTILJOB_NONE);
  EXPECT_TRUE(capture.contains("Patch patch1 ended by a stop\n")) << capture.text();
}

// The Utility Thread is marked blocking for its whole job: a stop takes the forced path
// (the forced-stop line, exit code 1) and wakes the job's wait, which ends the job at once.
TEST_F(UtilityMT, AStopTakesTheForcedPathAndEndsTheJobAtOnce) {
  fs::path src = tmp / "src";
  writefile(src / "tesk_thu", "new program");
  writefile(src / "patches" / "patch1" / "patchexec.bat", "exec sleep 600\n");
  fs::create_directories(tmp / "Archive");
  ASSERT_EQ(run("cd " + quote(src) + " && zip -r -q " + quote(tmp / "Archive" / "Dudedevuvor 2.0.0.0 THU.zip") + " ."), 0);
  fs::permissions(src / "patches" / "patch1", fs::perms::owner_all);
  core->utilityjob.waitlimitms = 300;
  TRACECAPTURE capture;
  ASSERT_TRUE(core->startutilityjob(UTILJOB_INSTALL, "..\\Archive\\Dudedevuvor 2.0.0.0 THU.zip"));
  ASSERT_EQ(core->utilityjob.number.load(), UTILJOB_INSTALL) << "the job still runs";
  // The stop comes once the patch runs (on a busy machine the starter's wait can end before
  // the job has got to it, and a stop before the patch's start ends the job without it).
  ASSERT_TRUE(eventually([&] { return patchruns(); })) << capture.text();
  WORKTHREAD<UTILITYJOB>& thread = core->utilityjob.thread;
  const auto stopped = std::chrono::steady_clock::now();
  thread.stop();
  ASSERT_TRUE(eventually([&] { return thread.wait(); })) << capture.text();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
  ASSERT_NE(thread.thread(), nullptr);
  EXPECT_EQ(thread.thread()->exitcode, 1u) << "a forced stop";
  EXPECT_EQ(core->utilityjob.number.load(), UTILJOB_NONE);
  // The stop's line is the forced one, once, and no ordinary end is written.
  int forced = 0, ended = 0;
  std::istringstream lines(capture.text());
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" --> <Utility Thread> time=") == std::string::npos) continue;
    if (line.rfind("Forced stop thread 0x", 0) == 0 && line.find("  --> <Utility Thread>") != std::string::npos)
      forced++;
    if (line.rfind("Ending thread 0x", 0) == 0) ended++;
  }
  EXPECT_EQ(forced, 1) << capture.text();
  EXPECT_EQ(ended, 0) << capture.text();
  EXPECT_TRUE(capture.contains("Patch patch1 ended by a stop\n")) << capture.text();
}

TEST_F(UtilityMT, ACommandClearsItsJobOnceStarted) {
  // The command waits for a file the test makes only after the job was cleared.
  const std::string go = (tmp / "go").string(), done = (tmp / "done").string();
  ASSERT_TRUE(core->startutilityjob(
      UTILJOB_COMMAND, "wait",
      {"/bin/sh", "-c", "while [ ! -e '" + go + "' ]; do sleep 0.01; done; touch '" + done + "'"}));
  EXPECT_EQ(core->utilityjob.number.load(), UTILJOB_NONE);
  EXPECT_FALSE(fs::exists(done));
  writefile(go, "");
  EXPECT_TRUE(eventually([&] { return fs::exists(done); }));
  // A command text without an argument vector is not run through a shell.
  ASSERT_TRUE(core->startutilityjob(UTILJOB_COMMAND, ("touch " + (tmp / "shell").string()).c_str()));
  EXPECT_FALSE(fs::exists(tmp / "shell"));
  EXPECT_FALSE(core->startutilityjob(UTILJOB_NONE, ""));
  EXPECT_EQ(core->errorlist.size(), 0) << "no job, nothing refused";
}

}  // namespace
