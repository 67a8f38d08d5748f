// The fonts a program of this build draws with: its own font configuration (the DejaVu faces
// only, every face the views name mapped onto them), so its screens look the same whatever
// fonts the machine has. The configuration is "fonts/fonts.conf" in the folder of the program
// file (where scripts/run and scripts/ardweil put it), else the one the build wrote
// (<build>/fonts/fonts.conf).
#pragma once

#include <string>

namespace plat {

// The configuration for the program file: "<its folder>/fonts/fonts.conf" when that is a
// file, else the build's when that is one, else "" (the machine's fonts). Any thread.
std::string ownfontconfig(const std::string& programfile);

// Sets FONTCONFIG_FILE to ownfontconfig(this program's file) unless the environment names a
// configuration already (a user's choice stays). Call before the first font is made (before
// the QApplication): the font library reads the setting once. Returns the configuration in
// force ("" for the machine's own).
std::string useownfonts();

}  // namespace plat
