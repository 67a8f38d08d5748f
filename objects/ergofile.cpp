// The ERGO lines as files: the writer over an open file, and a file saved whole under its
// name.
#include <cstdio>

#include "objects/ergo.h"
#include "objects/statetext.h"
#include "core/vorthane.h"

bool VORTHANE::writeergofile(FILE* file) {
  if (file == nullptr) return false;
  WRITESINK_FILE sink(file);
  return writeergo(sink);
}

bool saveergofile(VORTHANE& core, const char* path) {
  if (path == nullptr || *path == '\0') return false;
  plat::SAVEFILE file(path);
  if (file.file() == nullptr) return false;
  if (!core.writeergofile(file.file())) {
    file.discard();
    return false;
  }
  return file.commit();
}
