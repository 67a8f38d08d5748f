// The mic preamp driver: OSC encoding and reading, the path keys, and the exchange with
// liblo's oscdump and oscsend and the scripted preamp of tests/peers/osc_preamp.py.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "core/vorthane.h"
#include "foundation/workthread.h"
#include "links/devicelinks.h"
#include "tests/devices/devicepeer.h"
#include "tests/net/nettestutil.h"
#include "tests/support/consoletree.h"
#include "tests/support/terminalcapture.h"
#include "tests/support/tracecapture.h"

namespace {

using nettest::traced;

constexpr uint32_t LOOPBACK = 0x7F000001;

// Two lowercase digits a byte, the high half first, so 0x2f gives "2f"; a length of 0 gives "".
// The tests compare encoded bytes in this form and pass packets to the python peer in it.
std::string hexof(const uint8_t* data, int length) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < length; i++) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

// ---- OSC building blocks for the reports the preamps send ----
void putstring(std::string& out, const std::string& text) {
  out += text;
  // Adds one to four NULs, never none, so the text is terminated even when its length is already a
  // multiple of four: 15 characters get one NUL, 24 get four.
  out.append(4 - text.size() % 4, '\0');
}
// Highest byte first, as OSC wants its numbers; char() keeps the low eight bits of each shift, so
// 40 becomes 00 00 00 28.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
}
// A "/GXSB/propvalue" report with the value tag and its argument bytes.
std::string report(const std::string& path, const std::string& tag, const std::string& arg) {
  // The bytes go out as address, type tags, path, argument. The argument is appended as it comes,
  // without padding or a length check, which lets the tests build reports whose argument does not
  // fit the tag. A gain of 40 for input 12 takes 16 + 4 + 24 + 4 = 48 bytes.
  std::string m;
  putstring(m, "/GXSB/propvalue");
  putstring(m, ",s" + tag);
  putstring(m, path);
  return m + arg;
}
// The cast to unsigned keeps the two's complement bits, so a negative value is encoded as OSC
// expects.
std::string intarg(int32_t v) {
  std::string a;
  put32(a, uint32_t(v));
  return a;
}
// The eight bytes of the double, high word first. The bits are copied with memcpy, so a NaN or
// 1e300 arrives in the packet unchanged.
std::string doublearg(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  std::string a;
  put32(a, uint32_t(bits >> 32));
  put32(a, uint32_t(bits));
  return a;
}
// Puts the elements behind the 16-byte header, each after its size. A lastsize other than 0
// replaces only the size written for the last element, not its bytes, so the packet can claim more
// than it holds; 0 writes the true size.
std::string bundle(const std::vector<std::string>& elements, uint32_t lastsize = 0) {
  // The length is given because a string made from the literal alone would stop at the NUL, which
  // belongs to the header. The eight zero bytes after it are the time tag.
  std::string b("#bundle\0", 8);
  b.append(8, '\0');
  for (size_t i = 0; i < elements.size(); i++) {
    put32(b, i + 1 == elements.size() && lastsize != 0 ? lastsize : uint32_t(elements[i].size()));
    b += elements[i];
  }
  return b;
}

// What the last readpacket decoded, one text a report. It is shared by collect, which adds to it,
// and readpacket, which empties it first, so a test must look at it before reading another packet.
std::vector<std::string> paths;
// Called by oscreadpacket for a decoded report. It builds a string of its own from the path, so
// the entry does not depend on the report after the call.
void collect(const OSCREPORT& r, void*) {
  paths.push_back(std::string(r.path) + " " + r.tag + " " + std::to_string(r.integer));
}
// Returns the reader's count of decoded reports and leaves their texts in paths; a refused packet
// gives 0.
int readpacket(const std::string& packet) {
  paths.clear();
  return oscreadpacket(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size()),
                       collect, nullptr);
}

