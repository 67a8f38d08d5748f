// Profile files read and rewritten whole.
#include "platform/inifile.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/pathmap.h"
#include "platform/savefile.h"

namespace plat {

namespace {

// Strips '\r' as well as blanks; text that is all blanks gives "" because both ends meet.
std::string trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool samename(const std::string& a, const char* b) {
  // Lengths are compared first, so the loop can index both strings up to n. Only A to Z are
  // folded; other bytes must be equal.
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; i++) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A file that can't be opened gives no lines, which is how a missing file comes to read as the
// default.
std::vector<std::string> readlines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The carriage return is dropped here and the writer ends lines with "\n", so a CRLF file is
    // saved with plain LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "[name]" gives true and the trimmed name.
bool sectionname(const std::string& line, std::string* name) {
  const std::string t = trim(line);
  // Text after the first ']' is ignored: "[main] x" names the section "main".
  if (t.size() < 2 || t.front() != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = trim(t.substr(1, close - 1));
  return true;
}

// "key=value" gives true, the trimmed key and value.
bool keyline(const std::string& line, std::string* key, std::string* value) {
  // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c". A line with nothing
  // before the '=' is no key line.
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *key = trim(line.substr(0, eq));
  *value = trim(line.substr(eq + 1));
  return !key->empty();
}

}  // namespace

std::string getprofilestring(const char* path, const char* section, const char* key,
                             const char* defaultvalue) {
  const std::string fallback = defaultvalue ? defaultvalue : "";
  if (path == nullptr || section == nullptr || key == nullptr) return fallback;
  bool inside = false;
  for (const std::string& line : readlines(mappath(path))) {
    std::string name, value;
    if (sectionname(line, &name)) {
      // Headers are tested before key lines, so "[a=b]" opens a section and is not taken as a key.
      // Each header sets the flag anew, which also ends the section being read.
      inside = samename(name, section);
    } else if (inside && keyline(line, &name, &value) && samename(name, key)) {
      return value;
    }
  }
  return fallback;
}

bool writeprofilestring(const char* path, const char* section, const char* key,
                        const char* value) {
  if (path == nullptr || section == nullptr || key == nullptr) return false;
  const std::string file = mappath(path);
  if (file.empty()) return false;
  std::vector<std::string> lines = readlines(file);
  // A null value is written as an empty one: the line becomes "key=".
  const std::string entry = std::string(key) + "=" + (value ? value : "");
  // Find the section, then the key inside it or the end of the section.
  int sectionline = -1;
  // Stays at the end of the file unless another header follows the section, so the last section
  // needs no special case.
  int sectionend = static_cast<int>(lines.size());
  for (int i = 0; i < static_cast<int>(lines.size()); i++) {
    std::string name;
    if (!sectionname(lines[i], &name)) continue;
    // The section was found earlier, so this header, whatever its name, ends it.
    if (sectionline >= 0) {
      sectionend = i;
      break;
    }
    if (samename(name, section)) sectionline = i;
  }
  bool done = false;
  if (sectionline >= 0) {
    for (int i = sectionline + 1; i < sectionend; i++) {
      std::string k, v;
      if (keyline(lines[i], &k, &v) && samename(k, key)) {
        // The whole line is replaced, so the caller's spelling of the key and no blanks around '='
        // take the place of the old text.
        lines[i] = entry;
        done = true;
        break;
      }
    }
    if (!done) {
      // After the section's last non-blank line.
      int at = sectionend;
      while (at > sectionline + 1 && trim(lines[at - 1]).empty()) --at;
      // New keys go before the blank lines that part two sections. For "[a]", "x=1", "", "[b]"
      // sectionend is 3, the loop steps back to 2, and the entry lands right after "x=1".
      lines.insert(lines.begin() + at, entry);
    }
  } else {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  // Opened only now, when the old text is already in memory in full.
  SAVEFILE out(file.c_str());
  if (out.file() == nullptr) return false;
  for (const std::string& line : lines) {
    std::fputs(line.c_str(), out.file());
    std::fputs("\n", out.file());
  }
  return out.commit();
}

}  // namespace plat
