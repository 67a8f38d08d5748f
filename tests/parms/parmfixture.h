// Test support of the parameter tests: a working folder with its "cfg" folder as the
// current folder, a registry root of its own and the program's profile hook ("tesk_thu");
// every global state is fresh before and after each test.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/shellhooks.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

class PARMFOLDER : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    namespace fs = std::filesystem;
    previous = fs::current_path();
    root = fs::temp_directory_path() /
           ("kvx_parms_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "cfg");
    fs::current_path(root);
    ::setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
    SHELLHOOKS hooks;
    hooks.profilename = [] { return "tesk_thu"; };
    shellscope.install(hooks);
  }
  void TearDown() override {
    FRESHSTATE::TearDown();
    ::unsetenv("KVX_REGISTRY_ROOT");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
  }

  static std::vector<uint8_t> bytesof(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  static void writebytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }

  std::filesystem::path root;
  std::filesystem::path previous;
  SHELLHOOKSCOPE shellscope;
};

// Chunk bytes: tag, little-endian length, payload.
inline std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> b(tag, tag + 4);
  const uint32_t n = uint32_t(payload.size());
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(n >> (8 * i)));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

inline std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

inline std::vector<uint8_t> le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
