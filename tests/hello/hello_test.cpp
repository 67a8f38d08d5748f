// The discovery announcer: the record's bytes and its reading, and both threads against a
// scripted PC on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/workthread.h"
#include "links/hellokorvo.h"
#include "tests/hello/hellopeer.h"
#include "tests/support/eventually.h"
#include "tests/support/terminalcapture.h"
#include "tests/support/testports.h"
#include "tests/support/tracecapture.h"

namespace {

using hellotest::HOSTPEER;

uint32_t ip(const char* dotted) { return inet_addr(dotted); }

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

HELLOADAPTER adapter(const char* address, const char* mask, uint8_t last, const char* name = "") {
  HELLOADAPTER a;
  a.address = ip(address);
  a.mask = ip(mask);
  a.mac[0] = 0x02;
  a.mac[5] = last;
  a.connection = name;
  return a;
}

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(uint8_t(b));
  return out;
}
void append(std::vector<uint8_t>& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text) + 1);
}

TEST(HELLORECORD, TheStudioExampleByteExactUntaggedAndTagged) {
  HELLOADAPTER a = adapter("192.168.1.20", "255.255.255.0", 0x33, "Local Area Connection");
  HELLOTEXTS texts{"STUDIO1", "?", "", ""};
  std::vector<uint8_t> expect =
      bytes({5, 0x80, 0xBA, 0xD0, 34, 0, 1, 0, 18, 0, 192, 168, 1, 20, 255, 255, 255, 0, 0, 0,
             0, 0, 0x02, 0, 0, 0, 0, 0x33});
  for (const char* t : {"STUDIO1", "?", "", ""}) append(expect, t);
  EXPECT_EQ(hex(buildhellorecord({a}, texts, HELLO_MAGIC)), hex(expect));

  std::vector<uint8_t> tagged(expect.begin(), expect.begin() + 28);
  tagged[2] = 0xBB;
  for (const char* t : {"\\H:STUDIO1", "\\F:?", "\\Q:", "\\D:", "\\C0:Local Area Connection"})
    append(tagged, t);
  tagged[4] = uint8_t(tagged.size() - 6);
  EXPECT_EQ(hex(buildhellorecord({a}, texts, HELLO_MAGICTAGGED)), hex(tagged));
}

TEST(HELLORECORD, TextsStayBelowTheLimit) {
  HELLOTEXTS texts{"H", std::string(40000, 'f'), std::string(40000, 'q'), "d"};
  std::vector<uint8_t> r = buildhellorecord({adapter("127.0.0.2", "255.0.0.0", 1)}, texts, HELLO_MAGIC);
  EXPECT_LT(r.size(), HELLO_RECORDLIMIT);
  HELLORECORD out;
  ASSERT_TRUE(parsehellorecord(r.data(), r.size(), HELLO_MAGIC, out));
  EXPECT_EQ(out.texts.host, "H");
  EXPECT_EQ(out.texts.ftext.size(), size_t(HELLO_TEXTMAX)) << "cut to 1024 on reading";
  EXPECT_EQ(out.texts.qtext, "d") << "the Q text did not fit: the description is third";
}

