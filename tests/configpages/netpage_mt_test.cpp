// The network page drawn at once by the network monitor, the periodic call and a key while
// a knob edits the record: the drawings neither deadlock nor tear, and the last drawing
// shows the record.
#include <atomic>
#include <thread>
#include <vector>

#include "configfixture.h"
#include "links/netthreads.h"

namespace configtest {
namespace {

class NetworkPageMT : public CONFIGTREE {};

// The console adapter's cable comes and goes with every look of the monitor.
std::atomic<int> looks{0};
bool flappingadapters(std::vector<ADAPTERADDRESS>& list) {
  list = {adapter("eth1", "192.168.1.77", "255.255.255.0", "192.168.1.1")};
  list[0].running = (looks++ % 2) == 0;
  return true;
}

TEST_F(NetworkPageMT, MonitorPeriodicKeyAndKnobAtOnce) {
  consolestate.fmode = 35;
  linkhooks.adapters = flappingadapters;
  dhcpanswer = 0;
  constexpr int ROUNDS = 60;
  std::atomic<int> running{4};
  std::vector<std::thread> threads;
  // The network monitor: every look changes usability and so redraws the page.
  threads.emplace_back([&] {
    for (int i = 0; i < ROUNDS; i++) networkmonitorpass(core, false);
    running--;
  });
  // The periodic call: the applied mark times out, the page is drawn again.
  threads.emplace_back([&] {
    for (int i = 0; i < ROUNDS; i++) {
      withnetrecord([](NETPAGE& p) {
        p.applied = 0;
        p.edited = 0;
      });
      core.showippage();
    }
    running--;
  });
  // A key under the console lock: DHCP toggled, the page drawn.
  threads.emplace_back([&] {
    for (int i = 0; i < ROUNDS; i++) {
      COREHOLD hold;
      editnetrecord([](NETPAGE& p) {
        p.dhcp = p.dhcp == 0 ? 1 : 0;
        return true;
      });
      core.showippage();
    }
    running--;
  });
  // A knob under the console lock: an octet of the address.
  threads.emplace_back([&] {
    for (int i = 0; i < ROUNDS; i++) {
      COREHOLD hold;
      if (editnetrecord([i](NETPAGE& p) {
            if (p.dhcp != 0) return false;
            p.address[3] = uint8_t(10 + i % 100);
            return true;
          }))
        core.showippage();
    }
    running--;
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(running.load(), 0);
  // One more drawing with everything quiet shows what the record holds.
  core.showippage();
  const NETPAGE r = netrecord();
  uint32_t a;
  std::memcpy(&a, r.address, 4);
  in_addr shown{};
  inet_pton(AF_INET, label("CONFIGPAGE/VALUE", 0, 'I').c_str(), &shown);
  EXPECT_EQ(shown.s_addr, a);
  EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'D'), r.dhcp != 0 ? "TRUE" : "FALSE");
}

}  // namespace
}  // namespace configtest
