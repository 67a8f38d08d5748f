// The wildcard lister: the files and folders of one folder whose names match a pattern, as
// the system's file operations look them up ("Config\set03*.ecf", "...\scene04\cue07*.ccf",
// "...\act*", "...\*.*"). The folder part goes through the path mapper; the last component
// is the pattern, '*' standing for any run of characters and '?' for one, compared without
// regard to ASCII letter case like the original file system; "*.*" matches every name.
// "." and ".." are never listed.
//
// Matches come sorted by their upper-cased names (then by the names themselves), so that
// "the first match" of a pattern is the same on every call and every machine.
//
// Reads the disk; any thread; no lock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct FOUNDFILE {
  std::string name;     // the entry's own name (no folder)
  bool folder = false;  // a folder (a symbolic link counts as what it points to)
};

// The matches of the pattern's last component in its folder (mapped); empty when the folder
// does not exist, cannot be read or the pattern is empty or names no folder.
std::vector<FOUNDFILE> findfiles(std::string_view pattern);
// The mapped path of the first match, "" when nothing matches. `found` (when given) gets the
// match's own name.
std::string findfirst(std::string_view pattern, std::string* found = nullptr);
// Whether a name matches a wildcard pattern as findfiles compares them.
bool wildmatch(std::string_view pattern, std::string_view name);

}  // namespace plat
