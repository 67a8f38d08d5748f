// The scene index of the current set and the tree operations over its folders: the scan,
// the lookups, and the delete and copy of a whole act, scene or cue tree.
//
// The folders are read as they are, possibly edited by hand: names that do not follow the
// pattern are ignored, and a name holding a '\' (a separator to the system's file names) or
// a control character is skipped with a trace, as it would name another file when rebuilt.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/aobject.h"
#include "core/objtype.h"
#include "foundation/enginekinds.h"
#include "foundation/trace.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"
#include "platform/filefind.h"
#include "platform/pathmap.h"

namespace {

constexpr int SCENENAME_MAX = 2047;
constexpr const char* LEVELPREFIX[3] = {"act", "scene", "cue"};
constexpr const char* LEVELPATTERN[3] = {"\\act*", "\\scene*", "\\cue*.ccf"};
// Page states in which the manage pages choose a destination: the cursor stays.
constexpr int DESTINATION_STATES[] = {7, 9, 13, 14};

bool startswithnocase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// A name the scan can take: no '\' and no control character.
bool usablename(const std::string& name) {
  for (unsigned char c : name)
    if (c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// The number 0..99 of decimal digits at text (at least one); -1 otherwise. *end gets the
// first character after the digits.
int levelnumber(const char* text, const char** end) {
  int n = 0;
  const char* p = text;
  while (*p >= '0' && *p <= '9') {
    if (n < 1000) n = n * 10 + (*p - '0');
    p++;
  }
  *end = p;
  return p == text || n > 99 ? -1 : n;
}

// The name part of a cue file name: after "cue" and the number, the digits and blanks that
// follow skipped, cut at its last '.'. False when the extension is not ".ccf".
bool cuename(const char* afternumber, std::string& name) {
  const char* p = afternumber;
  while ((*p >= '0' && *p <= '9') || *p == ' ') p++;
  std::string text(p, strnlen(p, SCENENAME_MAX));
  const size_t dot = text.rfind('.');
  const std::string whole(afternumber);
  const size_t lastdot = whole.rfind('.');
  if (lastdot == std::string::npos || strcasecmp(whole.c_str() + lastdot, ".ccf") != 0)
    return false;
  name = dot == std::string::npos ? text : text.substr(0, dot);
  return true;
}

void removefile(const std::string& name) {
  if (name.empty()) return;
  const std::string path = plat::mappath(name);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    trace("Delete failed %.256s %d !!", name.c_str(), errno);
}

void removefolder(const std::string& name) {
  if (name.empty()) return;
  const std::string path = plat::mappath(name);
  if (::rmdir(path.c_str()) != 0) trace("rmdir failed %.256s %d !!", name.c_str(), errno);
}

}  // namespace

// ---- Names ----

std::vector<plat::FOUNDFILE> findscenefiles(const std::string& pattern) {
  std::vector<plat::FOUNDFILE> found = plat::findfiles(pattern);
  std::erase_if(found, [&](const plat::FOUNDFILE& f) {
    if (usablename(f.name)) return false;
    trace("Scene files skip %.256s in %.256s", f.name.c_str(), pattern.c_str());
    return true;
  });
  return found;
}

std::string firstscenefile(const std::string& pattern, std::string* found) {
  const std::vector<plat::FOUNDFILE> all = findscenefiles(pattern);
  if (all.empty()) {
    if (found != nullptr) found->clear();
    return {};
  }
  if (found != nullptr) *found = all.front().name;
  const size_t cut = pattern.rfind('\\');
  return cut == std::string::npos ? all.front().name : pattern.substr(0, cut + 1) + all.front().name;
}

int comparescenekeys(const SCENEDATA& a, const SCENEDATA& b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a.key >> shift) & 0xFF) - static_cast<int>((b.key >> shift) & 0xFF);
    if (d != 0) return d;
  }
  return strcmp(static_cast<const char*>(a.name), static_cast<const char*>(b.name));
}

