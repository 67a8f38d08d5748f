// Fuzz target of the archive names: the input is taken as an archive's name and given to
// both sort keys, the list comparator and the firmware version reader. No input may crash,
// read out of bounds or hang; the keys keep their bounds, the software key its fixed head,
// and a version found has a first part of 1 to 49.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/archives.h"
#include "foundation/fwversion.h"

namespace {
void require(bool ok) {
  if (!ok) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string soft = softwarekey(name);
  require(soft.size() <= 4096 && soft.size() >= 42 && soft[20] == ' ' && soft[41] == ' ');
  require(soft.compare(0, 20, soft, 21, 20) >= 0);  // the larger version first
  const std::string firm = firmwarekey(name);
  require(firm.size() <= 4094);
  comparearchivenames({name, soft}, {name, firm});
  const FWVERSION v = parsefwversion(name.c_str());  // up to the first NUL, as a C name
  require(versionzero(v) || (v.part[0] >= 1 && v.part[0] <= 49));
  safefilename(name);
  return 0;
}
