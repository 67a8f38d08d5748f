// Fuzz target of the description-file compiler: the input is written as a description file
// and compiled through a fresh core (preprocessor, tag reader, expressions), then started
// (value tables, hierarchy check). Compile errors are expected results; anything else
// (crash, hang, leak) is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/comperr.h"
#include "core/vorthane.h"
#include "platform/debugout.h"
#include "objects/objectlayer.h"

namespace {

namespace fs = std::filesystem;

void nosink(const char*) {}

struct SCRATCH {
  fs::path root;
  SCRATCH() {
    const char* t = getenv("TMPDIR");
    std::string templ = std::string(t && *t ? t : "/tmp") + "/kvxfuzzcompileXXXXXX";
    if (!mkdtemp(templ.data())) abort();
    root = templ;
  }
  ~SCRATCH() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SCRATCH scratch;
  plat::setdebugsink(nosink);
  fs::path file = scratch.root / "main.xmc";
  FILE* out = fopen(file.c_str(), "wb");
  if (out == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, out) != size) abort();
  fclose(out);

  installobjectlayer();
  VORTHANE core;
  thecore = &core;
  core.init();
  std::string folder = scratch.root.string() + "/";
  core.configfolder = folder.c_str();
  try {
    core.compilefile("main.xmc");
    core.start();
  } catch (PROTOCOMPERR) {
  }
  thecore = nullptr;
  return 0;
}
