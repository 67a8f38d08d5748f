// Logical drives from the settings and the mount table (platform/drives.h).
#include "platform/drives.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/pathmap.h"

namespace plat {

namespace {

// Works out which drive letters exist and what kind each one is, from environment settings and the
// mount table. For each letter that has a root, a valid kind setting wins; otherwise the mount
// with the longest matching path decides, first by its file-system type and then by its place.
// Mount points are unescaped as the table is read, so the path comparisons work on real names.
// When no letter has a root, a second pass over a freshly read table hands out letters to
// removable mounts.
struct MOUNT {
  std::string point;
  std::string type;
};

// The mount table's escapes (\040 for a blank and the like) turned back into bytes.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Takes a backslash and exactly three octal digits, the first at most 3 so that the value fits
    // a byte: \040 gives 0*64 + 4*8 + 0 = 32, a blank. Any other backslash is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
        s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<MOUNT> readmounts() {
  const char* file = std::getenv("KVX_MOUNTS");
  std::ifstream in(file && *file ? file : "/proc/self/mounts");
  std::vector<MOUNT> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string device, point, type;
    if (!(words >> device >> point >> type)) continue;
    // Unescaped only after the split into words, since a blank in the mount point would otherwise
    // cut it in two.
    out.push_back({unescape(point), type});
  }
  return out;
}

bool below(const std::string& path, const std::string& folder) {
  // The root folder already ends in the slash that the general test looks for after the folder, so
  // /home would fail there.
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The match must end at a path boundary: /media/usb holds /media/usb/a but not /media/usb2.
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

bool removablepoint(const std::string& point) {
  return (below(point, "/media") && point != "/media") ||
         (below(point, "/run/media") && point != "/run/media");
}

// The mount holding path: the longest mount point it lies below (the last of equals, as a
// later mount covers an earlier one).
const MOUNT* holder(const std::vector<MOUNT>& mounts, const std::string& path) {
  // The result points into mounts, so it is good only while that vector lives unchanged; null when
  // no mount holds the path.
  const MOUNT* best = nullptr;
  for (const MOUNT& m : mounts)
    if (below(path, m.point) && (!best || m.point.size() >= best->point.size())) best = &m;
  return best;
}

bool kindsetting(char letter, DRIVEKIND* kind) {
  std::string var = std::string("KVX_DRIVETYPE_") + letter;
  const char* v = std::getenv(var.c_str());
  if (!v || !*v) return false;
  static constexpr struct {
    const char* name;
    DRIVEKIND kind;
  } names[] = {{"removable", DRIVEKIND::REMOVABLE},
               {"cdrom", DRIVEKIND::CDROM},
               {"remote", DRIVEKIND::REMOTE},
               {"fixed", DRIVEKIND::FIXED}};
  for (const auto& n : names)
    if (strcasecmp(v, n.name) == 0) {
      *kind = n.kind;
      return true;
    }
  // An unknown word counts as no setting, and *kind keeps the caller's value.
  return false;
}

}  // namespace

DRIVEKIND drivekindoftype(const std::string& fstype) {
  static constexpr const char* cdrom[] = {"iso9660", "udf"};
  static constexpr const char* remote[] = {"nfs", "nfs4", "cifs", "smb3", "sshfs", "fuse.sshfs"};
  for (const char* t : cdrom)
    if (fstype == t) return DRIVEKIND::CDROM;
  for (const char* t : remote)
    if (fstype == t) return DRIVEKIND::REMOTE;
  return DRIVEKIND::FIXED;
}

DRIVEKIND drivekindofmount(const std::string& mountpoint, const std::string& fstype) {
  DRIVEKIND k = drivekindoftype(fstype);
  // The type outranks the place: an iso9660 mount below /media is CDROM, not REMOVABLE.
  if (k != DRIVEKIND::FIXED) return k;
  return removablepoint(mountpoint) ? DRIVEKIND::REMOVABLE : DRIVEKIND::FIXED;
}

std::vector<DRIVE> listdrives() {
  std::vector<DRIVE> out;
  std::vector<MOUNT> mounts;
  bool mountsread = false;
  for (char l = 'D'; l <= 'Z'; ++l) {
    std::string root = driveroot(l);
    if (root.empty()) continue;
    DRIVE d{l, DRIVEKIND::FIXED, root};
    if (!kindsetting(l, &d.kind)) {
      // The table is read at most once in this loop, and not at all when every rooted letter has a
      // kind setting.
      if (!mountsread) {
        mounts = readmounts();
        mountsread = true;
      }
      if (const MOUNT* m = holder(mounts, root)) d.kind = drivekindofmount(m->point, m->type);
    }
    out.push_back(std::move(d));
  }
  if (!out.empty()) return out;
  char next = 'D';
  for (const MOUNT& m : readmounts()) {
    if (!removablepoint(m.point)) continue;
    // Letters run out after Z, so mounts beyond the 23rd removable one are left out.
    if (next > 'Z') break;
    DRIVE d{next, drivekindofmount(m.point, m.type), m.point};
    kindsetting(next, &d.kind);
    out.push_back(std::move(d));
    ++next;
  }
  return out;
}

}  // namespace plat