std::string setfolder(int set) {
  char name[400];
  snprintf(name, sizeof name, "%.256s\\set%02d", sceneroot, set + 1);
  return name;
}

std::string actfolder(int set, uint32_t key) {
  char name[400];
  snprintf(name, sizeof name, "%.256s\\set%02d\\act%02d", sceneroot, set + 1, sceneact(key));
  return name;
}

std::string scenefolder(int set, uint32_t key) {
  char name[400];
  snprintf(name, sizeof name, "%.256s\\set%02d\\act%02d\\scene%02d", sceneroot, set + 1,
           sceneact(key), scenescene(key));
  return name;
}

std::string cuepattern(int set, uint32_t key) {
  char name[400];
  if (key == 0) {
    snprintf(name, sizeof name, "%.256s\\cue00*.ccf", sceneroot);
  } else {
    snprintf(name, sizeof name, "%.256s\\set%02d\\act%02d\\scene%02d\\cue%02d*.ccf", sceneroot,
             set + 1, sceneact(key), scenescene(key), scenecue(key));
  }
  return name;
}

// ---- The index ----

void CONSOLESTATE::buildsceneindex(int set) {
  SCOPEDLOCK hold(indexlock);
  cuecachekey = -1;
  scenecount = 0;
  sceneindex.removeall();
  std::string root;
  firstscenefile(std::string(sceneroot) + "\\cue00*.ccf", &root);
  if (!root.empty()) {
    std::string name;
    if (cuename(root.c_str() + 5, name)) {
      SCENEDATA entry;
      entry.key = 0;
      entry.name = name.c_str();
      sceneindex.setatgrow(scenecount++, entry);
    }
  }
  scanscenes(0, setfolder(set).c_str(), 0);
  if (scenecount > 1) {
    SCENEDATA* first = sceneindex.getdata();
    std::sort(first, first + scenecount, [](const SCENEDATA& a, const SCENEDATA& b) {
      return comparescenekeys(a, b) < 0;
    });
  }
}

void CONSOLESTATE::scanscenes(uint32_t key, const char* folder, int level) {
  if (folder == nullptr || level < 0 || level > 2) return;
  const std::string base(folder);
  for (const plat::FOUNDFILE& f : findscenefiles(base + "\\*.*")) {
    const char* name = f.name.c_str();
    const char* prefix = LEVELPREFIX[level];
    if (!startswithnocase(name, prefix)) continue;
    const char* rest = nullptr;
    const int number = levelnumber(name + strlen(prefix), &rest);
    if (number < 0) continue;
    const int shift = 8 * level;
    const uint32_t next = (key & ~(0xFFu << shift)) | static_cast<uint32_t>(number) << shift;
    if (f.folder) {
      if (level == 2) continue;
      scanscenes(next, (base + "\\" + f.name).c_str(), level + 1);
    } else if (level == 2) {
      std::string cue;
      if (!cuename(rest, cue)) continue;
      SCENEDATA entry;
      entry.key = next;
      entry.name = cue.c_str();
      sceneindex.setatgrow(scenecount++, entry);
    }
  }
}

bool CONSOLESTATE::currentcue(uint32_t& key, std::string& name) {
  const uint32_t current = currentkey;
  SCOPEDLOCK hold(indexlock);
  const int at = findscene(current);
  if (at >= scenecount || sceneindex[at].key != current) return false;
  key = current;
  const char* text = sceneindex[at].name;
  name = text != nullptr ? text : "";
  return true;
}

int CONSOLESTATE::findscene(uint32_t key) {
  SCOPEDLOCK hold(indexlock);
  const uint32_t wanted = keyorder(key);
  int low = 0;
  int high = scenecount;
  while (low < high) {
    const int middle = (low + high) / 2;
    const uint32_t k = keyorder(sceneindex[middle].key);
    if (k > wanted) {
      high = middle;
    } else if (k < wanted) {
      low = middle + 1;
    } else {
      // The first entry of the key (hand-made names may give a key twice).
      int first = middle;
      while (first > 0 && sceneindex[first - 1].key == key) first--;
      return first;
    }
  }
  return low;
}