TEST(MicPreOsc, MessagesAddressesAndKeys) {
  uint8_t out[4096];
  int n = oscmessage(out, sizeof out, "/GXSB/inputs/3/s_phantom", 'T', 0);
  // The address has 24 characters and gets four NULs, making 28; ",T" takes four more. The tag T
  // carries the value itself, so no argument bytes follow.
  ASSERT_EQ(n, 32);
  EXPECT_EQ(hexof(out, n),
            hexof(reinterpret_cast<const uint8_t*>("/GXSB/inputs/3/s_phantom\0\0\0\0,T\0\0"), 32));
  n = oscmessage(out, sizeof out, "/a", 'i', 37);
  EXPECT_EQ(hexof(out, n), "2f610000" "2c690000" "00000025");
  const std::string longest(4087, 'x');  // 4088 bytes with its NUL, 4092 with ",i"
  // The four argument bytes would bring the message to 4096, exactly the size of out, and that is
  // already refused. With T there is no argument, and 4092 bytes pass.
  EXPECT_EQ(oscmessage(out, sizeof out, longest.c_str(), 'i', 1), -1);
  EXPECT_EQ(oscmessage(out, sizeof out, longest.c_str(), 'T', 0), 4092);

  struct SETFORM {
    const char* address;
    const char* set;
  };
  // Only the part after the last slash changes: what stands before its underscore is replaced by
  // "s", and a name without one gets "s_" in front. The underscore of "x_" in the third case must
  // stay, and the last case has no slash at all.
  for (const SETFORM& c : {SETFORM{"/GXSB/inputs/3/g_phantom", "/GXSB/inputs/3/s_phantom"},
                           SETFORM{"/GXSB/inputs/3/gain", "/GXSB/inputs/3/s_gain"},
                           SETFORM{"/GXSB/x_/y", "/GXSB/x_/s_y"}, SETFORM{"a_b", "s_b"}}) {
    char set[64];
    ASSERT_TRUE(micpresetform(c.address, set, sizeof set)) << c.address;
    EXPECT_STREQ(set, c.set);
  }

  struct KEY {
    const char* path;
    const char* key;
    int count;
    int32_t first;
  };
  // A number between two names becomes a "$" on the name before it and goes into indexes. In the
  // second case four numbers are replaced but only three stored, the room indexes has. A number at
  // the end of the path stays in the key and is not counted, and one too large for 32 bits is
  // limited to INT32_MAX.
  for (const KEY& c : {KEY{"/GXSB/inputs/12/g_gain", "inputs$/g_gain", 1, 12},
                       KEY{"/GXSB/a/1/b/2/c/3/d/4/e", "a$/b$/c$/d$/e", 3, 1},
                       KEY{"/GXSB/inputs/12", "inputs/12", 0, 0},
                       KEY{"/GXSB/a/99999999999/b", "a$/b", 1, INT32_MAX},
                       KEY{"/GXSB/", "", 0, 0}}) {
    char key[1024];
    int32_t indexes[3] = {0, 0, 0};
    // Starts at a value no case expects, so a call that leaves count unset fails even where 0 is
    // right.
    int count = -1;
    ASSERT_TRUE(micprekey(c.path, key, sizeof key, indexes, &count)) << c.path;
    EXPECT_STREQ(key, c.key);
    EXPECT_EQ(count, c.count) << c.path;
    if (c.count > 0) {
      EXPECT_EQ(indexes[0], c.first) << c.path;
    }
  }
  char key[1024];
  int32_t indexes[3];
  int count;
  // The prefix needs its closing slash: "/GXSB/" above gives an empty key, "/GXSB" is refused.
  EXPECT_FALSE(micprekey("/GXSB", key, sizeof key, indexes, &count));
  // 1100 characters do not fit the 1024 of key; the call must fail and not return a shortened key,
  // which could name another parameter.
  EXPECT_FALSE(micprekey(("/GXSB/" + std::string(1100, 'k')).c_str(), key, sizeof key, indexes,
                         &count));
}

