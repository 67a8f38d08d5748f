// The strip pictures, the touch reports, the panel command link and firmware programming:
// the pure rules, then the threads and clients against the scripted services of a panel
// unit on loopback (tests/peers/panel_services.py).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/corethreads.h"
#include "core/syslists.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "links/firmprog.h"
#include "links/panel.h"
#include "links/panelcmd.h"
#include "links/striplink.h"
#include "objects/consolestate.h"
#include "platform/netif.h"
#include "tests/panel/panelfixture.h"
#include "tests/striplink/servicespeer.h"
#include "tests/support/eventually.h"

using paneltest::address;
using paneltest::fakenow;
using paneltest::seconds;
using striptest::JSON;
using striptest::SERVICES;

namespace {

// ---- Bitmaps ----

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// A strip bitmap file: "BM", the two headers, then the pixels at offset 62 (a palette of
// two entries between), biSizeImage as given.
std::vector<uint8_t> bitmap(const std::vector<uint8_t>& pixels, uint32_t sizeimage) {
  std::vector<uint8_t> b(62 + pixels.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, uint32_t(62 + pixels.size()));
  put32(b, 10, 62);
  put32(b, 14, 40);
  put32(b, 18, 64);
  put32(b, 22, 392);
  b[26] = 1;
  b[28] = 1;
  put32(b, 34, sizeimage);
  std::copy(pixels.begin(), pixels.end(), b.begin() + 62);
  return b;
}

std::vector<uint8_t> pattern(uint32_t seed) {
  std::vector<uint8_t> p(VFDPIXELS_SIZE);
  for (auto& v : p) {
    seed = seed * 1103515245u + 12345u;
    v = uint8_t(seed >> 16);
  }
  return p;
}

void writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

FILE* memfile(std::vector<uint8_t>& bytes) {
  return fmemopen(bytes.data(), bytes.size(), "rb");
}

std::string strip(const std::vector<uint8_t>& pixels, int i) {
  char out[STRIPCHARS];
  stripcharacters(pixels.data(), i, out);
  return std::string(out, sizeof out);
}

// ---- What the touch road was handed ----

struct TOUCHRECORD {
  char kind;  // 'm' move, 'd' press, 'u' release, 'h' HIDE
  int x, y;
};
std::mutex touchlock;
std::vector<TOUCHRECORD> touches;

void recordmove(int x, int y) {
  std::lock_guard<std::mutex> g(touchlock);
  touches.push_back({'m', x, y});
}
void recordbutton(int x, int y, bool down) {
  std::lock_guard<std::mutex> g(touchlock);
  touches.push_back({down ? 'd' : 'u', x, y});
}
void recordlumevard(const char* command) {
  std::lock_guard<std::mutex> g(touchlock);
  if (std::strcmp(command, "HIDE") == 0) touches.push_back({'h', 0, 0});
}
int screenat1280() { return 1280; }

std::vector<TOUCHRECORD> taketouches() {
  std::lock_guard<std::mutex> g(touchlock);
  std::vector<TOUCHRECORD> out;
  out.swap(touches);
  return out;
}
std::string kinds(const std::vector<TOUCHRECORD>& r) {
  std::string s;
  for (const auto& t : r) s += t.kind;
  return s;
}

void resethooks() {
  striphooks.programversion.store(1002);
  striphooks.imagewaitms = 3000;
  striphooks.silencems = 7500;
  striphooks.readwaitms = 1000;
  striphooks.inactivems = 1000;
  striphooks.nounitms = 500;
  striphooks.failpausems = 5000;
  striphooks.firmwarequietms = 30000;
  striphooks.movecursor = recordmove;
  striphooks.postbutton = recordbutton;
  striphooks.screenleft = nullptr;
  striphooks.lumevard = recordlumevard;
  panelcmdhooks = PANELCMDHOOKS{};
  resettouch();
  resetstripimage();
  taketouches();
}

// The alive message of unit group.unit, through the panel input as "Hardware In" hands it.
void alive(VORTHANE& core, int group, int unit) {
  const uint8_t message[] = {0, 1, 0, 0, 2, 0, 1, 0};
  const std::string from = "127.10." + std::to_string(group) + "." + std::to_string(unit);
  hardwareinput(core, address(from.c_str()), message, sizeof message);
}

class STRIPFIXTURE : public paneltest::PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    ASSERT_NE(getcwd(oldcwd, sizeof oldcwd), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ::mkdir("temp", 0755);
    resethooks();
  }
  void TearDown() override {
    PANELFIXTURE::TearDown();
    resethooks();
    EXPECT_EQ(chdir(oldcwd), 0);
  }
  // A core whose threads run ("Image Send" and "Net Serial In" among them), this instance
  // the active one; no console.
  VORTHANE& run() {
    makecore(true, false);
    return *core;
  }
  void request() {
    core->corethreads.imagepending.store(1);
    core->corethreads.imageevent.set();
  }
  bool haserror(int code) {
    LISTROW rows[100];
    const int n = core->errorlist.copyrows(0, 100, rows, nullptr);
    for (int i = 0; i < n; i++)
      if (rows[i].code == code) return true;
    return false;
  }
  char oldcwd[4096] = {};
};

}  // namespace

