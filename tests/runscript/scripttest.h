// What the tests of the scripts share: a whole file read (and the wait, within()).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/eventually.h"

namespace scripttest {

// The file's whole contents, "" when it cannot be read.
inline std::string readfile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace scripttest
