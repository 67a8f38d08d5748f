/*
 * Turns a Windows-style name into a path here in three stages: the start of the name picks a base
 * folder, the rest is split into components, and each component is matched against the disk as the
 * path grows. An exact name costs one lstat; the folder is read only when that fails. Once a
 * component has no match, the later ones are appended as given without touching the disk.
 */
#include "platform/pathmap.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace plat {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameletters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool issep(char c) { return c == '\\' || c == '/'; }

bool exists(const std::string& p) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link still counts as an exact match.
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of folder that matches part without regard to case; "" when none does.
std::string findentry(const std::string& folder, const std::string& part) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    // Keeping the smallest name makes the result independent of readdir's order: with "Show" and
    // "SHOW" both present, "show" gives "SHOW".
    if (sameletters(n, part) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string driveroot(char letter) {
  if (!isletter(letter)) return {};
  // Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43); this holds for letters only, hence the
  // check before it.
  char up = static_cast<char>(letter & ~0x20);
  std::string var = std::string("KVX_DRIVE_") + up;
  if (const char* v = std::getenv(var.c_str()); v && *v) return v;
  return up == 'C' ? "/" : "";
}

std::string mappath(std::string_view name) {
  if (name.empty()) return {};
  std::string base;  // what the components are appended to: a root folder or "" (relative)
  bool absolute = false;
  // What follows the colon is taken from the drive's root, with or without a separator: "C:a" and
  // "C:\a" give the same path.
  if (name.size() >= 2 && isletter(name[0]) && name[1] == ':') {
    base = driveroot(name[0]);
    if (base.empty()) return {};
    absolute = true;
    name.remove_prefix(2);
  } else if (name[0] == '\\') {
    if (name.size() >= 2 && issep(name[1])) return {};  // network or device name
    base = driveroot('C');
    if (base.empty()) return {};
    absolute = true;
  } else if (name[0] == '/') {
    base = "/";
    absolute = true;
  }
  while (absolute && base.size() > 1 && base.back() == '/') base.pop_back();

  std::vector<std::string> parts;
  size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && issep(name[i])) ++i;
    size_t start = i;
    while (i < name.size() && !issep(name[i])) ++i;
    if (i > start) parts.emplace_back(name.substr(start, i - start));
  }
  bool trailing = issep(name.back()) && !parts.empty();

  std::string out = base;
  bool searching = true;  // false once a component is missing: nothing below it exists
  for (const std::string& part : parts) {
    std::string folder = out;
    std::string use = part;
    if (searching && part != "." && part != "..") {
      std::string exact = (folder.empty() ? "" : (folder == "/" ? "/" : folder + "/")) + part;
      if (!exists(exact)) {
        std::string found = findentry(folder, part);
        if (found.empty())
          searching = false;
        else
          use = found;
      }
    }
    // A relative name starts with an empty out and gets no '/' before its first component, which
    // would make it absolute.
    if (!out.empty() && out.back() != '/') out += '/';
    out += use;
  }
  if (trailing) out += '/';
  return out;
}

}  // namespace plat
