// The byte transport over a serial line: a receive ring and a transmit ring, each served by
// a work thread, so a caller never waits for the line. write copies bytes into the transmit
// ring and wakes the writer thread; the reader thread copies what the line delivers into
// the receive ring; readbyte takes the oldest byte.
//
// STDSERIALPORT runs it on a terminal device through termios. The port names are the
// system's "COM<n>": the registry value "COM<n>" of SERIALPORTSKEY names its device, and
// without one it is "/dev/ttyS<n-1>". The device is opened exclusively (TIOCEXCL), set raw
// with 8 data bits, no parity and the configured stop bits, its DTR and RTS raised where the
// device allows it (a pseudo-terminal has no modem lines). Closing restores the settings
// found at open, clears DTR and flushes both queues of the device.
//
// Threads: write is called by one producer thread at a time, readbyte by one consumer at a
// time; each ring has one producer and one consumer and no lock (each index is written by
// one side only, published with release and read with acquire). The enabled flag is
// written by the owner and read by both threads. open, close and the destructor run on the
// owner's thread; close (and the destructor) stop and join the port's threads and take them
// out of the THREADLIST before the device and the rings go.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/astring.h"
#include "foundation/workthread.h"
#include "platform/event.h"

// The registry key whose string values "COM<n>" name the devices of the serial ports.
constexpr const char* SERIALPORTSKEY = "Software\\Korvo AV Tesk\\SerialPorts";

// The device path of a port name: false for a name other than "COM<n>" with n from 1 to 255.
bool serialdevicepath(const char* name, ASTRING& path);

class SERIALPORT {
 public:
  SERIALPORT() = default;
  virtual ~SERIALPORT();
  SERIALPORT(const SERIALPORT&) = delete;
  SERIALPORT& operator=(const SERIALPORT&) = delete;

  // Opens the port by name with the baud rate (a rate outside the table 1200, 2400, 4800,
  // 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000 keeps the current one,
  // 9600 at first) and the two ring sizes; true when the port is open, configured and both
  // threads run ("Serial Port <name> Read" and "... Write", in list). On failure "Serial
  // open failed %s %d" (name, errno) on trace channel 0, nothing left open, no thread.
  virtual bool open(const char* name, int baud, uint32_t receivesize, uint32_t transmitsize,
                    THREADLIST& list = threadlist) = 0;
  // Stops and joins the threads, takes them out of their list and closes the device; the
  // rings stay. Nothing when not open. Owner's thread.
  virtual void close() = 0;

  // The threads move data only while the port is enabled. Any thread.
  void setenabled(bool on) { enabled.store(on, std::memory_order_release); }
  bool isenabled() const { return enabled.load(std::memory_order_acquire); }

  // Queues count bytes for sending: true when all were queued (count 0 included), false,
  // nothing queued, when the transmit ring has room for fewer. Never waits. The producer.
  bool write(const void* bytes, uint32_t count);
  // The oldest received byte; 0xFF and "Serial illegal read" when the ring is empty. The
  // consumer.
  uint8_t readbyte();

  // Bytes waiting in the receive ring. The consumer.
  uint32_t pending() const {
    const uint32_t head = rxhead.load(std::memory_order_acquire);
    const uint32_t tail = rxtail.load(std::memory_order_relaxed);
    return head >= tail ? head - tail : head + rxsize - tail;
  }

  const char* name() const { return portname; }
  int baudrate() const { return baud; }
  // The open device's descriptor; -1 while closed.
  int handle() const { return fd; }

 protected:
  // The common part of open: name, baud rate and rings; false when a ring cannot be made.
  bool prepare(const char* name, int baudrate, uint32_t receivesize, uint32_t transmitsize);
  // Starts both threads; false (none left running) when one cannot be started.
  bool startthreads(THREADLIST& list);
  // Stops and joins both threads and takes them out of their list.
  void stopthreads();

  ASTRING portname;
  int fd = -1;
  int baud = 9600;

 private:
  unsigned reader(WORKTHRD* thread);
  unsigned writer(WORKTHRD* thread);
  // Appends received bytes to the receive ring; a byte that would fill it is dropped.
  void received(const uint8_t* bytes, int count);
  // Sends one piece of the transmit ring to the device; false when a stop came first.
  bool sendpiece(WORKTHRD* thread, const uint8_t* bytes, uint32_t count);

  WORKTHREAD<SERIALPORT> readthread;
  WORKTHREAD<SERIALPORT> writethread;
  THREADLIST* threads = nullptr;
  plat::EVENT writewake;  // auto reset
  // Set by the producer that woke the writer; cleared by the writer before it looks at the
  // ring for the last time, so a write wakes it only when it may be asleep.
  std::atomic<bool> wakepending{false};
  std::atomic<bool> enabled{false};

  std::unique_ptr<uint8_t[]> rxbuffer;
  uint32_t rxsize = 0;
  std::atomic<uint32_t> rxhead{0};  // reader thread
  std::atomic<uint32_t> rxtail{0};  // readbyte
  std::unique_ptr<uint8_t[]> txbuffer;
  uint32_t txsize = 0;
  std::atomic<uint32_t> txhead{0};  // write
  std::atomic<uint32_t> txtail{0};  // writer thread
};

class STDSERIALPORT : public SERIALPORT {
 public:
  STDSERIALPORT();
  ~STDSERIALPORT() override;

  bool open(const char* name, int baud, uint32_t receivesize, uint32_t transmitsize,
            THREADLIST& list = threadlist) override;
  void close() override;

  // Line settings, taken at open.
  int bytesize = 8;
  int stopbits = 0;  // 0 one stop bit, 2 two (1, one and a half, is taken as two)

  // Raises (true) or clears DTR; false when the device has no modem lines.
  bool setdtr(bool on);

 private:
  // The settings found at open, put back by close.
  struct SAVED;
  std::unique_ptr<SAVED> saved;
};
