// General-purpose I/O: the digital I/O board behind an in-process server library. The class
// identifier of the server is the name of the first sub-key of HKCU "Software\Korvo AV
// Tesk\NidaqServers"; its library is the default value of HKCU
// "Software\Classes\CLSID\<class identifier>\InprocServer32". The library exports one C
// creator (GPIOSERVER_CREATOR) that answers the GPIOSERVER interface by its identifier.
// GPNIDAQ, the core's GPIO, drives the board through it. Two core threads serve it: "GPIO In"
// polls every input channel every 30 ms and passes each changed bit to the console objects
// bound to it; "GPIO Out" writes an output channel whenever a bound object changes. Both
// are active low: a bit read as 0 is an active input, a set output bit is written as 0.
//
// Threads: each thread opens, uses and closes its own channels; both call the server, which
// must accept calls from both. Inputs reach objects through AOBJECT::input (console lock).
#pragma once

#include <cstdint>
#include <string>

#include "core/devices.h"

struct ROLECALL;
class GPIOCHANNEL;
class VORTHANE;

// The interface the server library answers (its identifier in the braced form).
constexpr const char* GPIOSERVER_IID = "{6F00C13D-A905-404C-9484-39972A6D4834}";

// Each method returns a status: 0 or above success, below 0 failure. The caller owns one
// reference, given back by release.
class GPIOSERVER {
 public:
  virtual int32_t openinput(const char* name, int32_t* handle) = 0;
  virtual int32_t openoutput(const char* name, int32_t* handle) = 0;
  virtual int32_t close(int32_t handle) = 0;
  // count: in/out, passed as 1.
  virtual int32_t read(int32_t handle, uint32_t* bits, int32_t* count) = 0;
  virtual int32_t write(int32_t handle, uint32_t bits) = 0;
  virtual void release() = 0;

 protected:
  ~GPIOSERVER() = default;
};

// The library's creator: the object answering the interface iid into *object (a status below
// 0 and null for an interface it does not know). Callable from any thread.
using GPIOCREATOR = int32_t (*)(const char* iid, void** object);
constexpr const char* GPIOSERVER_CREATOR = "gpioservercreate";

// The board: the server object and the library that holds its code.
class GPNIDAQ : public GPIO {
 public:
  GPNIDAQ() = default;
  // Disconnects while connected, releases the server object, then unloads the library.
  ~GPNIDAQ() override;
  // Returns 0 and does nothing else.
  uint32_t disconnect() { return 0; }

  bool connected = false;
  GPIOSERVER* server = nullptr;
  void* library = nullptr;  // dlopen handle
};

// The library registered for the class identifier (refused, traced "GPIO server class
// identifier refused: ...", unless in the braced form), checked and loaded: its path must be
// absolute and name a regular file owned by root or this user and writable by no one else.
// Null, traced "GPIO server library refused: ..." for a library that fails the check and
// "GPIO server library not loaded: ..." when it cannot be loaded or has no creator. The
// file is opened once and loaded through that descriptor, so the file checked is the file
// loaded. Main window's thread (the start).
void* loadgpiolibrary(const char* classid, GPIOCREATOR* creator);

// The creator the links install in the core (DEVICECREATORS::creategpio): a version other
// than 1001 traces "GPIO version conflict !!" and gives null; otherwise a connected GPNIDAQ,
// or null when the library or its server object cannot be had.
GPIO* creategpio(const char* classid, int version);

// One poll of the open input channels: reads each channel's mask and, for every bit that
// changed since the last read, in rising order, passes AOBJECT::input to each object bound
// to it: raw 1 when the bit now reads 0, raw 0 when it reads 1, with the binding's factor and
// offset. A failed read changes nothing for that channel. "GPIO In" (the benchmark: any one
// thread).
void gpiopoll(GPIOSERVER& server, GPIOCHANNEL* const* channels, int count);

// ---- Thread bodies (installed by installlinks) ----
// "GPIO In": opens the input channels, polls them every gpiopollms (30) and closes them at
// stop. A channel that fails to open is traced and left out; a failed read reports nothing.
unsigned gpioin(const ROLECALL& call);
// "GPIO Out": opens the output channels and writes their start masks, then on every event
// takes the GPIO queue and writes each changed channel; closes them at stop.
unsigned gpioout(const ROLECALL& call);

// Test support: the In thread's poll period in milliseconds (30 unless changed).
extern uint32_t gpiopollms;
