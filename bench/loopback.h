// The panel benchmarks' surroundings on loopback: a fresh folder for the runtime files and
// the registry, the sockets bound to 127.0.0.1, the panel network 127.10 with broadcasts to
// 127.255.255.255, a port offset of this process's own (checked free and held for the
// process's life, as the tests take theirs, so two benchmarks or a benchmark and a test never
// meet on a port), no active sense requests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "links/linkhooks.h"
#include "tests/support/testports.h"

namespace benchloopback {

// Sets the surroundings up; the folder made (the caller removes it at the end).
inline std::string setup(const char* prefix) {
  const std::string folder =
      std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("KVX_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
  setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
  setenv("KVX_NET_BROADCAST", "127.255.255.255", 1);
  setenv("KVX_NET_PANELNET", "127.10", 1);
  setenv("KVX_NET_PORTOFFSET", std::to_string(testports::claim()).c_str(), 1);
  linkhooks.activesensems = 3600000;
  return folder;
}

}  // namespace benchloopback
