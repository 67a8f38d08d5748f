// The outside devices' drivers and the core threads that serve them: the monitor controller
// on a serial line ("Monitor Out"), the mic preamps over OSC on UDP ("Mic/Pre Engine Out",
// "Mic/Pre Engine In") and the video player over TCP ("Video Player Out"). installdevices
// puts their creators in the core's DEVICECREATORS and their bodies in its THREADROLES.
//
// The configured kinds, the monitor's port number and the two addresses are the Common values
// of the configuration (MonitorType, MonitorPort, MicPreType, MicPreIP, VideoType, VideoIP).
// The fixed ports (7011 received, 7010 and 36880 sent to) are moved by the port offset
// setting (platform/netif.h); the receive socket binds to the bind address setting.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/devices.h"
#include "links/serialport.h"

class VORTHANE;
class AOBJECT;
class WORKTHREADBASE;
struct THREADROLES;
struct ROLECALL;

// Installs the creators and the bodies of "Monitor Out", "Video Player Out", "Mic/Pre Engine
// Out" and "Mic/Pre Engine In". The program's (or a test's) thread, before the start.
void installdevices(VORTHANE& core);

// ---- Monitor controller ----

// The monitor object codes of the monitor description (the bindings' p1).
enum MONOBJ : int32_t {
  MONOBJ_SPEAKER_ON = 0,
  MONOBJ_LEVEL = 1,
  MONOBJ_MONITOR_MONO = 2,
  MONOBJ_INPUT_SOURCE = 5,
  MONOBJ_INPUT_TAPE = 6,
  MONOBJ_SPEAKER = 11,
};

// The monitor controller on a serial line (9600 baud, 8 data bits, no parity, two stop
// bits): keeps an image of the unit's state and sends it as a 7-byte state frame, or the
// level as a 6-byte level frame, on every accepted setvalue. setvalue runs on "Monitor Out"
// only, so the image has no lock; the frames go through the port's transmit ring.
class AUDIENT_MONITOR : public MONIFACE {
 public:
  AUDIENT_MONITOR() = default;
  ~AUDIENT_MONITOR() override;

  // Opens "COM<port>" (two stop bits, 9600 baud, two 10000-byte rings), enables it and
  // raises DTR; false when the port cannot be opened (its own trace).
  bool open(int port, THREADLIST& list = threadlist);
  int32_t setvalue(int32_t code, int32_t index, int32_t reserved, int32_t value,
                   int32_t waited) override;
  void stop() override { serial.setenabled(false); }

  // The frames of the image now; each writes size bytes (7 and 6).
  void stateframe(uint8_t out[7]) const;
  void levelframe(uint8_t out[6]) const;
  void sendstate();
  void sendlevel();

  STDSERIALPORT serial;

 private:
  int32_t speaker[6] = {};
  uint8_t speakerset = 0;
  uint8_t spare = 0;
  int32_t variant = 0;
  uint8_t tapeflag = 1;
  int32_t input = 1;
  uint8_t high = 1;
  int32_t mono = 0;
  uint8_t options[4] = {};
  int32_t level = 0;
  int32_t extras[2] = {};
};

// The creator: an AUDIENT_MONITOR on the configured port that sent its state frame once;
// null when the port cannot be opened or the version is not 1002 ("Incompatible software
// verison for Audient Monitor Interface").
MONIFACE* createmoniface(int version);

// "Monitor Out": each wake (or 1 s) passes every queued monitor binding's value to the
// device, through the binding's table when it has one.
unsigned monitorout(const ROLECALL& call);
// The value one monitor binding sends for the object's value: through its table, by the
// 'R' format the index of the nearest entry, else the entry at the value (truncated).
int32_t monitorvalue(const class SUBOBJECT_MONITOR& binding, int32_t value);

// ---- Mic preamps ----

// One "/GXSB/propvalue" report taken from a datagram.
struct OSCREPORT {
  char path[1024];    // the property path, cut to 1023 characters
  char tag = 0;       // 'F', 'T', 'i', 'd' or 'b'
  int32_t integer = 0;
  double real = 0.0;  // the value as a double ('F' 0, 'T' 1)
};

// Reads one datagram (a message or a bundle of messages) and calls report for each
// well-formed "/GXSB/propvalue" message, in order. Never reads past length; a malformed
// message is traced ("OSC invalid int packet", "OSC invalid double packet", "etc") or
// ignored. Returns the number of reports. Any thread.
int oscreadpacket(const uint8_t* data, int length, void (*report)(const OSCREPORT&, void*),
                  void* context);
// The key of a property path in the core's mic/pre path map: the path without "/GXSB/",
// every "/<digits>/" made "$/" with the digits as the next index (at most three kept,
// outermost first). False when the path is shorter than 6 characters or the key would
// exceed 1023 characters. Indexes above INT32_MAX read as INT32_MAX.
bool micprekey(const char* path, char* key, size_t size, int32_t indexes[3], int* count);
// Encodes one message: address, ",T", ",F" (tag 'T', 'F') or ",i" with the integer; the
// length, or -1 when it exceeds size or the limits (4093 bytes before the argument).
int oscmessage(uint8_t* out, size_t size, const char* address, char tag, int32_t integer);
// The set form of a preamp address: the last element's "g_" made "s_", or "s_" put in front
// of it. Into out (size bytes); false when it does not fit.
bool micpresetform(const char* address, char* out, size_t size);