// ---- Pure rules ----

TEST(StripRules, BitmapReaderTakesOnlyAWholeBmWithinTheBuffer) {
  const std::vector<uint8_t> pixels = pattern(7);
  struct CASE {
    const char* what;
    std::vector<uint8_t> file;
    bool read;
  };
  std::vector<uint8_t> nottype = bitmap(pixels, VFDPIXELS_SIZE);
  nottype[1] = 'A';
  std::vector<uint8_t> cut = bitmap(pixels, VFDPIXELS_SIZE);
  cut.resize(cut.size() - 1);
  std::vector<CASE> cases = {
      {"whole", bitmap(pixels, VFDPIXELS_SIZE), true},
      {"shorter image", bitmap(pixels, 256), true},
      {"image above the buffer", bitmap(pixels, VFDPIXELS_SIZE + 1), false},
      {"not BM", nottype, false},
      {"pixels cut off", cut, false},
      {"headers cut off", std::vector<uint8_t>(nottype.begin(), nottype.begin() + 53), false},
  };
  for (CASE& c : cases) {
    std::vector<uint8_t> buffer(VFDPIXELS_SIZE, 0xAA);
    FILE* f = memfile(c.file);
    ASSERT_NE(f, nullptr);
    VFDBMPINFO info;
    EXPECT_EQ(readvfdbmp(f, buffer.data(), VFDPIXELS_SIZE, &info), c.read) << c.what;
    std::fclose(f);
    if (c.read) {
      EXPECT_EQ(std::memcmp(buffer.data(), pixels.data(), info.sizeimage), 0) << c.what;
    } else {
      EXPECT_EQ(buffer, std::vector<uint8_t>(VFDPIXELS_SIZE, 0xAA)) << c.what << ": untouched";
    }
  }
}

TEST(StripRules, ColumnsRunTopDownFromTheLastStoredRow) {
  std::vector<uint8_t> pixels(VFDPIXELS_SIZE, 0);
  // Strip 2's block lies at (96 - 2) x 256: pixel (column 9, stored row 3) and (63, 31).
  uint8_t* block = pixels.data() + 94 * 256;
  block[1 + 8 * 3] = 0x80 >> 1;
  block[7 + 8 * 31] = 0x01;
  const std::string s = strip(pixels, 2);
  ASSERT_EQ(s.size(), 2048u);
  EXPECT_EQ(s.find('1'), size_t(9 * 32 + 31 - 3));
  EXPECT_EQ(s.rfind('1'), size_t(63 * 32 + 0));
  EXPECT_EQ(std::count(s.begin(), s.end(), '1'), 2);
  EXPECT_EQ(strip(pixels, 1), std::string(2048, '0'));
}

TEST(StripRules, TerminatorsByProgramVersion) {
  EXPECT_STREQ(stripterminator(0, 24, 1002), "#\r\n");
  EXPECT_STREQ(stripterminator(22, 24, 1005), "#\r\n");
  EXPECT_STREQ(stripterminator(23, 24, 1002), ".\r\n");
  EXPECT_STREQ(stripterminator(0, 24, 1001), ".\r\n");
  EXPECT_STREQ(stripterminator(0, 1, 1002), ".\r\n");
}

