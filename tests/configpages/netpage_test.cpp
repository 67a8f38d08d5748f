// The network page: the console adapter's values taken while nothing is edited, the edited
// values kept, the texts of a bad or unreachable address, the row names by skin and the
// apply key's state; the adapter list's gateway and DHCP answers.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "configfixture.h"
#include "links/adapters.h"

namespace configtest {
namespace {

class NetworkPage : public CONFIGTREE {
 protected:
  void SetUp() override {
    CONFIGTREE::SetUp();
    consolestate.fmode = 35;
  }
  std::string value(char letter) { return label("CONFIGPAGE/VALUE", 0, letter); }
  std::string name(char letter) { return label("CONFIGPAGE/NAME", 0, letter); }
  static void address(const char* dotted) {
    editnetrecord([dotted](NETPAGE& r) {
      const uint32_t a = ip(dotted);
      std::memcpy(r.address, &a, 4);
      return true;
    });
  }
};

TEST_F(NetworkPage, TheConsoleAdapterIsReadUntilItIsEdited) {
  dhcpanswer = 0;
  core.showippage();
  EXPECT_EQ(value('D'), "FALSE");
  EXPECT_EQ(value('I'), "192.168.1.77");
  EXPECT_EQ(value('M'), "255.255.255.0");
  EXPECT_EQ(value('G'), "192.168.1.1");
  EXPECT_EQ(value('X'), "");
  EXPECT_EQ(shown("CONFIGPAGE/NAME", 'K'), 1);
  EXPECT_EQ(shown("CONFIGPAGE/NAME", 'I'), 1);
  EXPECT_EQ(viewstate("SYSPAGE/UP"), 0);
  EXPECT_EQ(label("SELECT/LABELS/ACTIVE", 0), "Subnet Mask");
  EXPECT_EQ(label("SELECT/LABELS/ACTIVE", 1), "DHCP");
  EXPECT_EQ(label("SELECT/LABELS/ACTIVE", 2), "--");
  NETPAGE r = netrecord();
  EXPECT_EQ(r.loaded, 1);
  EXPECT_EQ(r.edited, 0);
  EXPECT_EQ(dhcpasks.load(), 1);

  // An edit is kept: the adapter is not read again while DHCP is off.
  address("192.168.1.10");
  const int reads = adapterreads.load();
  core.showippage();
  EXPECT_EQ(value('I'), "192.168.1.10");
  EXPECT_EQ(viewstate("SYSPAGE/UP"), 1);
  EXPECT_EQ(adapterreads.load(), reads);
  // DHCP on shows the adapter's address again, but keeps the choice.
  editnetrecord([](NETPAGE& p) {
    p.dhcp = 1;
    return true;
  });
  core.showippage();
  EXPECT_EQ(value('D'), "TRUE");
  EXPECT_EQ(value('I'), "192.168.1.77");
  EXPECT_EQ(shown("CONFIGPAGE/NAME", 'K'), 0);
  EXPECT_EQ(dhcpasks.load(), 1) << "the DHCP flag is asked for only on a fresh read";
  // After an apply the adapter's values count again, DHCP included.
  withnetrecord([](NETPAGE& p) {
    p.applied = 1;
    p.loaded = 0;
  });
  dhcpanswer = 0;
  core.showippage();
  EXPECT_EQ(value('D'), "FALSE");
  EXPECT_EQ(viewstate("SYSPAGE/UP"), 2);
  EXPECT_EQ(dhcpasks.load(), 2);
}

TEST_F(NetworkPage, BadOrUnreachableAddressesDropTheEdit) {
  struct CASE {
    const char* address;
    bool connected;
    const char* message;
  };
  const CASE cases[] = {
      {"192.168.1.0", true, "Console IP invalid"},
      {"192.168.1.10", true, ""},
      {"0.168.1.10", true, "Console IP invalid"},
      {"10.10.1.10", true, "Console IP invalid"},
      {"255.255.255.255", true, "Console IP invalid"},
      {"192.168.1.10", false, "Network disconnected"},
  };
  core.showippage();  // loaded: the edits below are kept
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.address) + (c.connected ? "" : " disconnected"));
    core.networkusable.store(c.connected ? 1 : 0);
    address(c.address);
    withnetrecord([](NETPAGE& p) { p.applied = 0; });
    core.showippage();
    EXPECT_EQ(value('X'), c.message);
    EXPECT_EQ(value('I'), c.address);
    const bool failed = *c.message != 0;
    EXPECT_EQ(netrecord().edited, failed ? 0 : 1);
    EXPECT_EQ(viewstate("SYSPAGE/UP"), failed ? 0 : 1);
  }
}

