// The panel message: encoding, reading and the value encodings of the panel outputs.
#include "links/hwmsg.h"

#include <cmath>
#include <cstring>

#include "config/valuetable.h"
#include "foundation/numtext.h"

namespace {

constexpr int32_t DIGITS_BLANK = 0x1414;
constexpr int32_t DECIMALPOINTS = 0x8080;
constexpr int TEXT_MAXCHARS = 10;
constexpr int TEXT_PIXELS = 64;
constexpr int TEXT_CHARPIXELS = 6;

// Scene-mode codes of the first "T" display by value 1, 2, 3.
constexpr int32_t scenemodecodes[] = {0x0A63, 0x0563, 0x0C75};

// Storing the bytes one at a time keeps the wire order little-endian on any host and lets p be
// unaligned, as fields inside a message may be.
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}

// Two digits of n (0..99 are shown, n mod 100 above), blanks below 0.
int32_t twodigits(int32_t n) {
  if (n < 0) return DIGITS_BLANK;
  // The tens digit goes into the high byte and the units into the low one: 42 gives 0x0402, and so
  // does 142.
  return ((n % 100) / 10) << 8 | (n % 10);
}

int32_t scenedisplay(int32_t n, const HWENCODECONTEXT& c) {
  if (!c.scenemode) return n >= 0 && n <= 99 ? twodigits(n) : DIGITS_BLANK;
  if (c.instance == 0) {
    int32_t code = n >= 1 && n <= 3 ? scenemodecodes[n - 1] : DIGITS_BLANK;
    // The sum equals an OR because no mode code, nor the blank pair, has bit 7 set in either byte:
    // 0x0A63 becomes 0x8AE3. A new code with such a bit would carry and corrupt the display word.
    return c.storemode == 1 ? code + DECIMALPOINTS : code;
  }
  int32_t digits = n >= 0 && n <= 99 ? twodigits(n) : DIGITS_BLANK;
  return c.storemode != 0 ? digits | DECIMALPOINTS : digits;
}

}  // namespace

int encodehwmsg(uint8_t* out, int capacity, uint16_t index, int count, int sizecode,
                const void* values) {
  if (count < 0) return 0;
  // The shift is done in 64 bits so that a huge count cannot wrap past the limit check: count 1 <<
  // 30 with size code 2 would be 0 in 32 bits.
  const int64_t length = int64_t(count) << (sizecode & HWMSG_SIZEMASK);
  const int64_t total = length + HWMSG_HEADERSIZE;
  if (total > HWMSG_MAXSIZE || total > capacity) return 0;
  out[0] = 0;
  out[1] = uint8_t(sizecode & HWMSG_SIZEMASK);
  put16(out + 2, index);
  // The size check above caps length at 4090, so the cast to 16 bits loses nothing.
  put16(out + 4, uint16_t(length));
  if (length > 0) std::memcpy(out + HWMSG_HEADERSIZE, values, size_t(length));
  return int(total);
}

void encodehwrequest(uint8_t* out, uint16_t index, int count, int sizecode) {
  out[0] = 0;
  out[1] = uint8_t((sizecode & HWMSG_SIZEMASK) | HWMSG_REQUEST);
  put16(out + 2, index);
  put16(out + 4, uint16_t(count << (sizecode & HWMSG_SIZEMASK)));
}

bool readhwinput(const uint8_t* data, int received, HWINPUT& input) {
  if (data == nullptr || received < HWMSG_HEADERSIZE) return false;
  input.version = data[0];
  input.flags = data[1];
  input.index = uint16_t(data[2] | data[3] << 8);
  input.length = uint16_t(data[4] | data[5] << 8);
  // This points into the caller's buffer, so input is usable only as long as data stays alive and
  // unchanged.
  input.values = data + HWMSG_HEADERSIZE;
  const int arrived = received - HWMSG_HEADERSIZE;
  input.valuebytes = input.length < arrived ? input.length : arrived;
  return true;
}

uint16_t HWINPUT::firstword() const {
  if (valuebytes <= 0) return 0;
  if (valuebytes == 1) return values[0];
  return uint16_t(values[0] | values[1] << 8);
}

int32_t HWINPUT::raw() const {
  uint32_t v = 0;
  const int n = size() < 4 ? size() : 4;
  // Bytes are not sign-extended: a one-byte 0xFF reads as 255. Of an 8-byte value only the low
  // four bytes are taken.
  for (int i = 0; i < n && i < valuebytes; i++) v |= uint32_t(values[i]) << (8 * i);
  return int32_t(v);
}

double hwoutscaled(int32_t value, double factor, double offset, const VALUETABLE* table) {
  int32_t v = value;
  // A factor of 0 switches off the offset as well. The floor rounds downwards, so -3 x 0.5 gives
  // -2, where plain truncation would give -1.
  if (factor != 0.0) v = truncatevalue(std::floor(double(value) * factor + offset));
  return table != nullptr ? table->at(v) : double(v);
}

int32_t hwoutencode(const char* format, double d, const VALUETABLE* table2,
                    const HWENCODECONTEXT& c) {
  int32_t n = truncatevalue(d);
  const char letter = format != nullptr ? format[0] : '\0';
  // The second character is read only after a non-empty first one, so an empty format is not read
  // past its terminator.
  const char second = letter != '\0' ? format[1] : '\0';
  switch (letter) {
    case 'F':
      return table2 != nullptr ? table2->upperbound(n) : n;
    case 'G':
      // Halves are cut before scaling: 1.3 gives 2.6, then 2, then 1000. Multiplying as double
      // avoids 32-bit integer overflow.
      return truncatevalue(double(truncatevalue(2.0 * d)) * 500.0);
    // With 8 strips "Bc" leaves 8 as 8 and turns 9 into 1.
    case 'B':
      // Without strips there is nothing to wrap onto: the number is shown as it is.
      if (second == 'c' && n > 0 && c.strips > 0)
        n = int32_t((int64_t(n) + c.strips - 1) % c.strips) + 1;
      return twodigits(n);
    case 'T':
      return scenedisplay(n, c);
    case 'Y':
      if (c.hasxpan && second == 'L' && c.xpan == c.xpanrange - 1) return 0;
      if (c.hasxpan && second == 'R' && c.xpan == 0) return 0;
      return n;
    default:
      return n;
  }
}

int hwouttextbytes(uint8_t* out, const char* text, int32_t p1, int32_t p2) {
  const int n = text != nullptr ? int(strnlen(text, TEXT_MAXCHARS)) : 0;
  // Half of the unused pixels go to the left: two characters start at column 26, ten at 2, and an
  // empty or null text gives 32.
  out[0] = uint8_t((TEXT_PIXELS - TEXT_CHARPIXELS * n) / 2);
  out[1] = uint8_t(p2);
  out[2] = 0;
  out[3] = uint8_t(p1);
  if (n > 0) std::memcpy(out + 4, text, size_t(n));
  return n + 4;
}
