// Fuzz target of the zip reader. The input is taken as an archive: it is opened from a file
// and from memory, every entry is listed and extracted below a scratch base folder (which
// holds a link to a folder outside it), and afterwards nothing may exist outside the base
// folder, nor any temporary piece of an extraction inside it. An entry may itself be named
// like a temporary piece (".zippart."): a file that an extraction reported as written is the
// entry's, not a leftover.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/zipreader.h"

namespace {

namespace fs = std::filesystem;

constexpr int MAXENTRIES = 64;
constexpr size_t MAXMEMORYBYTES = 1 << 24;

struct SCRATCH {
  fs::path root, base, outside, archive;
  SCRATCH() {
    const char* t = getenv("TMPDIR");
    std::string templ = std::string(t && *t ? t : "/tmp") + "/kvxfuzzzipXXXXXX";
    if (!mkdtemp(templ.data())) abort();
    root = templ;
    base = root / "base";
    outside = root / "outside";
    archive = root / "in.zip";
  }
  ~SCRATCH() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

SCRATCH& scratch() {
  static SCRATCH s;
  return s;
}

void require(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "fuzz_zipreader: %s\n", what);
    abort();
  }
}

void makewritable(const fs::path& root) {
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(root, ec))
    if (!e.is_symlink(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
}

// True when the scratch folders hold what reset makes: the link alone in the base folder and
// nothing behind it.
bool pristine(const SCRATCH& s) {
  std::error_code ec;
  fs::directory_iterator it(s.base, ec);
  if (ec || it == fs::directory_iterator() || it->path() != s.base / "link" || !it->is_symlink(ec))
    return false;
  return ++it == fs::directory_iterator() && fs::is_empty(s.outside, ec) && !ec;
}

void reset(const SCRATCH& s) {
  if (pristine(s)) return;
  std::error_code ec;
  makewritable(s.root);
  fs::remove_all(s.base, ec);
  fs::remove_all(s.outside, ec);
  fs::create_directories(s.base);
  fs::create_directories(s.outside);
  fs::create_directory_symlink(s.outside, s.base / "link");
}

// Where a successful extraction to name put its file: the name counts from the base folder,
// '\\' as '/', "." and ".." applied.
fs::path extractedpath(const SCRATCH& s, const char* name) {
  std::string n(name);
  for (char& c : n)
    if (c == '\\') c = '/';
  return (s.base / n).lexically_normal();
}

void checkcontained(const SCRATCH& s, const std::set<fs::path>& extracted) {
  for (auto& e : fs::directory_iterator(s.root)) {
    const fs::path& p = e.path();
    require(p == s.base || p == s.outside || p == s.archive, "a file appeared beside the base folder");
  }
  require(fs::is_empty(s.outside), "a file appeared behind the link out of the base folder");
  for (auto& e : fs::recursive_directory_iterator(s.base)) {
    std::string name = e.path().filename().string();
    require(name.rfind(".zippart.", 0) != 0 || extracted.count(e.path().lexically_normal()) != 0,
            "a partial extraction was left behind");
    require(!e.is_symlink() || e.path() == s.base / "link", "extraction made a symbolic link");
  }
}

// Lists and extracts every entry; the paths of the files written go to extracted.
void fromfile(const SCRATCH& s, std::set<fs::path>& extracted) {
  ZIPHANDLE* z = openzipfile(s.archive.c_str(), nullptr);
  if (!z) return;
  require(setunzipbasefolder(z, s.base.c_str()) == ZIPRES_OK, "base folder not taken");
  ZIPENTRY e;
  int count = getzipentry(z, -1, &e) == ZIPRES_OK ? e.index : 0;
  for (int i = 0; i < count && i < MAXENTRIES; ++i) {
    if (getzipentry(z, i, &e) != ZIPRES_OK) continue;
    require(e.name[0] != '/' && e.name[0] != '\\', "listed name is absolute");
    if (unzipentrytofile(z, i, e.name) == ZIPRES_OK) extracted.insert(extractedpath(s, e.name));
    int found;
    findzipentry(z, e.name, (i & 1) != 0, &found, nullptr);
  }
  if (count > 0) {
    require(unzipentrytofile(z, 0, "link/escaped") != ZIPRES_OK, "extraction through the link");
    require(unzipentrytofile(z, 0, "../escaped") != ZIPRES_OK, "extraction above the base");
  }
  closezip(z);
}

void frommemory(const uint8_t* data, size_t size) {
  ZIPHANDLE* z = openzipmemory(data, size, nullptr);
  if (!z) return;
  ZIPENTRY e;
  int count = getzipentry(z, -1, &e) == ZIPRES_OK ? e.index : 0;
  std::vector<char> buffer(4096);
  for (int i = 0; i < count && i < MAXENTRIES; ++i) {
    size_t total = 0;
    while (unzipentrytomemory(z, i, buffer.data(), buffer.size()) == ZIPRES_MORE &&
           (total += buffer.size()) < MAXMEMORYBYTES) {
    }
  }
  closezip(z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SCRATCH& s = scratch();
  reset(s);
  int fd = open(s.archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  require(fd >= 0, "cannot write the input file");
  require(write(fd, data, size) == static_cast<ssize_t>(size), "cannot write the input file");
  close(fd);
  std::set<fs::path> extracted;
  fromfile(s, extracted);
  checkcontained(s, extracted);
  frommemory(data, size);
  return 0;
}
