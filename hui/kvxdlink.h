// The KVXD link: one TCP connection to the network MIDI service that relays each emulated
// HUI unit as a MIDI port of the DAW. Both directions carry frames:
//
//   FD, 80 + unit (0-3), the MIDI bytes of one message, FF
//
// The MIDI bytes never hold FD or FF. A frame needs at least two MIDI bytes (a message
// continuing a running status).
//
// KVXDFRAMER turns received bytes into frames (receive thread only, no socket, no lock).
// KVXDLINK owns the socket: frames go out whole under one send lock; the receive thread
// blocks in Receive; Close shuts the socket down, which wakes every thread in a call on it,
// and closes it only when none is left in one. No thread is ever killed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/critsect.h"

constexpr uint8_t KVXD_FRAMESTART = 0xFD;
constexpr uint8_t KVXD_FRAMEEND = 0xFF;
constexpr uint8_t KVXD_UNITBASE = 0x80;
constexpr uint16_t KVXD_PORT = 47585;  // moved by the port offset setting
constexpr int KVXD_BUFFERSIZE = 4096;  // the receive buffer and the frame buffer
// KVXD reads the MIDI as it comes: a frame that finds no room in the socket for 10 s has a
// KVXD that stopped reading, and the link is shut down for a reconnect.
constexpr uint32_t KVXD_SENDWAITMS = 10000;

// Takes each valid frame: unit is the low nibble of the unit byte (0-4; 4 is not a unit and
// is the taker's to refuse), bytes the MIDI bytes. Receive thread.
class IKVXDFRAMES {
 public:
  virtual void KvxdFrame(int unit, const uint8_t* bytes, int length) = 0;

 protected:
  ~IKVXDFRAMES() = default;
};

// Frames from a byte stream; the frame buffer persists across blocks. Receive thread only.
class KVXDFRAMER {
 public:
  // Walks one received block, handing each valid frame to sink. Corrupted frames (too
  // short, not starting FD, a unit byte outside 80-84, a second FD before FF) are traced
  // and dropped; a frame that outgrows the 4096-byte buffer is traced and dropped, and
  // everything up to the next FD is skipped.
  void Feed(const uint8_t* bytes, int length, IKVXDFRAMES& sink);
  // Forgets a partial frame (a new connection).
  void Reset();

 private:
  void Corrupt(int position);
  uint8_t frame[KVXD_BUFFERSIZE];
  int length = 0;
  bool overlong = false;
};

class KVXDLINK {
 public:
  // Result of Receive besides a byte count.
  static constexpr int NOSOCKET = -2;   // no connection
  static constexpr int IDLE = -3;       // nothing arrived within the wait

  KVXDLINK() = default;
  ~KVXDLINK();
  KVXDLINK(const KVXDLINK&) = delete;
  KVXDLINK& operator=(const KVXDLINK&) = delete;

  // Connects to the dotted IPv4 address on port (network settings applied by the caller)
  // within timeoutms (a HUI stop ends the attempt), with TCP_NODELAY. Traces each step with
  // the texts of the system. True when connected. Only after Close; one thread at a time.
  bool Connect(const char* address, uint16_t port, uint32_t timeoutms);
  // Shuts the socket down (a blocked Receive or Send returns) and closes it once no thread
  // is in a call on it; a second Close meanwhile waits for the first. Any thread except one
  // inside Receive or Send.
  void Close();
  // Sends one whole frame under the send lock: every byte or an error, never interleaved
  // with another frame, without SIGPIPE. Bytes sent, or -1 (no connection or an error).
  // A frame that finds no room for sendwaitms is not sent: "KVXD took no data within
  // <limit>; the link is shut down", and the socket is shut down, so the receive thread
  // sees the connection closed and the periodic tick connects anew. Any thread.
  int Send(const uint8_t* frame, int length);
  // The longest wait of a send for room in the socket (KVXD_SENDWAITMS; tests set less).
  std::atomic<uint32_t> sendwaitms{KVXD_SENDWAITMS};
  // Waits up to waitms for bytes and receives up to size of them. A count, 0 when the peer
  // closed (or the link was shut down), -1 on an error (errno kept), IDLE or NOSOCKET.
  // generation tells which connection the result belongs to. One thread at a time.
  int Receive(uint8_t* buffer, int size, uint32_t waitms, uint64_t* generation);
  // The connection's number: it grows with every Connect. Any thread.
  uint64_t Generation();
  bool IsOpen();

 private:
  int Acquire(uint64_t* generation);
  void Release();

  std::mutex slotmutex;               // guards the fields below
  std::condition_variable released;   // a thread left its call on the socket, or a close ended
  int fd = -1;
  int users = 0;
  bool closing = false;
  uint64_t generation = 0;

  CRITSECT sendlock;                  // one frame at a time
};
