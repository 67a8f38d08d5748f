// The outside devices the core's start creates: the monitor controller, the video player,
// the mic preamps and the GPIO board. The core holds each device's interface and starts the
// threads that serve it; the device links implement the interfaces and install their
// creators in the core's DEVICECREATORS before the start. A creator left null creates
// nothing: its device stays absent and the threads that need it are not started.
#pragma once

#include <memory>

// The device interfaces the core holds. Each device link derives its driver from one.
class MONIFACE {
 public:
  virtual ~MONIFACE() = default;
};
class VIDIFACE {
 public:
  virtual ~VIDIFACE() = default;
};
class MICPREIFACE {
 public:
  virtual ~MICPREIFACE() = default;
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
