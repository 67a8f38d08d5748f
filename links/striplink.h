// The two devices beside the panel controllers: the display unit of group 6, which shows a
// 64 x 32 black-and-white picture above every recorder strip ("Image Send" sends them over
// TCP 9000, cut out of temp\vfd.bmp), and the touch controller of group 1, whose reports
// over TCP 9010 "Net Serial In" turns into pointer moves and left presses on the view shown
// on the touch screen. Both reach their unit at the panel network's address of the unit last
// seen alive in their group (VORTHANE::groupunit); the ports are moved by the port offset
// setting.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/vfdbmp.h"

class VORTHANE;
class WORKTHRD;
struct ROLECALL;
struct THREADROLES;

// ---- Strip pictures ----

constexpr uint16_t PORT_DISPLAYUNIT = 9000;
constexpr uint16_t PORT_TOUCHUNIT = 9010;
constexpr int GROUP_DISPLAYUNIT = 6;
constexpr int GROUP_TOUCHUNIT = 1;

constexpr int VFDPIXELS_SIZE = 25088;   // 98 blocks of 256 bytes
constexpr int STRIPBLOCK = 256;         // one strip: 32 rows of 8 bytes
constexpr int STRIPCHARS = 2048;        // one strip as sent: 64 columns of 32 characters
constexpr int STRIPS_MAX = 96;

// The two headers of a Windows bitmap file as read.
struct VFDBMPINFO {
  char type[2] = {};         // "BM"
  uint32_t filesize = 0;     // bfSize
  uint32_t offbits = 0;      // bfOffBits
  uint32_t headersize = 0;   // biSize
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitcount = 0;
  uint32_t sizeimage = 0;    // biSizeImage
};

// Reads the 14-byte file header and the 40-byte info header of file, then biSizeImage bytes
// from bfOffBits into buffer. True when both headers were read, the type is "BM",
// biSizeImage <= size and that many bytes were read; false leaves buffer as it was (the
// pixels are read into a copy first). info (may be null) gets the headers whenever they were
// read. Any thread; the file's position moves.
bool readvfdbmp(FILE* file, uint8_t* buffer, uint32_t size, VFDBMPINFO* info);

// The 2048 characters of strip (0..95) of the pixel buffer: 64 columns from left to right,
// each 32 characters '1' (set) or '0' from top to bottom; stored row k of the strip's block
// (byte offset (96 - strip) x 256) goes to position 31 - k. Pure.
void stripcharacters(const uint8_t* pixels, int strip, char* out);

// The terminator after strip i of n: "#\r\n" between strips from program version 1002 on,
// ".\r\n" after the last strip and after every strip with older versions.
const char* stripterminator(int strip, int count, int programversion);

// What the strip and touch links read outside their layer; written before the core's threads
// start (program start, test set-up), read by the threads without a lock.
struct STRIPHOOKS {
  // The program version, major x 1000 + minor (the -F switch sets another). 1002 and on:
  // "#" between strips, and the touch link's silence rule.
  std::atomic<int> programversion{1002};
  // Periods in milliseconds: "Image Send"'s longest wait, the touch link's silence (from
  // version 1002 on), its wait for data, its look while inactive, its look for a unit of
  // group 1, its pause after a reported connect failure; and the quiet time after the last
  // firmware job in which a connect failure is not reported.
  uint32_t imagewaitms = 3000;
  uint32_t silencems = 7500;
  uint32_t readwaitms = 1000;
  uint32_t inactivems = 1000;
  uint32_t nounitms = 500;
  uint32_t failpausems = 5000;
  uint32_t firmwarequietms = 30000;

  // The touch road (touchpress): moves the pointer to a desktop point and posts a left press
  // (down) or release at a point of the touch screen to the window of the view shown on it;
  // both hand the work to the GUI thread and never wait for it. Null: nothing. Net Serial In.
  void (*movecursor)(int x, int y) = nullptr;
  void (*postbutton)(int x, int y, bool down) = nullptr;
  // The left edge of the touch screen's monitor on the desktop. Null: 0.
  int (*screenleft)() = nullptr;
  // The Lumevard program's command mailslot (sendlumevardcommand when null).
  void (*lumevard)(const char* command) = nullptr;
};
extern STRIPHOOKS striphooks;

