// The discovery announcer: every PC of the installation that runs the console software
// announces itself on its local networks ("Hellokorvo Send": a discovery record every 10 s
// to the broadcast address on UDP port 55766) and collects the announcements of the others
// ("Hellokorvo Recv": one table entry per host, at most 200). The main window creates it
// during the start and reads the table from its timer.
//
// Discovery record (one datagram; multi-byte fields little-endian unless marked):
//   0 u8 5 | 1 u8 0x80 | 2 u16 big-endian magic (47824 untagged, 48080 tagged texts)
//   4 u16 length (bytes after offset 6) | 6 u16 adapter count (1..8) | 8 u16 entry size 18
//   10 per adapter: address, mask, DHCP server (each 4 bytes, network order), MAC (6)
//   then NUL-terminated texts: untagged host name, F text, Q text, description; tagged
//   "\H:", "\F:", "\Q:", "\D:" and "\C<k>:" with the connection name of adapter k.
//
// Settings (platform/netif.h): the receiver binds to KVX_NET_BINDADDR, records go to
// KVX_NET_BROADCAST, the port moves with KVX_NET_PORTOFFSET; the description is
// KVX_NET_DESCRIPTION (empty by default). A record is taken only when the address it came
// from is one of the record's own adapter addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class THREADLIST;

constexpr uint16_t HELLO_PORT = 55766;
constexpr uint16_t HELLO_MAGIC = 47824;         // untagged texts
constexpr uint16_t HELLO_MAGICTAGGED = 48080;   // tagged texts (bit 0x100)
constexpr int HELLO_ADAPTERS = 8;               // adapters in one record
constexpr int HELLO_ENTRYSIZE = 18;             // bytes of one adapter entry
constexpr int HELLO_HOSTS = 200;                // entries of the table
constexpr int HELLO_TEXTMAX = 1024;             // characters of one text
constexpr int HELLO_RECEIVEMAX = 1023;          // bytes of one received datagram
constexpr size_t HELLO_RECORDLIMIT = 65280;     // a record stays below this size

// One network adapter of a PC (addresses in network byte order).
struct HELLOADAPTER {
  uint32_t address = 0;
  uint32_t mask = 0;
  uint32_t dhcpserver = 0;  // 0 when DHCP is off or unknown
  uint8_t mac[6] = {};
  std::string connection;   // the network connection's name ("" none)
};

// The texts of a record.
struct HELLOTEXTS {
  std::string host, ftext, qtext, description;
};

// One record as read from a datagram.
struct HELLORECORD {
  uint16_t magic = 0;
  int count = 0;
  HELLOADAPTER adapters[HELLO_ADAPTERS];
  HELLOTEXTS texts;
};

// Builds a record: header, adapters (at most 8), then the texts (tagged when the magic has
// bit 0x100, with the adapters' connection names), each added only while the record stays
// below 65280 bytes. Pure.
std::vector<uint8_t> buildhellorecord(const std::vector<HELLOADAPTER>& adapters,
                                      const HELLOTEXTS& texts, uint16_t magic);

// Reads a datagram of size bytes: true when byte 0 is 5, the magic equals ownmagic apart
// from bit 0x100, the adapter count is at most 8, the entry size at least 18 and the
// datagram holds every adapter entry. Texts are read until the length field is used up,
// never past size; each is cut to 1024 characters. Pure.
bool parsehellorecord(const uint8_t* data, size_t size, uint16_t ownmagic, HELLORECORD& out);

// The hooks of the announcer, filled before its threads start (tests replace them). Null
// members take the system's own.
struct HELLOHOOKS {
  // The PC's adapters: the first IPv4 address of each interface that is not loopback and
  // not 0.0.0.0, its mask and MAC, DHCP server 0, the interface name as connection name.
  // False when the list cannot be read.
  bool (*adapters)(std::vector<HELLOADAPTER>& list) = nullptr;
  // The counter clock (perfcounter's ticks).
  int64_t (*clock)() = nullptr;
  // The host name (gethostname).
  std::string (*hostname)() = nullptr;
  // Milliseconds one second of the send and adapter intervals lasts (tests shorten it).
  uint32_t secondms = 1000;
};
extern HELLOHOOKS hellohooks;

