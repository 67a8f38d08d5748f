#include "platform/savefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <string_view>

namespace plat {

void (*renametap)(int moved) = nullptr;

namespace {

std::atomic<unsigned> nextsuffix{0};
std::atomic<bool> syncing{true};
thread_local bool batching = false;  // a SAVEBATCH of this thread is open

constexpr std::string_view MARKER = ".kvxsave";
constexpr std::string_view RECORDHEAD = "KVXRENAMES 1";
constexpr std::string_view RECORDEND = "END";

bool alldigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether a folder entry is a temporary of the target named name: "<name>.kvxsave<pid>.<n>".
bool istemporaryof(std::string_view entry, std::string_view name) {
  if (name.empty() || !entry.starts_with(name) || !entry.substr(name.size()).starts_with(MARKER))
    return false;
  const std::string_view rest = entry.substr(name.size() + MARKER.size());
  const size_t dot = rest.find('.');
  return dot != std::string_view::npos && alldigits(rest.substr(0, dot)) &&
         alldigits(rest.substr(dot + 1));
}

std::string folderof(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameof(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool plainname(std::string_view n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string_view::npos &&
         n.find('\n') == std::string_view::npos;
}

// One move of a rename record: the temporary's and the target's names in the record's folder.
struct RENAME {
  std::string temporary, target;
};

// Reads a rename record from an open descriptor (read from its start); false when it is not
// whole or names anything but a temporary of its target in the same folder.
bool readrecord(int fd, std::vector<RENAME>& out) {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
    if (text.size() > (1u << 20)) return false;
  }
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;  // every line ends in a newline
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (lines.size() < 2 || lines.front() != RECORDHEAD || lines.back() != RECORDEND) return false;
  out.clear();
  for (size_t i = 1; i + 1 < lines.size(); i++) {
    const size_t slash = lines[i].find('/');
    if (slash == std::string_view::npos) return false;
    RENAME r{std::string(lines[i].substr(0, slash)), std::string(lines[i].substr(slash + 1))};
    if (!plainname(r.target) || !istemporaryof(r.temporary, r.target)) return false;
    out.push_back(std::move(r));
  }
  return true;
}

// The temporaries that the pending rename records of a folder ("*.kvxrenames") name; a record
// that is not whole names none.
std::vector<std::string> recordedtemporaries(int dfd) {
  std::vector<std::string> names;
  // A listing of its own: the caller's listing goes on from where it stands.
  const int fd = openat(dfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return names;
  }
  const std::string_view suffix = RENAMERECORD;
  while (const dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n.size() <= suffix.size() || !n.ends_with(suffix)) continue;
    const int rfd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (rfd < 0) continue;
    std::vector<RENAME> renames;
    if (readrecord(rfd, renames))
      for (RENAME& r : renames) names.push_back(std::move(r.temporary));
    ::close(rfd);
  }
  closedir(d);
  return names;
}

// Every save holds an exclusive lock on its open temporary from its creation to its move, so
// a temporary of the target nobody holds a lock on is a leftover of a save that was killed
// (the lock ends with its process), unless a pending rename record names it. Removes those
// temporaries of the target named name in folder, each while holding its lock itself; a save
// whose fresh temporary is removed before it took the lock sees it and makes another.
void removeleftovers(const std::string& folder, const std::string& name) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  const int dfd = dirfd(d);
  bool recordsread = false;
  std::vector<std::string> recorded;
  while (const dirent* e = readdir(d)) {
    if (!istemporaryof(e->d_name, name)) continue;
    if (!recordsread) {
      recorded = recordedtemporaries(dfd);
      recordsread = true;
    }
    if (std::find(recorded.begin(), recorded.end(), e->d_name) != recorded.end()) continue;
    const int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  closedir(d);
}

void syncpath(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

int lockwait(int fd) {
  int r;
  do r = flock(fd, LOCK_EX);
  while (r != 0 && errno == EINTR);
  return r;
}

// Creates a temporary of target, locked (see removeleftovers); -1 (errno set) when it failed.
int opentemporary(const std::string& target, std::string& temporary) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary = target + std::string(MARKER) + std::to_string(getpid()) + "." +
                std::to_string(nextsuffix.fetch_add(1, std::memory_order_relaxed));
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) break;
    const int r = lockwait(fd);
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
  if (!batching) removeleftovers(folderof(target), nameof(target));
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

void SAVEGROUP::fail(const SAVEFILE& file) {
  failure = file.failure != 0 ? file.failure : EIO;
  failedpath = file.target;
}

bool SAVEGROUP::commit() {
  bool ok = true;
  for (auto& f : files) {
    if (ok && !f->writeout()) {
      fail(*f);
      ok = false;
    }
  }
  for (auto& f : files) {
    if (ok && !f->movein()) {
      fail(*f);
      ok = false;
    }
    if (!ok) f->discard();
  }
  return ok;
}

bool SAVEGROUP::commit(const char* record) {
  if (record == nullptr) return commit();
  const std::string path = record;
  const std::string folder = folderof(path);
  bool fits = nameof(path).size() > std::string_view(RENAMERECORD).size() &&
              path.ends_with(RENAMERECORD);
  std::string text = std::string(RECORDHEAD) + "\n";
  for (auto& f : files) {
    fits = fits && f->mode == SAVEMODE::REPLACE && folderof(f->target) == folder &&
           plainname(nameof(f->target));
    if (f->stream != nullptr) text += nameof(f->temporary) + "/" + nameof(f->target) + "\n";
  }
  text += std::string(RECORDEND) + "\n";
  if (!fits) {
    failure = EINVAL;
    failedpath = path;
    for (auto& f : files) f->discard();
    return false;
  }
  bool ok = true;
  for (auto& f : files) {
    if (ok && !f->writeout()) {
      fail(*f);
      ok = false;
    }
  }
  if (renametap != nullptr && ok) renametap(-1);
  // The record is saved like any file; the lock its save holds is kept through a second
  // descriptor until the record is removed, so finishrenames waits for the moves.
  int held = -1;
  if (ok) {
    SAVEFILE saved(record);
    if (saved.stream != nullptr) fputs(text.c_str(), saved.stream);
    ok = saved.writeout();
    if (ok) held = fcntl(fileno(saved.stream), F_DUPFD_CLOEXEC, 0);
    ok = ok && held >= 0 && saved.movein();
    if (!ok) {
      fail(saved);
      if (held >= 0) ::close(held);
      held = -1;
    }
  }
  if (!ok) {
    for (auto& f : files) f->discard();
    return false;
  }
  int moved = 0;
  if (renametap != nullptr) renametap(moved);
  for (auto& f : files) {
    if (ok && !f->movein()) {
      fail(*f);
      ok = false;
    }
    if (!ok) {
      f->release();  // the record names it: finishrenames moves it
      continue;
    }
    if (renametap != nullptr) renametap(++moved);
  }
  if (ok) {
    unlink(path.c_str());
    if (syncing.load(std::memory_order_relaxed) && !batching) syncpath(folder);
  }
  ::close(held);
  return ok;
}

bool finishrenames(const char* record) {
  if (record == nullptr || *record == 0) {
    errno = EINVAL;
    return false;
  }
  const std::string path = record;
  const std::string folder = folderof(path);
  for (;;) {
    const int fd = open(record, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st;
    if (lockwait(fd) != 0 || fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (st.st_nlink == 0) {  // its commit completed and removed it meanwhile: look again
      ::close(fd);
      continue;
    }
    std::vector<RENAME> renames;
    if (!S_ISREG(st.st_mode) || !readrecord(fd, renames)) {
      ::close(fd);
      errno = EINVAL;
      return false;
    }
    for (const RENAME& r : renames) {
      const std::string from = folder + "/" + r.temporary;
      struct stat ts;
      if (lstat(from.c_str(), &ts) != 0 && errno == ENOENT) continue;  // moved before the cut
      if (rename(from.c_str(), (folder + "/" + r.target).c_str()) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
      }
    }
    syncpath(folder);
    unlink(record);
    syncpath(folder);
    ::close(fd);
    return true;
  }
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

void SAVEFILE::release() {
  temporary.clear();
  if (stream != nullptr) {
    fclose(stream);
    stream = nullptr;
  }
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
void SAVEFILE::syncfolder() const { syncpath(folderof(target)); }

}  // namespace plat