TEST(MicPreOsc, ReportsBundlesAndMalformedPackets) {
  const std::string gain = report("/GXSB/inputs/12/g_gain", "i", intarg(40));
  const std::string phantom = report("/GXSB/inputs/3/g_phantom", "T", "");
  EXPECT_EQ(readpacket(gain), 1);
  EXPECT_EQ(paths, std::vector<std::string>{"/GXSB/inputs/12/g_gain i 40"});
  EXPECT_EQ(readpacket(bundle({gain, phantom})), 2) << "a bundle of two gives two";
  // The size 200 is written for the phantom element, which is far shorter. The gain before it has
  // already been delivered and still counts.
  EXPECT_EQ(readpacket(bundle({gain, phantom}, 200)), 1) << "an element past the end ends it";
  struct BAD {
    const char* why;
    std::string packet;
  };
  const BAD bad[] = {
      {"int of 3 bytes", report("/GXSB/a/1/b", "i", intarg(1).substr(0, 3))},
      {"int of 8 bytes", report("/GXSB/a/1/b", "i", intarg(1) + intarg(2))},
      {"double of 4 bytes", report("/GXSB/a/1/b", "d", intarg(1))},
      {"blob", report("/GXSB/a/1/b", "b", intarg(0))},
      {"unknown tag", report("/GXSB/a/1/b", "h", intarg(0) + intarg(0))},
      {"four tags", report("/GXSB/a/1/b", "ii", intarg(0) + intarg(0))},
      {"no s tag", std::string("/GXSB/propvalue\0,iT\0/GXSB/a/1/b\0\0\0\0", 32)},
      {"short path", report("/GXSB", "T", "")},
      {"other address", "/GXSB/other\0,si\0" + std::string("/GXSB/a\0", 8) + intarg(1)},
      {"no NUL", std::string("/GXSB/propvalue")},
      {"cut tag string", std::string("/GXSB/propvalue\0,si", 19)},
      {"bundle header only", std::string("#bundle\0\0\0\0\0\0\0\0\0", 16)},
      {"bundle with a short tail", bundle({gain}) + std::string("\0\0\0", 3)},
      {"nothing", std::string()},
  };
  for (const BAD& b : bad) {
    // This packet holds a complete gain report before its three stray bytes, too few for another
    // size field, so one report is decoded. The other packets give none.
    const int expected = std::string(b.why) == "bundle with a short tail" ? 1 : 0;
    EXPECT_EQ(readpacket(b.packet), expected) << b.why;
  }
  const std::string nan = report("/GXSB/a/1/b", "d", doublearg(std::nan("")));
  EXPECT_EQ(readpacket(nan), 1) << "decoded; the object step refuses it";
}

// What a report decodes to is traced whatever trace channels are on.
TEST(MicPreOsc, DecodedReportsAreTracedWithNoChannelOn) {
  // tracemask is global, so its value is kept to be put back for the tests that follow.
  const uint32_t savedmask = tracemask;
  tracemask = 0;
  TRACECAPTURE capture;
  struct CASE {
    std::string packet;
    const char* trace;
  };
  // The trace is compared whole. A double is traced as "int" without its value, a blob below
  // /GXSB/meters leaves no line while one below inputs does, and an argument of the wrong length
  // gives the error line in place of the path.
  const CASE cases[] = {
      {report("/GXSB/inputs/3/g_phantom", "F", ""), "false /GXSB/inputs/3/g_phantom\n"},
      {report("/GXSB/inputs/3/g_phantom", "T", ""), "true /GXSB/inputs/3/g_phantom\n"},
      {report("/GXSB/inputs/12/g_gain", "i", intarg(40)), "int /GXSB/inputs/12/g_gain 40\n"},
      {report("/GXSB/inputs/12/g_gain", "d", doublearg(2.5)), "int /GXSB/inputs/12/g_gain\n"},
      {report("/GXSB/inputs/12/g_name", "b", intarg(4) + "abcd"), "blob /GXSB/inputs/12/g_name\n"},
      {report("/GXSB/meters/1/level", "b", intarg(4) + "abcd"), ""},
      {report("/GXSB/inputs/12/g_gain", "i", intarg(40).substr(0, 2)), "OSC invalid int packet\n"},
      {report("/GXSB/inputs/12/g_gain", "d", intarg(40)), "OSC invalid double packet\n"},
      {report("/GXSB/inputs/12/g_gain", "s", intarg(40)), "etc\n"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.trace);
    // Without this the text would still hold the lines of the cases before.
    capture.clear();
    readpacket(c.packet);
    EXPECT_EQ(capture.text(), c.trace);
  }
  // The loop uses EXPECT, which goes on after a mismatch, so this line is reached; an ASSERT there
  // would leave the mask at 0 for later tests.
  tracemask = savedmask;
}