// The last firmware job's end (VORTHANE::firmware.lastjob, counter time; 0 while none ended
// without failures) keeps "Net Serial In" from reporting the controller it restarts.

// "Image Send": each wake (its event or 3 s) sends the strip pictures when a request is
// pending (corethreads.imagepending) and a unit of group 6 has been seen; a transfer that
// fails is asked for again.
unsigned imagesend(const ROLECALL& call);

// One transfer to the display unit of group 6, as "Image Send" makes it: false when the
// transfer must be asked for again (no unit, connect or send failure). The pixels of
// temp\vfd.bmp are read into the link's pixel buffer first (a file that cannot be read
// leaves the pixels of the last transfer). "Image Send" (tests: one thread).
bool sendstripimages(VORTHANE& core, WORKTHRD& thread);
// Clears the pixel buffer. Tests, while "Image Send" does not run.
void resetstripimage();

// ---- Touch reports ----

// The touch screen's size in points.
constexpr int TOUCH_WIDTH = 640;
constexpr int TOUCH_HEIGHT = 480;
constexpr int TOUCHBUFFER_SIZE = 8192;

// Parses the reports in buffer[0..length): bytes without bit 7 and 0xFF are skipped; a status
// byte with four more bytes behind it is one report, handed to report(x', y', touching)
// scaled to the 640 x 480 screen and turned by the sensor's mounting (upside down: as
// scaled; else 640 - x', 480 - y'). The unparsed rest (at most 4 bytes, a status byte and
// what follows it) is moved to the front; returns its length. Pure but for report.
template <class REPORT>
int parsetouch(uint8_t* buffer, int length, bool upsidedown, REPORT&& report) {
  int at = 0;
  for (;;) {
    while (at < length && ((buffer[at] & 0x80) == 0 || buffer[at] == 0xFF)) at++;
    if (length - at < 5) break;
    const uint8_t* r = buffer + at;
    const int x = (r[1] & 0x7F) * 128 + (r[2] & 0x7F);
    const int y = 0x3FFF - ((r[3] & 0x7F) * 128 + (r[4] & 0x7F));
    const int sx = (x * TOUCH_WIDTH) >> 14;
    const int sy = (y * TOUCH_HEIGHT) >> 14;
    const bool touching = (r[0] & 0x10) != 0;
    if (upsidedown)
      report(sx, sy, touching);
    else
      report(TOUCH_WIDTH - sx, TOUCH_HEIGHT - sy, touching);
    at += 5;
  }
  const int rest = length - at;
  for (int i = 0; i < rest; i++) buffer[i] = buffer[at + i];
  return rest;
}

// One touch report in points of the touch screen: moves the pointer there (the monitor's
// left edge added), posts a left press to the view shown on the touch screen on a new touch
// (the first touching report after a release or after more than 1 s without reports) and the
// left release at the last point when touching ends after a posted press; sends "HIDE" to
// the Lumevard program when more than 5 s passed since the last report, except on the
// capture page (page state 25). Net Serial In (tests: one thread).
void touchpress(int x, int y, bool down);
// Forgets the touch state (no report seen, no press posted). Tests.
void resettouch();

// The touch reader: "Net Serial In" (the core's role thread, started at the end of its
// initialisation) and its stop.
class SERIALRECV {
 public:
  // Stops the thread (its socket is shut down by the stop when it blocks) and clears the
  // active byte; the first step of the core's stop of its threads. Main window's thread.
  void stop(VORTHANE& core);
  // The body of "Net Serial In": connects to the touch controller while this instance is the
  // active one and a unit of group 1 is known, reads its reports and hands them to
  // touchpress; reconnects after a close, a failed receive or the silence time. Sets the
  // active byte as it starts.
  unsigned receive(VORTHANE& core, WORKTHRD& thread);

  std::atomic<uint8_t> active{0};
  std::atomic<int> socket{-1};
  std::atomic<uint32_t> attempts{0};  // connects tried since the thread started
};
extern SERIALRECV serialrecv;

// Installs "Image Send", "Net Serial In" and the serial stop hook. Before init.
void installstriplinks(THREADROLES& roles);
