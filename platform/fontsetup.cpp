// The programs' own font configuration (platform/fontsetup.h).
#include "platform/fontsetup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef KVX_BUILT_FONTCONFIG
#define KVX_BUILT_FONTCONFIG ""
#endif

namespace plat {

namespace fs = std::filesystem;

std::string ownfontconfig(const std::string& programfile) {
  std::error_code ec;
  if (!programfile.empty()) {
    const fs::path beside = fs::path(programfile).parent_path() / "fonts" / "fonts.conf";
    // The error_code overload does not throw, so a missing or unreadable file just falls through
    // to the next choice.
    if (fs::is_regular_file(beside, ec)) return beside.string();
  }
  const fs::path built = KVX_BUILT_FONTCONFIG;
  if (!built.empty() && fs::is_regular_file(built, ec)) return built.string();
  return {};
}

std::string useownfonts() {
  const char* set = std::getenv("FONTCONFIG_FILE");
  // A variable that is set but empty counts as unset, which is why setenv below must be told to
  // overwrite.
  if (set != nullptr && *set != 0) return set;
  std::error_code ec;
  // If the link can't be read the path is empty, and ownfontconfig tries only the build's file.
  const std::string config = ownfontconfig(fs::read_symlink("/proc/self/exe", ec).string());
  if (!config.empty()) ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
  return config;
}

}  // namespace plat
