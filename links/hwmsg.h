// The panel message (HWMSG) and its encodings: what the console and its panel controllers
// exchange over UDP in both directions. Every multi-byte field is little-endian:
//
//   offset 0  u8   version   always 0
//   offset 1  u8   flags     bits 0-1 size code n (each value is 1 << n bytes), bit 7 request
//                            (no value bytes follow), bits 2-6 zero
//   offset 2  u16  index     control index; 0 the unit's alive message, 0xFF00 and above
//                            version reports
//   offset 4  u16  length    value bytes that follow: count << n (a request: those asked for)
//   offset 6       values
//
// A datagram the console sends may hold several messages one after the other; one it
// receives is read as a single message, of which only the header and the first value count.
//
// Everything here is pure: it turns values into bytes and bytes into fields, takes no lock,
// touches no socket and allocates nothing. Any thread.
#pragma once

#include <cstdint>

class VALUETABLE;

constexpr int HWMSG_HEADERSIZE = 6;
constexpr uint8_t HWMSG_REQUEST = 0x80;
constexpr uint8_t HWMSG_SIZEMASK = 0x03;
constexpr int HWMSG_MAXSIZE = 4096;    // a longer message is refused, never sent
constexpr int HWDATAGRAM_MAX = 256;    // a unit buffer; a longer message leaves on its own
constexpr int HWDATAGRAM_EARLY = 128;  // a unit buffer this full leaves at once
constexpr int HWRECEIVE_MAX = 1023;    // the most of one received datagram that is read

// Writes the message (header, then count values of 1 << sizecode bytes from values) into
// out and returns its length; 0, nothing written, when it would exceed HWMSG_MAXSIZE or
// capacity. values may be null for count 0.
int encodehwmsg(uint8_t* out, int capacity, uint16_t index, int count, int sizecode,
                const void* values);
// The header-only request asking for count values of 1 << sizecode bytes: flags carry the
// request bit, length is count << sizecode. Writes HWMSG_HEADERSIZE bytes.
void encodehwrequest(uint8_t* out, uint16_t index, int count, int sizecode);

// A received datagram read as one message. Only the bytes received are ever read: a header
// whose length claims more than arrived gives the value bytes that did.
struct HWINPUT {
  uint8_t version = 0;
  uint8_t flags = 0;
  uint16_t index = 0;
  uint16_t length = 0;
  const uint8_t* values = nullptr;
  int valuebytes = 0;  // min(length, received - 6)

  bool request() const { return (flags & HWMSG_REQUEST) != 0; }
  int size() const { return 1 << (flags & HWMSG_SIZEMASK); }
  // The first value is there whole.
  bool hasvalue() const { return valuebytes >= size(); }
  // The first 16-bit value word for the traces: 0 for what did not arrive.
  uint16_t firstword() const;
  // The first value as a zeroed 32-bit integer holding its first min(size, 4) bytes
  // (little-endian). Only when hasvalue().
  int32_t raw() const;
};
// Reads the header; false when fewer than HWMSG_HEADERSIZE bytes were received.
bool readhwinput(const uint8_t* data, int received, HWINPUT& input);

// What the value encodings read besides the value.
struct HWENCODECONTEXT {
  int strips = 0;          // recorder strips (ORV/CHAN): the wrap of "Bc"
  bool scenemode = false;  // "T": the console state's scene mode
  int storemode = 0;       // "T": the console state's store mode
  int instance = 0;        // "T": the bound object's index in its array
  bool hasxpan = false;    // "Y": the bound object's parent has an XPAN member
  int xpan = 0;            // "Y": its value
  int xpanrange = 0;       //      and range
};

// The value of a 16-bit panel output before its encoding: v, or floor(v x factor + offset)
// when factor is not 0; then the table value at that index (clamped to the table) when a
// table is given. Integers beyond the 32-bit range saturate.
double hwoutscaled(int32_t value, double factor, double offset, const VALUETABLE* table);
// The 16-bit word (in the low bits) the format letter chooses for d (n = d truncated):
//   F  the count of table2's values <= n, with table2; else n
//   G  trunc(2 d) x 500
//   B  two digits: (n mod 100 div 10) << 8 | n mod 10, 0x1414 (blanks) below 0; "Bc" first
//      wraps n > 0 onto the strips (((n + m - 1) mod m) + 1), not without strips
//   T  scene mode off: two digits for 0..99, else blanks; on: instance 0 shows the mode code
//      of n (1 0x0A63, 2 0x0563, 3 0x0C75, else blanks) | 0x8080 in store mode 1, the
//      others two digits | 0x8080 in any store mode but 0
//   Y  "YL": 0 while XPAN stands at its top; "YR": 0 while it stands at 0; else n
//   any other letter or none: n
// In the digit words each byte is one display character: 0-9 digits, 0x14 blank, 0x80 the
// decimal point.
int32_t hwoutencode(const char* format, double d, const VALUETABLE* table2,
                    const HWENCODECONTEXT& context);
// The value bytes of a text display message into out (at least 14 bytes): the first pixel
// column centring n = min(length, 10) characters of 6 pixels on 64, p2, 0, p1, then the n
// characters. Returns n + 4.
int hwouttextbytes(uint8_t* out, const char* text, int32_t p1, int32_t p2);
