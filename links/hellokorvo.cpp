// The discovery announcer: record codec, the adapter list and the two threads.
#include "links/hellokorvo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "platform/netif.h"
#include "platform/ticks.h"

// Makes the PCs on a network known to each other by UDP broadcast. The sending thread refreshes
// its adapter list from time to time and broadcasts a record made by buildhellorecord; the
// receiving thread checks each datagram with parsehellorecord and keeps one table entry per host
// name, which getentry copies out. Port, magic and send interval are atomics, while texts, adapter
// list and table each have their own mutex. Both threads use the object's fields, so it must
// outlive them: deletehello stops them and deletes only once they have ended. The hooks defined
// here replace the clock, host name and adapter list when set.
HELLOHOOKS hellohooks;

namespace {

constexpr uint32_t RECEIVEWAIT_MS = 100;
constexpr uint32_t SOCKETRETRY_S = 1;
constexpr uint32_t BINDRETRY_S = 5;
constexpr size_t HOSTNAME_MAX = 128;
constexpr size_t DESCRIPTION_MAX = 4096;

// Low byte first: 300, or 0x012C, is stored as 2C 01. The vector must already reach to at + 1,
// since nothing is appended.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The value is already in network order, so its bytes are copied as they lie. memcpy is needed
// because the entries start at offset 10 and so aren't aligned for a 32-bit access.
void put32(uint8_t* p, uint32_t networkorder) { std::memcpy(p, &networkorder, 4); }
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Appends a NUL-terminated text (tag first) while the record stays below the limit.
void addtext(std::vector<uint8_t>& out, const char* tag, const std::string& text) {
  const size_t taglength = std::strlen(tag);
  // A text that would reach the limit is left out whole, never cut. The terminator is counted in.
  if (out.size() + taglength + text.size() + 1 >= HELLO_RECORDLIMIT) return;
  out.insert(out.end(), tag, tag + taglength);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

std::string cut(const char* text, size_t length) {
  return std::string(text, std::min(length, size_t(HELLO_TEXTMAX)));
}

// Divides by the ticks in one millisecond: at 1,000,000 ticks a second that is 1000, so 5,000,000
// ticks are 5000 ms. The frequency must be at least 1000, or the divisor would be 0.
int64_t nowms() {
  const int64_t ticks = hellohooks.clock != nullptr ? hellohooks.clock() : perfcounter();
  return ticks / (perffrequency / 1000);
}

std::string ownhostname() {
  std::string name = hellohooks.hostname != nullptr ? hellohooks.hostname()
                                                    : plat::hostname(HOSTNAME_MAX + 1);
  if (name.size() > HOSTNAME_MAX) name.resize(HOSTNAME_MAX);
  return name;
}

std::string owndescription() {
  const char* text = std::getenv("KVX_NET_DESCRIPTION");
  // A description over the limit counts as none and isn't shortened.
  if (text == nullptr || std::strlen(text) > DESCRIPTION_MAX) return {};
  return text;
}

}  // namespace

std::vector<uint8_t> buildhellorecord(const std::vector<HELLOADAPTER>& adapters,
                                      const HELLOTEXTS& texts, uint16_t magic) {
  const int count = std::min(int(adapters.size()), HELLO_ADAPTERS);
  // The ten header bytes hold the mark 5, 0x80, the magic, the length, the adapter count and the
  // entry size, in that order. The entries follow, each with three addresses of 4 bytes and a
  // hardware address of 6; the texts are appended behind them.
  std::vector<uint8_t> out(10 + size_t(count) * HELLO_ENTRYSIZE, 0);
  out[0] = 5;
  out[1] = 0x80;
  // The magic goes high byte first, unlike the length, count and entry size, which put16 writes
  // low byte first. The parser reads them the same way.
  out[2] = uint8_t(magic >> 8);
  out[3] = uint8_t(magic);
  put16(out, 6, uint16_t(count));
  put16(out, 8, HELLO_ENTRYSIZE);
  for (int k = 0; k < count; k++) {
    uint8_t* entry = out.data() + 10 + k * HELLO_ENTRYSIZE;
    put32(entry, adapters[k].address);
    put32(entry + 4, adapters[k].mask);
    put32(entry + 8, adapters[k].dhcpserver);
    std::memcpy(entry + 12, adapters[k].mac, 6);
  }
  // This bit of the magic decides the form of the texts: with it each has a tag and can stand
  // anywhere, without it the reader knows a text only by its place in the order of these four
  // calls.
  const bool tagged = (magic & 0x100) != 0;
  addtext(out, tagged ? "\\H:" : "", texts.host);
  addtext(out, tagged ? "\\F:" : "", texts.ftext);
  addtext(out, tagged ? "\\Q:" : "", texts.qtext);
  addtext(out, tagged ? "\\D:" : "", texts.description);
  // Connection names are sent only in the tagged form, as the untagged one has places for four
  // texts alone. An adapter without a name is skipped, and the number in the tag still points to
  // its entry.
  if (tagged) {
    for (int k = 0; k < count; k++) {
      if (adapters[k].connection.empty()) continue;
      char tag[16];
      std::snprintf(tag, sizeof tag, "\\C%d:", k);
      addtext(out, tag, adapters[k].connection);
    }
  }
  // Filled in last, when the size is final. The first 6 bytes aren't counted: a record of 200
  // bytes says 194, and the parser adds the 6 again.
  put16(out, 4, uint16_t(out.size() - 6));
  return out;
}

bool parsehellorecord(const uint8_t* data, size_t size, uint16_t ownmagic, HELLORECORD& out) {
  if (data == nullptr || size < 10 || data[0] != 5) return false;
  const uint16_t magic = uint16_t((data[2] << 8) | data[3]);
  // The tag bit is left out of the comparison, so a PC using 0x1234 accepts records with 0x1334
  // and the other way round.
  if ((magic | 0x100) != (ownmagic | 0x100)) return false;
  const int count = get16(data + 6);
  const size_t entrysize = get16(data + 8);
  // An entry below 18 bytes would have the adapters read past the datagram.
  if (count > HELLO_ADAPTERS || entrysize < HELLO_ENTRYSIZE) return false;
  // Steps by the sender's own entry size, so longer entries are read for their first 18 bytes and
  // the rest is passed over.
  const size_t textstart = 10 + size_t(count) * entrysize;
  if (size < textstart) return false;
  // Reset only after the last test that can fail: on false the caller's record is untouched.
  out = HELLORECORD{};
  out.magic = magic;
  out.count = count;
  for (int k = 0; k < count; k++) {
    const uint8_t* entry = data + 10 + k * entrysize;
    out.adapters[k].address = get32(entry);
    out.adapters[k].mask = get32(entry + 4);
    out.adapters[k].dhcpserver = get32(entry + 8);
    std::memcpy(out.adapters[k].mac, entry + 12, 6);
  }
  // The smaller of the datagram's real size and the size it claims, so a claimed length can't lead
  // past the received bytes and anything behind the claimed end is ignored.
  const size_t end = std::min(size, size_t(6) + get16(data + 4));
  size_t at = textstart;
  for (int position = 0; at < end; position++) {
    const char* text = reinterpret_cast<const char*>(data + at);
    // A last text without its terminator simply ends at the end of the record.
    const size_t length = strnlen(text, end - at);
    const char* colon = static_cast<const char*>(std::memchr(text, ':', length));
    // Each text is judged by itself and not by the magic's tag bit. In "\C2:eth0" the colon is at
    // place 3 and the length is 8, so the value has 8 - 4 = 4 characters.
    if (length >= 2 && text[0] == '\\' && colon != nullptr) {
      const std::string value = cut(colon + 1, length - size_t(colon + 1 - text));
      switch (text[1]) {
        case 'C':
          // Just one digit from 0 to 7 is accepted, because it is used as an array index; "\C12:"
          // has its colon one place later and is ignored.
          if (colon == text + 3 && text[2] >= '0' && text[2] <= '7')
            out.adapters[text[2] - '0'].connection = value;
          break;
        case 'D': out.texts.description = value; break;
        case 'F': out.texts.ftext = value; break;
        case 'H': out.texts.host = value; break;
        case 'Q': out.texts.qtext = value; break;
        default: break;
      }
    } else {
      std::string* slots[] = {&out.texts.host, &out.texts.ftext, &out.texts.qtext,
                              &out.texts.description};
      // The position counts tagged texts too, and untagged ones after the fourth are dropped.
      if (position < 4) *slots[position] = cut(text, length);
    }
    at += length + 1;
  }
  return true;
}

namespace {
// An address (network order) whose dotted form begins with "0.".
bool zeronet(uint32_t address) { return reinterpret_cast<const uint8_t*>(&address)[0] == 0; }
}  // namespace

bool readhelloadapters(std::vector<HELLOADAPTER>& list) {
  list.clear();
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return false;
  std::vector<std::string> seen;
  // Needed only to ask for the hardware addresses. If it can't be opened the adapters are still
  // listed, without them.
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  for (ifaddrs* a = all; a != nullptr && list.size() < HELLO_ADAPTERS; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    if ((a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const std::string name = a->ifa_name != nullptr ? a->ifa_name : "";
    // The name is noted before its address is tested, so an interface whose first IPv4 address is
    // refused below isn't tried again with its second.
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;  // first only
    seen.push_back(name);
    HELLOADAPTER adapter;
    adapter.address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
    if (zeronet(adapter.address)) continue;
    if (a->ifa_netmask != nullptr)
      adapter.mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
    if (probe >= 0 && name.size() < IFNAMSIZ) {
      // Zeroed first, so a name shorter than IFNAMSIZ, as tested above, is terminated after the
      // plain copy.
      ifreq request{};
      std::memcpy(request.ifr_name, name.c_str(), name.size());
      if (::ioctl(probe, SIOCGIFHWADDR, &request) == 0)
        std::memcpy(adapter.mac, request.ifr_hwaddr.sa_data, 6);
    }
    adapter.connection = name;
    list.push_back(std::move(adapter));
  }
  if (probe >= 0) ::close(probe);
  freeifaddrs(all);
  return true;
}

namespace {

class HELLO_IMPL final : public HELLOKORVO {
 public:
  // Without a list from outside, the threads are entered in the object's own one.
  explicit HELLO_IMPL(THREADLIST* list) : threads(list != nullptr ? list : &ownlist) {}
  ~HELLO_IMPL() override {
    stop();
    // The receiver looks at its stop every 100 ms, the sender waits on it; the table they
    // fill goes with this object, so one not ended after the limit is said and waited for.
    WORKTHREADBASE* both[] = {&sendthread, &recvthread};
    WORKTHREADBASE::endeventually(both, 2, threadendlimit());
    // A list passed in may outlive this object, so the entries must go before the threads they
    // point to are destroyed.
    threads->remove(&sendthread);
    threads->remove(&recvthread);
    clear();
  }

  void startsend() override {
    // The announcer's threads are listed like every other but write no "Started" line.
    sendthread.start(this, &HELLO_IMPL::sendmain, *threads, "Hellokorvo Send", false);
  }
  void startrecv() override {
    recvthread.start(this, &HELLO_IMPL::recvmain, *threads, "Hellokorvo Recv", false);
  }
  void setsendinterval(int seconds) override {
    // Anything below 2, also 0 and negative numbers, becomes 1 second. The sender reads the value
    // afresh each round, so a wait already begun keeps its old length.
    sendinterval.store(seconds < 2 ? 1 : seconds, std::memory_order_relaxed);
  }
  void setadapterinterval(int seconds) override {
    std::lock_guard<std::mutex> hold(adapterlock);
    adapterinterval = seconds < 2 ? 1 : seconds;
    // A count-down of 0 makes the sender read the adapters again at its next record.
    adaptercountdown = 0;
  }
  void setport(uint16_t value) override { port.store(value, std::memory_order_relaxed); }
  void setmagic(uint16_t value) override { magic.store(value, std::memory_order_relaxed); }
  bool setftext(const char* text) override { return settext(ftext, text, 'F'); }
  bool setqtext(const char* text) override { return settext(qtext, text, 'Q'); }
  void clear() override {
    std::lock_guard<std::mutex> hold(tablelock);
    table.clear();
  }
  // A caller can walk the table by counting up from 0 until false comes back. The index is a place
  // in the table and not a lasting handle: after clear() it may belong to another host. The age is
  // worked out at each call from the time of the last record.
  bool getentry(int index, HELLOKORVOENTRY3& out) override {
    const int64_t now = nowms();
    std::lock_guard<std::mutex> hold(tablelock);
    if (index < 0 || size_t(index) >= table.size()) return false;
    HELLOKORVOENTRY3& entry = *table[size_t(index)];
    entry.age = now - entry.received;
    out = entry;  // a copy: the receiver rewrites the entry under the lock
    return true;
  }
  void stop() override {
    std::lock_guard<std::mutex> hold(tablelock);
    sendthread.stop();
    recvthread.stop();
  }
  bool stopped() override { return sendthread.wait() && recvthread.wait(); }

 private:
  // An over-long text is refused whole (the announced one stays as it was) and traced.
  bool settext(std::string& field, const char* text, char which) {
    // Null is taken as an empty text.
    const char* t = text != nullptr ? text : "";
    const size_t length = std::strlen(t);
    if (length > size_t(HELLO_TEXTMAX)) {
      trace("Hellokorvo %c text of %zu characters refused (at most %d)", which, length, HELLO_TEXTMAX);
      return false;
    }
    std::lock_guard<std::mutex> hold(textlock);
    field = t;
    return true;
  }

  // Every wait given in seconds goes through this factor, so a smaller secondms in the hooks
  // shortens them all alike.
  uint32_t secondsms(int seconds) const { return uint32_t(seconds) * hellohooks.secondms; }

  // "Hellokorvo Send": a record every send interval while there is an adapter.
  unsigned sendmain(WORKTHRD* thread) {
    int s = -1;
    std::atomic<bool> saidbind{false};
    // Waiting at the top of the loop means the first record leaves one interval after the start,
    // and each continue below is followed by a full interval before the next try. A stop ends the
    // wait early and the loop with it.
    while (!thread->stopevent()->wait(secondsms(sendinterval.load(std::memory_order_relaxed)))) {
      if (s < 0) {
        s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0) continue;
        int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Records leave from the configured local address, never from another one: without
        // it nothing is announced (said once), and the bind is tried again at the next
        // record's time, as the receiver tries its own.
        if (!plat::sendfrombindaddress(s, "Hellokorvo Send", true, saidbind)) {
          ::close(s);
          // Marks the socket as gone, so the next round makes a new one and doesn't use a closed
          // descriptor.
          s = -1;
          continue;
        }
        sendthread.watchsocket(s);
      }
      std::vector<HELLOADAPTER> list;
      {
        std::lock_guard<std::mutex> hold(adapterlock);
        // Counts in seconds by the send interval. With the defaults 10 and 60, the first round
        // goes from 0 to -10, reads the adapters and sets 60; the sixth round after that reaches 0
        // and reads again.
        adaptercountdown -= sendinterval.load(std::memory_order_relaxed);
        if (adaptercountdown <= 0) {
          adaptercountdown = adapterinterval;
          std::vector<HELLOADAPTER> read;
          const bool ok = hellohooks.adapters != nullptr ? hellohooks.adapters(read)
                                                         : readhelloadapters(read);
          // Emptied also when the reading failed, so old addresses aren't announced further;
          // nothing is sent until a later reading finds an adapter.
          adapters.clear();
          if (ok)
            for (HELLOADAPTER& a : read) {
              if (zeronet(a.address)) continue;  // no 0.x.x.x address is announced
              if (adapters.size() == HELLO_ADAPTERS) break;
              adapters.push_back(std::move(a));
            }
        }
        // A copy, so the host name lookup and the sending below run without the lock.
        list = adapters;
      }
      if (list.empty()) continue;
      HELLOTEXTS texts;
      // Asked for at each record, so a changed host name is announced without a restart.
      texts.host = ownhostname();
      {
        std::lock_guard<std::mutex> hold(textlock);
        texts.ftext = ftext;
        texts.qtext = qtext;
      }
      texts.description = owndescription();
      const std::vector<uint8_t> record =
          buildhellorecord(list, texts, magic.load(std::memory_order_relaxed));
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(plat::netsettings().broadcast);
      to.sin_port = htons(plat::netport(port.load(std::memory_order_relaxed)));
      // A failure is only traced; the socket is kept and the next record is tried as usual.
      if (::sendto(s, record.data(), record.size(), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to) < 0)
        trace("hw send error");
    }
    if (s >= 0) {
      // Taken off the watch before the close, because the system may hand the same number to
      // another socket right afterwards.
      sendthread.unwatchsocket(s);
      ::close(s);
    }
    return 0;
  }

  // "Hellokorvo Recv": binds once, then reads every waiting record into the table.
  unsigned recvmain(WORKTHRD* thread) {
    int s = -1;
    // Kept apart from the socket: after a failed bind the same socket stays open and only the bind
    // is repeated.
    bool bound = false;
    bool saidbind = false;
    uint8_t buffer[HELLO_RECEIVEMAX];
    while (!thread->stoprequested()) {
      if (s < 0) {
        s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0) {
          thread->stopevent()->wait(secondsms(SOCKETRETRY_S));
          continue;
        }
        // Several builds on one PC all hear the announcements.
        int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        recvthread.watchsocket(s);
      }
      if (!bound) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(plat::netsettings().bindaddress);
        // The port is read only until the bind succeeds. A later setport() changes where records
        // are sent, but not where this thread listens.
        at.sin_port = htons(plat::netport(port.load(std::memory_order_relaxed)));
        if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
          // Said once on the terminal; the bind is tried again until it succeeds.
          if (!saidbind)
            plat::saybindfailure("Hellokorvo Recv", true, ntohl(at.sin_addr.s_addr),
                                 ntohs(at.sin_port), errno);
          saidbind = true;
          // Waits on the stop event, so a stop needn't sit out the retry time.
          thread->stopevent()->wait(secondsms(BINDRETRY_S));
          continue;
        }
        bound = true;
      }
      pollfd p{s, POLLIN, 0};
      thread->setblocking(true);
      const int ready = ::poll(&p, 1, int(RECEIVEWAIT_MS));
      thread->setblocking(false);
      // Nothing came within the wait, or poll failed: back to the stop test.
      if (ready <= 0) continue;
      const int64_t now = nowms();
      // Empties the socket before polling again. MSG_DONTWAIT makes recvfrom fail when nothing is
      // left, which ends the loop, and all records of one round get the same time.
      for (;;) {
        sockaddr_in from{};
        socklen_t fromlength = sizeof from;
        const ssize_t n = ::recvfrom(s, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromlength);
        if (n < 0) break;
        take(buffer, size_t(n), from.sin_addr.s_addr, now);
      }
    }
    if (s >= 0) {
      recvthread.unwatchsocket(s);
      ::close(s);
    }
    return 0;
  }