// The system's adapter list (the default of hellohooks.adapters): the first IPv4 address of
// each adapter but the loopback ones and those whose address begins with "0.", at most 8.
bool readhelloadapters(std::vector<HELLOADAPTER>& list);

// An entry of the table: the host's texts and adapters, its age and time of receipt (ms of
// the receiver's clock).
class HELLOKORVOENTRY {
 public:
  virtual ~HELLOKORVOENTRY() = default;
  virtual const char* description() const { return ""; }
  virtual const char* connection(int) const { return ""; }

  std::string host, ftext, qtext;
  int count = 0;
  uint32_t address[HELLO_ADAPTERS] = {};
  uint32_t mask[HELLO_ADAPTERS] = {};
  uint32_t dhcpserver[HELLO_ADAPTERS] = {};
  uint8_t mac[HELLO_ADAPTERS][6] = {};
  int64_t age = 0;       // ms since receipt, set by getentry
  int64_t received = 0;  // ms of the receiver's clock
};

class HELLOKORVOENTRY2 : public HELLOKORVOENTRY {
 public:
  const char* description() const override { return descriptiontext.c_str(); }
  std::string descriptiontext;
};

class HELLOKORVOENTRY3 : public HELLOKORVOENTRY2 {
 public:
  const char* connection(int n) const override {
    return n >= 0 && n < HELLO_ADAPTERS ? connections[n].c_str() : "";
  }
  std::string connections[HELLO_ADAPTERS];
};

// The announcer's interface. Configuration calls come from the main window's thread; the
// table is read from any thread.
// Named startrecv/startsend, setftext and getentry for what they do; each thread makes its own
// socket and makes it again after a failure, so a network that comes up late is still served.
class HELLOKORVO {
 public:
  // Clears the table; the threads are stopped and joined.
  virtual ~HELLOKORVO() = default;
  // Starts "Hellokorvo Send" (its socket is made by the thread, broadcast allowed).
  virtual void startsend() = 0;
  // Starts "Hellokorvo Recv" (its socket is made and bound by the thread).
  virtual void startrecv() = 0;
  // Seconds between records; below 2 gives 1.
  virtual void setsendinterval(int seconds) = 0;
  // Seconds between re-reads of the adapters (below 2 gives 1); the next send re-reads.
  virtual void setadapterinterval(int seconds) = 0;
  // The UDP port of both directions (before the port offset).
  virtual void setport(uint16_t port) = 0;
  // The magic of records sent; records are taken with either text form.
  virtual void setmagic(uint16_t magic) = 0;
  // The F text (the record's second text) and the Q text: at most 1024 characters; false,
  // nothing changed, when longer.
  virtual bool setftext(const char* text) = 0;
  virtual bool setqtext(const char* text) = 0;
  // Deletes every entry.
  virtual void clear() = 0;
  // A copy of entry index with its age (ms) set; false past the last entry.
  virtual bool getentry(int index, HELLOKORVOENTRY3& out) = 0;
  // Asks both threads to stop; stopped is true once both have ended.
  virtual void stop() = 0;
  virtual bool stopped() = 0;
};

// A new announcer with the defaults (send every 10 s, adapters every 60 s, port 55766,
// magic 47824, F text "?", Q text ""); its threads register in list, or in an own list
// when list is null.
void createhello(HELLOKORVO** out, THREADLIST* list);

// Stops the announcer's threads and deletes it once they have ended, waiting at most ms; an
// announcer whose threads still run then is left as it is ("Discovery threads did not end
// within <limit>; left running"): they still use it. Null does nothing. The owner's thread.
void deletehello(HELLOKORVO* hello, uint32_t ms);
