// The host's adapter list as the network pages read it: every IPv4 address with its mask,
// its interface's first gateway (the kernel routing table) and whether it came from DHCP
// (the network command's query). linkhooks.adapters and linkhooks.dhcpquery replace the
// system's answers (tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/linkhooks.h"

// The routing table read by the system list.
constexpr const char* ROUTETABLE = "/proc/net/route";
// How long the DHCP query may run before it is stopped and the answer counts as unknown.
constexpr uint32_t DHCPQUERY_MS = 3000;

// Every IPv4 address of the host from getifaddrs, with mask, running and loopback flags,
// interface name and the interface's gateway from ROUTETABLE (0 when it cannot be read);
// dhcp false. False with errno set when the list cannot be read. Any thread.
bool systemadapters(std::vector<ADAPTERADDRESS>& list);

// The adapter list: linkhooks.adapters, else systemadapters. Any thread.
bool readadapters(std::vector<ADAPTERADDRESS>& list);

// The first gateway of the interface in a routing table's text (the /proc/net/route layout:
// a heading line, then "Iface Destination Gateway Flags ..." with hexadecimal addresses in
// network byte order): its default route's when it has one, else its first route's with a
// gateway; 0 when none.
uint32_t routegateway(const std::string& table, const char* interface);

// The answer of the network command's query ("dhcp" or "static" on its first line): 1, 0,
// or -1 for anything else.
int dhcpanswer(const std::string& output);

// The DHCP flag of an adapter: linkhooks.dhcpquery, else the network command
// (netapplycommand, objects/outside.h) run with the argument "query" for at most
// DHCPQUERY_MS; where neither knows, the adapter's own flag. Starts a program: any thread
// that holds no queue lock.
bool adapterdhcp(const ADAPTERADDRESS& adapter);
