// The panel message codec and the encodings of the panel outputs, without sockets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/valuetable.h"
#include "links/hwmsg.h"

namespace {

// Checks the byte layout of panel messages, the bounds kept when reading them, and the conversion
// of values and texts for panel outputs. The functions under test are called directly on local
// buffers, so no connection is needed. This helper returns the encoded bytes, and an empty vector
// when the encoder reports 0 because the message doesn't fit.
std::vector<uint8_t> encoded(uint16_t index, int count, int sizecode, const void* values) {
  uint8_t out[HWMSG_MAXSIZE];
  int n = encodehwmsg(out, sizeof out, index, count, sizecode, values);
  return std::vector<uint8_t>(out, out + n);
}

TEST(HwMsg, MessagesAndRequests) {
  const uint16_t word = 0x1234;
  // After a zero byte come the size code, the index and the length in bytes, both low byte first.
  // Index 0x0105 gives 5, 1, and one 2-byte value gives length 2, 0.
  EXPECT_EQ(encoded(0x0105, 1, 1, &word), (std::vector<uint8_t>{0, 1, 5, 1, 2, 0, 0x34, 0x12}));
  const uint8_t text[] = {20, 8, 0, 1, 'M'};
  EXPECT_EQ(encoded(7, 5, 0, text), (std::vector<uint8_t>{0, 0, 7, 0, 5, 0, 20, 8, 0, 1, 'M'}));
  // 4090 value bytes fit in 4096; one more value does not.
  std::vector<uint8_t> big(4096);
  EXPECT_EQ(encoded(1, 4090, 0, big.data()).size(), 4096u);
  EXPECT_TRUE(encoded(1, 4091, 0, big.data()).empty());
  // The limit counts bytes, not values: 2046 words take 4092 bytes, and the 6 of the header make
  // 4098.
  EXPECT_TRUE(encoded(1, 2046, 1, big.data()).empty());
  uint8_t small[8];
  // Two words need 6 + 4 = 10 bytes, more than the 8 given.
  EXPECT_EQ(encodehwmsg(small, sizeof small, 1, 2, 1, big.data()), 0);

  uint8_t request[HWMSG_HEADERSIZE];
  encodehwrequest(request, 0, 1, 1);  // the active-sense request
  EXPECT_EQ(std::vector<uint8_t>(request, request + 6),
            (std::vector<uint8_t>{0, 0x81, 0, 0, 2, 0}));
  // A request sets bit 0x80 in the size code and carries a length but no values. Three values of
  // size code 2 take 4 bytes each, hence 12.
  encodehwrequest(request, 0xFF00, 3, 2);
  EXPECT_EQ(std::vector<uint8_t>(request, request + 6),
            (std::vector<uint8_t>{0, 0x82, 0, 0xFF, 12, 0}));
}

TEST(HwMsg, ReadingNeverPassesWhatArrived) {
  // A value needs both a length that covers its size and that many bytes arrived. firstword()
  // makes do with fewer: it uses at most two bytes, within the length and the data, and takes
  // missing ones as 0.
  struct CASE {
    std::vector<uint8_t> data;
    bool header;
    bool hasvalue;
    uint16_t firstword;
    int32_t raw;
  } cases[] = {
      {{0, 1, 3, 0, 2}, false, false, 0, 0},
      {{0, 1, 3, 0, 2, 0}, true, false, 0, 0},          // length 2, nothing arrived
      {{0, 1, 3, 0, 2, 0, 0x7F}, true, false, 0x7F, 0},  // one of two bytes
      {{0, 0, 3, 0, 1, 0, 0xC8}, true, true, 0xC8, 200},
      {{0, 1, 3, 0, 2, 0, 0x34, 0x12}, true, true, 0x1234, 0x1234},
      {{0, 2, 3, 0, 4, 0, 1, 2, 3, 0x84}, true, true, 0x0201, int32_t(0x84030201u)},
      {{0, 1, 3, 0, 1, 0, 0x34, 0x12}, true, false, 0x34, 0},  // length below the size
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.data.size());
    HWINPUT in;
    ASSERT_EQ(readhwinput(c.data.data(), int(c.data.size()), in), c.header);
    if (!c.header) {
      continue;
    }
    EXPECT_EQ(in.hasvalue(), c.hasvalue);
    EXPECT_EQ(in.firstword(), c.firstword);
    if (c.hasvalue) {
      // raw() is read just where hasvalue() holds. A single byte 0xC8 stays 200, while four bytes
      // fill the int32_t and may turn negative.
      EXPECT_EQ(in.raw(), c.raw);
    }
  }
  HWINPUT in;
  EXPECT_FALSE(readhwinput(nullptr, 0, in));
}

// A table of the given values.
struct TABLE {
  explicit TABLE(std::vector<double> v) : table("T", int(v.size())) {
    for (size_t i = 0; i < v.size(); i++) table.values[i] = v[i];
    // The midpoints derive from the values, so they are computed last. Format "F" then finds the
    // nearest entry: 9 is past the midpoint 5 and gives index 1.
    table.computemidpoints();
  }
  VALUETABLE table;
};

