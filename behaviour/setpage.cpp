// The set page's keys and the set operations they call (clear, copy into another set,
// rename), and the rename of a cue from the cue name page.
//
// Names are the system's own ("Config\set05 Show.ecf", "<scenes root>\set05\act01\...")
// taken through the path mapper; a set's cues lie below the scenes root. No operation
// replaces a file it did not mean to: set files are written whole through the set-file
// writer, renames never replace an existing file (both files are kept), and a typed name
// that would lead elsewhere (a '/', '\', ':' or a control character) is refused. A step
// that fails is traced and the rest goes on, so that a half-done copy is visible.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vfdbmp.h"
#include "core/vorthane.h"
#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/keypadjobs.h"
#include "objects/scenefiles.h"
#include "platform/pathmap.h"
#include "platform/savefile.h"

namespace {

constexpr const char* STRIPIMAGE = "temp\\vfd.bmp";
constexpr const char* DEFAULTIMAGE = "defimage.bmp";
// The name buffer holds at most this many characters.
constexpr size_t NAMECHARS = 100;
// The label the copy key shows once a copy is done.
constexpr const char* COPYLABEL = "COPY";

// Removes a file (a system name); a failure other than a missing file is traced.
void removefile(const std::string& name) {
  const std::string path = plat::mappath(name);
  if (path.empty() || (::remove(path.c_str()) != 0 && errno != ENOENT)) {
    tracechan0("set page: cannot remove %.512s (%d)", name.c_str(), errno);
  }
}

// Every "Config\setNN*.ecf" of the set, letter case aside.
void removeergofiles(int set) {
  for (const plat::FOUNDFILE& f : findscenefiles(setfilename(set, "*.ecf"))) {
    if (!f.folder) removefile("Config\\" + f.name);
  }
}

// The text of a set's ERGO file name from its first blank on (blank included), cut at the
// last '.'; "" when the set has no ERGO file or the name no blank.
std::string nametail(int set) {
  std::string found;
  firstscenefile(setfilename(set, "*.ecf"), &found);
  const size_t blank = found.find(' ');
  if (blank == std::string::npos) return std::string();
  std::string tail = found.substr(blank);
  const size_t dot = tail.rfind('.');
  if (dot != std::string::npos) tail.resize(dot);
  return tail;
}

// Creates the folder (a system name) and the folders above it.
bool makefolders(const std::string& name) {
  const std::string path = plat::mappath(name);
  std::error_code ec;
  if (path.empty()) return false;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

// Moves a file (system names) to a name that must not exist yet; a failure is traced.
bool renamekeeping(const std::string& from, const std::string& to) {
  const std::string a = plat::mappath(from);
  const std::string b = plat::mappath(to);
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  if (plat::renamenoreplace(a.c_str(), b.c_str())) return true;
  tracechan0("rename %.512s to %.512s failed (%d)", from.c_str(), to.c_str(), errno);
  return false;
}

void drawfilepage(CHANGE_SOURCE source) { pageops().draw(DRAW_FILEPAGE, 0, source); }

}  // namespace

// ---- Set operations ----

bool scenenameok(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; p++) {
    if (*p == '/' || *p == '\\' || *p == ':' || *p < 0x20 || *p == 0x7F) return false;
  }
  return true;
}

std::string setname(int set) {
  const std::string tail = nametail(set);
  return tail.size() > 1 ? tail.substr(1) : std::string();
}

void clearset(int set) {
  CONSOLESTATE& cs = consolestate;
  finishsetsave(set);
  removeergofiles(set);
  for (const char* ext : {".gcf", ".mcf", ".tcf", ".xcf"}) removefile(setfilename(set, ext));
  {
    SCOPEDLOCK hold(vfdbmplock);
    removefile(setfilename(set, ".bmp"));
    if (!cs.copyfile(DEFAULTIMAGE, STRIPIMAGE)) {
      tracechan0("set page: strip image not reset (%d)", errno);
    }
  }
  cs.deletescenetree(setfolder(set).c_str(), 0);
  for (ERGORECORD& r : cs.chanrecs) r.used = 0;
  cs.refreshergoleds();
  cs.parsegroups("");
  cs.refreshleds();
}

void copyset(int from, int to, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  finishsetsave(from);
  finishsetsave(to);
  removeergofiles(to);
  const std::string name = nametail(from);
  char ergo[600];
  snprintf(ergo, sizeof ergo, "Config\\set%02d%.512s.ecf", to + 1, name.c_str());
  if (thecore != nullptr && !writesetfiles(*thecore, to, ergo)) {
    tracechan0("set copy: set %d not written whole", to + 1);
  }
  {
    SCOPEDLOCK hold(vfdbmplock);
    const std::string target = setfilename(to, ".bmp");
    removefile(target);
    if (!cs.copyfile(setfilename(from, ".bmp").c_str(), target.c_str())) {
      tracechan0("set copy: strip image not copied (%d)", errno);
    }
  }
  // The cues go to a new folder and count only once all are there: one sync for the tree.
  const std::string folder = setfolder(to);
  {
    plat::SAVEBATCH batch;
    bool copied = makefolders(folder) && cs.copyscenetree(folder.c_str(), setfolder(from).c_str(), 0);
    copied = batch.finish(plat::mappath(folder).c_str()) && copied;
    if (!copied) tracechan0("set copy: cues of set %d not copied whole", from + 1);
  }
  cs.page = PAGE_SETS;
  if (thecore != nullptr) {
    if (AOBJECT* clone = thecore->getobject(typeofpath("FILEPAGE/CLONE"))) {
      // The key's label tells the user the copy was made before the page is redrawn.
      clone->setlabeltext(source, COPYLABEL, 0);
    }
  }
  cs.changeset(to);
}

