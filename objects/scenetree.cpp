// Editing the scene tree of the current set: copying or moving an act, a scene or a cue to a
// destination (opening a gap there first when inserting), deleting one, and the selective
// copy that merges chosen parts of one cue into a range of cues.
//
// Nothing stored is lost by a failure: a cue is copied under a temporary name that replaces
// its target only once complete, and the target's other files of the same number are
// removed only after that; a move removes its source only after the copy; a merged cue
// replaces its target whole, the old contents kept as "temp\oldscene.ccf"; a rename that
// opens a gap never replaces anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "foundation/enginekinds.h"
#include "foundation/shellhooks.h"
#include "foundation/trace.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"
#include "platform/filefind.h"
#include "platform/pathmap.h"
#include "platform/savefile.h"

namespace {

constexpr const char* OLDSCENE = "temp\\oldscene.ccf";

enum SECTION { SECTION_RECALL, SECTION_ISOLATE, SECTION_ACRONYM, SECTION_ERGO, SECTION_SETTING, SECTION_NONE };
constexpr const char* SECTIONNAMES[] = {"RECALL", "ISOLATE", "ACRONYM", "ERGO", "SETTING"};

constexpr int MASK_ERGO = 0x2000;

struct TREETYPES {
  int pastefilter = typeofpath("SELECT/SCENE/PASTEFILTER");
  int pasteergo = typeofpath("SCENEPAGE/PASTEERGO");
  int pastefading = typeofpath("SCENEPAGE/PASTEFADING");
  int pastefadetime = typeofpath("SCENEPAGE/PASTEFADETIME");
};
constexpr TREETYPES treetypes{};

void letmessagesthrough() {
  if (const SHELLHOOKS* hooks = shellhooks(); hooks != nullptr && hooks->pumpmessages != nullptr)
    hooks->pumpmessages(0);
}

void showprogress(CONSOLESTATE& cs) {
  cs.progress++;
  if (VORTHANE* core = thecore) core->showdialogpage();
}

bool exists(const std::string& name) {
  struct stat st;
  const std::string path = plat::mappath(name);
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

void removefile(const std::string& name) {
  const std::string path = plat::mappath(name);
  if (path.empty()) return;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) trace("Delete failed %.256s %d !!", name.c_str(), errno);
}

// Renames a file or folder (system names) unless the new name exists; false (errno set)
// when it exists or the rename failed.
bool renamenoreplace(const std::string& from, const std::string& to) {
  const std::string a = plat::mappath(from);
  const std::string b = plat::mappath(to);
  if (a.empty() || b.empty()) {
    errno = ENOENT;
    return false;
  }
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  struct stat st;
  if (::stat(a.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (::link(a.c_str(), b.c_str()) != 0) return false;
    ::unlink(a.c_str());
    return true;
  }
  if (::stat(b.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(a.c_str(), b.c_str()) == 0;
}

uint32_t levelmask(int level) { return level <= 0 ? 0xFFu : level == 1 ? 0xFFFFu : 0xFFFFFFu; }

int keybyte(uint32_t key, int position) { return static_cast<int>((key >> (8 * position)) & 0xFF); }

uint32_t withbyte(uint32_t key, int position, int value) {
  const int shift = 8 * position;
  return (key & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) & 0xFF) << shift;
}

uint32_t destinationkey(const CONSOLESTATE& cs) {
  return scenekey(cs.scenedestkey[0], cs.scenedestkey[1], cs.scenedestkey[2]);
}

// The cue file of a key with a name ("" none): "<root>\cue00[ name].ccf" for the root cue,
// else "<root>\setNN\actAA\sceneSS\cueCC[ name].ccf".
std::string cuefile(int set, uint32_t key, const char* name) {
  char text[1200];
  const bool named = name != nullptr && name[0] != 0;
  if (key == 0) {
    snprintf(text, sizeof text, named ? "%.256s\\cue00 %.512s.ccf" : "%.256s\\cue00.ccf", sceneroot, name);
  } else if (named) {
    snprintf(text, sizeof text, "%.256s\\set%02d\\act%02d\\scene%02d\\cue%02d %.512s.ccf", sceneroot, set + 1,
             sceneact(key), scenescene(key), scenecue(key), name);
  } else {
    snprintf(text, sizeof text, "%.256s\\set%02d\\act%02d\\scene%02d\\cue%02d.ccf", sceneroot, set + 1,
             sceneact(key), scenescene(key), scenecue(key));
  }
  return text;
}

std::string folderof(const std::string& name) {
  const size_t cut = name.rfind('\\');
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// The file an index entry was read from: its name rebuilt, or (a hand-made name such as
// "cue7.ccf") the first file of its key's pattern.
std::string entryfile(int set, const SCENEDATA& entry) {
  const std::string name = cuefile(set, entry.key, entry.name);
  if (exists(name)) return name;
  const std::string first = firstscenefile(cuepattern(set, entry.key));
  return first.empty() ? name : first;
}

// Whether the key's act folder, scene folder or cue exists at the level.
bool levelexists(int set, uint32_t key, int level) {
  if (level <= 0) return exists(actfolder(set, key));
  if (level == 1) return exists(scenefolder(set, key));
  return !findscenefiles(cuepattern(set, key)).empty();
}

// The key a gap opened at `at` moves a key to: keys of the run of existing numbers from at's
// (at the level, below the same higher positions) go one number up, others stay.
struct GAPMAP {
  uint32_t at = 0;
  int level = 0;
  int runend = -1;  // the last number of the run; -1 when at's number does not exist
  uint32_t map(uint32_t key) const {
    if (runend < 0) return key;
    const uint32_t higher = level == 0 ? 0 : levelmask(level - 1);
    if ((key & higher) != (at & higher)) return key;
    const int n = keybyte(key, level);
    if (n < keybyte(at, level) || n > runend) return key;
    return withbyte(key, level, n + 1);
  }
};

GAPMAP gapmap(int set, uint32_t at, int level) {
  GAPMAP m;
  m.at = at;
  m.level = level;
  for (int n = keybyte(at, level); n < 100 && levelexists(set, withbyte(at, level, n), level); n++)
    m.runend = n;
  return m;
}

// A line without its line end.
void chomp(char* line, ssize_t& n) {
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

}  // namespace

// ---- Names ----

bool usablescenename(const char* name) {
  if (name == nullptr) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; p++) {
    if (*p == '/' || *p == '\\' || *p == ':' || *p < 0x20 || *p == 0x7F) {
      trace("Name refused: %.100s", name);
      return false;
    }
  }
  return true;
}

// ---- Paste, move, insert ----

bool CONSOLESTATE::shiftscenes(uint32_t key) {
  const int level = scenelevel < 0 ? 0 : scenelevel > 2 ? 2 : scenelevel;
  const int set = currentset;
  if (level < 2) {
    const std::string folder = level == 0 ? actfolder(set, key) : scenefolder(set, key);
    if (!exists(folder)) return true;
    const int next = keybyte(key, level) + 1;
    if (next >= 100) return false;
    const uint32_t nextkey = withbyte(key, level, next);
    if (!shiftscenes(nextkey)) return false;
    const std::string to = level == 0 ? actfolder(set, nextkey) : scenefolder(set, nextkey);
    if (!renamenoreplace(folder, to)) {
      trace("Rename failed %d %.256s", errno, folder.c_str());
      return false;
    }
    return true;
  }
  const std::vector<plat::FOUNDFILE> files = findscenefiles(cuepattern(set, key));
  if (files.empty()) return true;
  const int next = scenecue(key) + 1;
  if (next >= 100) return false;
  const uint32_t nextkey = withbyte(key, 2, next);
  if (!shiftscenes(nextkey)) return false;
  const std::string folder = scenefolder(set, key);
  for (const plat::FOUNDFILE& f : files) {
    // The name part from the first blank or '.' after "cueNN" on.
    const char* rest = f.name.c_str() + 3;
    while (*rest >= '0' && *rest <= '9') rest++;
    const char* part = rest + strcspn(rest, " .");
    char to[64];
    snprintf(to, sizeof to, "\\cue%02d", next);
    if (!renamenoreplace(folder + "\\" + f.name, folder + to + part)) {
      trace("Rename failed %d %.256s", errno, f.name.c_str());
      return false;
    }
  }
  removeemptydir(scenefolder(set, nextkey).c_str());
  return true;
}

bool CONSOLESTATE::pastescenes() {
  const int set = currentset;
  const uint32_t destination = destinationkey(*this);
  int level = 2;
  uint32_t sourcekey = 0;
  // The cursor's group, copied out of the index under its lock (a rebuild on another thread
  // may free it), before a gap may move it.
  std::vector<SCENEDATA> group;
  {
    SCOPEDLOCK hold(indexlock);
    if (scenecursor < 0 || scenecursor >= scenecount) return true;
    level = scenelevel < 0 ? 0 : scenelevel > 2 ? 2 : scenelevel;
    sourcekey = sceneindex[scenecursor].key;
    const uint32_t mask = levelmask(level);
    int first = scenecursor;
    while (first > 0 && (sceneindex[first - 1].key & mask) == (sourcekey & mask)) first--;
    for (int i = first; i < scenecount && (sceneindex[i].key & mask) == (sourcekey & mask); i++)
      group.push_back(sceneindex[i]);
  }
  uint32_t firstdestination = sourcekey;
  uint32_t cursorkey = sourcekey;
  if (insertflag != 0) {
    const GAPMAP gap = gapmap(set, destination, level);
    if (!shiftscenes(destination)) {
      // False so the confirm shows the copy failed: nothing was pasted.
      trace("Insert failed at %6.6x", keyorder(destination) >> 8);
      buildsceneindex(set);
      moveflag = 0;
      return false;
    }
    // The sources the gap moved are found under their new keys.
    for (SCENEDATA& entry : group) entry.key = gap.map(entry.key);
    cursorkey = gap.map(cursorkey);
  }
  bool ok = true;
  for (const SCENEDATA& entry : group) {
    letmessagesthrough();
    uint32_t newkey = destination;
    if (level <= 1) newkey = withbyte(newkey, 2, scenecue(entry.key));
    if (level == 0) newkey = withbyte(newkey, 1, scenescene(entry.key));
    if (newkey == 0) continue;
    if (entry.key == cursorkey) firstdestination = newkey;
    if (newkey == entry.key) {
      showprogress(*this);
      continue;
    }
    makefolder(actfolder(set, newkey));
    makefolder(scenefolder(set, newkey));
    const std::string source = entryfile(set, entry);
    const std::string target = cuefile(set, newkey, entry.name);
    trace("scene copy from %s", source.c_str());
    trace("scene copy to %s", target.c_str());
    if (!copyfile(source.c_str(), target.c_str())) {
      trace("--- fail %d", errno);
      ok = false;
      break;
    }
    // The target's other files of the same number go once the copy is in place.
    const std::string pattern = cuepattern(set, newkey);
    const std::string kept = target.substr(folderof(target).size());
    for (const plat::FOUNDFILE& f : findscenefiles(pattern))
      if (f.name != kept) removefile(folderof(pattern) + f.name);
    // Key 0 is the set's root cue, which every set must hold; a move copies it only.
    if (moveflag != 0 && entry.key != 0) {  // the root cue stays
      removefile(source);
      removeemptydir(folderof(source).substr(0, folderof(source).size() - 1).c_str());
    }
    showprogress(*this);
  }
  buildsceneindex(set);
  {
    SCOPEDLOCK hold(indexlock);
    scenecursor = findscene(moveflag != 0 ? firstdestination : cursorkey);
  }
  moveflag = 0;
  return ok;
}

void CONSOLESTATE::deletescenes() {
  const int set = currentset;
  // The keys of the cursor's group, copied under the index's lock; the files go after.
  std::vector<uint32_t> keys;
  {
    SCOPEDLOCK hold(indexlock);
    if (scenecursor < 0 || scenecursor >= scenecount) return;
    const uint32_t mask = levelmask(scenelevel);
    const uint32_t group = sceneindex[scenecursor].key & mask;
    int first = scenecursor;
    while (first > 0 && (sceneindex[first - 1].key & mask) == group) first--;
    for (int i = first; i < scenecount && (sceneindex[i].key & mask) == group; i++)
      keys.push_back(sceneindex[i].key);
  }
  for (const uint32_t key : keys) {
    if (key == 0) continue;
    const std::string pattern = cuepattern(set, key);
    for (const plat::FOUNDFILE& f : findscenefiles(pattern)) removefile(folderof(pattern) + f.name);
    removeemptydir(scenefolder(set, key).c_str());
  }
  buildsceneindex(set);
}

// ---- Selective copy ----

namespace {

// The ends of the range in key order (big-endian numbers).
void rangeends(const CONSOLESTATE& cs, uint32_t* low, uint32_t* high) {
  const uint32_t destination = keyorder(destinationkey(cs));
  uint32_t start = destination;
  if (cs.scenedest != -1) start = keyorder(static_cast<uint32_t>(cs.scenedest));
  *low = start < destination ? start : destination;
  *high = start < destination ? destination : start;
}

}  // namespace

int CONSOLESTATE::countrange() {
  uint32_t low = 0, high = 0;
  rangeends(*this, &low, &high);
  int count = 0;
  int total = 0;
  {
    SCOPEDLOCK hold(indexlock);
    if (scenecursor < 0 || scenecursor >= scenecount) return 0;
    total = scenecount;
    const uint32_t source = sceneindex[scenecursor].key;
    for (int i = 0; i < scenecount; i++) {
      const uint32_t k = keyorder(sceneindex[i].key);
      if (k > high) break;
      if (k >= low && sceneindex[i].key != source) count++;
    }
  }
  trace("Counting scenes in range %8.8x to %8.8x (out of %d)", low, high, total);
  trace("Counted %d", count);
  return count;
}

int CONSOLESTATE::pastemask() {
  VORTHANE* core = thecore;
  if (core == nullptr) return 0;
  auto on = [&](int type, int i) {
    AOBJECT* o = core->getobject(type, i);
    if (o == nullptr) return false;
    SCOPEDLOCK hold(core->consolelock);
    return o->getvalue() != 0;
  };
  int mask = 0;
  const int filters = core->countobjects(treetypes.pastefilter);
  for (int t = 0; t < filters && t + 3 < 32; t++)
    if (on(treetypes.pastefilter, t)) mask |= 1 << (t + 3);
  if (on(treetypes.pasteergo, 0)) mask |= MASK_ERGO;
  if (on(treetypes.pastefading, 0)) mask |= 0x4000;
  if (on(treetypes.pastefading, 1)) mask |= 0x10000;
  if (on(treetypes.pastefadetime, 0)) mask |= 0x8000;
  if (on(treetypes.pastefadetime, 1)) mask |= 0x20000;
  return mask;
}

bool CONSOLESTATE::selectivecopy() {
  const int set = currentset;
  uint32_t low = 0, high = 0;
  rangeends(*this, &low, &high);
  const int mask = pastemask();
  // The cursor's cue and the targets, copied out of the index under its lock before the walk
  // changes the files.
  SCENEDATA cursorentry;
  std::vector<SCENEDATA> targets;
  {
    SCOPEDLOCK hold(indexlock);
    if (scenecursor < 0 || scenecursor >= scenecount) return true;
    cursorentry = sceneindex[scenecursor];
    for (int i = 0; i < scenecount; i++) {
      const uint32_t k = keyorder(sceneindex[i].key);
      if (k > high) break;
      if (k >= low && sceneindex[i].key != 0 && sceneindex[i].key != cursorentry.key)
        targets.push_back(sceneindex[i]);
    }
  }
  const std::string source = entryfile(set, cursorentry);
  bool ok = true;
  makefolder("temp");
  for (const SCENEDATA& entry : targets) {
    letmessagesthrough();
    makefolder(actfolder(set, entry.key));
    makefolder(scenefolder(set, entry.key));
    const std::string target = entryfile(set, entry);
    trace("Copy merge to %.256s", target.c_str());
    FILE* in = openread(target);
    FILE* from = openread(source);
    const std::string path = plat::mappath(target);
    plat::SAVEFILE out(path.c_str());
    ok = in != nullptr && from != nullptr && out.file() != nullptr &&
         mergecue(out.file(), in, from, mask) && fflush(out.file()) == 0;
    const int error = errno;
    if (in != nullptr) fclose(in);
    if (from != nullptr) fclose(from);
    if (!ok) {
      trace("Scene merge failed %d", error);
      break;
    }
    // The target's old contents are kept (a whole copy) before the merge replaces it.
    if (!copyfile(target.c_str(), OLDSCENE)) {
      trace("rename merge scene error1 %d", errno);
      ok = false;
      break;
    }
    if (!out.commit()) {
      trace("rename merge scene error2 %d", out.error());
      ok = false;
      break;
    }
    showprogress(*this);
  }
  buildsceneindex(set);
  return ok;
}

int CONSOLESTATE::sectionindex(const char* line) {
  if (line == nullptr || line[0] != '[') return SECTION_NONE;
  const char* end = strchr(line + 1, ']');
  if (end == nullptr) return SECTION_NONE;
  const size_t length = static_cast<size_t>(end - (line + 1));
  for (int i = 0; i < SECTION_NONE; i++)
    if (strlen(SECTIONNAMES[i]) == length && strncmp(line + 1, SECTIONNAMES[i], length) == 0) return i;
  return SECTION_NONE;
}

// Lines are read and written whole, however long: a cut line would be a damaged state line.
bool CONSOLESTATE::mergecue(FILE* output, FILE* target, FILE* source, int mask) {
  if (output == nullptr || target == nullptr || source == nullptr) return false;
  VORTHANE* core = thecore;
  // Whether a state line's object exists and whether its type is one the mask selects.
  auto lookup = [&](const char* line, bool* selected) {
    if (core == nullptr) return false;
    AOBJECT* o = core->findpathat(line, 0);
    if (o == nullptr) return false;
    *selected = (o->typemask & mask) != 0;
    return true;
  };
  auto write = [&](const char* line) {
    if (fprintf(output, "%s\n", line) < 0) {
      trace("==> Throw at %s %d", "mergecue", __LINE__);
      return false;
    }
    return true;
  };
  char* line = nullptr;
  size_t size = 0;
  char* other = nullptr;
  size_t othersize = 0;
  bool ok = true;
  int section = SECTION_ACRONYM;
  for (ssize_t n; ok && (n = getline(&line, &size, target)) > 0;) {
    chomp(line, n);
    if (line[0] == '$') {
      ok = write(line);
      continue;
    }
    if (line[0] == '[') {
      ok = write(line);
      section = sectionindex(line);
      const bool take = section == SECTION_RECALL || section == SECTION_ACRONYM ||
                        (section == SECTION_ERGO && (mask & MASK_ERGO) != 0);
      if (!ok || !take) continue;
      rewind(source);
      int sourcesection = SECTION_ACRONYM;
      for (ssize_t m; ok && (m = getline(&other, &othersize, source)) > 0;) {
        chomp(other, m);
        if (other[0] == '$') continue;
        if (other[0] == '[') {
          sourcesection = sectionindex(other);
          continue;
        }
        if (sourcesection != section) continue;
        bool selected = false;
        if (section == SECTION_ERGO || (lookup(other, &selected) && selected)) ok = write(other);
      }
      continue;
    }
    bool copy = true;
    if (section == SECTION_RECALL || section == SECTION_ACRONYM) {
      bool selected = false;
      copy = lookup(line, &selected) && !selected;
    } else if (section == SECTION_ERGO) {
      copy = (mask & MASK_ERGO) == 0;
    }
    if (copy) ok = write(line);
  }
  free(line);
  free(other);
  return ok;
}
