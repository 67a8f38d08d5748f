// The start on the demo console: the console state it leaves (page, the recorder keys'
// mode, the channels in use) and the device steps with the creators the device links
// install.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/workthread.h"
#include "core/aobject.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "core/addressing.h"
#include "core/subobject.h"
#include "platform/registry.h"
#include "scenes/syspages.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/tracecapture.h"

namespace fs = std::filesystem;

namespace {

const fs::path DEMO =
    fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";

class DEMOSTART : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    folder = fs::temp_directory_path() / ("kvx_start_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("KVX_REGISTRY_ROOT", (folder / "registry").c_str(), 1);
    capture.emplace();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    initcore(*core);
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
  std::optional<TRACECAPTURE> capture;  // made before the core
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
class NULLPLAYER : public VIDIFACE {
 public:
  bool connect(uint32_t) override { return false; }
  int32_t sendcommand(int32_t, double) override { return 0; }
  void setvalue(uint32_t, int32_t, bool) override {}
  bool commandname(int, char*, size_t, uint32_t*) override { return false; }
};
VIDIFACE* videoplayer(int version) { return version == 1002 ? new NULLPLAYER : nullptr; }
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
  EXPECT_NE(capture->text().find("Monitor problem: no controller on the port"), std::string::npos)
      << capture->text();
  EXPECT_EQ(core->devices.monitor.get(), nullptr);
  EXPECT_TRUE(running("Monitor Out")) << "it runs with or without its device";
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
  EXPECT_EQ(capture->text().find("problem"), std::string::npos) << capture->text();
  EXPECT_TRUE(running("Monitor Out"));
  for (const char* name : {"Video Player Out", "Mic/Pre Engine Out", "Mic/Pre Engine In",
                           "GPIO In", "GPIO Out"}) {
    EXPECT_FALSE(running(name)) << name;
  }
}

// A panel press of a grouped channel on key: the key and its partner change and each queues
// its engine binding once; the strips, SELECT and the recorder strips showing the channels
// have no engine binding and queue nothing for the engine.
TEST_F(DEMOSTART, GroupedOnKeyQueuesOneEngineBindingPerChannel) {
  ASSERT_TRUE(start());
  consolestate.assignstrip(CHANTYPE_CHANNEL, 0, 0, 1, 1, 1);
  consolestate.assignstrip(CHANTYPE_CHANNEL, 1, 1, 1, 1, 1);
  dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", 0))->select(SRC_UI);
  AOBJECT* on0 = object("MIX/CHAN/ON", 0);
  AOBJECT* on1 = object("MIX/CHAN/ON", 1);
  ASSERT_NE(on0, nullptr);
  ASSERT_NE(on1, nullptr);
  char p0[256];
  char p1[256];
  core->pathname(p0, sizeof p0, on0);
  core->pathname(p1, sizeof p1, on1);
  ASSERT_TRUE(consolestate.parsegroups((std::string("[BASE]\n") + p0 + ";" + p1 + ";").c_str()));
  ASSERT_GE(on0->group, 0);
  while (core->queues.enginequeue.pop() != nullptr) {
  }

  on0->input(1, 1.0, 0.0);
  on0->input(0, 1.0, 0.0);

  EXPECT_EQ(on0->getvalue(), 0);  // the demo's on keys start on
  EXPECT_EQ(on1->getvalue(), 0);
  EXPECT_EQ(value("WORK/CHAN/ON", 0), 0);
  EXPECT_EQ(value("WORK/CHAN/ON", 1), 0);
  EXPECT_EQ(value("SELECT/ON"), 0);
  EXPECT_EQ(object("ORV/CHAN/ON", 0, 1)->getvalue(), 0);
  std::vector<AOBJECT*> owners;
  while (SUBOBJECT* binding = core->queues.enginequeue.pop()) owners.push_back(binding->owner);
  ASSERT_EQ(owners.size(), 2u);
  EXPECT_NE(std::find(owners.begin(), owners.end(), on0), owners.end());
  EXPECT_NE(std::find(owners.begin(), owners.end(), on1), owners.end());
}

// The engine's reports of a meter, a title, an EQ band gain, a send level and a pre-amp
// input reach the channel's recorder strip, its work strip and SELECT (the meter displays by
// their LED table) and every channel patched to the input; none goes back to the engine.
TEST_F(DEMOSTART, EngineReportsReachTheStripsSelectAndThePatchedChannels) {
  ASSERT_TRUE(start());
  consolestate.assignstrip(CHANTYPE_CHANNEL, 0, 0, 1, 1, 1);
  consolestate.assignstrip(CHANTYPE_CHANNEL, 1, 1, 1, 1, 1);
  dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", 0))->select(SRC_UI);
  while (core->queues.enginequeue.pop() != nullptr) {
  }
  for (const char* line : {"Mc0m=200", "Mc0q\"Drums", "Mc0e1G=40", "Mc0a2L=700", "Ic1P=1"}) {
    EXPECT_TRUE(posttextline(*core, line, SRC_EXTERN)) << line;
  }
  // 0 dB lights ten segments of the LED table (-60 dB to 0 dB).
  EXPECT_EQ(value("MIX/CHAN/METER", 0), 200);
  EXPECT_EQ(object("ORV/CHAN/METER", 0, 0)->getvalue(), 9);
  EXPECT_EQ(value("WORK/CHAN/METER", 0), 9);
  EXPECT_EQ(value("SELECT/MLEV"), 9);
  EXPECT_EQ(std::string(object("ORV/CHAN/NAME", 0, 0)->gettext()), "Drums");
  EXPECT_EQ(std::string(object("SELECT/CURRENT")->gettext()), "Drums");
  EXPECT_EQ(object("WORK/CHAN/EQBANDK/GAIN", 0, 1)->getvalue(), 40);
  EXPECT_EQ(object("SELECT/EQBAND/GAIN", 1)->getvalue(), 40);
  EXPECT_EQ(object("WORK/CHAN/AUX/LEVELS", 0, 2)->getvalue(), 700);
  EXPECT_EQ(object("SELECT/AUXSEND/LEVEL", 2)->getvalue(), 700);
  for (int c = 0; c < 16; c++) EXPECT_EQ(value("MIX/CHAN/MIC/PHANTOM", c), c % 2) << c;
  EXPECT_EQ(value("WORK/CHAN/MIC/PHANTOM", 1), 1);
  EXPECT_EQ(value("WORK/CHAN/MIC/PHANTOM", 0), 0);
  EXPECT_EQ(core->queues.enginequeue.pop(), nullptr);
}

// The demo's system page: an error report lights the library lamp and reaches the errors
// page's rows while that page is up; its clear puts both out.
TEST_F(DEMOSTART, ErrorsReachTheSystemPageRows) {
  installsyspages(*core);
  ASSERT_TRUE(start());
  core->running = 1;
  auto label = [&](const char* path, int i, int n) -> std::string {
    AOBJECT* o = object(path, i);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b);
      if (l != nullptr && n-- == 0) return l->label != nullptr ? l->label : "";
    }
    return "<none>";
  };
  consolestate.page = PAGESTATE_ERRORS;
  core->reporterror(16, "9 Mbytes left", 0);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 2);
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 0, 0), "Disk space low");
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 0, 1), "9 Mbytes left");
  EXPECT_EQ(label("SYSPAGE/ESCAPE", 0, 0), "Clear");
  core->clearerror(16);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 0);
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 0, 0), "");
  consolestate.page = PAGESTATE_INFO;
  core->setstatus(12, "2.1", 0);
  bool found = false;
  for (int i = 0; i < 14; i++) found = found || label("SYSPAGE/INFOMSG", i, 1) == "2.1";
  EXPECT_TRUE(found);
}

}  // namespace