  // One datagram from source (network order): into the table when it is a record of ours
  // whose adapters include the source. A record whose sender is none of the adapters it
  // announces is a forwarded or forged one: listing it would offer the operator a PC at an
  // address that did not speak, so it is left out.
  void take(const uint8_t* data, size_t size, uint32_t source, int64_t now) {
    HELLORECORD record;
    if (!parsehellorecord(data, size, magic.load(std::memory_order_relaxed), record)) return;
    bool fromitself = false;
    // A record with no adapters can't name its sender and is refused with the others.
    for (int k = 0; k < record.count; k++) fromitself |= record.adapters[k].address == source;
    if (!fromitself) return;
    std::lock_guard<std::mutex> hold(tablelock);
    HELLOKORVOENTRY3* entry = nullptr;
    // Host names are compared without regard to case, so "PC1" and "pc1" share one entry, which
    // keeps the spelling heard first.
    for (auto& e : table)
      if (strcasecmp(e->host.c_str(), record.texts.host.c_str()) == 0) entry = e.get();
    if (entry == nullptr) {
      // A full table turns away new hosts only; those already listed go on being updated. Silent
      // hosts aren't removed, so room is made by clear() alone.
      if (table.size() >= HELLO_HOSTS) return;
      table.push_back(std::make_unique<HELLOKORVOENTRY3>());
      entry = table.back().get();
      entry->host = record.texts.host;
    }
    entry->count = record.count;
    // Runs over all places and not just the record's count: if a PC now announces fewer adapters,
    // the places left over are overwritten with empty values.
    for (int k = 0; k < HELLO_ADAPTERS; k++) {
      const HELLOADAPTER& a = record.adapters[k];
      entry->address[k] = a.address;
      entry->mask[k] = a.mask;
      entry->dhcpserver[k] = a.dhcpserver;
      std::memcpy(entry->mac[k], a.mac, 6);
      entry->connections[k] = a.connection;
    }
    entry->ftext = record.texts.ftext;
    entry->qtext = record.texts.qtext;
    entry->descriptiontext = record.texts.description;
    // The starting point of the age that getentry works out.
    entry->received = now;
  }

