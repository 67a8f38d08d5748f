// General-purpose I/O with the simulated board library registered in the test's own
// registry: inputs to objects (active low, the first poll), outputs from objects (start
// masks, toggles, factor 0), channels that fail to open or read, the close at stop, and the
// libraries that are refused.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/aobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "links/gpio.h"
#include "links/linkroles.h"
#include "platform/registry.h"
#include "tests/panel/panelfixture.h"

namespace {

constexpr const char* CLSID = "{0A1B2C3D-0000-1111-2222-333344445555}";

const char* const GPIOCONSOLE = R"(
HIERARCHY {
  SECTION SELECT {
    OBJECT ARM ( range=10 value=4 )
    OBJECT EQGRAPH ( range=10 value=7 )
    OBJECT BAME ( range=2 )
    OBJECT ROUTESEL ( range=10 )
    OBJECT CHTYPE ( range=10 )
  }
}
GPIO {
  SECTION SELECT {
    IN ( class=GPCHAN id=keys name="dev0" addr=0 )
    IN ( class=GPCHAN id=broken name="dev2" addr=0 )
    OUT ( class=GPCHAN id=lamps name="dev1" value=5 addr=0 )
    OBJECT ARM {
      IN ( class=GP id=keys addr=1 factor=1 offset=0 )
      IN ( class=GP id=broken addr=3 factor=1 offset=0 )
    }
    OBJECT EQGRAPH {
      IN ( class=GP id=keys addr=5 factor=2 offset=3 )
    }
    OBJECT BAME {
      OUT ( class=GP id=lamps addr=1 )
    }
    OBJECT ROUTESEL {
      OUT ( class=GP id=lamps addr=3 option=Toggle )
    }
    OBJECT CHTYPE {
      OUT ( class=GP id=lamps addr=4 factor=0 offset=3 )
    }
  }
}
)";

// The simulator's controls, from the same library file the console loads.
struct GPIOSIM {
  void* handle = nullptr;
  void (*reset)() = nullptr;
  void (*setinput)(const char*, uint32_t) = nullptr;
  void (*failopen)(const char*) = nullptr;
  void (*failread)(const char*, int) = nullptr;
  uint32_t (*written)(const char*, int*) = nullptr;
  int (*open)(const char*) = nullptr;
  size_t (*record)(char*, size_t) = nullptr;

  bool load() {
    handle = dlopen(KVX_GPIOSIM, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    reset = reinterpret_cast<decltype(reset)>(dlsym(handle, "gpiosim_reset"));
    setinput = reinterpret_cast<decltype(setinput)>(dlsym(handle, "gpiosim_setinput"));
    failopen = reinterpret_cast<decltype(failopen)>(dlsym(handle, "gpiosim_failopen"));
    failread = reinterpret_cast<decltype(failread)>(dlsym(handle, "gpiosim_failread"));
    written = reinterpret_cast<decltype(written)>(dlsym(handle, "gpiosim_written"));
    open = reinterpret_cast<decltype(open)>(dlsym(handle, "gpiosim_open"));
    record = reinterpret_cast<decltype(record)>(dlsym(handle, "gpiosim_record"));
    return reset && setinput && failopen && failread && written && open && record;
  }
  std::string log() const {
    std::string text(record(nullptr, 0) + 1, '\0');
    record(text.data(), text.size());
    text.resize(text.size() - 1);
    return text;
  }
  int writes(const char* name) const {
    int n = 0;
    written(name, &n);
    return n;
  }
};

class GpioMT : public paneltest::PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    ASSERT_TRUE(sim.load()) << dlerror();
    sim.reset();
    savedpoll = gpiopollms;
    gpiopollms = 5;
    workingconfig.gpioon = 1;
  }
  void TearDown() override {
    PANELFIXTURE::TearDown();
    gpiopollms = savedpoll;
    if (sim.handle != nullptr) dlclose(sim.handle);
  }
  // The class identifier under NidaqServers and its library (empty: no library value).
  static void registerserver(const std::string& library) {
    plat::REGKEY servers;
    ASSERT_TRUE(servers.create(std::string("Software\\Korvo AV Tesk\\NidaqServers\\") + CLSID));
    plat::REGKEY server;
    ASSERT_TRUE(server.create(std::string("Software\\Classes\\CLSID\\") + CLSID +
                              "\\InprocServer32"));
    if (!library.empty()) {
      ASSERT_TRUE(server.setstring("", library));
    }
  }
  void buildgpio() {
    makecore(true, false);
    installgpio(core->devicecreators);
    LINESOURCE source(GPIOCONSOLE);
    try {
      core->parse(source);
      core->start();
    } catch (PROTOCOMPERR code) {
      ADD_FAILURE() << "compile error " << code;
    }
  }
  int32_t value(const char* path) { return object(path)->getvalue(); }

  GPIOSIM sim;
  uint32_t savedpoll = 30;
};

