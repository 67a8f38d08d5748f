// The PC network threads: the usable-network rule, the network monitor's error 25 and DAW
// host name, the DAW address handed to the engine, and the media-sense request, with the
// adapters, the resolver and the engine replaced.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/trace.h"
#include "core/corethreads.h"
#include "links/netthreads.h"
#include "objects/consolestate.h"
#include "platform/ticks.h"
#include "tests/panel/panelfixture.h"

namespace {

using namespace paneltest;
using nettest::traced;

std::mutex fakelock;
std::vector<ADAPTERADDRESS> adapterlist;
bool adaptersfail = false;
std::vector<int> cleared;
int ippages = 0;
std::vector<uint32_t> servers;
std::vector<uint32_t> lookups;
std::string resolvedname;
int adapterreads = 0;  // one per monitor pass

void setadapters(std::vector<ADAPTERADDRESS> list) {
  std::lock_guard<std::mutex> g(fakelock);
  adapterlist = std::move(list);
}

bool fakeadapters(std::vector<ADAPTERADDRESS>& list) {
  std::lock_guard<std::mutex> g(fakelock);
  adapterreads++;
  if (adaptersfail) {
    errno = EACCES;
    return false;
  }
  list = adapterlist;
  return true;
}

bool fakeresolver(uint32_t address, char* name, size_t size) {
  std::lock_guard<std::mutex> g(fakelock);
  lookups.push_back(address);
  if (resolvedname.empty()) return false;
  snprintf(name, size, "%s", resolvedname.c_str());
  return true;
}

ADAPTERADDRESS adapter(const char* dotted, bool running = true) {
  ADAPTERADDRESS a;
  a.address = address(dotted);
  a.running = running;
  return a;
}

template <class T>
T locked(const T& value) {
  std::lock_guard<std::mutex> g(fakelock);
  return value;
}

class NetThreads : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    tracemask |= 1u;  // the network channel: the error list's lines
    std::lock_guard<std::mutex> g(fakelock);
    adapterlist.clear();
    adaptersfail = false;
    cleared.clear();
    ippages = 0;
    servers.clear();
    lookups.clear();
    resolvedname.clear();
    linkhooks.adapters = fakeadapters;
    linkhooks.hostbyaddress = fakeresolver;
    linkhooks.clearerror = [](VORTHANE&, int code) {
      std::lock_guard<std::mutex> g(fakelock);
      cleared.push_back(code);
    };
    linkhooks.showippage = [](VORTHANE&) {
      std::lock_guard<std::mutex> g(fakelock);
      ippages++;
    };
    linkhooks.setserver = [](VORTHANE&, uint32_t a) {
      std::lock_guard<std::mutex> g(fakelock);
      servers.push_back(a);
    };
    linkhooks.monitorms = 10;
  }
  static int errors25() {
    const std::string t = traced();
    int n = 0;
    for (size_t at = 0; (at = t.find("Console error 25: Please check the network connection\n",
                                     at)) != std::string::npos;
         at++)
      n++;
    return n;
  }
};
class NetThreadsMT : public NetThreads {};

TEST_F(NetThreads, UsableAddresses) {
  struct CASE {
    std::vector<ADAPTERADDRESS> list;
    bool usable;
  } cases[] = {
      {{}, false},
      {{adapter("127.0.0.1"), adapter("127.10.1.5")}, false},  // loopback and the panel network
      {{adapter("0.0.0.0")}, false},
      {{adapter("192.168.0.10", false)}, false},  // disconnected
      {{adapter("127.10.1.5"), adapter("192.168.0.10")}, true},
      {{adapter("10.10.1.5")}, true},  // outside the panel network of the tests (127.10)
      {{adapter("127.0.0.2")}, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.list.size());
    EXPECT_EQ(usablenetwork(c.list), c.usable);
  }
}

