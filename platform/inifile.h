// Profile files (.ini): text files of "[section]" headers and "key=value" lines, read and
// written with the desktop's lookup rules: section and key names match without regard to
// ASCII letter case, blanks around names and values are ignored, the first match counts, a
// missing file, section or key reads as the default. Lines that are neither (comments,
// blank lines) are kept as they are when the file is rewritten.
//
// The path is a desktop name (".\tesk_a_THU.ini") mapped with mappath. Each write reads the
// whole file, changes it and saves it whole through SAVEFILE, so a crash leaves the old or
// the new file, never half of one. No lock: writers of one file in one process keep to one
// thread (the views write from the main window's thread); any thread otherwise.
#pragma once

#include <string>

namespace plat {

// The value of key in section, or defaultvalue when the file, the section or the key is
// missing.
std::string getprofilestring(const char* path, const char* section, const char* key,
                             const char* defaultvalue = "");
// Sets key=value in section, adding the section (at the end) and the key (at the end of its
// section) when missing. False when the file could not be saved (the old one is kept).
bool writeprofilestring(const char* path, const char* section, const char* key,
                        const char* value);

}  // namespace plat