// A core with sixteen input channels whose gain and phantom are bound to the preamps, and
// a device sending to the preamp port given.
class MicPrePeers : public nettest::NETFIXTURE {
 protected:
  void SetUp() override {
    NETFIXTURE::SetUp();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->init();
    // With factor 0.5 and offset 10 a reported gain r sets the object to (r - 10) / 0.5, so 40
    // becomes 60. CHAN as p2 ties the number in the path to the channel, counted from 0 to 15. A
    // failure here is fatal and the test body does not run.
    ASSERT_TRUE(buildconsole(*core,
                             "HIERARCHY {\n SECTION INPUT {\n  SECTION CHAN ( count=16 ) {\n"
                             "   OBJECT ANALGAIN ( range=100 )\n   OBJECT PHANTOM ( range=2 )\n"
                             "  }\n }\n}\n"
                             "CONNECTION {\n SECTION INPUT {\n  SECTION CHAN {\n"
                             "   OBJECT ANALGAIN ( id=\":inputs$\" ) {\n"
                             "    MICPRE ( id=\"g_gain\" p1=1 p2=CHAN factor=0.5 offset=10 )\n"
                             "   }\n"
                             "   OBJECT PHANTOM ( id=\":inputs$\" ) {\n"
                             "    MICPRE ( id=\"g_phantom\" p1=2 p2=CHAN )\n   }\n"
                             "  }\n }\n}\n"));
  }
  void TearDown() override {
    // The device was given a plain pointer to the core, so it must go first. thecore is cleared
    // once the core is gone, so that it does not point to a destroyed object.
    device.reset();
    core.reset();
    thecore = nullptr;
    NETFIXTURE::TearDown();
  }
  // Returns -1 when the object is not found, which keeps a wrong path apart from an object whose
  // value is 0.
  int32_t value(const char* path, int i) {
    AOBJECT* o = fixtureobject(*core, path, i, 0, 0);
    return o != nullptr ? o->getvalue() : -1;
  }
  // Polls until the count of applied reports reaches n.
  bool appliedreach(uint32_t n) {
    // Polls the device on the test's own thread at each try. The count runs from the creation of
    // the device, so a test waits for 1, then 2, and so on; device must be set before the call.
    return eventually([&] {
      device->poll(poller);
      return device->applied() >= n;
    });
  }

  std::unique_ptr<VORTHANE> core;
  std::unique_ptr<DSTAGE_MICPRE> device;
  WORKTHREADBASE poller;
};