// The network monitor pass by pass: error 25 only after the network was once usable, its
// withdrawal when it comes back, the network page redrawn while shown, the DAW host name.
TEST_F(NetThreads, MonitorPassesReportTheLostNetworkAndLookUpTheDaw) {
  build(panelconsole(2), false, true);
  setadapters({adapter("127.10.1.5"), adapter("127.0.0.1")});
  networkmonitorpass(*core, true);
  EXPECT_EQ(core->networkusable.load(), 0);
  EXPECT_EQ(errors25(), 0);  // never usable: nothing lost
  EXPECT_EQ(core->getenginehostname(), "");
  EXPECT_TRUE(locked(lookups).empty());  // no DAW address: nothing to look up

  setadapters({adapter("192.168.0.10")});
  core->dawip.store(address("192.168.0.20"));
  {
    std::lock_guard<std::mutex> g(fakelock);
    resolvedname = "daw.studio";
  }
  networkmonitorpass(*core, true);
  EXPECT_EQ(core->networkusable.load(), 1);
  EXPECT_EQ(locked(cleared), std::vector<int>{25});
  EXPECT_EQ(core->getenginehostname(), "daw.studio");

  consolestate.fmode.store(35);
  setadapters({adapter("127.10.1.5"), adapter("127.0.0.1")});
  networkmonitorpass(*core, false);
  EXPECT_EQ(errors25(), 1);
  EXPECT_EQ(locked(ippages), 1);
  networkmonitorpass(*core, false);
  EXPECT_EQ(errors25(), 1);  // unchanged: reported once
  EXPECT_EQ(locked(ippages), 1);

  // A failed lookup leaves no stale name; a failed adapter read changes nothing.
  {
    std::lock_guard<std::mutex> g(fakelock);
    resolvedname.clear();
    adaptersfail = true;
  }
  networkmonitorpass(*core, true);
  EXPECT_EQ(core->getenginehostname(), "");
  EXPECT_EQ(core->networkusable.load(), 0);
  EXPECT_NE(traced().find("GetIpAddrTable failed with error 13\n"), std::string::npos);
}

TEST_F(NetThreadsMT, MonitorThreadRunsItsPassesAndLooksUpEvery30Seconds) {
  // The console state's page fields belong to the start's thread while it runs; the page
  // redraw is the pass test's.
  linkhooks.showippage = nullptr;
  setadapters({adapter("192.168.0.10")});
  {
    std::lock_guard<std::mutex> g(fakelock);
    resolvedname = "daw.studio";
  }
  build(panelconsole(2), true, true);
  core->dawip.store(address("192.168.0.20"));
  ASSERT_TRUE(eventually([&] { return core->networkusable.load() == 1; }));
  // Readers take their own copy while the monitor writes.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      ASTRING name = core->getenginehostname();
      EXPECT_TRUE(name == "daw.studio" || name == "" || name == "mixer.studio");
    }
  });
  setadapters({adapter("127.10.1.5"), adapter("127.0.0.1")});
  ASSERT_TRUE(eventually([&] { return errors25() == 1; }));
  // The first pass looked up at once (or found no address yet; it has ended, a later pass
  // reported the error); the next only 30 s later: none in the passes that follow.
  const size_t first = locked(lookups).size();
  EXPECT_LE(first, 1u);
  const int passes = locked(adapterreads);
  ASSERT_TRUE(eventually([&] { return locked(adapterreads) >= passes + 3; }));
  EXPECT_EQ(locked(lookups).size(), first);
  {
    std::lock_guard<std::mutex> g(fakelock);
    resolvedname = "mixer.studio";
  }
  fakenow += seconds(30);
  ASSERT_TRUE(eventually([&] { return core->getenginehostname() == "mixer.studio"; }));
  setadapters({adapter("192.168.0.10")});
  ASSERT_TRUE(eventually([&] { return locked(cleared).size() == 2; }));
  done = true;
  reader.join();
}

TEST_F(NetThreadsMT, WithoutMediaSenseTheNetworkCountsAsUsable) {
  build(panelconsole(2), true, false);
  EXPECT_EQ(core->networkusable.load(), 1);
  EXPECT_EQ(traced().find("Network Monitor"), std::string::npos);
  EXPECT_EQ(traced().find("Disable Media Sense"), std::string::npos);
}

TEST_F(NetThreadsMT, MediaSenseRequestIsAnsweredNotSupported) {
  setadapters({adapter("192.168.0.10")});
  build(panelconsole(2), true, true);
  EXPECT_TRUE(eventually(
      [&] { return traced().find("Started <Disable Media Sense> thread") != std::string::npos; }));
  core->corethreads.mediasenseevent.set();
  EXPECT_TRUE(eventually([&] {
    return traced().find("DisableMediaSense failed with error 95\n") != std::string::npos;
  }));
}

TEST_F(NetThreadsMT, NewDawAddressReachesTheEngineOnce) {
  build(panelconsole(2), true);
  core->dawip.store(address("192.168.0.30"));
  core->corethreads.engineipevent.set();
  ASSERT_TRUE(eventually([&] { return locked(servers).size() == 1; }));
  EXPECT_EQ(locked(servers)[0], address("192.168.0.30"));
  plat::sleepms(30);
  EXPECT_EQ(locked(servers).size(), 1u);
}

}  // namespace
