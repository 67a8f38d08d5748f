// The HUI engine's working lines reach the debugger output (the terminal) only with its trace
// channel on (-PHE): a bus output key's seek, a channel selection, a track resync from the
// system page, a unit coming online, an EQ function while no plug-in window is open. Its log
// lines go to the log file either way. A plug-in function that reached a channel other than
// the open plug-in window's stays a plain trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/trace.h"
#include "hui/huiengine.h"
#include "platform/debugout.h"
#include "tests/huiengine/huienginetest.h"

using namespace huienginetest;

namespace {

std::mutex workinglinesmutex;
std::string workinglines;

// The debugger output and the log file while one action runs, with the trace mask given.
struct WORKSEEN {
  std::string output;
  std::string log;
};
WORKSEEN runworking(uint32_t mask, const std::function<void()>& action) {
  {
    std::lock_guard<std::mutex> hold(workinglinesmutex);
    workinglines.clear();
  }
  const uint32_t savedmask = tracemask;
  tracemask = mask;
  FILE* log = std::tmpfile();
  FILE* savedlog = logfile;
  logfile = log;
  const plat::DEBUGSINK savedsink = plat::setdebugsink([](const char* text) {
    std::lock_guard<std::mutex> hold(workinglinesmutex);
    workinglines += text;
  });
  action();
  plat::setdebugsink(savedsink);
  logfile = savedlog;
  tracemask = savedmask;
  WORKSEEN seen;
  {
    std::lock_guard<std::mutex> hold(workinglinesmutex);
    seen.output = workinglines;
  }
  std::fflush(log);
  std::rewind(log);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0) seen.log.append(buffer, n);
  std::fclose(log);
  return seen;
}

}  // namespace

TEST_F(ENGINETEST, WorkingLinesReachTheTerminalOnlyWithTheEngineChannel) {
  HUIENGSTATE& s = HuiEngineState();
  struct CASE {
    const char* what;
    std::function<void()> action;
    const char* withchannel;  // the debugger output with -PHE; without it: nothing
    const char* log;          // the log file, with or without
  };
  const CASE cases[] = {
      {"Sel bus 1 on channel 3 while stopped",
       [&] {
         s.playLit = 0;
         s.outputPosition[7] = 4;
         set(24, {3, 0}, 1);
         s.outputScanState = 0;
       },
       "OutputNameToIdx  idx: 30\n"
       "IdxToOutputName G01 idx: 7\n"
       "CURRENT: -1, TARGET: 4   cur_ind: 29, targ_ind:7\n",
       ""},
      {"channel 5 selected", [&] { set(19, {5}, 1); }, "XX engfunc mix current:5\nMCCse6\n", ""},
      {"the system page's track resync", [&] { set(37, {0}, 1); },
       "XX engfunc sys page resync tracks\nresync tracks 1b\n", "resync tracks 1b\n"},
      {"unit 0 online", [&] { manager->SetOnlineForTest(0, 1); }, "HUI[0] now online\nauto resync req\n",
       "auto resync req\n"},
      {"an EQ frequency while no plug-in window is open", [&] { set(9, {0, 0}, 1); },
       "XX engfunc mix eq freq\nnot controlling real current plug-in channel CAC:0 HPC:-1\n", ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool channel : {false, true}) {
      SCOPED_TRACE(channel ? "-PHE" : "no channel");
      HuiRestart();
      manager->SetPluginChannelForTest(-1);
      for (int u = 0; u < HUIManager::UNITS; ++u)
        if (manager->IsUnitOnline(u)) manager->SetOnlineForTest(u, 0);
      const WORKSEEN seen = runworking(channel ? 4u : 0u, c.action);
      EXPECT_EQ(seen.output, channel ? c.withchannel : "");
      EXPECT_EQ(seen.log, c.log);
    }
  }
}

// A plug-in function that reached another channel than the open plug-in window's: the plain
// trace, with or without the channel.
TEST_F(ENGINETEST, AnotherChannelThanThePluginWindowsIsAPlainTrace) {
  HUIENGSTATE& s = HuiEngineState();
  for (const uint32_t mask : {0u, 4u}) {
    SCOPED_TRACE(mask);
    manager->SetPluginChannelForTest(3);
    s.consoleChannel = 4;
    const WORKSEEN seen = runworking(mask, [&] { set(9, {4, 0}, 1); });
    EXPECT_EQ(seen.output, std::string(mask != 0 ? "XX engfunc mix eq freq\n" : "") +
                               "not controlling real current plug-in channel CAC:4 HPC:3\n");
    s.consoleChannel = 0;
  }
}