TEST(HELLORECORD, ReadingTaggedAndPositionalTexts) {
  HELLOADAPTER a = adapter("10.1.2.3", "255.255.0.0", 7, "eth0");
  HELLOADAPTER b = adapter("10.2.2.3", "255.255.0.0", 8, "wlan0");
  std::vector<uint8_t> r = buildhellorecord({a, b}, {"PC", "E_THU(1)", "q", "desk"}, HELLO_MAGICTAGGED);
  for (uint16_t own : {HELLO_MAGIC, HELLO_MAGICTAGGED}) {
    HELLORECORD out;
    ASSERT_TRUE(parsehellorecord(r.data(), r.size(), own, out)) << own;
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(out.adapters[1].address, b.address);
    EXPECT_EQ(out.adapters[1].mac[5], 8);
    EXPECT_EQ(out.adapters[0].connection, "eth0");
    EXPECT_EQ(out.adapters[1].connection, "wlan0");
    EXPECT_EQ(out.texts.host, "PC");
    EXPECT_EQ(out.texts.ftext, "E_THU(1)");
    EXPECT_EQ(out.texts.qtext, "q");
    EXPECT_EQ(out.texts.description, "desk");
  }
  // Untagged records are read by either receiver too; unknown tags and adapters past 7 are
  // ignored; an untagged text counts by its place among all texts.
  std::vector<uint8_t> u = buildhellorecord({a}, {"", "", "", ""}, HELLO_MAGIC);
  u.resize(28);
  for (const char* t : {"\\X:nothing", "F", "\\C8:far", "\\H:HOST", "desc"}) append(u, t);
  u[4] = uint8_t(u.size() - 6);
  HELLORECORD out;
  ASSERT_TRUE(parsehellorecord(u.data(), u.size(), HELLO_MAGICTAGGED, out));
  EXPECT_EQ(out.texts.host, "HOST");
  EXPECT_EQ(out.texts.ftext, "F");
  EXPECT_EQ(out.texts.qtext, "");
  EXPECT_EQ(out.texts.description, "");
}