TEST(TouchRules, ReportsScaledTurnedSplitAndGarbageSkipped) {
  struct REPORT {
    int x, y;
    bool down;
    bool operator==(const REPORT&) const = default;
  };
  auto parseall = [](const std::vector<uint8_t>& bytes, bool upside, size_t step) {
    std::vector<REPORT> out;
    uint8_t buffer[TOUCHBUFFER_SIZE];
    int buffered = 0;
    for (size_t at = 0; at < bytes.size(); at += step) {
      const size_t n = std::min(step, bytes.size() - at);
      std::memcpy(buffer + buffered, bytes.data() + at, n);
      buffered = parsetouch(buffer, buffered + int(n), upside,
                            [&](int x, int y, bool d) { out.push_back({x, y, d}); });
      EXPECT_LE(buffered, 4);
    }
    return out;
  };
  const std::vector<uint8_t> one = {0x90, 0x40, 0x00, 0x40, 0x00};
  EXPECT_EQ(parseall(one, false, 5), (std::vector<REPORT>{{320, 241, true}}));
  EXPECT_EQ(parseall(one, true, 5), (std::vector<REPORT>{{320, 239, true}}));
  // Garbage before, between and after; a 0xFF is no status; a release; split anywhere.
  const std::vector<uint8_t> stream = {0x00, 0x7F, 0xFF, 0x90, 0x40, 0x00, 0x40, 0x00,
                                       0x12, 0x80, 0x00, 0x00, 0x7F, 0x7F, 0x05};
  const std::vector<REPORT> expect = {{320, 241, true}, {640, 480, false}};
  for (size_t step : {1, 2, 3, 4, 7, 15}) EXPECT_EQ(parseall(stream, false, step), expect) << step;
}

class TouchPress : public STRIPFIXTURE {};

TEST_F(TouchPress, NewTouchesPressReleasesLetGoAndHideAfterAPause) {
  striphooks.screenleft = screenat1280;
  // The first report ever counts as after a long pause: press and HIDE.
  touchpress(320, 241, true);
  auto r = taketouches();
  EXPECT_EQ(kinds(r), "mdh");
  EXPECT_EQ(r[0].x, 1600);
  EXPECT_EQ(r[1].x, 320);
  EXPECT_EQ(r[1].y, 241);
  // Within 1 s: the pointer moves only.
  fakenow += seconds(0.5);
  touchpress(330, 250, true);
  EXPECT_EQ(kinds(taketouches()), "m");
  // Touching ends: one release at the last point; the next touch presses again.
  fakenow += seconds(0.1);
  touchpress(331, 251, false);
  r = taketouches();
  EXPECT_EQ(kinds(r), "um");
  EXPECT_EQ(r[0].x, 330);
  EXPECT_EQ(r[0].y, 250);
  fakenow += seconds(0.1);
  touchpress(100, 100, true);
  EXPECT_EQ(kinds(taketouches()), "md");
  // A release without a press posted lets nothing go.
  fakenow += seconds(0.1);
  touchpress(100, 100, false);
  fakenow += seconds(0.1);
  touchpress(100, 100, false);
  EXPECT_EQ(kinds(taketouches()), "umm");
  // After 6 s without reports: HIDE, but not on the capture page.
  fakenow += seconds(6);
  consolestate.page.store(25);
  touchpress(10, 10, true);
  EXPECT_EQ(kinds(taketouches()), "md");
  consolestate.page.store(0);
  fakenow += seconds(6);
  touchpress(10, 10, true);
  // Still touching after a pause: the old press is let go before the new one.
  EXPECT_EQ(kinds(taketouches()), "mudh");
}

// ---- Strip pictures to the display unit ----

class StripImagePeerMT : public STRIPFIXTURE {};

TEST_F(StripImagePeerMT, TwentyFourStripsInOneConnectionThenTheOldFormat) {
  workingconfig.recorderchannels = 24;
  const std::vector<uint8_t> pixels = pattern(11);
  writefile("temp/vfd.bmp", bitmap(pixels, VFDPIXELS_SIZE));
  SERVICES peer;
  ASSERT_TRUE(peer.start(6, 5, offset));
  VORTHANE& c = run();
  alive(c, 6, 5);
  request();
  JSON image = peer.waitrecord("image")["image"];
  ASSERT_EQ(image.kind, JSON::OBJECT);
  EXPECT_EQ(image["header"].text, "IMAGE 1");
  EXPECT_TRUE(image["crlf"].flag);
  EXPECT_EQ(image["faults"].size(), 0u);
  std::string items;
  for (const JSON& i : image["items"].items) items += i.text;
  std::string expect;
  for (int i = 0; i < 24; i++) expect += i < 23 ? "B#" : "B.";
  EXPECT_EQ(items, expect);
  ASSERT_EQ(image["blocks"].size(), 24u);
  for (int i = 0; i < 24; i++) EXPECT_EQ(image["blocks"][i].text, strip(pixels, i)) << i;

  // Version 1001: "." after every strip.
  striphooks.programversion.store(1001);
  request();
  image = peer.waitrecord("image")["image"];
  items.clear();
  for (const JSON& i : image["items"].items) items += i.text;
  expect.clear();
  for (int i = 0; i < 24; i++) expect += "B.";
  EXPECT_EQ(items, expect);
}