void CONSOLESTATE::gotoscene(uint32_t key) {
  const int state = page;
  for (int s : DESTINATION_STATES)
    if (state == s) return;
  {
    SCOPEDLOCK hold(indexlock);
    scenecursor = findscene(key);
  }
  snapcursor();
  scrolllist();
  if (VORTHANE* core = thecore) {
    constexpr int scenecode = typeofpath("SCENEPAGE/SCENECODE");
    const int codes = core->countobjects(scenecode);
    for (int i = 0; i < codes; i++) {
      if (AOBJECT* o = core->getobject(scenecode, i)) o->refreshviews(SRC_UI, false);
    }
    switch (fmode) {
      case 3: core->showscenepage(); break;
      case 5: core->showenablepage(); break;
      case 6: core->showcuelist(); break;
      default: break;
    }
  }
}

void CONSOLESTATE::checkcue() {
  const uint32_t key = currentkey;
  if (key == 0) {
    cueexists = 1;
    return;
  }
  cueexists = findscenefiles(cuepattern(currentset, key)).empty() ? 0 : 1;
}

// ---- Tree operations ----

void CONSOLESTATE::deletescenetree(const char* folder, int level) {
  if (folder == nullptr || level < 0 || level > 2) return;
  const std::string base(folder);
  std::string pendingfile;
  std::string pendingfolder;
  for (const plat::FOUNDFILE& f : findscenefiles(base + LEVELPATTERN[level])) {
    removefile(pendingfile);
    removefolder(pendingfolder);
    pendingfile.clear();
    pendingfolder.clear();
    const std::string path = base + "\\" + f.name;
    if (f.folder) {
      if (level == 2) continue;
      deletescenetree(path.c_str(), level + 1);
      pendingfolder = path;
    } else if (level == 2) {
      if (path.find("\\act00\\scene00\\cue00 ") == std::string::npos) pendingfile = path;
    }
  }
  // A folder that still holds a kept cue stays: its removal fails and is traced.
  removefile(pendingfile);
  removefolder(pendingfolder);
}

// The destination comes first and the source second, the order the set copy calls it in
// (where copyfile takes the source first): the one order every caller uses.
bool CONSOLESTATE::copyscenetree(const char* destination, const char* source, int level) {
  if (destination == nullptr || source == nullptr || level < 0 || level > 2) return false;
  const std::string to(destination);
  const std::string from(source);
  for (const plat::FOUNDFILE& f : findscenefiles(from + LEVELPATTERN[level])) {
    const std::string target = to + "\\" + f.name;
    const std::string origin = from + "\\" + f.name;
    if (f.folder) {
      if (level == 2) continue;
      if (!makefolder(target)) {
        trace("Copy failed %d %.256s !!", errno, origin.c_str());
        return false;
      }
      if (!copyscenetree(target.c_str(), origin.c_str(), level + 1)) return false;
    } else if (level == 2) {
      // Each cue file is copied when the walk meets it. Unlike the delete, which removes one
      // match late, a copy has nothing to wait for: the listing is taken whole before the walk
      // and the copy writes only below the destination. Copied one match late, the last cue of
      // each scene folder would be left behind.
      if (!copyfile(origin.c_str(), target.c_str())) {
        trace("Copy failed %d %.256s !!", errno, origin.c_str());
        return false;
      }
    }
  }
  return true;
}

void CONSOLESTATE::removeemptydir(const char* folder) {
  if (folder == nullptr) return;
  std::string path(folder);
  for (;;) {
    if (!plat::findfiles(path + "\\*.*").empty()) return;
    const std::string mapped = plat::mappath(path);
    if (mapped.empty() || ::rmdir(mapped.c_str()) != 0) {
      trace("Can't rmdir %s (%d)", path.c_str(), errno);
      return;
    }
    const size_t cut = path.rfind('\\');
    if (cut == std::string::npos || cut == 0) return;
    path.resize(cut);
  }
}