TEST_F(GpioMT, InputsReachTheirObjectsActiveLow) {
  registerserver(KVX_GPIOSIM);
  // Bit 5 reads 0 from the start, every other bit 1.
  sim.setinput("dev0", ~(1u << 5));
  sim.failopen("dev2");
  buildgpio();
  ASSERT_NE(core->devices.gpio, nullptr);
  // First poll: bit 1 reads 1 and is reported with 0; bit 5 reads 0 and is not reported.
  ASSERT_TRUE(eventually([&] { return value("SELECT/ARM") == 0; }));
  EXPECT_EQ(value("SELECT/EQGRAPH"), 7);
  EXPECT_NE(nettest::traced().find("GPIO input channel \"dev2\" not opened"), std::string::npos);

  // 1 -> 0 passes raw 1 (with the binding's factor and offset), back to 1 passes raw 0.
  sim.setinput("dev0", ~(1u << 1));
  ASSERT_TRUE(eventually([&] { return value("SELECT/ARM") == 1 && value("SELECT/EQGRAPH") == 3; }));
  sim.setinput("dev0", ~(1u << 1 | 1u << 5));
  ASSERT_TRUE(eventually([&] { return value("SELECT/EQGRAPH") == 5; }));
  EXPECT_EQ(value("SELECT/ARM"), 1);
  sim.setinput("dev0", 0xFFFFFFFFu);
  ASSERT_TRUE(eventually([&] { return value("SELECT/ARM") == 0 && value("SELECT/EQGRAPH") == 3; }));

  // A read that fails tells nothing: no phantom changes while it fails.
  sim.failread("dev0", 1);
  ASSERT_TRUE(eventually([&] {
    const std::string log = sim.log();
    size_t n = 0;
    for (size_t at = log.find("failed"); at != std::string::npos; at = log.find("failed", at + 1)) n++;
    return n >= 3;
  }));
  EXPECT_EQ(value("SELECT/ARM"), 0);
  EXPECT_EQ(value("SELECT/EQGRAPH"), 3);
  sim.failread("dev0", 0);
  sim.setinput("dev0", ~(1u << 1));
  ASSERT_TRUE(eventually([&] { return value("SELECT/ARM") == 1; }));
  EXPECT_EQ(value("SELECT/EQGRAPH"), 3);

  // The stop closes every channel the thread opened.
  core->closing.store(1);
  ASSERT_TRUE(core->stopthreads());
  EXPECT_EQ(sim.open("dev0"), 0);
  EXPECT_EQ(sim.open("dev1"), 0);
  EXPECT_EQ(sim.log().find("close 0"), std::string::npos) << "no handle 0 is used";
}

TEST_F(GpioMT, OutputsWriteTheChannelMaskActiveLow) {
  registerserver(KVX_GPIOSIM);
  buildgpio();
  ASSERT_NE(core->devices.gpio, nullptr);
  // The start mask 5: every bit but 0 and 2 written.
  ASSERT_TRUE(eventually([&] { return sim.writes("dev1") >= 1; }));
  EXPECT_EQ(sim.written("dev1", nullptr), 0xFFFFFFFAu);

  struct STEP {
    const char* path;
    int32_t value;
    uint32_t bits;  // the channel's mask after the change
  };
  const STEP steps[] = {
      {"SELECT/BAME", 1, 0x07},     // plain: bit 1 set
      {"SELECT/BAME", 0, 0x05},     // and cleared
      {"SELECT/ROUTESEL", 1, 0x0D}, // toggle: bit 3 flips at a non-zero value
      {"SELECT/ROUTESEL", 2, 0x05}, // and again
      {"SELECT/ROUTESEL", 0, 0x05}, // 0 writes the mask unchanged
      {"SELECT/CHTYPE", 5, 0x15},   // factor 0: the value as it is
      {"SELECT/CHTYPE", 0, 0x05},   // 0 clears, the offset 3 does not apply
  };
  for (const STEP& s : steps) {
    SCOPED_TRACE(std::string(s.path) + "=" + std::to_string(s.value));
    const int before = sim.writes("dev1");
    object(s.path)->change(s.value, SRC_UI);
    ASSERT_TRUE(eventually([&] { return sim.writes("dev1") > before; }));
    EXPECT_EQ(sim.written("dev1", nullptr), ~s.bits);
  }
  core->closing.store(1);
  ASSERT_TRUE(core->stopthreads());
  EXPECT_EQ(sim.open("dev0"), 0);
  EXPECT_EQ(sim.open("dev1"), 0);
}

