// Configuration sets: the set change with its save and load of the set files, the file copy
// and the file-time comparison; and the names and reports the scene files share.
//
// Nothing an operator stored is lost: a set's files are written whole under temporary names
// that replace the old files only once all of them are complete (plat::SAVEGROUP), a file
// that cannot be written is reported and leaves the whole set as it was, and a set change
// whose save failed leaves the current set loaded. The moves into place go under the set's
// rename record, so a process killed among them leaves a record that the next load or save
// of the set completes first: the set is then wholly new, never part old, part new.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vfdbmp.h"
#include "foundation/enginekinds.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/casts.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"
#include "objects/statetext.h"
#include "platform/filefind.h"
#include "platform/pathmap.h"
#include "platform/savefile.h"

namespace {

constexpr const char* STRIPIMAGE = "temp\\vfd.bmp";
constexpr const char* DEFAULTIMAGE = "defimage.bmp";
constexpr int ERROR_SAVE = 4;
constexpr int ERROR_DAMAGED = 28;
constexpr int ERGO_LEDS = 10;
constexpr int ERGO_RECORDS = ERGORECORD_STRIPS + 10;
constexpr int MEMORIES = 4;

// Writes a file of a set into the set's group: write(FILE*) gives false on a failed write.
// A file that cannot be created or written is reported; false then, and the group is not
// to be committed.
template <class WRITE>
bool writeinto(plat::SAVEGROUP& group, const std::string& name, WRITE write) {
  plat::SAVEFILE& file = group.add(plat::mappath(name).c_str());
  if (file.file() == nullptr) {
    reportsavefailure(name, file.error());
    return false;
  }
  errno = 0;
  if (!write(file.file())) {
    reportsavefailure(name, errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

// The set's rename record (a path).
std::string setrecord(int set) { return plat::mappath(setfilename(set, plat::RENAMERECORD)); }

// The first match of "Config\setNN*.ecf" (the file carries the set's name), "" when none.
std::string ergofile(int set) {
  std::string found;
  const std::string pattern = setfilename(set, "*.ecf");
  firstscenefile(pattern, &found);
  return found.empty() ? std::string() : "Config\\" + found;
}

// Moves a set's files into place once all were written: all of them or none. A failed
// commit is reported with the file that failed; either failure is traced.
bool commitset(plat::SAVEGROUP& group, int set, bool written) {
  const std::string record = setrecord(set);
  if (written && group.commit(record.c_str())) return true;
  if (written) {
    // The rename record is the save's own bookkeeping, a file the operator never sees: a
    // full disk while it is written is reported on the set's file that they know.
    std::string failed = group.failedtarget();
    if (failed == record) {
      const std::string ergo = ergofile(set);
      failed = plat::mappath(ergo.empty() ? setfilename(set, ".ecf") : ergo);
    }
    reportsavefailure(failed, group.error() != 0 ? group.error() : EIO);
  }
  trace("Set %d not saved: its files are as they were", set + 1);
  return false;
}


// Member `keyword`'s element j of an object, by the dictionary; null when it has none.
AOBJECT* memberof(AOBJECT* object, const char* keyword, int j) {
  if (object == nullptr) return nullptr;
  const int type = findobjtype(object->type, keyword);
  return type < 0 ? nullptr : object->member(objtype(type).slot, j);
}

// Writes the set's files into the group (see writesetfiles); false after a file failed.
bool writesetfilesinto(VORTHANE& core, int set, const std::string& ergo, plat::SAVEGROUP& group) {
  makefolder("Config");
  return writeinto(group, setfilename(set, ".gcf"), [&](FILE* f) { return core.writebase(f); }) &&
         writeinto(group, ergo, [&](FILE* f) { return core.writeergofile(f); }) &&
         writeinto(group, setfilename(set, ".mcf"), [&](FILE* f) { return core.writememories(f); }) &&
         writeinto(group, setfilename(set, ".xcf"), [&](FILE* f) {
           TEXTSINK_SAVEFILE sink;
           sink.stream = f;
           const bool written = fputs("[SETTING]\n", f) >= 0 && core.dumpstate(sink, 512);
           sink.stream = nullptr;  // the save file closes it
           return written && ferror(f) == 0;
         }) &&
         writeinto(group, setfilename(set, ".tcf"), [&](FILE* f) { return core.writetimecodes(f); });
}

// Copies the file source into out (the save of destination) with the source's last-write
// time; the caller holds vfdbmplock and commits out. False
// (traced, errno set) when the copy failed.
bool copyinto(const char* source, const char* destination, plat::SAVEFILE& out) {
  const std::string from = plat::mappath(source != nullptr ? source : "");
  auto failed = [&](int error) {
    trace("File copy failed %d %.30s %.30s", error, source, destination);
    errno = error;
    return false;
  };
  const int in = from.empty() ? -1 : ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    const int error = from.empty() ? ENOENT : errno;
    trace("Can't open for read %.256s %d", source, error);
    return failed(error);
  }
  struct stat st;
  if (::fstat(in, &st) != 0) {
    const int error = errno;
    ::close(in);
    trace("Can't read %.256s %d", source, error);
    return failed(error);
  }
  if (out.file() == nullptr) {
    ::close(in);
    const int error = out.error() != 0 ? out.error() : ENOENT;
    trace("Can't open for write %.256s %d", destination, error);
    return failed(error);
  }
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(in);
      trace("Can't read %.256s %d", source, error);
      return failed(error);
    }
    if (fwrite(buffer.data(), 1, static_cast<size_t>(n), out.file()) != static_cast<size_t>(n)) {
      const int error = errno != 0 ? errno : EIO;
      ::close(in);
      trace("Can't write %.256s %d", source, error);
      return failed(error);
    }
  }
  ::close(in);
  // The time is set once the data is out of the stream's buffer, so no later write moves it.
  if (fflush(out.file()) != 0) {
    const int error = errno != 0 ? errno : EIO;
    trace("Can't write %.256s %d", source, error);
    return failed(error);
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(fileno(out.file()), times);
  return true;
}

// Saves the set's files and, when the working strip image is newer, its strip image: all of
// them or, when one cannot be written, none.
bool saveset(CONSOLESTATE& cs, VORTHANE& core, int set) {
  finishsetsave(set);
  std::string ergo = ergofile(set);
  if (ergo.empty()) ergo = setfilename(set, ".ecf");
  plat::SAVEGROUP group;
  bool written = writesetfilesinto(core, set, ergo, group);
  const std::string image = setfilename(set, ".bmp");
  if (written && cs.isnewer(STRIPIMAGE, image.c_str())) {
    SCOPEDLOCK hold(vfdbmplock);
    if (!copyinto(STRIPIMAGE, image.c_str(), group.add(plat::mappath(image).c_str()))) {
      reportsavefailure(image, errno);
      written = false;
    }
  }
  return commitset(group, set, written);
}

}  // namespace

bool writesetfiles(VORTHANE& core, int set, const std::string& ergo) {
  finishsetsave(set);
  plat::SAVEGROUP group;
  const bool written = writesetfilesinto(core, set, ergo, group);
  return commitset(group, set, written);
}

namespace {

// Reads a set file with one of the core's readers and reports its damage; false when the
// file does not open.
template <class READ>
bool readsetfile(const std::string& name, READ read) {
  FILE* f = openread(name);
  if (f == nullptr) return false;
  READDAMAGE damage;
  read(f, &damage);
  fclose(f);
  reportdamage(name, damage);
  return true;
}

void loadset(CONSOLESTATE& cs, VORTHANE& core, int set) {
  finishsetsave(set);
  // Groups.
  if (FILE* f = openread(setfilename(set, ".gcf"))) {
    core.readbase(f);
    fclose(f);
  } else {
    SCOPEDLOCK lock(core.consolelock);
    cs.parsegroups(nullptr);
  }
  // Set settings.
  readstatefile(setfilename(set, ".xcf"));
  // Mode memories.
  {
    SCOPEDLOCK console(core.consolelock);  // the console lock comes before the memory lock
    SCOPEDLOCK lock(cs.memlock);
    for (int n = 0; n < MEMORIES; n++) {
      for (int s = 0; s < 2; s++) {
        cs.modememories[s][n].removeall();
        cs.memflags[s][n] = 0;
        cs.memaux[s][n] = 0;
      }
    }
  }
  for (int n = 0; n < MEMORIES; n++) cs.refreshmemleds(n);
  readsetfile(setfilename(set, ".mcf"), [&](FILE* f, READDAMAGE* d) { core.readmemories(f, d); });
  // ERGO records and lamps.
  {
    SCOPEDLOCK lock(core.consolelock);
    for (int i = 0; i < ERGO_RECORDS; i++) cs.chanrecs[i].used = 0;
  }
  constexpr int ergoled = typeofpath("MONLOWER/ERGO/LED");
  for (int n = 0; n < ERGO_LEDS; n++) {
    if (AOBJECT* led = core.getobject(ergoled, n)) led->change(0, SRC_UI);
  }
  // The console's plug-in slots (mix buses keep theirs).
  for (int type : {typeofpath("MIX/CHAN"), typeofpath("AUX/CHAN"), typeofpath("MASTER/CHAN")}) {
    const int channels = core.countobjects(type);
    for (int i = 0; i < channels; i++) {
      AOBJECT* channel = core.getobject(type, i);
      for (AOBJECT* slot : {memberof(channel, "EQSLOT", 0), memberof(channel, "DYNSLOT", 0),
                            memberof(channel, "DYNSLOT", 1)}) {
        if (slot != nullptr) slot->change(0, SRC_UI);
      }
    }
  }
  const std::string ergo = ergofile(set);
  if (!ergo.empty())
    readsetfile(ergo, [&](FILE* f, READDAMAGE* d) { core.readergofile(f, d); });
  cs.refreshleds();
  // Stored time codes.
  {
    SCOPEDLOCK lock(core.consolelock);
    std::fill(std::begin(cs.tcmemories), std::end(cs.tcmemories), -1);
    std::fill(std::begin(cs.locatememories), std::end(cs.locatememories), -1);
  }
  readsetfile(setfilename(set, ".tcf"), [&](FILE* f, READDAMAGE* d) { core.readtimecodes(f, d); });
  if (cs.scenemode != 0) {
    cs.buildsceneindex(set);
    cs.scrolllist();
    cs.loadisolate();
  }
  // The strip image.
  {
    SCOPEDLOCK lock(vfdbmplock);
    const std::string image = setfilename(set, ".bmp");
    struct stat st;
    const char* source = ::stat(plat::mappath(image).c_str(), &st) == 0 ? image.c_str() : DEFAULTIMAGE;
    makefolder("temp");
    if (!cs.copyfile(source, STRIPIMAGE)) trace("Copy fail %d %.256s %.256s", errno, source, STRIPIMAGE);
  }
  if (auto* picture = castchanpic(core.getobject(typeofpath("SELECT/CHNUM")))) {
    {
      SCOPEDLOCK lock(core.consolelock);
      picture->reload = 1;
    }
    picture->refreshviews(SRC_UI, false);
  }
  if (cs.scenemode != 0) {
    cs.digitcount = 0;
    cs.loadedkey = 0;
    cs.currentkey = 0;
    core.showscenecode();
    if (cs.storemode != 0 || cs.keypadmode != 3) {
      cs.setstoremode(0);
      cs.setkeypadmode(3);
    }
  }
}

}  // namespace

// ---- Names and reports ----

bool finishsetsave(int set) {
  const std::string record = setrecord(set);
  if (record.empty() || plat::finishrenames(record.c_str())) return true;
  trace("Set %d: its interrupted save cannot be completed (%d)", set + 1, errno);
  return false;
}

std::string setfilename(int set, const char* ext) {
  char name[64];
  snprintf(name, sizeof name, "Config\\set%02d%s", set + 1, ext);
  return name;
}

bool makefolder(const std::string& name) {
  const std::string path = plat::mappath(name);
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  return false;
}

FILE* openread(const std::string& name) {
  const std::string path = plat::mappath(name);
  return path.empty() ? nullptr : fopen(path.c_str(), "r");
}

void reportsavefailure(const std::string& name, int error) {
  char text[600];
  snprintf(text, sizeof text, "%.400s: %.120s (%d)", name.c_str(), strerror(error), error);
  trace("Can't save %s", text);
  if (thecore != nullptr) thecore->reporterror(ERROR_SAVE, text, 0);
}

// A set or scene file with unusable lines is still loaded (what can be read is kept), but the
// errors page says so, with the file and its first bad line: read silently, the lost settings
// would only be found in a live show.
void reportdamage(const std::string& name, const READDAMAGE& damage) {
  if (damage.lines == 0) return;
  char text[600];
  snprintf(text, sizeof text, "%.400s line %d (%d unusable)", name.c_str(), damage.first,
           damage.lines);
  trace("Damaged file %s", text);
  if (thecore != nullptr) thecore->reporterror(ERROR_DAMAGED, text, 0);
}

bool readstatefile(const std::string& name) {
  FILE* f = openread(name);
  if (f == nullptr || thecore == nullptr) {
    if (f != nullptr) fclose(f);
    return false;
  }
  READDAMAGE damage;
  thecore->readsettings(f, &damage);
  fclose(f);
  reportdamage(name, damage);
  return true;
}

// ---- CONSOLESTATE ----

// Copied whole through a temporary name: a fixed-size read would cut larger files, and the
// destination is never left half written.
bool CONSOLESTATE::copyfile(const char* source, const char* destination) {
  SCOPEDLOCK hold(vfdbmplock);
  plat::SAVEFILE out(plat::mappath(destination != nullptr ? destination : "").c_str());
  if (!copyinto(source, destination, out)) return false;
  if (!out.commit()) {
    trace("Can't write %.256s %d", source, out.error());
    trace("File copy failed %d %.30s %.30s", out.error(), source, destination);
    errno = out.error();
    return false;
  }
  return true;
}

bool CONSOLESTATE::isnewer(const char* a, const char* b) {
  SCOPEDLOCK hold(vfdbmplock);
  struct stat sa, sb;
  const std::string pa = plat::mappath(a != nullptr ? a : "");
  const std::string pb = plat::mappath(b != nullptr ? b : "");
  if (pa.empty() || ::stat(pa.c_str(), &sa) != 0) return false;
  if (pb.empty() || ::stat(pb.c_str(), &sb) != 0) return true;
  if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec) return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec;
  return sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec;
}

void CONSOLESTATE::changeset(int set) {
  VORTHANE* core = thecore;
  if (core == nullptr) return;
  SCOPEDLOCK hold(setlock);
  // A save alone is told apart before the test for the current set: before the first set is
  // loaded the current set is -1 as well, and a save then must write no file and leave
  // SETUP/CURRENTSET alone (the start-up would read a -1 back), rather than count as choosing
  // the set that is already current.
  if (set < 0) {
    if (currentset >= 0) saveset(*this, *core, currentset);
    return;
  }
  // The set already current is neither saved nor read again, and nothing of the console
  // changes; its number still goes to the profile and "Image Send" is woken, so choosing it
  // on the set page sends its strip pictures to the panels again.
  if (set != currentset) {
    if (currentset >= 0 && !saveset(*this, *core, currentset)) {
      trace("Set %d kept: its files could not all be saved", currentset + 1);
      return;
    }
    currentset = set;
    loadset(*this, *core, set);
  }
  writeprofileint("SETUP", "CURRENTSET", set);
  core->corethreads.imagepending.store(1, std::memory_order_release);
  core->corethreads.imageevent.set();
}