TEST(HwMsg, OutputEncodings) {
  TABLE steps({0, 10, 20, 30});
  HWENCODECONTEXT plain;
  HWENCODECONTEXT strips24;
  strips24.strips = 24;
  HWENCODECONTEXT nostrips;
  HWENCODECONTEXT sceneoff;
  sceneoff.storemode = 1;
  HWENCODECONTEXT scene0;
  scene0.scenemode = true;
  scene0.storemode = 1;
  HWENCODECONTEXT scene1 = scene0;
  scene1.instance = 1;
  scene1.storemode = 2;
  // Differs from scene0 in storemode alone, and its result 0x0C75 lacks the 0x80 bits. In scene1,
  // 42 gives 0x8482, which is 0x0402 with 0x80 set in both bytes.
  HWENCODECONTEXT scene0idle = scene0;
  scene0idle.storemode = 2;
  HWENCODECONTEXT xpantop;
  xpantop.hasxpan = true;
  xpantop.xpan = 100;
  xpantop.xpanrange = 101;
  HWENCODECONTEXT xpanzero = xpantop;
  xpanzero.xpan = 0;

  // "B" puts the tens in the high byte and the ones in the low: 123 loses its hundreds and gives
  // 0x0203. "Bc" wraps 25 to 1 on 24 strips but leaves 24. Formats without a rule of their own cut
  // toward zero, so -2.9 gives -2.
  struct CASE {
    const char* format;
    double d;
    const VALUETABLE* table2;
    const HWENCODECONTEXT& context;
    int32_t out;
  } cases[] = {
      {"B", 7, nullptr, plain, 0x0007},
      {"B", 123, nullptr, plain, 0x0203},
      {"B", -1, nullptr, plain, 0x1414},
      {"Bc", 25, nullptr, strips24, 0x0001},
      {"Bc", 24, nullptr, strips24, 0x0204},
      {"Bc", 0, nullptr, strips24, 0x0000},
      {"Bc", 25, nullptr, nostrips, 0x0205},  // no strips to wrap onto
      {"G", 1.5, nullptr, plain, 1500},
      {"G", 0.75, nullptr, plain, 500},
      {"G", -2.5, nullptr, plain, -2500},
      {"F", 20, &steps.table, plain, 3},
      {"F", 9, &steps.table, plain, 1},
      {"F", -1, &steps.table, plain, 0},
      {"F", 20, nullptr, plain, 20},
      {"T", 42, nullptr, sceneoff, 0x0402},
      {"T", 100, nullptr, sceneoff, 0x1414},
      {"T", 2, nullptr, scene0, 0x85E3},
      {"T", 3, nullptr, scene0idle, 0x0C75},
      {"T", 4, nullptr, scene0, 0x9494},
      {"T", 42, nullptr, scene1, 0x8482},
      {"T", 142, nullptr, scene1, 0x9494},
      {"YL", 5, nullptr, xpantop, 0},
      {"YL", 5, nullptr, xpanzero, 5},
      {"YR", 5, nullptr, xpanzero, 0},
      {"YR", 5, nullptr, xpantop, 5},
      {"YL", 5, nullptr, plain, 5},  // no XPAN beside it
      {"", 2.9, nullptr, plain, 2},
      {"Q", -2.9, nullptr, plain, -2},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.d);
    EXPECT_EQ(hwoutencode(c.format, c.d, c.table2, c.context), c.out);
  }
}

TEST(HwMsg, ScalingBeforeTheEncoding) {
  TABLE halves({0, 0.75, 1.5, -2.5});
  EXPECT_EQ(hwoutscaled(7, 0.0, 5.0, nullptr), 7.0);     // factor 0: no offset either
  EXPECT_EQ(hwoutscaled(5, 0.5, -3.0, nullptr), -1.0);   // floor(-0.5)
  EXPECT_EQ(hwoutscaled(5, 0.5, 0.0, nullptr), 2.0);     // floor(2.5)
  EXPECT_EQ(hwoutscaled(2, 0.0, 0.0, &halves.table), 1.5);
  EXPECT_EQ(hwoutscaled(9, 0.0, 0.0, &halves.table), -2.5);  // clamped to the last
  EXPECT_EQ(hwoutscaled(-4, 0.0, 0.0, &halves.table), 0.0);
  // The product 8000000000 exceeds int32_t and is held at its maximum.
  EXPECT_EQ(hwoutscaled(2000000000, 4.0, 0.0, nullptr), 2147483647.0);
}

TEST(HwMsg, TextDisplayBytes) {
  uint8_t out[16];
  ASSERT_EQ(hwouttextbytes(out, "MUTE", 1, 8), 8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
            (std::vector<uint8_t>{20, 8, 0, 1, 'M', 'U', 'T', 'E'}));
  // Four leading bytes and at most ten characters make 14; the rest of the text is dropped.
  ASSERT_EQ(hwouttextbytes(out, "FOURTEEN CHARS", 2, 9), 14);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 4), 10), "FOURTEEN C");
  ASSERT_EQ(hwouttextbytes(out, "", 0, 0), 4);
  EXPECT_EQ(out[0], 32);
}

}  // namespace
