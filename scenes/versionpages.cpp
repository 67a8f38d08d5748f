// The software, firmware and layout lists (the versions pages): the archive folder's
// archives of one kind newest first, the cursor row, the installed version of the program
// the cursor names and the page title.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "scenes/syspages.h"

namespace {

constexpr int T_CURRENT = typeofpath("VERSIONPAGE/CURRENT");
constexpr int T_LIST = typeofpath("VERSIONPAGE/LIST");
constexpr int T_NAME = typeofpath("VERSIONPAGE/LIST/NAME");
constexpr int T_CURSOR = typeofpath("VERSIONPAGE/LIST/CURSOR");
constexpr int T_OTHERLABELS = typeofpath("SELECT/LABELS/OTHER");
constexpr int T_ACTIVELABELS = typeofpath("SELECT/LABELS/ACTIVE");

void settext(AOBJECT* o, const char* text) {
  if (o != nullptr) o->changetext(text, SRC_UI);
}

// The product version of each program file: the name as given, then without ".exe".
void readinstalledversions(ARCHIVESTATE& a) {
  for (int i = 0; i < PROGRAMCODES; ++i) {
    char file[64];
    snprintf(file, sizeof file, PROGRAMFILES[i].file, PROGRAMFILES[i].code);
    const char* v = productversion(file);
    if (v == nullptr) {
      std::string bare = file;
      if (bare.size() > 4 && strcasecmp(bare.c_str() + bare.size() - 4, ".exe") == 0) bare.resize(bare.size() - 4);
      v = productversion(bare.c_str());
    }
    a.installed[i] = v != nullptr ? v : "";
  }
  a.versionsread = true;
}

// "%.20s %.10s" (installed version, code) of the program the name's third word on names,
// lower-cased; empty without a match.
std::string currentversion(const ARCHIVESTATE& a, const std::string& name) {
  size_t p = 0;
  for (int word = 0; word < 2; ++word) {
    while (p < name.size() && name[p] != ' ') ++p;
    while (p < name.size() && name[p] == ' ') ++p;
  }
  const std::string rest = name.substr(p);
  for (int i = 0; i < PROGRAMCODES; ++i) {
    if (strcasecmp(rest.c_str(), PROGRAMFILES[i].code) != 0) continue;
    char text[40];
    snprintf(text, sizeof text, "%.20s %.10s", a.installed[i].c_str(), PROGRAMFILES[i].code);
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }
  return {};
}

}  // namespace

void SYSPAGES::showversionpage(int kind, bool rescan, bool readversions) {
  if (kind < ARCHIVE_SOFTWARE || kind > ARCHIVE_LAYOUT) return;
  ARCHIVESTATE& a = core.archives;
  const int rows = core.countobjects(T_LIST);
  // The folder and the program files are read before the console lock is taken (a slow
  // disk must not stop the panel); the list and its cursor, which the active knob and fader
  // move on the panel's thread, change under it, so neither sees a list shorter than the
  // cursor.
  std::vector<ARCHIVEENTRY> scanned;
  if (rescan) {
    const ENGINEKINDNAMES* names = enginekindnames(workingconfig.enginekind);
    scanned = listarchives(core.archivefolder(), ARCHIVEKIND(kind), names ? names->code : "");
  }
  if (kind == ARCHIVE_SOFTWARE && readversions && !a.versionsread) readinstalledversions(a);
  COREHOLD hold;
  if (rescan) a.list = std::move(scanned);
  const int count = int(a.list.size());
  if (a.cursor >= a.top + rows) a.top = a.cursor - rows + 1;
  if (a.cursor < a.top) a.top = std::max(a.cursor, 0);
  std::string current;
  if (kind == ARCHIVE_SOFTWARE && a.cursor >= 0 && a.cursor < count)
    current = currentversion(a, a.list[size_t(a.cursor)].name);
  for (int i = 0; i < rows; ++i) {
    const int entry = a.top + i;
    settext(core.getobject(T_NAME, i), entry < count ? a.list[size_t(entry)].name.c_str() : " ");
    if (AOBJECT* c = core.getobject(T_CURSOR, i)) c->change(entry == a.cursor ? 1 : 0, SRC_UI);
  }
  if (kind == ARCHIVE_SOFTWARE) {
    settext(core.getobject(T_CURRENT), current.c_str());
    char title[300];
    if (!current.empty() && current[0] != ' ')
      snprintf(title, sizeof title, "System - Versions [%.256s]", current.c_str());
    else
      snprintf(title, sizeof title, "System - Versions");
    if (AOBJECT* o = core.getobject(T_OTHERLABELS, 0)) o->setlabeltext(SRC_UI, title, 'V');
  } else if (kind == ARCHIVE_FIRMWARE) {
    settext(core.getobject(T_CURRENT), "");
  }
  for (int i : {0, 2}) {
    if (AOBJECT* o = core.getobject(T_ACTIVELABELS, i)) o->setlabeltext(SRC_UI, "Select File", 0);
  }
  if (AOBJECT* o = core.getobject(T_ACTIVELABELS, 1)) o->setlabeltext(SRC_UI, "--", 0);
}
