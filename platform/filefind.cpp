/*
 * Lists one folder's entries by cutting the pattern at its last separator, mapping the folder part
 * through mappath and testing each directory entry with wildmatch. findfirst makes the same cut
 * again to put the mapped folder in front of the first sorted match. No state is kept between
 * calls, so each one reads the folder afresh.
 */
#include "platform/filefind.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/pathmap.h"

namespace plat {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string uppercased(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool issep(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view name) {
  // Needed for names without a dot: the loop below takes '.' as a plain character, so "README"
  // would fail.
  if (pattern == "*.*") return true;
  // Iterative match with one back-track point (the last '*').
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
      p++;
      n++;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. With
      // "a*bc" and "abbc" the star first takes nothing, 'c' fails on the second 'b', then the star
      // takes one 'b' and "bc" fits.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

std::vector<FOUNDFILE> findfiles(std::string_view pattern) {
  std::vector<FOUNDFILE> found;
  size_t cut = pattern.size();
  while (cut > 0 && !issep(pattern[cut - 1])) cut--;
  const std::string_view last = pattern.substr(cut);
  if (last.empty()) return found;
  std::string folder;
  if (cut == 0) {
    folder = ".";
  } else {
    folder = mappath(pattern.substr(0, cut));
    if (folder.empty()) return found;
  }
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return found;
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  while (dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == ".." || !wildmatch(last, n)) continue;
    FOUNDFILE f;
    f.name = std::string(n);
    if (e->d_type == DT_DIR) {
      f.folder = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      // stat follows the link, so a link to a folder counts as one; a dangling link fails here and
      // stays a plain entry.
      struct stat st;
      f.folder = ::stat((prefix + f.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    found.push_back(std::move(f));
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(), [](const FOUNDFILE& a, const FOUNDFILE& b) {
    const std::string ua = uppercased(a.name), ub = uppercased(b.name);
    // Names that differ only in case, such as "Cue" and "cue", tie in upper case; comparing the
    // raw names keeps their order fixed.
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return found;
}

std::string findfirst(std::string_view pattern, std::string* name) {
  std::vector<FOUNDFILE> all = findfiles(pattern);
  if (all.empty()) return {};
  size_t cut = pattern.size();
  while (cut > 0 && !issep(pattern[cut - 1])) cut--;
  std::string folder = cut == 0 ? std::string() : mappath(pattern.substr(0, cut));
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (name != nullptr) *name = all.front().name;
  return folder + all.front().name;
}

}  // namespace plat