TEST_F(MicPrePeers, OscdumpSeesParametersInTheirSetForm) {
  // freeport has closed its socket again, so oscdump can bind the number.
  const uint16_t port = freeport();
  CHILD dump;
  ASSERT_TRUE(dump.start({"oscdump", "-L", std::to_string(port)}));
  device = std::make_unique<DSTAGE_MICPRE>(core.get(), LOOPBACK, 0, port);
  // oscdump listens once it answers: the first phantom may go before it is bound.
  std::string line;
  // UDP drops what arrives before oscdump is bound, so the value is sent again at each try, with
  // 50 ms to see it. Repeats may still be waiting in the output afterwards; waitfor skips them.
  ASSERT_TRUE(eventually([&] {
    device->setvalue("/GXSB/inputs/%d/g_phantom", 2, 3, 1.0);
    return dump.readline(line, 50) && line.find("/GXSB/inputs/3/s_phantom T") != std::string::npos;
  })) << line;
  // The gain is sent as an integer with its fraction cut off: 37.9 arrives as 37, not 38.
  device->setvalue("/GXSB/inputs/%d/g_gain", 1, 3, 37.9);
  EXPECT_NE(dump.waitfor("/GXSB/inputs/3/s_gain i 37"), "");
  device->setvalue("/GXSB/inputs/%d/g_phantom", 2, 3, 0.0);
  EXPECT_NE(dump.waitfor("/GXSB/inputs/3/s_phantom F"), "");
  // Value type 7 sends nothing, nor does a format of two places (refused and traced).
  device->setvalue("/GXSB/inputs/%d/g_x", 7, 3, 1.0);
  device->setvalue("/GXSB/inputs/%d/g_x/%d", 2, 3, 1.0);
  EXPECT_NE(traced().find("D-Stage address refused: /GXSB/inputs/%d/g_x/%d"), std::string::npos);
  // The keep-alive: 66 messages carrying the port the device receives on.
  device->keepalive();
  const std::string carried = " i " + std::to_string(device->receiveport());
  EXPECT_NE(dump.waitfor("/GXSB/reglistener" + carried), "");
  EXPECT_NE(dump.waitfor("/GXSB/inputs/g_count" + carried), "");
  // readline, not waitfor: the 64 level messages must follow g_count directly and in the order 0
  // to 63. With the two before them they make the 66.
  for (int i = 0; i < 64; i++) {
    const std::string text = "/GXSB/inputs/" + std::to_string(i) + "/g_level48" + carried;
    ASSERT_TRUE(dump.readline(line)) << i;
    EXPECT_NE(line.find(text), std::string::npos) << line;
  }
  // The device was created with receive port 0 and must report the port it really got, or the
  // keep-alive would carry a 0.
  EXPECT_NE(device->receiveport(), 0);
}

TEST_F(MicPrePeers, ChannelZeroSetsTheConsolesInputBack) {
  CHILD preamp;
  ASSERT_TRUE(preamp.start({"python3", peerscript("osc_preamp.py")}));
  std::string line;
  // The peer's first line carries its port after a colon. Waiting for it also makes sure that the
  // peer is running before anything is sent.
  ASSERT_TRUE(preamp.readline(line));
  const uint16_t port = uint16_t(std::stoi(line.substr(line.find(':') + 1)));
  device = std::make_unique<DSTAGE_MICPRE>(core.get(), LOOPBACK, 0, port);
  fixtureobject(*core, "INPUT/CHAN/PHANTOM", 0, 0, 0)->change(1, SRC_UI);
  ASSERT_EQ(value("INPUT/CHAN/PHANTOM", 0), 1);
  // Channel 0 stands for no preamp input: the call sends nothing and puts the object of channel 0,
  // set to 1 above, back to 0.
  device->setvalue("/GXSB/inputs/%d/g_phantom", 2, 0, 1.0);
  EXPECT_EQ(value("INPUT/CHAN/PHANTOM", 0), 0);
  // Nothing was sent before the 32 bytes of channel 3's phantom.
  device->setvalue("/GXSB/inputs/%d/g_phantom", 2, 3, 1.0);
  // The peer writes a line for a datagram it receives, so a message sent for channel 0 would be
  // the one read here.
  ASSERT_TRUE(preamp.readline(line));
  EXPECT_NE(line.find("\"size\": 32"), std::string::npos) << line;
  EXPECT_NE(line.find("\"address\": \"/GXSB/inputs/3/s_phantom\", \"tags\": \",T\""),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("\"faults\": []"), std::string::npos) << line;
}

