// Mailslots: one-way message boxes between processes of the same user. A mailslot is a
// Unix-domain datagram socket in the runtime folder; its name ("\\.\mailslot\tesk\control")
// maps to one file name there, so every message arrives whole or not at all.
//
// The runtime folder is private to the user, so only the user's own processes can write to a
// mailslot.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// The socket path for a mailslot name: the "\\.\mailslot\" prefix (any case) is dropped, the
// rest is lower-cased and each '\' or '/' becomes '.', then "mailslot." is put in front, in
// the runtime folder. "" when the folder is missing, the name is empty or holds a character
// other than letters, digits, '.', '-', '_' and the separators, or the path is too long for a
// socket. Any thread.
std::string mailslotpath(const char* name);

// The reading end of a mailslot, owned by one thread at a time.
class MAILSLOT {
 public:
  MAILSLOT() = default;
  ~MAILSLOT() { close(); }
  MAILSLOT(const MAILSLOT&) = delete;
  MAILSLOT& operator=(const MAILSLOT&) = delete;

  // Creates the slot. False when the name does not map, or a live process already owns a
  // slot of that name; a socket file left by a process that died is replaced.
  bool create(const char* name);
  // Removes the slot (its file only while it is still ours). Nothing when not created.
  void close();
  bool isopen() const { return fd >= 0; }
  int handle() const { return fd; }

  // Takes the next message into buffer (size bytes); returns its length, 0 when none waits
  // (or it was empty), -1 on failure. A message longer than size is taken from the slot and
  // dropped (-1), so one oversized message never blocks those behind it. Never waits.
  int read(void* buffer, size_t size);

 private:
  int fd = -1;
  std::string path;
  unsigned long long dev = 0, ino = 0;  // the socket file we bound
};

// Writes one message to the slot of that name. Returns the bytes written, 0 when no slot of
// that name exists (nobody reads it), -1 on any other failure. Never waits for the reader:
// a full slot is a failure. Any thread.
long mailslotwrite(const char* name, const void* data, size_t length);

}  // namespace plat
