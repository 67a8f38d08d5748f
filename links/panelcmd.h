// The panel controllers' text command service on TCP 9020 (moved by the port offset
// setting): the console asks a controller for its firmware identification, stops its panel
// application, writes or verifies its flash with a firmware image sent as hexadecimal text,
// and reboots it. Every exchange uses a connection of its own; commands end with "\n", a
// reply is read once (at most 100 bytes) and must begin with "OK". Every trace goes to trace
// channel 3.
//
// Threads: all calls block on the caller's thread (a panel's programming thread); each
// controller has its own CPanel.
#pragma once

#include <atomic>
#include <cstdint>

constexpr uint16_t PORT_PANELCOMMAND = 9020;
constexpr int PANELREPLY_MAX = 100;
constexpr int PANELCHUNK = 131072;  // file bytes per hexadecimal send

// What the command link waits for, and the sends it makes, for tests and benchmarks;
// written before a programming thread starts.
struct PANELCMDHOOKS {
  uint32_t connectms = 10000;  // the longest wait for a connection
  uint32_t rebootms = 10000;   // after "EXECUTE reboot"
  // A controller answers a command at once: a reply not there after as long as a connection
  // may take (10 s) is not coming.
  uint32_t replyms = 10000;
  // The result of a flash pass comes once the controller has written (or compared) what it
  // still held of the image, seconds after the last data; 60 s is more than any flash takes.
  uint32_t resultms = 60000;
  // The controller takes the image as fast as it writes its flash, never less than a chunk
  // in a few seconds: a send that moves nothing for 30 s is not going to.
  uint32_t sendms = 30000;
  // Called before each hexadecimal send with its length and the progress then. Null: none.
  void (*hexsend)(int length, float progress) = nullptr;
};
extern PANELCMDHOOKS panelcmdhooks;

// The hexadecimal text of n bytes: two upper-case characters per byte, high half first.
// out holds 2n characters (no terminator). Pure.
void hextext(const uint8_t* data, int n, char* out);

// The firmware identification of a FIRMWARE reply: its second word (after "OK" and blanks),
// at most size - 1 characters, terminated. Pure.
void firmwareword(const char* reply, char* out, int size);

// The blocking TCP socket of one exchange with a controller. Destroying it closes it.
class CPanelSocket {
 public:
  CPanelSocket() = default;
  virtual ~CPanelSocket();
  CPanelSocket(const CPanelSocket&) = delete;
  CPanelSocket& operator=(const CPanelSocket&) = delete;

  // Closes an open socket, creates a TCP socket and connects it to address:9020 (IPv4,
  // network byte order), waiting at most panelcmdhooks.connectms; false (closed) on a
  // failure or when the wait ends first.
  virtual bool Connect(uint32_t address);
  // Closes when open.
  virtual void Close();
  // One receive: bytes received, 0 when the peer closed, -1 on an error or when nothing came
  // within the reply wait (traced on channel 3: "[Panel <address> sent no reply within
  // <limit>]").
  virtual int Receive(char* buffer, int size);
  // Sends all of data: length, or -1 when it could not or when the controller took nothing
  // for panelcmdhooks.sendms ("[Panel <address> took no data within <limit>]").
  virtual int Send(const char* data, int length);

  bool isopen() const { return open != 0; }
  // The longest wait of the next receives (panelcmdhooks.replyms unless set).
  void setreplywait(uint32_t ms) { replywait = ms; }

 private:
  // Waits up to ms for events on the socket; false (errno ETIMEDOUT), traced "[Panel
  // <address> <what> within <limit>]" on channel 3, when the time ran out first.
  bool waitready(short events, uint32_t ms, const char* what);

  uint32_t replywait = panelcmdhooks.replyms;
  uint8_t open = 0;
  uint32_t peer = 0;
  int handle = -1;
};

// The client of one controller's command service.
class CPanel {
 public:
  CPanel() = default;
  virtual ~CPanel() = default;
  CPanel(const CPanel&) = delete;
  CPanel& operator=(const CPanel&) = delete;

  // Stores the address, clears the found flag, probes with ".\n", then asks "FIRMWARE\n":
  // the second word of its reply is the firmware identification ("[Find - firmware:%s]"),
  // the found flag is set. False after any failed exchange.
  virtual bool Find(uint32_t address);
  // The identification once found; null before.
  virtual const char* FirmwareName();
  // When found: "EXECUTE reboot\n" without a reply, "[Rebooting]", the reboot wait,
  // "[Reboot]".
  virtual void Reboot();
  // When found: writes (Program) or compares (Verify) the controller's flash with the image
  // file, keeping *progress (percent) up to date; true only when the whole file went out
  // and a result reply beginning with "OK" was read. False when not found or when the path
  // has 256 characters or more (nothing is done then).
  virtual bool Program(const char* path, std::atomic<float>* progress);
  virtual bool Verify(const char* path, std::atomic<float>* progress);

  // One exchange: connect, send text, and with a reply buffer one receive of at most size
  // - 1 bytes (terminated) that must begin with "OK".
  bool SimpleCommand(const char* text, char* reply, int size);

  bool found() const { return foundflag != 0; }

 private:
  // Takes the path and the progress target of a pass; false when not found or when the
  // path does not fit.
  bool keepimage(const char* path, std::atomic<float>* target);
  bool ProgramMain();
  bool VerifyMain();
  // The pass of both: verify selects the command and the texts.
  bool FlashMain(bool verify);

  uint32_t address = 0;
  char firmware[20] = {};
  char imagepath[256] = {};
  uint8_t foundflag = 0;
  std::atomic<float>* progress = nullptr;
};