TEST_F(MicPrePeers, WithNoStoredAddressTheNetworkIsAskedAndAnyPreampHeard) {
  // 255.255.255.255: what a console with no preamp address stored starts with.
  const uint16_t port = freeport();
  CHILD dump;
  ASSERT_TRUE(dump.start({"oscdump", "-L", std::to_string(port)}));
  device = std::make_unique<DSTAGE_MICPRE>(core.get(), 0xFFFFFFFFu, 0, port);
  std::string line;
  ASSERT_TRUE(eventually([&] {
    device->setvalue("/GXSB/inputs/%d/g_phantom", 2, 4, 1.0);
    return dump.readline(line, 50) && line.find("/GXSB/inputs/4/s_phantom T") != std::string::npos;
  })) << line;
  EXPECT_EQ(traced().find("D-Stage send error"), std::string::npos);
  CHILD send;
  ASSERT_TRUE(send.start({"oscsend", "127.0.0.1", std::to_string(device->receiveport()),
                          "/GXSB/propvalue", "si", "/GXSB/inputs/9/g_gain", "40"}));
  ASSERT_TRUE(appliedreach(1));
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", 9), 60);
  EXPECT_EQ(device->foreign(), 0u);
}

// A bind address this machine does not have: the device says so once, with the address, for
// its send socket and for its receive port, and sends nothing: no value, no keep-alive reaches
// the preamp (they would leave from another address), and no send error is traced.
TEST_F(MicPrePeers, WithoutItsBindAddressTheDeviceSaysSoOnceAndSendsNothing) {
  CHILD preamp;
  ASSERT_TRUE(preamp.start({"python3", peerscript("osc_preamp.py")}));
  std::string line;
  ASSERT_TRUE(preamp.readline(line));
  const uint16_t port = uint16_t(std::stoi(line.substr(line.find(':') + 1)));
  // 192.0.2.1 (a documentation network) is on no machine: only the binds are tried.
  setenv("KVX_NET_BINDADDR", "192.0.2.1", 1);
  // A fixed number rather than 0, because the expected message names the port.
  const uint16_t receive = freeport();
  // Set up before the device is created, so that messages written by its constructor are caught
  // too.
  TERMINALCAPTURE terminal;
  device = std::make_unique<DSTAGE_MICPRE>(core.get(), LOOPBACK, receive, port);
  device->setvalue("/GXSB/inputs/%d/g_phantom", 2, 3, 1.0);
  device->setvalue("/GXSB/inputs/%d/g_gain", 1, 3, 37.9);
  device->keepalive();
  terminal.release();
  // The environment belongs to the whole process, so the address is put back before the first
  // ASSERT that could leave the test.
  setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
  // The peer answers this in its output. A datagram received earlier would have put its own line
  // before the answer.
  preamp.send("sync after");
  ASSERT_TRUE(preamp.readline(line));
  EXPECT_EQ(line, R"({"sync": "after"})") << "the preamp received nothing before";
  // The whole text is compared, so a repeated message fails the test as well as a missing one,
  // although two values and a keep-alive were tried.
  EXPECT_EQ(terminal.text(),
            "Can't bind UDP sender on 192.0.2.1 for Mic preamps: Cannot assign requested address; it sends nothing\n"
            "Can't bind UDP port " + std::to_string(receive) +
                " on 192.0.2.1 for Mic preamps: Cannot assign requested address\n");
  EXPECT_EQ(traced().find("D-Stage send error"), std::string::npos) << traced();
}

TEST_F(MicPrePeers, OscsendReportsReachTheirObjects) {
  // Nothing needs to listen on the preamp port; this test only receives.
  device = std::make_unique<DSTAGE_MICPRE>(core.get(), LOOPBACK, 0, freeport());
  const std::string port = std::to_string(device->receiveport());
  CHILD send;
  ASSERT_TRUE(send.start({"oscsend", "127.0.0.1", port, "/GXSB/propvalue", "si",
                          "/GXSB/inputs/12/g_gain", "40"}));
  ASSERT_TRUE(appliedreach(1));
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", 12), 60) << "(40 - 10) / 0.5";
  CHILD phantom;
  ASSERT_TRUE(phantom.start({"oscsend", "127.0.0.1", port, "/GXSB/propvalue", "sT",
                             "/GXSB/inputs/5/g_phantom"}));
  ASSERT_TRUE(appliedreach(2));
  EXPECT_EQ(value("INPUT/CHAN/PHANTOM", 5), 1);
}