// The mic preamps over OSC: sends parameters to UDP 7010 of the configured preamp address
// and applies the preamps' reports received on UDP 7011 to the console objects (change
// source EXTERN, so nothing goes back). Only datagrams from the configured address are taken;
// others are counted and traced once per sender. setvalue and keepalive on "Mic/Pre Engine
// Out", poll on "Mic/Pre Engine In"; the two use separate sockets.
class DSTAGE_MICPRE : public MICPREIFACE {
 public:
  // core: where reports are applied and channel 0 is set back. address: the preamps' IPv4
  // address (host order; 0: none, nothing sent or taken; 255.255.255.255, the start value when
  // none is stored: sent to the network's broadcast address, reports taken from any sender). The ports are the fixed ones as
  // moved by the port offset, or those given (tests; receive 0: any free port).
  DSTAGE_MICPRE(VORTHANE* core, uint32_t address);
  DSTAGE_MICPRE(VORTHANE* core, uint32_t address, uint16_t receiveport, uint16_t sendport);
  ~DSTAGE_MICPRE() override;

  int32_t setvalue(const char* format, int32_t type, int32_t channel, double value) override;
  void keepalive() override;
  bool poll(WORKTHRD& thread) override;

  // Applies one report to its console object; false when nothing was applied. The "Mic/Pre
  // Engine In" thread (tests: any one thread).
  bool apply(const OSCREPORT& report);
  // The port the receive socket is bound to (0: not bound).
  uint16_t receiveport() const { return boundport; }
  // Datagrams refused as not from the preamps. Any thread.
  uint32_t foreign() const { return foreigncount.load(std::memory_order_relaxed); }
  // Reports applied to an object. Any thread.
  uint32_t applied() const { return appliedcount.load(std::memory_order_relaxed); }

 private:
  bool send(const uint8_t* data, int length);
  void init(uint16_t receiveport, uint16_t sendport);

  VORTHANE* core;
  static constexpr uint32_t BROADCAST = 0xFFFFFFFFu;
  uint32_t preamp;  // host order
  uint16_t destport = 7010;
  uint16_t boundport = 0;
  int receivesocket = -1;
  int sendsocket = -1;
  char address[4096] = {};
  int addresslength = 0;
  // The senders already traced as foreign ("Mic/Pre Engine In" only).
  uint32_t traced[64] = {};
  int tracedcount = 0;
  std::atomic<uint32_t> foreigncount{0};
  std::atomic<uint32_t> appliedcount{0};
};

MICPREIFACE* createmicpreiface(int version);
// "Mic/Pre Engine Out": the keep-alive every 9 s and every queued mic/pre binding's value.
unsigned micpreout(const ROLECALL& call);
// "Mic/Pre Engine In": polls the device (each poll waits up to 100 ms for a datagram) until
// the stop.
unsigned micprein(const ROLECALL& call);

// ---- Video player ----

constexpr int PYXIS_COMMANDS = 18;
struct PYXISCOMMAND {
  uint32_t key;
  const char* group;
  const char* name;
};
extern const PYXISCOMMAND pyxisc_cmd_names[PYXIS_COMMANDS];

// The 36-byte command packet of a command number.
void pyxispacket(int32_t command, uint8_t out[36]);

// The video player over TCP (port 36880): one 36-byte packet per command, no answer. The
// connection is made by "Video Player Out" and again by a command sent while not connected;
// a close or reset by the player is seen before the next send. A connect waits, as a blocking
// connect does, until the player answers or the network gives up on it (a player that does
// not answer is given up after the system's own connect time-out, about two minutes); a stop
// of "Video Player Out" ends it at once. connect and sendcommand run on "Video Player Out"
// only; setvalue (from "Local Engine Out") only queues the command in order, under its own
// lock, so the engine never waits for the player.
class PYXIS_VIDPLAYER : public VIDIFACE {
 public:
  PYXIS_VIDPLAYER() = default;
  explicit PYXIS_VIDPLAYER(uint16_t port) : playerport(port) {}
  ~PYXIS_VIDPLAYER() override;

  bool connect(uint32_t address) override;
  int32_t sendcommand(int32_t command, double value) override;
  void setvalue(uint32_t key, int32_t value, bool flag) override;
  void sendqueued() override;
  bool commandname(int index, char* text, size_t size, uint32_t* key) override;

  bool isconnected() const { return connected; }
  // The thread that connects, set by "Video Player Out": a connect marks it blocking with
  // the socket watched, so that its stop shuts the socket down and the connect returns. Null
  // (a player used without the thread): nothing but the outcome ends a connect.
  WORKTHREADBASE* thread = nullptr;
  // Longest wait of one command for room in the connection: the player takes each command
  // at once, so one that has taken nothing for 10 s has stopped reading.
  uint32_t sendms = 10000;

 private:
  // Clears connected when the player has closed or reset the connection.
  void lookforclose();

  uint16_t playerport = 0;  // 0: 36880 moved by the port offset
  uint32_t address = 0;     // network byte order
  int sock = -1;
  bool connected = false;
  std::mutex keylock;  // the key queue
  static constexpr int KEYQUEUE = 256;
  int32_t keys[KEYQUEUE] = {};
  int keyfirst = 0;
  int keycount = 0;
};

VIDIFACE* createvidiface(int version);
// "Video Player Out": connects, then sends the commands of the queued video bindings and the
// queued key commands until the stop; closes the player at the end.
unsigned videoout(const ROLECALL& call);
