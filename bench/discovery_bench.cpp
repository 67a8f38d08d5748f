// Timed program: the coexistence poll of an inactive instance (the Coexistence key read from
// the registry store) and one discovery pass over 200 hosts of 8 adapters each with a full
// DAW table. Prints the medians. Loopback only; nothing is sent.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <unistd.h>

#include "app/coexist.h"
#include "app/discovery.h"
#include "objects/objectlayer.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "links/hellokorvo.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "platform/registry.h"

namespace {

// Times two periodic jobs without network traffic: the hello service is replaced by a table in
// memory whose sending and receiving calls do nothing, and the adapter hook returns one fixed
// loopback adapter. The program first points the registry at a temporary folder and fills in the
// coexistence key, then times the poll. Next it builds the hosts, runs one pass to fill the
// console's table and times further passes against it. The core is destroyed before the folder is
// deleted.
class TABLEHELLO : public HELLOKORVO {
 public:
  void startsend() override {}
  void startrecv() override {}
  void setsendinterval(int) override {}
  void setadapterinterval(int) override {}
  void setport(uint16_t) override {}
  void setmagic(uint16_t) override {}
  bool setftext(const char*) override { return true; }
  bool setqtext(const char*) override { return true; }
  void clear() override {}
  bool getentry(int index, HELLOKORVOENTRY3& out) override {
    // With 200 hosts, index 200 and negative indexes return false and leave out untouched.
    if (index < 0 || size_t(index) >= hosts.size()) return false;
    out = hosts[size_t(index)];
    return true;
  }
  void stop() override {}
  bool stopped() override { return true; }
  std::vector<HELLOKORVOENTRY3> hosts;
};

bool oneadapter(std::vector<HELLOADAPTER>& list) {
  HELLOADAPTER a;
  a.address = inet_addr("127.20.0.5");
  // The mask makes this adapter's network 127.20.x.x, where the hosts built in main also have
  // their addresses.
  a.mask = inet_addr("255.255.0.0");
  list = {a};
  return true;
}

template <class FN>
double medianus(int runs, FN fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; i++) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                              start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  installobjectlayer();
  // Discards debug lines, so that printing them is not part of the timings.
  plat::setdebugsink([](const char*) {});
  const std::string folder =
      std::filesystem::temp_directory_path() / ("kvxbench-discovery-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Set before the key below is created, so that the entries go under the temporary folder.
  setenv("KVX_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
  setenv("KVX_NET_PANELNET", "127.10", 1);

  {
    plat::REGKEY key;
    key.create(COEXISTENCEKEY);
    key.setstring("MaxEngines", "4");
    key.setstring("KEY0", "tesk_tlm");
    key.setstring("KEY1", "tesk_thu");
    key.setstring("NextEngine", "");
    key.setstring("HWPositions", "1=3 2=4 ");
  }
  const double poll = medianus(2000, [] { coexpoll("tesk_thu"); });

  enginecode = "THU";
  // Must be in place before the first discovery pass, which would otherwise not see the fixed
  // adapter.
  hellohooks.adapters = oneadapter;
  auto core = std::make_unique<VORTHANE>();
  TABLEHELLO hello;
  for (int h = 0; h < 200; h++) {
    HELLOKORVOENTRY3 e;
    e.host = "HOST" + std::to_string(h);
    e.ftext = "E_THU(1);E_HUI(2)";
    e.count = 8;
    for (int k = 0; k < 8; k++) {
      e.address[k] = htonl(0x7F140000u + uint32_t(h * 8 + k) + 1);
      e.mask[k] = inet_addr("255.255.0.0");
      // The value 2 sets the locally administered bit of a MAC address. With the adapter in byte 3
      // and the host number in bytes 4 and 5, no two of the 1600 addresses are equal.
      e.mac[k][0] = 2;
      e.mac[k][3] = uint8_t(k);
      e.mac[k][4] = uint8_t(h >> 8);
      e.mac[k][5] = uint8_t(h);
      e.connections[k] = "eth" + std::to_string(k);
    }
    e.descriptiontext = "studio";
    hello.hosts.push_back(e);
  }
  core->dawip = hello.hosts[0].address[0];
  int64_t now = 1000000000;
  discoverypass(*core, hello, now, [] {});  // fills the table
  // Time is simulated: the clock moves on by 1000 for each pass, however long the pass really
  // takes, while the hosts stay the same.
  const double pass = medianus(200, [&] { discoverypass(*core, hello, now += 1000, [] {}); });
  core.reset();
  std::filesystem::remove_all(folder);
  std::printf("coexistence poll: median %.1f us (target under 300 us)\n", poll);
  std::printf("discovery pass, 200 hosts x 8 adapters, table full (%d): median %.1f us "
              "(target under 1000 us)\n",
              consolestate.dawcount, pass);
  return 0;
}
