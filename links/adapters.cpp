// The host's adapter list with masks, gateways and the DHCP flag.
#include "links/adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "objects/outside.h"
#include "platform/process.h"

namespace {

constexpr unsigned ROUTEFLAG_GATEWAY = 0x2;  // RTF_GATEWAY

// An unreadable file gives the empty text, in which routegateway finds no route and returns 0.
std::string readtable(const char* path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool systemadapters(std::vector<ADAPTERADDRESS>& list) {
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return false;
  const std::string routes = readtable(ROUTETABLE);
  for (ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
    // getifaddrs gives one entry per address, so an interface with two IPv4 addresses is listed
    // twice; entries without an address or of another family are passed over.
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    ADAPTERADDRESS entry;
    entry.address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
    entry.running = (a->ifa_flags & IFF_UP) != 0 && (a->ifa_flags & IFF_RUNNING) != 0;
    entry.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    if (a->ifa_netmask != nullptr && a->ifa_netmask->sa_family == AF_INET)
      entry.mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
    if (a->ifa_name != nullptr) {
      // The copy may be cut to fit, so the gateway is looked up by the full interface name.
      std::strncpy(entry.name, a->ifa_name, sizeof entry.name - 1);
      entry.gateway = routegateway(routes, a->ifa_name);
    }
    // Entries are appended; what the caller's list already held stays in front of them.
    list.push_back(entry);
  }
  freeifaddrs(all);
  return true;
}

bool readadapters(std::vector<ADAPTERADDRESS>& list) {
  return linkhooks.adapters != nullptr ? linkhooks.adapters(list) : systemadapters(list);
}

// Walks the table once, returning at a default route and otherwise remembering the first usable
// gateway until the end.
uint32_t routegateway(const std::string& table, const char* interface) {
  if (interface == nullptr || *interface == 0) return 0;
  std::istringstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  uint32_t first = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags;
    // A line with fewer than four fields is skipped like one of another interface.
    if (!(fields >> name >> destination >> gateway >> flags) || name != interface) continue;
    char* end = nullptr;
    const unsigned long via = std::strtoul(gateway.c_str(), &end, 16);
    if (end == gateway.c_str() || *end != 0 || via == 0) continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    // Flags are hexadecimal text: "0003" has bit 0x2 set and passes, "0001" does not.
    if ((f & ROUTEFLAG_GATEWAY) == 0) continue;
    // The kernel prints the address's bytes as one native word: reading it back as a word
    // gives the address in network order again.
    const uint32_t address = static_cast<uint32_t>(via);
    // Destination 0 is the default route and wins even when a gateway of another route was
    // remembered earlier.
    if (std::strtoul(destination.c_str(), nullptr, 16) == 0) return address;
    if (first == 0) first = address;
  }
  return first;
}

int dhcpanswer(const std::string& output) {
  // Without a line end, find gives npos and the whole text is taken; "dhcp\r\n" becomes "dhcp"
  // once the trailing carriage return is dropped.
  std::string word = output.substr(0, output.find('\n'));
  while (!word.empty() && (word.back() == '\r' || word.back() == ' ')) word.pop_back();
  if (word == "dhcp") return 1;
  if (word == "static") return 0;
  return -1;
}

bool adapterdhcp(const ADAPTERADDRESS& adapter) {
  // Stays -1 when there is no command, or when its run does not return 0; a hook that is set
  // replaces the command even if it answers below 0.
  int answer = -1;
  if (linkhooks.dhcpquery != nullptr) {
    answer = linkhooks.dhcpquery(adapter);
  } else {
    std::vector<std::string> argv = netapplycommand();
    if (!argv.empty()) {
      argv.push_back("query");
      std::string output;
      if (plat::runforoutput(argv, DHCPQUERY_MS, output) == 0) answer = dhcpanswer(output);
    }
  }
  return answer < 0 ? adapter.dhcp : answer != 0;
}
