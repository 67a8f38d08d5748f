// The start on the demo console: the console state it leaves (page, the recorder keys'
// mode, the channels in use) and the device steps with the creators the device links
// install.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/workthread.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "platform/registry.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace fs = std::filesystem;

namespace {

const fs::path DEMO =
    fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";

std::mutex tracedmutex;
std::string traced;
void capture(const char* text) {
  std::lock_guard<std::mutex> lock(tracedmutex);
  traced += text;
}

class DEMOSTART : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    folder = fs::temp_directory_path() / ("kvx_start_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("KVX_REGISTRY_ROOT", (folder / "registry").c_str(), 1);
    traced.clear();
    plat::setdebugsink(capture);
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    core->init();
  }
  void TearDown() override {
    core->stopthreads();
    core.reset();
    FRESHSTATE::TearDown();
    ::unsetenv("KVX_REGISTRY_ROOT");
    fs::remove_all(folder);
  }

  // Compiles the demo console's files in the program's order and starts it.
  bool start() {
    configfolder = DEMO.string() + "/";
    return buildconsolefolder(*core, configfolder);
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type < 0 ? nullptr : core->getobject(type, i1, i2);
  }
  int32_t value(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    EXPECT_NE(o, nullptr) << path << " " << i1;
    return o != nullptr ? o->getvalue() : -999;
  }

  // Whether a thread of that name is running in the process's list.
  static bool running(const char* name) {
    SCOPEDLOCK hold(threadlist.lock);
    for (WORKTHREADBASE* t = threadlist.head; t != nullptr; t = t->nextinlist()) {
      if (std::string(t->name()) == name && !t->wait()) return true;
    }
    return false;
  }

  fs::path folder;
  std::string configfolder;
  std::unique_ptr<VORTHANE> core;
};

TEST_F(DEMOSTART, TheConsoleStateStepResetsThePageAndMarksTheChannelsInUse) {
  consolestate.page = consolestate.fmode = 9;
  ASSERT_TRUE(start());
  EXPECT_EQ(consolestate.page, 0);
  EXPECT_EQ(consolestate.fmode, 0);
  // The recorder keys start in their normal mode: the first key of the first section.
  ASSERT_NE(object("ORV/MODIFY"), nullptr);
  EXPECT_EQ(consolestate.orvmodify, object("ORV/MODIFY", 0, 0));
  // Every ordinary channel is in use (the description starts them out of use), none is
  // selected; the other channel types keep their own marks.
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(value("MIX/CHAN/INUSE", i), 1) << i;
    EXPECT_EQ(value("MIX/CHAN/SEL", i), 0) << i;
  }
  EXPECT_EQ(value("BUS/CHAN/INUSE", 0), 1);
  EXPECT_EQ(value("MIX/WINDOW/WIDTH", 0), 32);
}

// The creators a test installs: the monitor's throws, the video player and the GPIO board
// are made, the mic preamps cannot be.
std::string gpioclass;
MONIFACE* throwingmonitor(int) { throw "no controller on the port"; }
VIDIFACE* videoplayer(int version) { return version == 1002 ? new VIDIFACE : nullptr; }
MICPREIFACE* nomicpre(int) { return nullptr; }
GPIO* gpioboard(const char* classid, int version) {
  gpioclass = classid;
  return version == 1001 ? new GPIO : nullptr;
}

TEST_F(DEMOSTART, DevicesComeFromTheInstalledCreators) {
  workingconfig.monitorkind = workingconfig.videokind = workingconfig.micprekind = 1;
  workingconfig.gpioon = 1;
  core->devicecreators = {throwingmonitor, videoplayer, nomicpre, gpioboard};
  plat::REGKEY key;
  ASSERT_TRUE(key.create("Software\\Korvo AV Tesk\\NidaqServers\\"
                         "{0A1B2C3D-0000-1111-2222-333344445555}"));
  gpioclass.clear();
  ASSERT_TRUE(start());
  EXPECT_NE(traced.find("Monitor problem: no controller on the port"), std::string::npos)
      << traced;
  EXPECT_EQ(core->devices.monitor.get(), nullptr);
  EXPECT_FALSE(running("Monitor Out")) << "a failed creator starts none of its threads";
  EXPECT_NE(core->devices.video.get(), nullptr);
  EXPECT_TRUE(running("Video Player Out"));
  EXPECT_EQ(core->devices.micpre.get(), nullptr);
  EXPECT_FALSE(running("Mic/Pre Engine Out"));
  EXPECT_FALSE(running("Mic/Pre Engine In"));
  EXPECT_EQ(gpioclass, "{0A1B2C3D-0000-1111-2222-333344445555}");
  EXPECT_NE(core->devices.gpio.get(), nullptr);
  EXPECT_TRUE(running("GPIO In"));
  EXPECT_TRUE(running("GPIO Out"));
}

TEST_F(DEMOSTART, WithoutCreatorsOnlyTheMonitorThreadStarts) {
  workingconfig.monitorkind = workingconfig.videokind = workingconfig.micprekind = 1;
  workingconfig.gpioon = 1;
  ASSERT_TRUE(start());
  EXPECT_EQ(traced.find("problem"), std::string::npos) << traced;
  EXPECT_TRUE(running("Monitor Out"));
  for (const char* name : {"Video Player Out", "Mic/Pre Engine Out", "Mic/Pre Engine In",
                           "GPIO In", "GPIO Out"}) {
    EXPECT_FALSE(running(name)) << name;
  }
}

}  // namespace
