#include "platform/namedmutex.h"

#include <cctype>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/runtime.h"

namespace plat {

bool NAMEDMUTEX::take(const char* name) {
  release();
  if (!name || !*name || *name == '.') return false;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  }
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