TEST_F(NetworkPage, NoConsoleAdapterShowsTheEmptyValues) {
  setadapters({adapter("lo", "127.0.0.1", "255.0.0.0", "0.0.0.0", true), adapter("eth0", "10.10.0.2"),
               // An adapter whose first address is on the panel network is not the console's.
               adapter("eth0", "192.168.7.7")});
  core.showippage();
  EXPECT_EQ(value('I'), "0.0.0.0");
  EXPECT_EQ(value('M'), "255.255.255.0");
  EXPECT_EQ(value('G'), "0.0.0.0");
  EXPECT_EQ(value('X'), "Console IP invalid");
  EXPECT_EQ(netrecord().loaded, 0);
}

TEST_F(NetworkPage, RowNamesBySkinAndDhcp) {
  struct CASE {
    int skin;
    bool dhcp;
    const char* address;
    const char* gateway;
    const char* mask;
  };
  const CASE cases[] = {
      {0, false, "Console IP Address (left knobs)", "Gateway IP Address (right knobs)", "Subnet Mask (active encoder)"},
      {1, true, "Console IP Address", "Gateway IP Address", "Subnet Mask"},
      {2, false, "Console IP (right encoders)", "Gateway IP (right encoders)", "Subnet Mask (active encoder)"},
      {2, true, "Console IP", "Gateway IP", "Subnet Mask"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.skin) + (c.dhcp ? " dhcp" : ""));
    workingconfig.skin = c.skin;
    dhcpanswer = c.dhcp ? 1 : 0;
    withnetrecord([](NETPAGE& p) { p.loaded = 0; });
    core.showippage();
    EXPECT_EQ(name('I'), c.address);
    EXPECT_EQ(name('G'), c.gateway);
    EXPECT_EQ(name('M'), c.mask);
  }
}

TEST(Adapters, TheGatewayFromTheRoutingTable) {
  // 192.168.1.1 is printed as 0101A8C0, 10.0.0.1 as 0100000A.
  const std::string table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth1\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
      "eth1\t0000A8C0\t0101A8C0\t0003\t0\t0\t100\t0000FFFF\t0\t0\t0\n"
      "eth1\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "eth2\t0000000A\t0100000A\t0003\t0\t0\t100\t000000FF\t0\t0\t0\n"
      "eth3\t00000000\t00000000\t0001\t0\t0\t100\t00000000\t0\t0\t0\n";
  EXPECT_EQ(routegateway(table, "eth1"), ip("192.168.1.1"));
  EXPECT_EQ(routegateway(table, "eth2"), ip("10.0.0.1")) << "no default route: the first gateway";
  EXPECT_EQ(routegateway(table, "eth3"), 0u);
  EXPECT_EQ(routegateway(table, "eth"), 0u);
  EXPECT_EQ(routegateway("", "eth1"), 0u);
}

TEST(Adapters, TheDhcpFlagFromTheNetworkCommand) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/kvxnetquery-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  const fs::path script = folder / "netapply";
  const LINKHOOKS saved = linkhooks;
  linkhooks.dhcpquery = nullptr;
  const char* before = std::getenv("KVX_NETAPPLY_COMMAND");
  const std::string kept = before != nullptr ? before : "";
  setenv("KVX_NETAPPLY_COMMAND", script.c_str(), 1);
  struct CASE {
    const char* body;
    bool adapterflag;
    bool expected;
  };
  const CASE cases[] = {
      {"[ \"$1\" = query ] && echo dhcp", false, true},
      {"[ \"$1\" = query ] && echo static", true, false},
      {"echo maybe", true, true},        // unknown: the adapter's own flag
      {"echo dhcp; exit 1", false, false},  // a failed query knows nothing
      {"exec sleep 20", false, false},  // stopped when it takes too long
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.body);
    { std::ofstream(script) << "#!/bin/sh\n" << c.body << "\n"; }
    fs::permissions(script, fs::perms::owner_all);
    ADAPTERADDRESS a;
    a.dhcp = c.adapterflag;
    EXPECT_EQ(adapterdhcp(a), c.expected);
  }
  fs::remove(script);
  ADAPTERADDRESS a;
  EXPECT_FALSE(adapterdhcp(a)) << "no command: off";
  if (before != nullptr) {
    setenv("KVX_NETAPPLY_COMMAND", kept.c_str(), 1);
  } else {
    unsetenv("KVX_NETAPPLY_COMMAND");
  }
  linkhooks = saved;
  fs::remove_all(folder);
}

// The network command of this build asked on a machine without nmcli: it knows nothing
// (fails) and says nothing on the terminal the console runs in.
TEST(Adapters, TheNetworkCommandWithoutNmcliFailsQuietly) {
  const std::string err = ::testing::TempDir() + "netapply-query.err";
  const std::string run = std::string("PATH=/kvx-no-such-folder /bin/sh '") +
                          KVX_NETAPPLY_SCRIPT + "' query 2>'" + err + "'";
  const int status = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(err);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace configtest