TEST_F(StripImagePeerMT, MissingAndOversizedPicturesAndAUnitSeenLate) {
  workingconfig.recorderchannels = 3;
  striphooks.imagewaitms = 50;
  SERVICES peer;
  ASSERT_TRUE(peer.start(6, 9, offset));
  VORTHANE& c = run();
  // No unit of group 6 yet: the request waits, and goes out after its first alive message.
  request();
  ASSERT_TRUE(peer.sync());
  EXPECT_TRUE(peer.all("image").empty());
  alive(c, 6, 9);
  // No picture file: frames without pixels.
  JSON image = peer.waitrecord("image")["image"];
  std::string items;
  for (const JSON& i : image["items"].items) items += i.text;
  EXPECT_EQ(items, "##.");
  EXPECT_NE(nettest::traced().find("Can't open temp\\vfd.bmp"), std::string::npos);

  const std::vector<uint8_t> first = pattern(3);
  writefile("temp/vfd.bmp", bitmap(first, VFDPIXELS_SIZE));
  request();
  image = peer.waitrecord("image")["image"];
  ASSERT_EQ(image["blocks"].size(), 3u);
  EXPECT_EQ(image["blocks"][2].text, strip(first, 2));
  // biSizeImage one byte above the buffer: not read, the previous pixels go out again.
  writefile("temp/vfd.bmp", bitmap(pattern(4), VFDPIXELS_SIZE + 1));
  request();
  image = peer.waitrecord("image")["image"];
  ASSERT_EQ(image["blocks"].size(), 3u);
  for (int i = 0; i < 3; i++) EXPECT_EQ(image["blocks"][i].text, strip(first, i)) << i;
}

TEST_F(StripImagePeerMT, ARefusedTransferIsReportedAndRetried) {
  workingconfig.recorderchannels = 2;
  striphooks.imagewaitms = 50;
  writefile("temp/vfd.bmp", bitmap(pattern(5), VFDPIXELS_SIZE));
  SERVICES peer;
  ASSERT_TRUE(peer.start(6, 2, offset));
  peer.command("refuse 9000 on");
  ASSERT_TRUE(peer.sync());
  VORTHANE& c = run();
  alive(c, 6, 2);
  request();
  ASSERT_TRUE(eventually([&] { return haserror(3); }, 10000));
  peer.command("refuse 9000 off");
  // Asked for again by the failure itself: no new request.
  JSON image = peer.waitrecord("image")["image"];
  EXPECT_EQ(image["blocks"].size(), 2u);
}

// ---- Touch controller ----

class TouchPeerMT : public STRIPFIXTURE {};

TEST_F(TouchPeerMT, ReportsBecomePressesAndSilenceOrACloseReconnects) {
  SERVICES peer;
  ASSERT_TRUE(peer.start(1, 4, offset));
  VORTHANE& c = run();
  alive(c, 1, 4);
  ASSERT_FALSE(peer.waitrecord("touch", [](const JSON& j) {
                      return j["touch"].text == "connected";
                    }).kind == JSON::NONE);
  // One report split over two sends, with garbage before it.
  peer.command("touch 00FF9040");
  peer.command("touch 004000");
  ASSERT_TRUE(eventually([] {
    std::lock_guard<std::mutex> g(touchlock);
    return touches.size() >= 2;
  }));
  std::vector<TOUCHRECORD> r = taketouches();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[1].kind, 'd');
  EXPECT_EQ(r[1].x, 320);
  EXPECT_EQ(r[1].y, 241);
  // Released: the press is let go.
  peer.command("touch 8040004000");
  ASSERT_TRUE(eventually([] {
    std::lock_guard<std::mutex> g(touchlock);
    return !touches.empty() && touches.front().kind == 'u';
  }));
  // 8 s without data: the link is dropped and made again.
  fakenow += seconds(8);
  EXPECT_NE(peer.waitrecord("touch", [](const JSON& j) { return j["touch"].text == "closed"; })
                .kind,
            JSON::NONE);
  EXPECT_NE(peer.waitrecord("touch",
                            [](const JSON& j) { return j["touch"].text == "connected"; })
                .kind,
            JSON::NONE);
  // Closed by the controller: made again.
  peer.command("touchclose");
  EXPECT_NE(peer.waitrecord("touch",
                            [](const JSON& j) { return j["touch"].text == "connected"; })
                .kind,
            JSON::NONE);
}