// "GPIO Out" takes its output channels one after the other, in the order of their
// definitions: each is opened and written with its start mask before the next is opened; a
// channel that cannot be opened is passed over. The stop closes them in the same order.
TEST_F(GpioMT, OutputChannelsAreOpenedAndStartedOneAfterTheOther) {
  registerserver(KVX_GPIOSIM);
  sim.failopen("dev2");
  makecore(true, false);
  installgpio(core->devicecreators);
  LINESOURCE source(R"(
HIERARCHY {
  SECTION SELECT {
    OBJECT BAME ( range=2 )
  }
}
GPIO {
  SECTION SELECT {
    OUT ( class=GPCHAN id=lamps name="dev1" value=5 addr=0 )
    OUT ( class=GPCHAN id=broken name="dev2" value=1 addr=0 )
    OUT ( class=GPCHAN id=relays name="dev3" value=2 addr=0 )
    OUT ( class=GPCHAN id=spare name="dev4" addr=0 )
    OBJECT BAME {
      OUT ( class=GP id=relays addr=3 )
    }
  }
}
)");
  try {
    core->parse(source);
    core->start();
  } catch (PROTOCOMPERR code) {
    FAIL() << "compile error " << code;
  }
  ASSERT_NE(core->devices.gpio, nullptr);
  ASSERT_TRUE(eventually([&] { return sim.writes("dev4") >= 1; })) << sim.log();
  const std::string started = std::string("create ") + GPIOSERVER_IID +
                              "\nopenoutput dev1 1\nwrite 1 fffffffa"
                              "\nopenoutput dev2 failed"
                              "\nopenoutput dev3 2\nwrite 2 fffffffd"
                              "\nopenoutput dev4 3\nwrite 3 ffffffff\n";
  EXPECT_EQ(sim.log(), started);
  object("SELECT/BAME")->change(1, SRC_UI);
  ASSERT_TRUE(eventually([&] { return sim.writes("dev3") >= 2; })) << sim.log();
  core->closing.store(1);
  ASSERT_TRUE(core->stopthreads());
  EXPECT_EQ(sim.log(), started + "write 2 fffffff5\nclose 1\nclose 2\nclose 3\n");
}

TEST_F(GpioMT, AVersionConflictMakesNoBoard) {
  registerserver(KVX_GPIOSIM);
  nettest::cleartrace();
  EXPECT_EQ(creategpio(CLSID, 1000), nullptr);
  EXPECT_NE(nettest::traced().find("GPIO version conflict !!"), std::string::npos);
  // A class identifier is only ever the braced form: it names a registry key.
  EXPECT_EQ(creategpio("..\\..\\Korvo AV Tesk", GPIO_IFACEVERSION), nullptr);
  EXPECT_NE(nettest::traced().find("GPIO server class identifier refused"), std::string::npos);
  GPIO* board = creategpio(CLSID, GPIO_IFACEVERSION);
  ASSERT_NE(board, nullptr);
  delete board;
  EXPECT_NE(sim.log().find(std::string("create ") + GPIOSERVER_IID), std::string::npos);
  EXPECT_NE(sim.log().find("release"), std::string::npos);
}

TEST_F(GpioMT, MissingWrongOrUnsafeLibrariesGiveNoGpio) {
  const std::string dir = folder + "/libs";
  std::filesystem::create_directories(dir);
  const std::string open = dir + "/open.so";
  std::filesystem::copy_file(KVX_GPIOSIM, open);
  ::chmod(open.c_str(), 0666);
  const std::string group = dir + "/group.so";
  std::filesystem::copy_file(KVX_GPIOSIM, group);
  ::chmod(group.c_str(), 0775);
  const std::string text = dir + "/text.so";
  std::ofstream(text) << "not a library\n";
  ::chmod(text.c_str(), 0644);
  const std::string link = dir + "/link.so";
  std::filesystem::create_symlink(open, link);
  struct CASE {
    std::string library;
    const char* traced;  // null: nothing to trace
  };
  // The first case runs on a registry without a library value; the others replace it.
  const CASE cases[] = {
      {"", nullptr},
      {dir + "/missing.so", "GPIO server library not loaded"},
      {"libgpiosim.so", "(not an absolute path)"},
      {dir, "(not a regular file)"},
      {open, "(writable by others)"},
      {group, "(writable by others)"},
      {link, "(writable by others)"},
      {text, "GPIO server library not loaded"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.library);
    nettest::cleartrace();
    registerserver(c.library);
    buildgpio();
    EXPECT_EQ(core->devices.gpio, nullptr);
    const std::string t = nettest::traced();
    if (c.traced != nullptr) {
      EXPECT_NE(t.find(c.traced), std::string::npos) << t;
    }
    EXPECT_EQ(t.find("Started <GPIO In>"), std::string::npos) << t;
    // The bindings stay without effect: nothing is written.
    object("SELECT/BAME")->change(1, SRC_UI);
    EXPECT_EQ(sim.writes("dev1"), 0);
    core->closing.store(1);
    EXPECT_TRUE(core->stopthreads());
    core.reset();
  }
}

}  // namespace