TEST_F(MicPrePeers, BundlesMalformedReportsAndForeignSenders) {
  CHILD preamp;
  ASSERT_TRUE(preamp.start({"python3", peerscript("osc_preamp.py")}));
  std::string line;
  ASSERT_TRUE(preamp.readline(line));
  device = std::make_unique<DSTAGE_MICPRE>(core.get(), LOOPBACK, 0,
                                           uint16_t(std::stoi(line.substr(line.find(':') + 1))));
  const std::string port = std::to_string(device->receiveport());
  // Has the peer send the packet, written as hex, to the device's port. The optional last word is
  // the address to send from; without it the peer uses its usual one.
  auto send = [&](const std::string& packet, const char* from = nullptr) {
    preamp.send("send " + port + " " +
                hexof(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size())) +
                (from != nullptr ? std::string(" ") + from : std::string()));
  };
  // Two elements, then one whose size runs past the datagram: three reports in all.
  send(bundle({report("/GXSB/inputs/1/g_gain", "i", intarg(30)),
               report("/GXSB/inputs/2/g_phantom", "T", "")}));
  // The size 500 is written for channel 4's element, so channel 3's gain is applied and channel 4
  // keeps its 0.
  send(bundle({report("/GXSB/inputs/3/g_gain", "i", intarg(50)),
               report("/GXSB/inputs/4/g_gain", "i", intarg(50))},
              500));
  ASSERT_TRUE(appliedreach(3));
  // (30 - 10) / 0.5 = 40, and for channel 3 below (50 - 10) / 0.5 = 80.
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", 1), 40);
  EXPECT_EQ(value("INPUT/CHAN/PHANTOM", 2), 1);
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", 3), 80);
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", 4), 0);
  // Malformed and unbound reports and NaN change nothing; a value far out of range is
  // limited, never undefined.
  send(report("/GXSB/inputs/6/g_gain", "i", intarg(30).substr(0, 2)));
  send(report("/GXSB/inputs/6/g_gain", "d", doublearg(std::nan(""))));
  send(report("/GXSB/inputs/6/g_other", "i", intarg(30)));
  // The core has sixteen channels, so a well-formed report for 99 finds no object.
  send(report("/GXSB/inputs/99/g_gain", "i", intarg(30)));
  send(report("/GXSB/inputs/6/g_gain", "s", intarg(30)));
  // From a sender that is not the preamps: counted, traced once, not applied.
  send(report("/GXSB/inputs/7/g_gain", "i", intarg(30)), "127.0.0.2");
  send(report("/GXSB/inputs/7/g_gain", "i", intarg(30)), "127.0.0.2");
  // Sent last: once it is applied as the fourth report, the ones before it have had their chance
  // to change something.
  send(report("/GXSB/inputs/8/g_gain", "d", doublearg(1e300)));
  ASSERT_TRUE(appliedreach(4));
  // The foreign datagrams are counted apart from the applied ones and may still be waiting, so
  // polling goes on until both have been seen.
  ASSERT_TRUE(eventually([&] {
    device->poll(poller);
    return device->foreign() == 2;
  }));
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", 6), 0);
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", 7), 0);
  EXPECT_GT(value("INPUT/CHAN/ANALGAIN", 8), 0);
  // appliedreach accepts a higher count; this equality catches a refused report that was applied
  // after all.
  EXPECT_EQ(device->applied(), 4u);
  const std::string t = traced();
  const std::string foreign = "D-Stage datagram from 127.0.0.2 ignored";
  // Must be an ASSERT: without a first match the next search would start at npos + 1, which is 0,
  // find nothing and pass.
  ASSERT_NE(t.find(foreign), std::string::npos) << t;
  EXPECT_EQ(t.find(foreign, t.find(foreign) + 1), std::string::npos) << "traced once";
  EXPECT_NE(t.find("OSC invalid int packet"), std::string::npos);
}

}  // namespace