TEST_F(TouchPeerMT, AnUnreachableControllerIsReportedExceptRightAfterAFirmwareJob) {
  striphooks.failpausems = 50;
  striphooks.silencems = 50;
  SERVICES peer;
  ASSERT_TRUE(peer.start(1, 6, offset));
  peer.command("refuse 9010 on");
  ASSERT_TRUE(peer.sync());
  // A firmware job just ended: failures go unreported.
  VORTHANE& c = run();
  c.firmware.lastjob.store(fakenow.load());
  alive(c, 1, 6);
  ASSERT_TRUE(eventually([] { return serialrecv.attempts.load() >= 3; }, 10000));
  EXPECT_FALSE(haserror(2));
  EXPECT_EQ(nettest::traced().find("Can't connect"), std::string::npos);
  // 31 s later: reported.
  fakenow += seconds(31);
  ASSERT_TRUE(eventually([&] { return haserror(2); }, 10000));
  EXPECT_NE(nettest::traced().find("Can't connect to touchscreen 111"), std::string::npos);
  // The controller is back: connected.
  peer.command("refuse 9010 off");
  EXPECT_NE(peer.waitrecord("touch",
                            [](const JSON& j) { return j["touch"].text == "connected"; })
                .kind,
            JSON::NONE);
}

// ---- Panel command link ----

TEST(PanelCommandRules, HexTextAndTheFirmwareWord) {
  const uint8_t bytes[] = {0x0A, 0xF3, 0x00, 0xFF};
  char out[8];
  hextext(bytes, 4, out);
  EXPECT_EQ(std::string(out, 8), "0AF300FF");
  char word[20];
  firmwareword("OK 2.1.3.7 x", word, sizeof word);
  EXPECT_STREQ(word, "2.1.3.7");
  firmwareword("OK", word, sizeof word);
  EXPECT_STREQ(word, "");
  firmwareword("OK 0123456789012345678901234", word, sizeof word);
  EXPECT_STREQ(word, "0123456789012345678");
}

class PanelCommandPeer : public STRIPFIXTURE {
 protected:
  void SetUp() override {
    STRIPFIXTURE::SetUp();
    tracemask = 1 | 8;
  }
  uint32_t unit() { return address("127.10.4.7"); }
  std::string image(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = uint8_t(i * 7 + (i >> 9));
    const std::string path = folder + "/image.bin";
    writefile(path, bytes);
    return path;
  }
  std::vector<uint8_t> readback(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
  }
};

struct SEND {
  int length;
  float progress;
};
std::vector<SEND> hexsends;
void recordsend(int length, float progress) { hexsends.push_back({length, progress}); }

TEST_F(PanelCommandPeer, FindTakesTheIdentificationAndRefusesABadReply) {
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  CPanel panel;
  EXPECT_EQ(panel.FirmwareName(), nullptr);
  ASSERT_TRUE(panel.Find(unit()));
  EXPECT_STREQ(panel.FirmwareName(), "2.1.3.7");
  EXPECT_EQ(peer.waitrecord("command")["command"].text, ".");
  EXPECT_EQ(peer.waitrecord("command")["command"].text, "FIRMWARE");
  peer.command("firmware ERR");
  ASSERT_TRUE(peer.sync());
  EXPECT_FALSE(panel.Find(unit()));
  EXPECT_EQ(panel.FirmwareName(), nullptr);
  EXPECT_NE(nettest::traced().find("[simple command - bad result:ERR]"), std::string::npos);
  // Not found: nothing is programmed.
  std::atomic<float> progress{0};
  EXPECT_FALSE(panel.Program(image(10).c_str(), &progress));
}

TEST_F(PanelCommandPeer, ProgrammingSendsTheImageAsHexInChunks) {
  const std::string dump = folder + "/dump";
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset, dump));
  const std::string path = image(300000);
  hexsends.clear();
  panelcmdhooks.hexsend = recordsend;
  CPanel panel;
  ASSERT_TRUE(panel.Find(unit()));
  std::atomic<float> progress{-1};
  EXPECT_TRUE(panel.Program(path.c_str(), &progress));
  EXPECT_FLOAT_EQ(progress.load(), 100.0f);
  ASSERT_EQ(hexsends.size(), 3u);
  EXPECT_EQ(hexsends[0].length, 262144);
  EXPECT_EQ(hexsends[1].length, 262144);
  EXPECT_EQ(hexsends[2].length, 2 * (300000 - 262144));
  EXPECT_NEAR(hexsends[0].progress, 0.0, 0.01);
  EXPECT_NEAR(hexsends[1].progress, 43.69, 0.01);
  EXPECT_NEAR(hexsends[2].progress, 87.38, 0.01);
  JSON flash = peer.waitrecord("flash");
  EXPECT_EQ(flash["flash"].text, "FLASHWRITE /dev/mtd1 0");
  EXPECT_EQ(flash["hexchars"].integer(), 600000);
  EXPECT_TRUE(flash["upper"].flag);
  EXPECT_EQ(flash["trailing"].integer(), 0);
  EXPECT_NE(peer.waitrecord("command", [](const JSON& j) {
                  return j["command"].text == "PRINT Programming Complete";
                }).kind,
            JSON::NONE);
  EXPECT_EQ(readback(dump + ".0"), readback(path));
  const std::string t = nettest::traced();
  EXPECT_NE(t.find("[ProgramMain - READ pos:262144 n:37856]"), std::string::npos);
  EXPECT_NE(t.find("[ProgramMain - result:OK done"), std::string::npos);
}

