#include "platform/namedmutex.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/openfiles.h"
#include "platform/runtime.h"

namespace plat {

namespace {

bool validname(const char* name) {
  if (!name || !*name || *name == '.') return false;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

std::string mutexfilename(const char* name) {
  std::string out = name != nullptr ? name : "";
  for (char& c : out) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    if (!keep) c = '_';
  }
  return out;
}

namespace {

// True when the kernel's lock table lists a flock on the file; -1 when the table cannot be
// read.
int inlocktable(const struct stat& st) {
  FILE* f = std::fopen("/proc/locks", "re");
  if (!f) return -1;
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a blocked waiter's line has "->"
  char line[512];
  bool held = false;
  while (!held && std::fgets(line, sizeof line, f)) {
    unsigned int maj = 0, min = 0;
    unsigned long long ino = 0;
    char kind[16] = {}, arrow[4] = {};
    int pid = 0;
    if (std::sscanf(line, "%*d: %3s", arrow) == 1 && arrow[0] == '-') continue;
    if (std::sscanf(line, "%*d: %15s %*s %*s %d %x:%x:%llu", kind, &pid, &maj, &min, &ino) != 5)
      continue;
    held = std::string_view(kind) == "FLOCK" && ino == st.st_ino && maj == major(st.st_dev) &&
           min == minor(st.st_dev);
  }
  std::fclose(f);
  return held ? 1 : 0;
}

// True when an open descriptor of the file carries a flock: its fdinfo has a line
// "lock:\t1: FLOCK ...".
bool flockedopen(const struct stat& st) {
  return findopenfile([&](const char* pid, const char* fd, const char* path) {
    struct stat open {};
    if (::stat(path, &open) != 0 || open.st_ino != st.st_ino || open.st_dev != st.st_dev)
      return false;
    FILE* f = std::fopen((std::string("/proc/") + pid + "/fdinfo/" + fd).c_str(), "re");
    if (!f) return false;
    char line[512];
    bool locked = false;
    while (!locked && std::fgets(line, sizeof line, f))
      locked = std::strncmp(line, "lock:", 5) == 0 && std::strstr(line, " FLOCK ") != nullptr;
    std::fclose(f);
    return locked;
  });
}

}  // namespace

bool namedmutexheld(const char* name) {
  if (!validname(name)) return false;
  std::string folder = runtimefolder();
  if (folder.empty()) return true;
  struct stat st {};
  std::string path = folder + "/" + name + ".lock";
  if (::lstat(path.c_str(), &st) != 0) return errno != ENOENT;  // never taken: free
  const int listed = inlocktable(st);
  if (listed != 0) return true;  // listed, or no table to read: counted as held
  // The table is read a page at a time, and between two pages the kernel's list is open to
  // change: a lock let go by another process ahead of the one sought moves it back across the
  // page's end, and the read misses it. So an absence is made sure of on the descriptors: a
  // holder has the file open, and the fdinfo of its descriptor lists the lock.
  return flockedopen(st);
}

bool NAMEDMUTEX::take(const char* name) {
  release();
  if (!validname(name)) return false;
  std::string folder = runtimefolder();
  if (folder.empty()) return false;
  std::string path = folder + "/" + name + ".lock";
  int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (f < 0) return false;
  if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
    ::close(f);
    return false;
  }
  fd = f;
  return true;
}

void NAMEDMUTEX::release() {
  if (fd < 0) return;
  ::close(fd);  // drops the flock; the file stays for the next holder
  fd = -1;
}

}  // namespace plat
