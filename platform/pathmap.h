// The path mapper: turns the system's Windows-style file names into paths of this file
// system.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Maps name to a path here:
//   - '\' and '/' both separate components; repeated separators count once;
//   - "X:" at the start (any drive letter, either case) stands for the drive's root folder
//     (driveroot); a name starting with one '\' is on drive C:; a name starting with '/' is
//     a path of this system already;
//   - any other name is relative and stays relative (to the working folder);
//   - each component is looked up without regard to ASCII letter case in its folder: an
//     exact match first, else the first match in byte order; a component with no match (and
//     everything after it) keeps the case given, so files can be created under that name;
//     "." and ".." are kept as they are.
// "" when name is empty, a network name ("\\server\share", "\\.\device") or on a drive with
// no root. Reads the disk; any thread.
std::string mappath(std::string_view name);

// The root folder of drive letter (either case): the environment setting
// KVX_DRIVE_<LETTER> (upper-case letter), else "/" for C and "" (no such drive) for the
// others.
std::string driveroot(char letter);

}  // namespace plat