TEST_F(PanelCommandPeer, AnImageThatCannotBeOpenedWritesNothing) {
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  CPanel panel;
  ASSERT_TRUE(panel.Find(unit()));
  std::atomic<float> progress{0};
  // A folder stands where the image should be.
  const std::string folderimage = folder + "/temp";
  EXPECT_FALSE(panel.Verify(folderimage.c_str(), &progress));
  ASSERT_NE(peer.waitrecord("command", [](const JSON& j) {
                  return j["command"].text == "PRINT Verify Complete";
                }).kind,
            JSON::NONE);
  for (const JSON& j : peer.all("command"))
    EXPECT_EQ(j["command"].text.rfind("FLASH", 0), std::string::npos) << j["command"].text;
  EXPECT_NE(nettest::traced().find("[VerifyMain - Verify can not open " + folderimage),
            std::string::npos);
}

// A controller found that then refuses every connection: the pass traces the refused
// killpan and the missing connection, sends no command and no image, and still tries to end
// the pass.
TEST_F(PanelCommandPeer, AControllerThatRefusesTheConnectionGetsNoImage) {
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  CPanel panel;
  ASSERT_TRUE(panel.Find(unit()));
  peer.command("refuse 9020 on");
  ASSERT_TRUE(peer.sync());
  nettest::cleartrace();
  std::atomic<float> progress{0};
  EXPECT_FALSE(panel.Program(image(1000).c_str(), &progress));
  const std::string t = nettest::traced();
  EXPECT_NE(t.find("[ProgramMain - could not execute killpan]\n"
                   "[ProgramMain - can not create socket]\n"
                   "[simple command - send:PRINT Programming Complete\n]\n"
                   "[simple command - could not create socket\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("can not issue"), std::string::npos) << t;
  EXPECT_EQ(t.find("READ pos"), std::string::npos) << t;
  EXPECT_EQ(t.find("send ERROR"), std::string::npos) << t;
  EXPECT_EQ(progress.load(), 0.0f);
}

// A controller that takes the connection into its backlog and then neither answers nor
// reads: a socket bound and listening on the unit's command port, never accepting.
struct DEAFUNIT {
  int fd = -1;
  explicit DEAFUNIT(uint32_t address) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096;  // what it takes in before the sender's buffer fills
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(plat::netport(PORT_PANELCOMMAND));
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
  }
  ~DEAFUNIT() { ::close(fd); }
};

// Every wait on the controller has its limit: a reply that does not come, data the
// controller does not take, a pass result that does not come. Each ends the exchange as a
// failure with the controller and the wait named.
TEST_F(PanelCommandPeer, AControllerThatDoesNotAnswerEndsEachWaitAtItsLimit) {
  panelcmdhooks.replyms = 80;
  panelcmdhooks.sendms = 60;
  {
    DEAFUNIT deaf(unit());
    CPanel panel;
    EXPECT_FALSE(panel.Find(unit()));  // "." wants no reply, FIRMWARE does
    EXPECT_NE(nettest::traced().find("[Panel 127.10.4.7 sent no reply within 80 ms]\n"
                                     "[simple command - socket error]\n"),
              std::string::npos)
        << nettest::traced();
    // Data it does not take: the send gives up once nothing moved for the send wait.
    CPanelSocket s;
    ASSERT_TRUE(s.Connect(unit()));
    const std::string text(8 << 20, 'A');
    EXPECT_EQ(s.Send(text.data(), int(text.size())), -1);
    EXPECT_NE(nettest::traced().find("[Panel 127.10.4.7 took no data within 60 ms]\n"), std::string::npos);
  }
  // A controller that takes the pass but sends no result: the result's own wait.
  nettest::cleartrace();
  panelcmdhooks.resultms = 100;
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  peer.command("result SILENT");
  ASSERT_TRUE(peer.sync());
  CPanel panel;
  ASSERT_TRUE(panel.Find(unit()));
  std::atomic<float> progress{0};
  EXPECT_FALSE(panel.Program(image(1000).c_str(), &progress));
  EXPECT_NE(nettest::traced().find("[ProgramMain - Programming loop done]\n"
                                   "[Panel 127.10.4.7 sent no reply within 100 ms]\n"),
            std::string::npos)
      << nettest::traced();
  EXPECT_NE(peer.waitrecord("command", [](const JSON& j) {
                  return j["command"].text == "PRINT Programming Complete";
                }).kind,
            JSON::NONE)
      << "the pass is ended all the same";
}

// ---- Firmware threads ----

class FirmwarePeerMT : public PanelCommandPeer {
 protected:
  void SetUp() override {
    PanelCommandPeer::SetUp();
    panelcmdhooks.rebootms = 20;
  }
  // Runs the record's thread to its end.
  void runrecord(FIRMPANELRECORD& r) {
    ASSERT_TRUE(r.prog.thread.start(&r.prog, &FIRMPROGRUN::run, threadlist, "Firmware Update 4.7"));
    ASSERT_TRUE(eventually([&] { return r.prog.thread.finished(); }, 20000));
    threadlist.remove(&r.prog.thread);
  }
};

FIRMPANELRECORD* watched = nullptr;
std::vector<int> seenstates;
void recordstate(int, float) { seenstates.push_back(watched->readstate(nullptr)); }

TEST_F(FirmwarePeerMT, AnUpdateProgramsRebootsAndEndsConnected) {
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  FIRMPANELRECORD r;
  r.mode = FIRMMODE_UPDATE;
  r.address = unit();
  std::snprintf(r.path, sizeof r.path, "%s", image(1000).c_str());
  watched = &r;
  seenstates.clear();
  panelcmdhooks.hexsend = recordstate;
  runrecord(r);
  EXPECT_EQ(seenstates, std::vector<int>{FIRM_PROGRAMMING});
  EXPECT_EQ(r.connected.load(), 1);
  EXPECT_EQ(r.failed.load(), 0);
  EXPECT_EQ(r.readstate(nullptr), 0);  // deleted
  const std::string t = nettest::traced();
  EXPECT_NE(t.find("Communicating with 127.10.4.7"), std::string::npos);
  const size_t rebooting = t.find("[Rebooting]");
  ASSERT_NE(rebooting, std::string::npos);
  EXPECT_NE(t.find("[Reboot]", rebooting), std::string::npos);
  EXPECT_NE(peer.waitrecord("command", [](const JSON& j) {
                  return j["command"].text == "EXECUTE reboot";
                }).kind,
            JSON::NONE);
}

// The job table's entry of the panel being programmed: the progress page reads the state
// through it while the write runs; once the thread is done the entry has no object.
FWPANEL* watchedentry = nullptr;
void recordentrystate(int, float) {
  float progress = -1;
  seenstates.push_back(watchedentry->programstate(&progress));
}

TEST_F(FirmwarePeerMT, TheJobEntryReadsThePanelsProgrammingWhileItRuns) {
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  FWPANEL entry;
  entry.mode = FWMODE_UPDATE;
  const uint32_t a = unit();
  std::memcpy(entry.address, &a, sizeof entry.address);
  entry.path = image(1000);
  entry.selected = 1;
  watchedentry = &entry;
  seenstates.clear();
  panelcmdhooks.hexsend = recordentrystate;
  EXPECT_EQ(programjobpanel(entry, nullptr), 0u);
  EXPECT_EQ(seenstates, std::vector<int>{FIRM_PROGRAMMING});
  EXPECT_EQ(entry.programstate(nullptr), 0);
  EXPECT_EQ(entry.failed.load(), 0);
  EXPECT_EQ(entry.connected.load(), 1);
}

TEST_F(FirmwarePeerMT, AFailedVerifyARefusedControllerAndAMissingImageEndFailed) {
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  peer.command("result CLOSE");
  ASSERT_TRUE(peer.sync());
  {
    FIRMPANELRECORD r;
    r.mode = FIRMMODE_VERIFY;
    r.address = unit();
    std::snprintf(r.path, sizeof r.path, "%s", image(1000).c_str());
    runrecord(r);
    EXPECT_EQ(r.connected.load(), 1);
    EXPECT_EQ(r.failed.load(), 1);
    EXPECT_EQ(nettest::traced().find("[Rebooting]"), std::string::npos);
    EXPECT_NE(nettest::traced().find("[VerifyMain - Verify result receive ERROR]"),
              std::string::npos);
  }
  {
    // The image is gone.
    FIRMPANELRECORD r;
    r.mode = FIRMMODE_OVERWRITE;
    r.address = unit();
    std::snprintf(r.path, sizeof r.path, "%s/none.bin", folder.c_str());
    runrecord(r);
    EXPECT_EQ(r.connected.load(), 1);
    EXPECT_EQ(r.failed.load(), 1);
    EXPECT_EQ(r.readstate(nullptr), 0);
  }
  {
    // No command service.
    peer.command("refuse 9020 on");
    ASSERT_TRUE(peer.sync());
    FIRMPANELRECORD r;
    r.mode = FIRMMODE_UPDATE;
    r.address = unit();
    std::snprintf(r.path, sizeof r.path, "%s", image(1000).c_str());
    runrecord(r);
    EXPECT_EQ(r.connected.load(), 0);
    EXPECT_EQ(r.failed.load(), 1);
    EXPECT_EQ(r.readstate(nullptr), 0);
  }
  EXPECT_EQ(nettest::traced().find("[Rebooting]"), std::string::npos);
}

// The result reply after a flash pass decides the pass like every reply: one that does not
// begin with "OK" fails the panel (no reboot after a write), and is still traced.
TEST_F(FirmwarePeerMT, AResultReplyNotBeginningWithOkFailsThePanel) {
  struct CASE {
    int mode;
    const char* result;
    uint8_t failed;
    const char* resulttrace;
    bool rebooted;
  };
  const CASE cases[] = {
      {FIRMMODE_UPDATE, "OK done", 0, "[ProgramMain - result:OK done", true},
      {FIRMMODE_UPDATE, "ERR write", 1, "[ProgramMain - result:ERR write", false},
      {FIRMMODE_VERIFY, "OK same", 0, "[VerifyMain - Verify result:OK same\n", false},
      {FIRMMODE_VERIFY, "ERR differs at 12", 1, "[VerifyMain - Verify result:ERR differs at 12\n", false},
  };
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  const std::string path = image(1000);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.result);
    peer.command(std::string("result ") + c.result);
    ASSERT_TRUE(peer.sync());
    nettest::cleartrace();
    FIRMPANELRECORD r;
    r.mode = c.mode;
    r.address = unit();
    std::snprintf(r.path, sizeof r.path, "%s", path.c_str());
    runrecord(r);
    EXPECT_EQ(r.connected.load(), 1);
    EXPECT_EQ(r.failed.load(), c.failed);
    const std::string t = nettest::traced();
    EXPECT_NE(t.find(c.resulttrace), std::string::npos) << t;
    EXPECT_EQ(t.find("[Rebooting]") != std::string::npos, c.rebooted) << t;
  }
}