  THREADLIST ownlist;
  THREADLIST* threads;
  WORKTHREAD<HELLO_IMPL> sendthread;
  WORKTHREAD<HELLO_IMPL> recvthread;
  std::atomic<int> sendinterval{10};
  std::atomic<uint16_t> port{HELLO_PORT};
  std::atomic<uint16_t> magic{HELLO_MAGIC};
  std::mutex textlock;     // ftext, qtext: the window's thread writes, the sender reads
  std::string ftext = "?";
  std::string qtext;
  std::mutex adapterlock;  // the adapter list and its count-down (sender)
  int adapterinterval = 60;
  int adaptercountdown = 0;
  std::vector<HELLOADAPTER> adapters;
  std::mutex tablelock;    // the entries: the receiver writes, any thread reads and clears
  std::vector<std::unique_ptr<HELLOKORVOENTRY3>> table;
};

}  // namespace

// The caller owns the object and gives it back through deletehello.
void createhello(HELLOKORVO** out, THREADLIST* list) { *out = new HELLO_IMPL(list); }

void deletehello(HELLOKORVO* hello, uint32_t ms) {
  if (hello == nullptr) return;
  hello->stop();
  // On a time-out the object is deliberately left undeleted, because its threads still use its
  // fields. The destructor would wait for them itself and so hold the caller beyond ms.
  if (!waitwithin(ms, [hello] { return hello->stopped(); })) {
    trace("Discovery threads did not end within %s; left running", LIMITTEXT(ms).text());
    return;
  }
  delete hello;
}
