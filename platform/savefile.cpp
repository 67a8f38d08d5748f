#include "platform/savefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <cerrno>
#include <string_view>

namespace plat {

namespace {

std::atomic<unsigned> nextsuffix{0};
std::atomic<bool> syncing{true};
thread_local bool batching = false;  // a SAVEBATCH of this thread is open

bool alldigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether a folder entry has the name of a temporary: "<name>.tmp<pid>.<n>".
bool istemporary(std::string_view n) {
  const size_t dot = n.rfind('.');
  if (dot == std::string_view::npos || !alldigits(n.substr(dot + 1))) return false;
  const size_t tmp = n.rfind(".tmp", dot);
  return tmp != std::string_view::npos && tmp > 0 && alldigits(n.substr(tmp + 4, dot - tmp - 4));
}

std::string folderof(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Every save holds an exclusive lock on its open temporary from its creation to its move, so
// a temporary nobody holds a lock on is a leftover of a save that was killed (the lock ends
// with its process). Removes those in folder, each while holding its lock itself; a save
// whose fresh temporary is removed before it took the lock sees it and makes another.
void removeleftovers(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  const int dfd = dirfd(d);
  while (const dirent* e = readdir(d)) {
    if (!istemporary(e->d_name)) continue;
    const int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  closedir(d);
}

// Creates a temporary of target, locked (see removeleftovers); -1 (errno set) when it failed.
int opentemporary(const std::string& target, std::string& temporary) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary = target + ".tmp" + std::to_string(getpid()) + "." +
                std::to_string(nextsuffix.fetch_add(1, std::memory_order_relaxed));
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) break;
    int r;
    do r = flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    struct stat st;
    if (r == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    const int error = errno;
    ::close(fd);
    if (r != 0) {
      unlink(temporary.c_str());
      errno = error;
      break;
    }
  }
  if (errno == 0) errno = EAGAIN;
  temporary.clear();
  return -1;
}

}  // namespace

SAVEFILE::SAVEFILE(const char* path, SAVEMODE savemode)
    : target(path != nullptr ? path : ""), mode(savemode) {
  if (target.empty()) return;
  // A batch writes many files into a new folder: nothing was left there.
  if (!batching) removeleftovers(folderof(target));
  errno = 0;
  const int fd = opentemporary(target, temporary);
  if (fd < 0) {
    failure = errno;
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
  if (writeout() && movein()) return true;
  discard();
  return false;
}

bool SAVEFILE::writeout() {
  if (stream == nullptr) {
    if (failure == 0) failure = EBADF;
    return false;
  }
  errno = 0;
  bool ok = fflush(stream) == 0 && ferror(stream) == 0;
  synced = syncing.load(std::memory_order_relaxed) && !batching;
  ok = ok && (!synced || fsync(fileno(stream)) == 0);
  if (!ok) failure = errno != 0 ? errno : EIO;
  return ok;
}

// Moved while still open and locked, so no other save takes it for a leftover meanwhile.
// The data is flushed (and synced) by then: the close has nothing left to write.
bool SAVEFILE::movein() {
  if (!movetotarget()) {
    failure = errno != 0 ? errno : EIO;
    return false;
  }
  temporary.clear();
  fclose(stream);
  stream = nullptr;
  if (synced) syncfolder();
  return true;
}

SAVEFILE& SAVEGROUP::add(const char* path, SAVEMODE mode) {
  files.push_back(std::make_unique<SAVEFILE>(path, mode));
  return *files.back();
}

bool SAVEGROUP::commit() {
  bool ok = true;
  for (auto& f : files) {
    if (ok && !f->writeout()) {
      failed = f.get();
      ok = false;
    }
  }
  for (auto& f : files) {
    if (ok && !f->movein()) {
      failed = f.get();
      ok = false;
    }
    if (!ok) f->discard();
  }
  return ok;
}

int SAVEGROUP::error() const { return failed != nullptr ? failed->error() : 0; }

std::string SAVEGROUP::failedtarget() const { return failed != nullptr ? failed->target : ""; }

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
  if (!temporary.empty()) {
    unlink(temporary.c_str());
    temporary.clear();
  }
  if (stream != nullptr) {
    fclose(stream);
    stream = nullptr;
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
  const int fd = open(folderof(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

}  // namespace plat