// An image path longer than the command link keeps (255 characters) is refused whole: cut
// short it would name another file, here one that exists.
TEST_F(FirmwarePeerMT, AnImagePathTooLongIsRefusedNotCutShort) {
  SERVICES peer;
  ASSERT_TRUE(peer.start(4, 7, offset));
  const std::string base = folder + "/";
  ASSERT_LT(base.size(), 200u);
  const std::string name(258 - base.size(), 'i');
  const std::string full = base + name;  // 258 characters
  const std::string cut = full.substr(0, 255);
  {
    std::ofstream(full, std::ios::binary) << "image";
    std::ofstream(cut, std::ios::binary) << "other";
  }
  FIRMPANELRECORD r;
  r.mode = FIRMMODE_UPDATE;
  r.address = unit();
  std::snprintf(r.path, sizeof r.path, "%s", full.c_str());
  ASSERT_EQ(std::strlen(r.path), 258u);
  runrecord(r);
  EXPECT_EQ(r.connected.load(), 1);
  EXPECT_EQ(r.failed.load(), 1);
  EXPECT_EQ(r.readstate(nullptr), 0);
  // The controller heard the probe and FIRMWARE, then nothing until the next exchange.
  EXPECT_EQ(peer.waitrecord("command")["command"].text, ".");
  EXPECT_EQ(peer.waitrecord("command")["command"].text, "FIRMWARE");
  CPanel next;
  ASSERT_TRUE(next.Find(unit()));
  EXPECT_EQ(peer.waitrecord("command")["command"].text, ".");
  EXPECT_EQ(nettest::traced().find("[Rebooting]"), std::string::npos);
}