bool renameset(int set, const char* name) {
  if (!scenenameok(name)) {
    tracechan0("set name refused: %.100s", name);
    return false;
  }
  finishsetsave(set);
  char target[600];
  if (*name == 0) {
    snprintf(target, sizeof target, "Config\\set%02d.ecf", set + 1);
  } else {
    snprintf(target, sizeof target, "Config\\set%02d %.256s.ecf", set + 1, name);
  }
  std::string found;
  firstscenefile(setfilename(set, "*.ecf"), &found);
  if (!found.empty()) return renamekeeping("Config\\" + found, target);
  makefolder("Config");
  plat::SAVEFILE file(plat::mappath(target).c_str(), plat::SAVEMODE::NOREPLACE);
  if (file.file() == nullptr || thecore == nullptr || !thecore->writeergofile(file.file()) ||
      !file.commit()) {
    tracechan0("set rename: %.512s not written (%d)", target, file.error());
    return false;
  }
  return true;
}

bool renamecue(int index, const char* name) {
  CONSOLESTATE& cs = consolestate;
  // The scene index is read and written under its lock: a panel keypad's Store or the
  // scene-mode switch may rebuild it meanwhile, and the views read the names from other threads.
  uint32_t key = 0;
  {
    SCOPEDLOCK hold(cs.indexlock);
    if (index < 0 || index >= cs.scenecount) return false;
    key = cs.sceneindex[index].key;
  }
  if (!scenenameok(name)) {
    tracechan0("cue name refused: %.100s", name);
    return false;
  }
  const int set = cs.currentset;
  std::string found;
  firstscenefile(cuepattern(set, key), &found);
  if (found.empty()) return false;
  const std::string folder = scenefolder(set, key);
  char target[1200];
  snprintf(target, sizeof target, "%.600s\\cue%02d %.256s.ccf", folder.c_str(), scenecue(key), name);
  if (!renamekeeping(folder + "\\" + found, target)) return false;
  {
    // Renamed only while the entry is still the cue's (a rebuild meanwhile may have moved it).
    SCOPEDLOCK hold(cs.indexlock);
    if (index < cs.scenecount && cs.sceneindex[index].key == key) cs.sceneindex[index].name = ASTRING(name);
  }
  return true;
}

// ---- The set page's keys ----

namespace keypadjobs {

void fileslot(AOBJECT* key, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int i = key != nullptr ? key->index : -1;
  if (cs.page.load() == PAGE_SETCOPY) {
    if (i != cs.currentset) {
      cs.chosenset = i;
      cs.page = PAGE_SETCOPYTARGET;
    }
  } else if (cs.page.load() == PAGE_SETS && i >= 0) {
    cs.changeset(i);
  }
  drawfilepage(source);
}

void filedelete(AOBJECT*, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (cs.page.load() == PAGE_SETS && cs.currentset >= 0) {
    cs.chosenset = cs.currentset;
    cs.page = PAGE_SETCLEAR;
  } else if (cs.page.load() == PAGE_SETCLEAR) {
    if (cs.chosenset >= 0) clearset(cs.chosenset);
    cs.page = PAGE_SETS;
  }
  drawfilepage(source);
}

void fileclone(AOBJECT*, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (cs.page.load() == PAGE_SETS) {
    cs.page = PAGE_SETCOPY;
  } else if (cs.page.load() == PAGE_SETCOPYTARGET && cs.currentset >= 0 && cs.chosenset >= 0) {
    copyset(cs.currentset, cs.chosenset, source);
  }
  drawfilepage(source);
}

void filerename(AOBJECT*, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (cs.currentset < 0) {
    drawfilepage(source);
    return;
  }
  const std::string name = setname(cs.currentset);
  cs.chosenset = cs.currentset;
  const size_t n = std::min(name.size(), NAMECHARS);
  {
    // Under the console lock, as the name keypad and the graphic consoles' keyboards edit it.
    COREHOLD hold;
    memcpy(cs.dovraname, name.data(), n);
    cs.dovraname[n] = 0;
    cs.namecursor = static_cast<int32_t>(n);
  }
  cs.setdovraname(source);
  gotostate(PAGE_SETNAME, source);
  drawfilepage(source);  // like every set-page key, whatever the state now
}

void setrename(AOBJECT*, int32_t, CHANGE_SOURCE) {
  const CONSOLESTATE& cs = consolestate;
  if (cs.chosenset < 0) return;
  std::string name;
  {
    COREHOLD hold;  // the typed name, under the lock its keys take
    name = cs.dovraname;
  }
  renameset(cs.chosenset, name.c_str());
}

void cuerename(AOBJECT*, int32_t, CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  // The cursor under the index's lock, the typed name under the console lock its keys take.
  int cursor = 0;
  {
    SCOPEDLOCK index(cs.indexlock);
    cursor = cs.scenecursor;
  }
  std::string name;
  {
    COREHOLD hold;
    name = cs.dovraname;
  }
  renamecue(cursor, name.c_str());
}

}  // namespace keypadjobs
