// A TCP link carrying short text messages, each ended by a terminator character, between the
// console program and one peer. ATCPLINK owns an "In" and an "Out" work thread: the In thread
// connects, receives and hands each message to `message`; the Out thread drops a link whose
// peer has been silent too long, sends the keep-alive text every interval and calls `service`
// while connected. ATCPCLIENT is the client side: it connects to the peer's address and port,
// at most once every five seconds after a failed attempt. Subclasses give the link its
// meaning by overriding onconnect, service, message and keepalivetext.
//
// Threads and locks: both threads may send. One lock (sendlock) covers every send and the
// In thread's swap of the socket at a reconnect, so two messages never interleave and a send
// never reaches a descriptor that was closed and reused. The connected flag is atomic, written
// by both threads; a stale read only delays a reconnect or a keep-alive by one pass. Connect
// attempts hold the client's own lock. Times are performance-counter ticks of the links'
// clock (linknow, replaceable in tests).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/corethreads.h"
#include "foundation/astring.h"
#include "foundation/critsect.h"
#include "foundation/workthread.h"
#include "platform/event.h"

// The waits of the link's threads in milliseconds (tests shorten them; the link's times of
// five seconds, keep-alive and silence run on the injectable clock, not on these).
struct TCPLINKWAITS {
  uint32_t retryms = 1000;    // In: the sleep after a failed connect and before the core is ready
  uint32_t receivems = 100;   // In: the wait for bytes
  uint32_t outms = 1000;      // Out: the wait for the wake event
};

class ATCPLINK : public LINKOBJECT {
 public:
  ATCPLINK();
  // Stops and joins both threads, closes the socket, frees the buffer. The owner stops the
  // threads first (the shutdown's stop of all threads); then this only joins.
  ~ATCPLINK() override;
  ATCPLINK(const ATCPLINK&) = delete;
  ATCPLINK& operator=(const ATCPLINK&) = delete;

  // False once started. Otherwise stores the sizes, then raises the message size to at
  // least 64, the buffer to at least twice the message size and the socket's receive buffer
  // to at least the buffer; true. The owner's thread, before start.
  bool setsizes(int messagesize, int buffersize, int socketbuffer);
  // False when started already or the buffer cannot be allocated. Otherwise stores the
  // arguments (address in network byte order, port in host order, seconds), starts the In
  // thread "<name> In" and the Out thread "<name> Out" (registered in threadlist) and
  // returns true. The owner's thread, once.
  bool start(uint32_t address, uint16_t port, bool nodelay, int keepaliveseconds,
             int silenceseconds, const char* name);

  // Sends the text as it stands (it ends with the terminator already; one more byte, its NUL,
  // when the terminator is NUL). False without a socket or when the send failed; an aborted,
  // reset or broken connection marks the link not connected. Any thread; holds sendlock.
  virtual bool send(const char* text);

  // The wake event: set by anyone who wants the Out thread's pass at once. Any thread.
  plat::EVENT* wakeevent() { return wake; }
  bool isconnected() const { return connected.load(std::memory_order_acquire) != 0; }
  bool isstarted() const { return started != 0; }
  const char* linkname() const { return name; }
  int messagesize() const { return msgsize; }
  int buffersize() const { return bufsize; }
  int socketbuffer() const { return sockbuffer; }
  // Marks the link not connected (the Out thread's silence check, a failed send). Any thread.
  void setdisconnected() { connected.store(0, std::memory_order_release); }

  // Stops both threads and waits until they have ended, taking them out of threadlist. The
  // destructor of every concrete link calls it first, so no thread runs on a part of the
  // object already gone. The owner's thread; never from the link's own threads.
  void halt();

  // Test and fuzz support: takes the bytes as receives of at most the free buffer each would
  // (the buffer is made on first use). Only where no In thread runs.
  void receivebytes(const char* data, int length);

  // Test support: the threads' waits; set before start.
  TCPLINKWAITS waits;
  // Test support: the wake event the Out thread waits on, in place of the link's own (the
  // extension bay's is the core's, which its outputs set). Before start; null: its own.
  plat::EVENT* externalwake = nullptr;

 protected:
  // ---- What a subclass gives the link ----
  // On the In thread, right after each connect.
  virtual void onconnect() {}
  // On the Out thread, once per pass while connected.
  virtual void service() {}
  // On the In thread, once per received message in arrival order, the terminator replaced
  // by a NUL.
  virtual void message(char* text) { (void)text; }
  // On the Out thread when a keep-alive is due; "ALIVE:;" here.
  virtual const char* keepalivetext() { return "ALIVE:;"; }
  // Whether the In thread may begin connecting (the core's hierarchy and network are ready);
  // true here. The In thread, once a retry wait until true.
  virtual bool ready() { return true; }

  // The procedures of the two threads.
  virtual unsigned inproc(WORKTHRD* thread) = 0;
  virtual unsigned outproc(WORKTHRD* thread) = 0;

  // One receive on the In thread: waits up to receivems for bytes, reads them after the kept
  // rest of an unterminated message and hands every terminated message to `message`. A
  // closed peer (0 bytes) or a hard error marks the link not connected. The rest after the
  // last terminator is kept for the next receive while it is shorter than the message size;
  // a longer rest is traced "<name> TCP message wrongly terminated: <text>" and dropped.
  void receive(WORKTHRD* thread);
  // Splits length bytes at buffer + partial (the new bytes after the kept rest) into
  // messages; the framing of receive without the socket. The In thread (tests: any one).
  void takebytes(int length);

  // The socket in use (-1 none); written under sendlock by the In thread.
  int sock = -1;
  CRITSECT sendlock;
  std::atomic<uint8_t> connected{0};
  std::atomic<int64_t> lastreceive{0};
  int partial = 0;
  char* buffer = nullptr;
  uint32_t peeraddress = 0;
  uint16_t peerport = 0;
  int nodelayflag = 0;
  int keepaliveseconds = 0;
  int silenceseconds = 0;
  int bufsize = 100000;
  int msgsize = 8192;
  int sockbuffer = 200000;
  char terminator = ';';
  ASTRING name;
  uint8_t started = 0;
  plat::EVENT ownwake{false, false};
  plat::EVENT* wake = &ownwake;
  WORKTHREAD<ATCPLINK> inthread;
  WORKTHREAD<ATCPLINK> outthread;
};

class ATCPCLIENT : public ATCPLINK {
 public:
  ATCPCLIENT() = default;
  ~ATCPCLIENT() override;

  // Test support: calls of connect and the attempts among them that made a socket.
  int connectcalls() const { return calls.load(std::memory_order_relaxed); }
  int attempts() const { return tries.load(std::memory_order_relaxed); }

 protected:
  unsigned inproc(WORKTHRD* thread) override;
  unsigned outproc(WORKTHRD* thread) override;
  // Connects unless connected or fewer than five seconds have passed since the last failed
  // attempt: closes the old socket, makes a new one (linger 0, no-delay, receive buffer),
  // connects (a stop of the In thread ends the wait) and puts it in non-blocking mode. The In
  // thread; holds the client's lock.
  void connect(WORKTHRD* thread);

 private:
  CRITSECT connectlock;
  int64_t lastfailed = 0;
  bool everfailed = false;
  std::atomic<int> calls{0};
  std::atomic<int> tries{0};
};
