// Socket sends that ride out a full send buffer, and switching a socket's blocking mode.
//
// The sends retry while the socket reports that its send buffer is full (EAGAIN), once per
// retry wait (one second), tracing each try on channel 0. Every send is made with
// MSG_NOSIGNAL: a peer that went away gives an error, never a signal.
#pragma once

#include <cstdint>
#include <sys/socket.h>

// UDP send of the whole data (address may be null on a connected socket). Returns the result
// of the last send: the byte count of the send that finished the data, or -1 on an error
// other than a full buffer (at once when the first send fails so). While the buffer is full
// it tries again after each retry wait ("sendto retry <remaining>/<length>" on channel 0),
// without bound, until the data is out, a hard error, or the core closes (the loop ends after
// the send that follows). The thread that owns the socket; waits on an event of its own.
int sendtoretry(int socket, const void* data, int length, int flags, const sockaddr* address,
                socklen_t addresslength);

// The same on a connected socket ("send retry %d/%d"); before each retry wait gives up when
// limit (performance-counter ticks, 0 for none) is not 0 and the ticks elapsed since the call
// began exceed it. unsent (when given) receives the bytes that did not go out: 0 when all
// did, whatever the last send's result.
int sendretry(int socket, const void* data, int length, int flags, int64_t limit,
              int* unsent = nullptr);

// Puts the socket into blocking (true) or non-blocking (false) mode. Any thread.
void setsocketblocking(int socket, bool blocking);

// Test support: the retry wait in milliseconds (1000 unless changed); returns the previous.
uint32_t setsendretrywait(uint32_t ms);
