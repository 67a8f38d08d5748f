// The serial transport on socat pseudo-terminal pairs: the rings, the line settings, the
// port names and the threads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "links/serialport.h"
#include "platform/registry.h"
#include "tests/devices/devicepeer.h"
#include "tests/net/nettestutil.h"

namespace {

using nettest::traced;

// A port under test on one end of a socat pair and a raw descriptor, far, on the other. COM7 is
// mapped to the port's end, so a test opens it by name like a real one.
class SerialPortMT : public nettest::NETFIXTURE {
 protected:
  void SetUp() override {
    NETFIXTURE::SetUp();
    ASSERT_TRUE(pair.start(folder)) << "socat";
    // The far end read raw.
    far = ::open(pair.b.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(far, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(far, &t), 0);
    // Raw mode keeps the terminal from echoing bytes back, holding them until a newline or
    // translating control codes, so the tests can compare byte for byte.
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(far, TCSANOW, &t), 0);
    mapport("COM7", pair.a);
  }
  // The port closes before socat stops, while its device still exists. This also runs after tests
  // that never opened the port or closed it themselves.
  void TearDown() override {
    port.close();
    if (far >= 0) ::close(far);
    pair.socat.stop();
    NETFIXTURE::TearDown();
  }
  static void mapport(const char* name, const std::string& device) {
    plat::REGKEY key;
    ASSERT_TRUE(key.create(SERIALPORTSKEY));
    ASSERT_TRUE(key.setstring(name, device));
  }
  // Reads count bytes from the far end within five seconds.
  std::vector<uint8_t> readfar(size_t count) {
    std::vector<uint8_t> got;
    // At most 500 polls of 10 ms give the five seconds. On time-out the result is short, and the
    // caller's comparison fails.
    for (int i = 0; i < 500 && got.size() < count; i++) {
      pollfd p{far, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      uint8_t chunk[256];
      // The read is capped at what is still wanted, so surplus bytes stay on the line for the next
      // call.
      const ssize_t n = ::read(far, chunk, std::min(sizeof chunk, count - got.size()));
      if (n > 0) got.insert(got.end(), chunk, chunk + n);
    }
    return got;
  }
  // Nothing more arrives at the far end within ms.
  bool farquiet(int ms) {
    pollfd p{far, POLLIN, 0};
    // poll gives 0 only on time-out; arriving data or an error both count as not quiet.
    return ::poll(&p, 1, ms) == 0;
  }

  PTYPAIR pair;
  int far = -1;
  // Declared before port and so destroyed after it, since an open port has its two threads in this
  // list.
  THREADLIST threads;
  STDSERIALPORT port;
};

TEST_F(SerialPortMT, TheRingFillsToSizeLessOneAndWaitsForTheEnable) {
  // The last two arguments are the ring sizes: 64 for reading, 16 for writing.
  ASSERT_TRUE(port.open("COM7", 9600, 64, 16, threads));
  EXPECT_EQ(threads.count(), 2);
  std::vector<uint8_t> bytes(15);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(0x30 + i);
  EXPECT_TRUE(port.write(nullptr, 0));
  EXPECT_TRUE(port.write(bytes.data(), 15)) << "size - 1 bytes fit";
  const uint8_t more = 0x55;
  EXPECT_FALSE(port.write(&more, 1)) << "a full ring refuses, queuing nothing";
  EXPECT_TRUE(farquiet(300)) << "a disabled port sends nothing";
  port.setenabled(true);
  EXPECT_EQ(readfar(15), bytes);
  // Drained: there is room again.
  ASSERT_TRUE(eventually([&] { return port.write(&more, 1); }));
  EXPECT_EQ(readfar(1), std::vector<uint8_t>{0x55});
}

TEST_F(SerialPortMT, WritesThatWrapArriveInOrder) {
  ASSERT_TRUE(port.open("COM7", 9600, 64, 16, threads));
  port.setenabled(true);
  std::vector<uint8_t> sent;
  // Six rounds of 11 bytes put 66 through a ring that holds 15, so it wraps several times. The
  // second write must wait until at least 7 bytes of the first have left (11 + 11 - 15).
  for (int round = 0; round < 6; round++) {
    std::vector<uint8_t> bytes(11);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(round * 16 + i);
    ASSERT_TRUE(eventually([&] { return port.write(bytes.data(), 11); }));
    sent.insert(sent.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(readfar(sent.size()), sent);
}

TEST_F(SerialPortMT, TheBaudTableAndTheLineSettings) {
  struct CASE {
    int asked;
    int taken;
    speed_t speed;
  };
  // 300 is not a rate the port takes, so it falls back to 9600; the other two are kept as asked.
  for (const CASE& c : {CASE{300, 9600, B9600}, CASE{115200, 115200, B115200},
                        CASE{4800, 4800, B4800}}) {
    SCOPED_TRACE(c.asked);
    STDSERIALPORT p;
    // Set before open, which applies it to the line; CSTOPB below shows the two stop bits.
    p.stopbits = 2;
    ASSERT_TRUE(p.open("COM7", c.asked, 64, 64, threads));
    EXPECT_EQ(p.baudrate(), c.taken);
    termios t{};
    ASSERT_EQ(tcgetattr(p.handle(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    p.close();
    EXPECT_EQ(threads.count(), 0) << "close takes the threads out of the list";
  }
}

TEST_F(SerialPortMT, TheFarEndsBytesAreReadAndAnEmptyRingGives0xFF) {
  ASSERT_TRUE(port.open("COM7", 9600, 8, 16, threads));
  // 0xFF can also be a real data byte, so only pending() beforehand or the trace tells an empty
  // ring apart.
  EXPECT_EQ(port.readbyte(), 0xFF);
  EXPECT_NE(traced().find("Serial illegal read"), std::string::npos);
  port.setenabled(true);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(::write(far, bytes, sizeof bytes), ssize_t(sizeof bytes));
  // The ring of 8 keeps the first 7 and drops the rest, never overwriting unread bytes.
  ASSERT_TRUE(eventually([&] { return port.pending() == 7; }));
  std::vector<uint8_t> got;
  for (int i = 0; i < 7; i++) got.push_back(port.readbyte());
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
  // Without this the trace of the first empty read would satisfy the last check.
  nettest::cleartrace();
  EXPECT_EQ(port.readbyte(), 0xFF);
  EXPECT_NE(traced().find("Serial illegal read"), std::string::npos);
}

TEST_F(SerialPortMT, MissingBusyAndMisnamedPortsOpenNothing) {
  mapport("COM9", folder + "/nothing-here");
  STDSERIALPORT missing;
  EXPECT_FALSE(missing.open("COM9", 9600, 64, 64, threads));
  // The 2 is errno ENOENT: the name is mapped, but its device does not exist.
  EXPECT_NE(traced().find("Serial open failed COM9 2"), std::string::npos) << traced();
  EXPECT_EQ(threads.count(), 0);
  EXPECT_EQ(missing.handle(), -1);

  ASSERT_TRUE(port.open("COM7", 9600, 64, 64, threads));
  STDSERIALPORT second;
  EXPECT_FALSE(second.open("COM7", 9600, 64, 64, threads)) << "the port is held exclusively";
  // Still the two threads of the first port: the refused open added none.
  EXPECT_EQ(threads.count(), 2);
  port.close();
  EXPECT_TRUE(second.open("COM7", 9600, 64, 64, threads)) << "free again after the close";
  second.close();

  // In turn: number zero, no number, trailing text, a bare path and another prefix.
  for (const char* name : {"COM0", "COM", "COM1x", "/dev/null", "LPT1"}) {
    STDSERIALPORT p;
    EXPECT_FALSE(p.open(name, 9600, 64, 64, threads)) << name;
  }
  ASTRING path;
  // COM3 has no mapping here, so it falls back to the system's port numbered one less.
  ASSERT_TRUE(serialdevicepath("COM3", path));
  EXPECT_STREQ(static_cast<const char*>(path), "/dev/ttyS2");
  EXPECT_EQ(threads.count(), 0);
}

}  // namespace
