#include "platform/savefile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace plat {

namespace {

std::atomic<unsigned> nextsuffix{0};
std::atomic<bool> syncing{true};
thread_local bool batching = false;  // a SAVEBATCH of this thread is open

}  // namespace

SAVEFILE::SAVEFILE(const char* path, SAVEMODE savemode)
    : target(path != nullptr ? path : ""), mode(savemode) {
  if (target.empty()) return;
  temporary = target + ".tmp" + std::to_string(getpid()) + "." +
              std::to_string(nextsuffix.fetch_add(1, std::memory_order_relaxed));
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    failure = errno;
    temporary.clear();
    return;
  }
  stream = fdopen(fd, "w");
  if (stream == nullptr) {
    failure = errno;
    ::close(fd);
    unlink(temporary.c_str());
    temporary.clear();
  }
}

SAVEFILE::~SAVEFILE() { discard(); }

bool SAVEFILE::commit() {
  if (stream == nullptr) {
    if (failure == 0) failure = EBADF;
    return false;
  }
  errno = 0;
  bool ok = fflush(stream) == 0 && ferror(stream) == 0;
  const bool sync = syncing.load(std::memory_order_relaxed) && !batching;
  ok = ok && (!sync || fsync(fileno(stream)) == 0);
  if (!ok) failure = errno != 0 ? errno : EIO;
  const bool closed = fclose(stream) == 0;
  if (ok && !closed) failure = errno != 0 ? errno : EIO;
  stream = nullptr;
  if (ok && closed && !movetotarget()) failure = errno != 0 ? errno : EIO;
  ok = ok && closed && failure == 0;
  if (!ok) {
    discard();
    return false;
  }
  temporary.clear();
  if (sync) syncfolder();
  return true;
}

void setsavesync(bool on) { syncing.store(on, std::memory_order_relaxed); }

SAVEBATCH::SAVEBATCH() { batching = true; }

SAVEBATCH::~SAVEBATCH() { batching = false; }

bool SAVEBATCH::finish(const char* folder) {
  batching = false;
  const int fd = folder != nullptr ? open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (fd < 0) return false;
  const bool ok = !syncing.load(std::memory_order_relaxed) || syncfs(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

void SAVEFILE::discard() {
  if (stream != nullptr) {
    fclose(stream);
    stream = nullptr;
  }
  if (!temporary.empty()) {
    unlink(temporary.c_str());
    temporary.clear();
  }
}

// REPLACE renames over the target. NOREPLACE must never overwrite a target that appears
// meanwhile, so the check and the move are one step: renameat2's no-replace flag, or on a
// file system without it a hard link (which fails when the name exists) and the temporary's
// removal.
bool SAVEFILE::movetotarget() const {
  if (mode == SAVEMODE::REPLACE) return rename(temporary.c_str(), target.c_str()) == 0;
  return renamenoreplace(temporary.c_str(), target.c_str());
}

bool renamenoreplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

// Makes the move itself durable; a folder that cannot be opened or synced is not an error of
// the save (the data is in place).
void SAVEFILE::syncfolder() const {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

}  // namespace plat
