// The outside devices the core's start creates: the monitor controller, the video player,
// the mic preamps and the GPIO board. The core holds each device's interface and starts the
// threads that serve it; the device links implement the interfaces and install their
// creators in the core's DEVICECREATORS before the start. A creator left null creates
// nothing: its device stays absent and the threads that need it are not started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class WORKTHRD;

// The device interfaces the core holds. Each device link derives its driver from one.

// A monitor controller. setvalue runs only on "Monitor Out".
class MONIFACE {
 public:
  virtual ~MONIFACE() = default;
  // One monitor value: the monitor object code (p1 of the binding), its index (p2) and the
  // value; the reserved arguments are 0 and the result of the thread's wait. 0 returned.
  virtual int32_t setvalue(int32_t code, int32_t index, int32_t reserved, int32_t value,
                           int32_t waited) = 0;
  virtual int32_t keepalive(int32_t, int32_t, int32_t, int32_t) { return 0; }
  virtual void poll(int32_t, int32_t, int32_t, int32_t) {}
  // Ends the device's own work (the monitor controller stops its line). Any thread.
  virtual void stop() {}
};

// A video player. connect and sendcommand run on "Video Player Out"; setvalue on "Local
// Engine Out" only queues the key's command for "Video Player Out" (the core sets the video
// event after it), so the engine never waits for the player; commandname reads a constant
// table (any thread).
// The player's reserved slot (three integers, answering 0) is left out: nothing calls it.
class VIDIFACE {
 public:
  virtual ~VIDIFACE() = default;
  // Connects to the player at address (IPv4, network byte order); true when connected now.
  virtual bool connect(uint32_t address) = 0;
  // Sends one command (nothing for a value of 0.0). 0 returned.
  virtual int32_t sendcommand(int32_t command, double value) = 0;
  virtual int32_t close() { return 0; }
  // A key command of the console's key assignment (key id without its flag bits, value 1
  // for a press and 0 for a release, the hold flag).
  virtual void setvalue(uint32_t key, int32_t value, bool flag) = 0;
  // Sends the key commands setvalue queued, in order. "Video Player Out".
  virtual void sendqueued() {}
  // Entry index of the player's command list: its text (at most size - 1 characters) and
  // key id; false past the end (text and key untouched).
  virtual bool commandname(int index, char* text, size_t size, uint32_t* key) = 0;
};

// The mic preamps. setvalue and keepalive run on "Mic/Pre Engine Out", poll on "Mic/Pre
// Engine In".
// The preamps' reserved slot (answering 0) is left out: nothing calls it.
class MICPREIFACE {
 public:
  virtual ~MICPREIFACE() = default;
  // Sends one parameter: the binding's address format, its value type (p1), its channel
  // (p2) and the scaled value. 0 returned.
  virtual int32_t setvalue(const char* format, int32_t type, int32_t channel, double value) = 0;
  virtual void keepalive() = 0;
  // Receives and applies what the preamps reported; true when a datagram came. thread is
  // the calling thread (its blocking mark).
  virtual bool poll(WORKTHRD& thread) = 0;
};
class GPIO {
 public:
  virtual ~GPIO() = default;
};

// The interface versions the core asks its creators for.
constexpr int DEVICE_IFACEVERSION = 1002;  // monitor controller, video player, mic preamps
constexpr int GPIO_IFACEVERSION = 1001;

// The creators, installed by the device links before the start. Main window's thread, once
// per start. Each returns the new device (the core owns it from then on) or null when the
// interface version is not its own or the device cannot be made.
struct DEVICECREATORS {
  // Monitor controller, video player and mic preamps: may throw a text (const char*) that
  // says what failed; the start traces it and leaves the device absent.
  MONIFACE* (*createmoniface)(int version) = nullptr;
  VIDIFACE* (*createvidiface)(int version) = nullptr;
  MICPREIFACE* (*createmicpreiface)(int version) = nullptr;
  // The GPIO board served by the in-process server whose class identifier text (braced) is
  // classid: the name of the first sub-key of HKCU "Software\Korvo AV Tesk\NidaqServers".
  // Does not throw.
  GPIO* (*creategpio)(const char* classid, int version) = nullptr;
};

// The devices the start made; null while absent. Read by the device threads.
struct COREDEVICES {
  std::unique_ptr<MONIFACE> monitor;
  std::unique_ptr<VIDIFACE> video;
  std::unique_ptr<MICPREIFACE> micpre;
  std::unique_ptr<GPIO> gpio;
};