TEST(HELLORECORD, MalformedDatagramsAreIgnored) {
  const std::vector<uint8_t> good =
      buildhellorecord({adapter("127.0.0.2", "255.0.0.0", 1)}, {"H", "F", "Q", "D"}, HELLO_MAGIC);
  struct CASE {
    const char* name;
    size_t at;     // byte changed (or past the end: none)
    int value;
    size_t size;   // bytes handed over
    bool taken;
  };
  const CASE cases[] = {
      {"whole", 999, 0, good.size(), true},
      {"first byte", 0, 6, good.size(), false},
      {"other magic", 3, 0xD1, good.size(), false},
      {"nine adapters", 6, 9, good.size(), false},
      {"entry size 17", 8, 17, good.size(), false},
      {"entry size 0", 8, 0, good.size(), false},
      {"header only", 999, 0, 10, false},
      {"adapter cut", 999, 0, 27, false},
      {"no texts", 999, 0, 28, true},
      {"below the header", 999, 0, 9, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> d = good;
    if (c.at < d.size()) d[c.at] = uint8_t(c.value);
    HELLORECORD out;
    EXPECT_EQ(parsehellorecord(d.data(), c.size, HELLO_MAGIC, out), c.taken);
  }
  // A length beyond the datagram: texts are read up to the received bytes only.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
  HELLORECORD out;
  ASSERT_TRUE(parsehellorecord(cut.data(), cut.size(), HELLO_MAGIC, out));
  EXPECT_EQ(out.texts.host, "H");
  EXPECT_EQ(out.texts.ftext, "");
  // A length shorter than the datagram: bytes past it are not texts.
  std::vector<uint8_t> shortlength = good;
  shortlength[4] = 22 + 2;  // adapters and "H\0"
  ASSERT_TRUE(parsehellorecord(shortlength.data(), shortlength.size(), HELLO_MAGIC, out));
  EXPECT_EQ(out.texts.host, "H");
  EXPECT_EQ(out.texts.ftext, "");
}

// ---- Threads against the scripted PC ----

std::vector<HELLOADAPTER> fakeadapters;
std::atomic<int> adapterreads{0};
bool readfake(std::vector<HELLOADAPTER>& list) {
  list = fakeadapters;
  adapterreads++;
  return true;
}
std::string fakehost() { return "STUDIO1"; }

class HELLOMT : public ::testing::Test {
 protected:
  void SetUp() override {
    const int offset = testports::claim();
    port = uint16_t(HELLO_PORT + offset);
    ::setenv("KVX_NET_PORTOFFSET", std::to_string(offset).c_str(), 1);
    ::setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
    ::setenv("KVX_NET_BROADCAST", "127.30.0.2", 1);
    hellohooks = HELLOHOOKS{};
    hellohooks.adapters = readfake;
    hellohooks.hostname = fakehost;
    hellohooks.secondms = 20;
    fakeadapters = {adapter("127.30.0.9", "255.0.0.0", 9, "lo-test")};
    adapterreads = 0;
    HELLOKORVO* h = nullptr;
    createhello(&h, &list);
    hello.reset(h);
    ASSERT_TRUE(peer.start("127.30.0.2", port));
  }
  void TearDown() override {
    hello.reset();
    peer.stop();
    hellohooks = HELLOHOOKS{};
    for (const char* v : {"KVX_NET_PORTOFFSET", "KVX_NET_BINDADDR", "KVX_NET_BROADCAST"})
      ::unsetenv(v);
  }
  // A record of host from the peer's address (or another adapter address).
  void announce(const std::string& host, const std::string& ftext,
                const char* address = "127.30.0.2", int magic = HELLO_MAGIC) {
    peer.command(std::string("{\"send\":{\"magic\":") + std::to_string(magic) +
                 ",\"adapters\":[{\"address\":\"" + address +
                 "\",\"mac\":\"02:00:00:00:00:05\"}],\"texts\":[\"" + host + "\",\"" + ftext +
                 "\",\"\",\"label\"]}}");
  }
  int entries() {
    HELLOKORVOENTRY3 e;
    int n = 0;
    while (hello->getentry(n, e)) n++;
    return n;
  }

  uint16_t port = 0;
  THREADLIST list;
  std::unique_ptr<HELLOKORVO> hello;
  HOSTPEER peer;
};

TEST_F(HELLOMT, TheReceiverKeepsOneEntryPerHost) {
  hello->setmagic(HELLO_MAGICTAGGED);
  hello->startrecv();
  // Records are taken once the receiver has bound its port: resend until one arrives.
  ASSERT_TRUE(eventually([&] {
    announce("DAW1", "E_THU(1)");
    return entries() == 1;
  }));
  HELLOKORVOENTRY3 e;
  ASSERT_TRUE(hello->getentry(0, e));
  EXPECT_EQ(e.host, "DAW1");
  EXPECT_EQ(e.ftext, "E_THU(1)");
  EXPECT_STREQ(e.description(), "label");
  EXPECT_EQ(e.count, 1);
  EXPECT_EQ(e.address[0], ip("127.30.0.2"));
  EXPECT_EQ(e.mac[0][5], 5);
  EXPECT_GE(e.age, 0);

  // Another capitalisation updates the host's entry; an untagged record counts too.
  announce("daw1", "E_HUI(2)", "127.30.0.2", HELLO_MAGIC);
  ASSERT_TRUE(eventually([&] { return hello->getentry(0, e) && e.ftext == "E_HUI(2)"; }));
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(e.host, "DAW1") << "the entry keeps the name it was made with";

  // A record whose adapters do not include its source, 0.0.0.0 as its address, and
  // malformed datagrams are not taken; a marker record afterwards shows they were read.
  announce("FOREIGN", "x", "127.30.0.77");
  announce("ZERO", "x", "0.0.0.0");
  peer.command("{\"send\":{\"adapters\":[{\"address\":\"127.30.0.2\"}],\"texts\":[\"SHORT\"],"
               "\"entrysize\":12}}");
  peer.command("{\"send\":{\"adapters\":[{\"address\":\"127.30.0.2\"}],\"texts\":[\"CUT\"],"
               "\"cut\":20}}");
  peer.command("{\"raw\":\"05\"}");
  announce("MARKER", "m");
  ASSERT_TRUE(eventually([&] { return entries() == 2; }));
  ASSERT_TRUE(hello->getentry(1, e));
  EXPECT_EQ(e.host, "MARKER");
  hello->clear();
  EXPECT_EQ(entries(), 0);
  EXPECT_FALSE(hello->getentry(-1, e));
}

TEST_F(HELLOMT, The201stHostIsNotAdded) {
  hello->startrecv();
  ASSERT_TRUE(eventually([&] {
    announce("HOST0", "f");
    return entries() == 1;
  }));
  for (int n = 1; n <= 200; n++) announce("HOST" + std::to_string(n), "f");
  ASSERT_TRUE(eventually([&] { return entries() == 200; }));
  announce("HOST5", "again");
  HELLOKORVOENTRY3 e;
  ASSERT_TRUE(eventually([&] { return hello->getentry(5, e) && e.ftext == "again"; }));
  EXPECT_EQ(entries(), 200);
  for (int n = 0; n < 200; n++) {
    ASSERT_TRUE(hello->getentry(n, e));
    EXPECT_NE(e.host, "HOST200");
  }
}

TEST_F(HELLOMT, TheSenderAnnouncesItsAdaptersAndTexts) {
  // No address beginning "0." is announced; the connection name follows its adapter.
  fakeadapters = {adapter("0.0.0.0", "255.0.0.0", 1, "down"), adapter("0.1.2.3", "255.0.0.0", 2, "zeronet"),
                  adapter("127.30.0.9", "255.0.0.0", 9, "lo-test")};
  hello->setmagic(HELLO_MAGICTAGGED);
  {
    TRACECAPTURE capture;  // the debugger output while the test listens
    EXPECT_TRUE(hello->setftext("T_THU"));
    EXPECT_TRUE(hello->setqtext(std::string(1024, 'q').c_str()));
    EXPECT_FALSE(hello->setftext(std::string(1025, 'x').c_str()));
    EXPECT_FALSE(hello->setqtext(std::string(2000, 'y').c_str()));
    EXPECT_TRUE(hello->setqtext(""));
    EXPECT_EQ(capture.text(),
              "Hellokorvo F text of 1025 characters refused (at most 1024)\n"
              "Hellokorvo Q text of 2000 characters refused (at most 1024)\n");
  }
  hello->setsendinterval(1);
  hello->startsend();
  const std::vector<uint8_t> expect = buildhellorecord(
      {fakeadapters[2]}, HELLOTEXTS{"STUDIO1", "T_THU", "", ""}, HELLO_MAGICTAGGED);
  const std::string line = peer.heard({"\"hex\":\"" + hex(expect) + "\""});
  EXPECT_FALSE(line.empty());
  EXPECT_NE(line.find("\"\\\\C0:lo-test\""), std::string::npos) << line;
}

// The announcer's two threads are listed in the caller's list and write no "Started" line.
TEST_F(HELLOMT, ItsThreadsAreListedWithoutAStartedLine) {
  std::string hellotrace;
  {
    TRACECAPTURE capture;  // the debugger output while the test listens
    hello->startsend();
    hello->startrecv();
    hellotrace = capture.text();
  }
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(hellotrace.find("Started <"), std::string::npos) << hellotrace;
}

TEST_F(HELLOMT, NothingIsSentWithoutAnAdapter) {
  fakeadapters = {adapter("0.0.0.0", "255.0.0.0", 1), adapter("0.200.1.1", "255.0.0.0", 2)};
  hello->setsendinterval(1);
  hello->setadapterinterval(1);
  hello->startsend();
  ASSERT_TRUE(eventually([] { return adapterreads.load() >= 3; }));
  peer.command("{\"sync\":\"after\"}");
  EXPECT_EQ(peer.heard({"size"}, 0), "");
  hello->stop();
  EXPECT_TRUE(eventually([&] { return hello->stopped(); }));
}

// The sender's socket sits on the configured local address: its records come from there.
TEST_F(HELLOMT, RecordsLeaveFromTheConfiguredAddress) {
  for (const char* address : {"127.30.0.7", "127.30.0.8"}) {
    SCOPED_TRACE(address);
    hello.reset();
    ::setenv("KVX_NET_BINDADDR", address, 1);
    HELLOKORVO* h = nullptr;
    createhello(&h, &list);
    hello.reset(h);
    hello->setsendinterval(1);
    hello->startsend();
    // (records of the announcer before may still come in: the first from this address)
    EXPECT_NE(peer.heard({std::string("\"from\":\"") + address + "\""}), "");
  }
}

// A bind address this machine does not have: the sender says so once, however often it tries
// again, and announces nothing (its records would leave from another address).
TEST_F(HELLOMT, WithoutItsBindAddressTheSenderSaysSoOnceAndAnnouncesNothing) {
  hello.reset();
  // 192.0.2.1 (a documentation network) is on no machine: only the bind is tried.
  ::setenv("KVX_NET_BINDADDR", "192.0.2.1", 1);
  HELLOKORVO* h = nullptr;
  createhello(&h, &list);
  hello.reset(h);
  hello->setsendinterval(1);
  TERMINALCAPTURE terminal;
  hello->startsend();
  const bool said = eventually([&] { return !terminal.text().empty(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // some 15 more tries
  peer.command("{\"sync\":\"after\"}");
  EXPECT_EQ(peer.heard({"size"}, 0), "");
  terminal.release();  // (the thread's end line is the trace's)
  hello.reset();
  EXPECT_TRUE(said);
  EXPECT_EQ(terminal.text(),
            "Can't bind UDP sender on 192.0.2.1 for Hellokorvo Send: Cannot assign requested address; it sends "
            "nothing\n");
}

// A receive port another socket holds is said once on the terminal, with the port and who
// holds it; the receiver binds once the port is free.
TEST_F(HELLOMT, ATakenReceivePortIsSaidWithItsHolder) {
  const int squatter = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(port);
  ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  hellohooks.secondms = 2;  // the retry after a failed bind comes at once
  TERMINALCAPTURE terminal;
  const std::string expect = "Can't bind UDP port " + std::to_string(port) +
                             " on 127.0.0.1 for Hellokorvo Recv: Address already in use, held by process " +
                             std::to_string(::getpid()) + " (test_hello)\n";
  hello->startrecv();
  const bool said = eventually([&] { return !terminal.text().empty(); });
  ::close(squatter);
  const bool bound = eventually([&] {
    announce("LATE", "f");
    return entries() == 1;
  });
  terminal.release();
  EXPECT_TRUE(said);
  EXPECT_TRUE(bound);
  EXPECT_EQ(terminal.text(), expect) << "said once, though tried again until the port was free";
}

// An announcer is deleted once its threads have ended; one whose threads have not within the
// wait is said and left as it is (they would still use it).
class ENDING : public HELLOKORVO {
 public:
  ENDING(bool ends, bool& deleted) : ends(ends), deleted(deleted) {}
  ~ENDING() override { deleted = true; }
  void startsend() override {}
  void startrecv() override {}
  void setsendinterval(int) override {}
  void setadapterinterval(int) override {}
  void setport(uint16_t) override {}
  void setmagic(uint16_t) override {}
  bool setftext(const char*) override { return true; }
  bool setqtext(const char*) override { return true; }
  void clear() override {}
  bool getentry(int, HELLOKORVOENTRY3&) override { return false; }
  void stop() override { stops++; }
  bool stopped() override { return ends && stops > 0; }
  int stops = 0;

 private:
  bool ends;
  bool& deleted;
};

TEST(HELLOEND, AnAnnouncerIsDeletedOnlyOnceItsThreadsHaveEnded) {
  for (bool ends : {true, false}) {
    SCOPED_TRACE(ends);
    TRACECAPTURE capture;
    bool deleted = false;
    auto* hello = new ENDING(ends, deleted);
    deletehello(hello, 30);
    EXPECT_EQ(deleted, ends);
    EXPECT_EQ(capture.text(), ends ? "" : "Discovery threads did not end within 30 ms; left running\n");
    if (!deleted) {
      EXPECT_EQ(hello->stops, 1);
      delete hello;
    }
  }
  deletehello(nullptr, 30);
}

}  // namespace
