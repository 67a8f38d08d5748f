// Cue files: store, recall and the rewrite of a cue's [RECALL] section, and the set's
// recall-isolate file.
//
// A cue an operator stored is never lost: a new cue is written whole under a temporary name
// in its scene folder and put in place by a rename; only then are other files of the same
// cue number removed. A rewrite writes beside the cue as well and keeps a copy of the cue it
// replaces as "temp\oldscene.ccf".
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/aobject.h"
#include "core/objtype.h"
#include "foundation/enginekinds.h"
#include "foundation/trace.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"
#include "objects/statetext.h"
#include "platform/filefind.h"
#include "platform/pathmap.h"
#include "platform/savefile.h"

namespace {

constexpr const char* OLDSCENE = "temp\\oldscene.ccf";

#define THROWAT() trace("==> Throw at %s %d", "console", __LINE__)

// SCENEPAGE/STORE shows whether recall values changed since the last recall or write.
void clearmodified(CONSOLESTATE& cs) {
  cs.modified = 0;
  if (VORTHANE* core = thecore) {
    if (AOBJECT* store = core->getobject(typeofpath("SCENEPAGE/STORE")))
      store->setviewstate(SRC_UI, 0);
  }
}

// The folder part of a system name, with its separator; "" when it has none.
std::string folderof(const std::string& name) {
  const size_t cut = name.rfind('\\');
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// Writes the text and the state lines of the mask; false when a write failed.
bool writestate(VORTHANE& core, FILE* f, const char* header, int mask) {
  if (fputs(header, f) < 0) return false;
  TEXTSINK_SAVEFILE sink;
  sink.stream = f;
  const bool ok = core.dumpstate(sink, mask);
  sink.stream = nullptr;  // the save file closes it
  return ok && ferror(f) == 0;
}

}  // namespace

bool CONSOLESTATE::storecue() {
  VORTHANE* core = thecore;
  if (currentkey == 0 || core == nullptr) return false;
  const uint32_t key = currentkey;
  for (const std::string& folder : {std::string("C:\\Korvo Scenes"), std::string(sceneroot),
                                    setfolder(currentset), actfolder(currentset, key),
                                    scenefolder(currentset, key)}) {
    if (!makefolder(folder)) {
      THROWAT();
      return false;
    }
  }
  const std::string pattern = cuepattern(currentset, key);
  const std::string folder = folderof(pattern);
  const std::vector<plat::FOUNDFILE> old = findscenefiles(pattern);
  // The name of the cue replaced: the text from the first blank or '.' of its file name, of
  // the last match that carries a name (a blank after the number), so that an unnamed file
  // of the same number beside it does not take the name away.
  std::string namepart = ".ccf";
  for (auto f = old.rbegin(); f != old.rend(); ++f) {
    const size_t at = f->name.find_first_of(" .", 5);
    if (at != std::string::npos && f->name[at] == ' ') {
      namepart = f->name.substr(at);
      break;
    }
  }
  char cue[16];
  snprintf(cue, sizeof cue, "cue%02d", scenecue(key));
  const std::string name = folder + cue + namepart;

  const std::string path = plat::mappath(name);
  plat::SAVEFILE file(path.c_str());
  bool ok = file.file() != nullptr;
  ok = ok && writestate(*core, file.file(), "[RECALL]\n", 128);
  ok = ok && fputs("[ERGO]\n", file.file()) >= 0 && core->writeergofile(file.file());
  ok = ok && writestate(*core, file.file(), "[ACRONYM]\n", 4);
  const int writeerror = errno;
  if (!ok) {
    THROWAT();
    const int error = file.file() == nullptr ? file.error() : writeerror != 0 ? writeerror : EIO;
    file.discard();
    // The errors page keeps the file and the cause after the dialog is gone.
    reportsavefailure(name, error);
    return false;
  }
  if (!file.commit()) {
    THROWAT();
    reportsavefailure(name, file.error());
    return false;
  }
  // The new cue is in place: the other files of its number go.
  const std::string kept = plat::mappath(name);
  for (const plat::FOUNDFILE& f : old) {
    const std::string other = plat::mappath(folder + f.name);
    if (other != kept && ::unlink(other.c_str()) != 0)
      trace("Delete failed %.256s %d !!", other.c_str(), errno);
  }
  cuecachekey = -1;
  cueexists = 1;
  // Written, the cue holds the recall values as they stand: the Store key stops showing
  // them as changed, as after a recall or an update of the cue.
  clearmodified(*this);
  return true;
}

bool CONSOLESTATE::loadcue() {
  loadcount = 0;
  VORTHANE* core = thecore;
  if (core == nullptr) return false;
  const std::string pattern = cuepattern(currentset, currentkey);
  std::string found;
  firstscenefile(pattern, &found);
  if (found.empty()) return false;
  if (!readstatefile(folderof(pattern) + found)) return false;
  // The count of values a cue set: for the log file, where the console's other start-up
  // lines are, not for the terminal, which a person reads (every start and every recall
  // loads a cue; the debugger output of this platform is the terminal).
  logfileonly("load objects %d", loadcount);
  clearmodified(*this);
  switch (fmode) {
    case 3: core->showscenepage(); break;
    case 4: core->showisolatepage(); break;
    case 5: core->showenablepage(); break;
    case 6: core->showcuelist(); break;
    default: break;
  }
  return true;
}

bool CONSOLESTATE::updatecue(uint32_t key) {
  VORTHANE* core = thecore;
  if (key == 0 || core == nullptr) return false;
  const std::string pattern = cuepattern(currentset, key);
  std::string found;
  firstscenefile(pattern, &found);
  auto failed = [](int error) {
    THROWAT();
    trace("Scene merge failed %d", error);
    return false;
  };
  if (found.empty()) return failed(ENOENT);
  const std::string name = folderof(pattern) + found;
  FILE* in = openread(name);
  if (in == nullptr) return failed(errno);
  const std::string path = plat::mappath(name);
  plat::SAVEFILE file(path.c_str());
  bool ok = file.file() != nullptr && writestate(*core, file.file(), "[RECALL]\n", 128);
  // The old file's other sections follow whole, in their order; lines before any header
  // belong to [ACRONYM].
  bool inrecall = false;
  char* line = nullptr;
  size_t size = 0;
  for (ssize_t n; ok && (n = getline(&line, &size, in)) > 0;) {
    if (line[0] == '[') inrecall = strncmp(line, "[RECALL]", 8) == 0;
    if (!inrecall && fwrite(line, 1, static_cast<size_t>(n), file.file()) != static_cast<size_t>(n))
      ok = false;
  }
  if (ok && ferror(in) != 0) ok = false;
  const int error = errno;
  free(line);
  fclose(in);
  if (!ok) {
    file.discard();
    return failed(error != 0 ? error : EIO);
  }
  // The cue being replaced is kept as temp\oldscene.ccf (a whole copy) before the rename.
  makefolder("temp");
  if (!copyfile(name.c_str(), OLDSCENE)) {
    const int copyerror = errno;
    file.discard();
    return failed(copyerror);
  }
  if (!file.commit()) return failed(file.error());
  clearmodified(*this);
  return true;
}

bool CONSOLESTATE::saveisolate() {
  VORTHANE* core = thecore;
  if (core == nullptr || currentset < 0) return false;
  makefolder("Config");
  const std::string name = setfilename(currentset, ".rcf");
  const std::string path = plat::mappath(name);
  plat::SAVEFILE file(path.c_str());
  const bool ok = file.file() != nullptr && writestate(*core, file.file(), "[ISOLATE]\n", 256);
  const int error = file.file() == nullptr ? file.error() : errno;
  if (!ok) {
    THROWAT();
    file.discard();
    reportsavefailure(name, error != 0 ? error : EIO);
    return false;
  }
  if (!file.commit()) {
    THROWAT();
    reportsavefailure(name, file.error());
    return false;
  }
  clearmodified(*this);
  return true;
}

bool CONSOLESTATE::loadisolate() {
  if (currentset < 0 || !readstatefile(setfilename(currentset, ".rcf"))) return false;
  clearmodified(*this);
  return true;
}
