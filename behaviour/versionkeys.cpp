// The versions pages' keys and their confirmations: the archive under the cursor is
// installed, extracted, deleted or exported, archives are imported from the removable,
// CD-ROM and network drives, and firmware images are checked and handed to the firmware
// jobs. The installs and the export run on the core's Utility Thread while the key's thread
// waits (VORTHANE::startutilityjob pumps the window's messages); the import and the removal
// run on the key's thread. No console lock is held.
#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>

#include "behaviour/keywalk.h"
#include "behaviour/outsidekeys.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "platform/pathmap.h"

using namespace keywalk;

namespace {

constexpr int T_LISTNAME = typeofpath("VERSIONPAGE/LIST/NAME");
constexpr int T_PROGRESS = typeofpath("DIALOGPAGE/PROGRESS");

// The page state of each archive kind's list.
int liststate(ARCHIVEKIND kind) {
  return kind == ARCHIVE_SOFTWARE ? PAGE_SOFTWARE : kind == ARCHIVE_FIRMWARE ? PAGE_FIRMWARE : PAGE_EDITPANEL;
}

// The archive kind of a versions page state; -1 for any other state.
int kindofstate(int state) {
  switch (state) {
    case PAGE_SOFTWARE: return ARCHIVE_SOFTWARE;
    case PAGE_FIRMWARE: return ARCHIVE_FIRMWARE;
    case PAGE_EDITPANEL: return ARCHIVE_LAYOUT;
    default: return -1;
  }
}

// The list row object under the cursor; null when the cursor stands outside the rows.
AOBJECT* cursorrow() {
  if (thecore == nullptr) return nullptr;
  const ARCHIVESTATE& a = thecore->archives;
  return object(T_LISTNAME, a.cursor - a.top);
}

// The text of the row under the cursor, leading blanks removed; empty when there is none.
std::string cursoritem() {
  AOBJECT* row = cursorrow();
  if (row == nullptr) return {};
  const ASTRING text = row->gettext();
  const char* p = text;
  if (p == nullptr) return {};
  while (*p == ' ') ++p;
  return p;
}

// "..\Archive\<prefix><item><suffix>".
std::string archivepath(ARCHIVEKIND kind, const std::string& item) {
  return std::string("..\\Archive\\") + ARCHIVEKINDS[kind].prefix + item + ARCHIVEKINDS[kind].suffix;
}

void resetprogress() {
  ARCHIVEPROGRESS& p = thecore->archives.progress;
  p.items.store(0);
  p.done.store(0);
}

// The job's dialog: page state, function mode 24, drawn, page view 25.
void jobdialog(int state) { opendialog(state); }

// A job the Utility Thread did not take (said on the errors page by the core) ends on that
// page, not on the list as if it had been done.
void jobrefused() { gotostate(PAGE_ERRORS); }

// ---- VERSIONPAGE keys ----

void install(AOBJECT*, int32_t, CHANGE_SOURCE) {
  if (cursoritem().empty()) return;
  switch (consolestate.page.load()) {
    case PAGE_SOFTWARE: opendialog(57); break;
    case PAGE_FIRMWARE: opendialog(69); break;
    case PAGE_EDITPANEL: opendialog(70); break;
    default: break;
  }
}

void remove(AOBJECT*, int32_t, CHANGE_SOURCE) {
  if (cursoritem().empty()) return;
  switch (consolestate.page.load()) {
    case PAGE_SOFTWARE: opendialog(59); break;
    case PAGE_FIRMWARE: opendialog(77); break;
    case PAGE_EDITPANEL: opendialog(78); break;
    default: break;
  }
}

void import(AOBJECT*, int32_t, CHANGE_SOURCE) {
  const int kind = kindofstate(consolestate.page.load());
  if (kind < 0 || thecore == nullptr) return;
  thecore->countdrivearchives(ARCHIVEKIND(kind));
  opendialog(kind == ARCHIVE_SOFTWARE ? 55 : kind == ARCHIVE_FIRMWARE ? 64 : 65);
}

void exportkey(AOBJECT*, int32_t, CHANGE_SOURCE) { opendialog(66); }

// ---- Confirmations ----

void confirmimport(ARCHIVEKIND kind) {
  static constexpr int importing[] = {56, 67, 68};
  thecore->archives.progress.items.store(0);
  jobdialog(importing[kind]);
  outsideclock().wait(1000);
  thecore->importdrives(kind);
  gotostate(liststate(kind));
}

void confirminstall() {
  const std::string item = cursoritem();
  if (item.empty()) return;
  VORTHANE& core = *thecore;
  const std::string path = archivepath(ARCHIVE_SOFTWARE, item);
  const uint64_t size = core.archivesize(path.c_str());
  core.archives.progress.total.store(size);
  if (size == 0) return;
  consolestate.changeset(-1);
  resetprogress();
  jobdialog(58);
  // The temporary tab files of the engine folders go first (the removal walk of job 4).
  if (workingconfig.zembo != 0 && !core.startutilityjob(UTILJOB_COMMAND, "del Zembo\\cfg\\~*.ecf /S")) {
    jobrefused();
    return;
  }
  if (!core.startutilityjob(UTILJOB_INSTALL, path.c_str())) {
    jobrefused();
    return;
  }
  gotostate(PAGE_SOFTWARE);
}

void confirmdelete(ARCHIVEKIND kind) {
  const std::string item = cursoritem();
  if (item.empty()) return;
  ARCHIVESTATE& a = thecore->archives;
  const std::string file = plat::mappath(archivepath(kind, item));
  // A removal that fails is not reported: the list shows what is there.
  if (!file.empty() && std::remove(file.c_str()) != 0) trace("Archive %s not removed", file.c_str());
  const int count = int(a.list.size());
  if (a.cursor == count - 1 && count >= 2) {
    a.cursor = count - 2;
    consolestate.setactivevalue(SRC_UI, 95, 0, 0);
  }
  gotostate(liststate(kind));
}

void confirmlayouts() {
  const std::string item = cursoritem();
  if (item.empty()) return;
  VORTHANE& core = *thecore;
  const std::string path = archivepath(ARCHIVE_LAYOUT, item);
  const uint64_t size = core.archivesize(path.c_str());
  core.archives.progress.total.store(size);
  if (size == 0) return;
  resetprogress();
  jobdialog(71);
  if (!core.startutilityjob(UTILJOB_EXTRACT, path.c_str())) {
    jobrefused();
    return;
  }
  gotostate(PAGE_EDITPANEL);
}

// The archive is named by the clock, not by the list: the export needs no row under the
// cursor (a page without list rows exports all the same).
void confirmexport() {
  const std::time_t t = outsideclock().now();
  std::tm local{};
  localtime_r(&t, &local);
  const ENGINEKINDNAMES* names = enginekindnames(workingconfig.enginefilekind);
  const std::string name = exportarchivename(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                             local.tm_hour, local.tm_min, names ? names->code : "");
  resetprogress();
  jobdialog(72);
  if (!thecore->startutilityjob(UTILJOB_EXPORT, name.c_str())) {
    jobrefused();
    return;
  }
  gotostate(PAGE_EDITPANEL);
}

// The mode dialog 74 starts: 2 overwrite, 3 verify (set by the key that opened it).
std::atomic<int> overwritemode{2};

// Dialog 69's file check: false (and the errors page) when the image is refused.
bool firmwarefileok(std::string& path) {
  const std::string item = cursoritem();
  if (item.empty()) return false;
  VORTHANE& core = *thecore;
  for (int code : {13, 14, 15}) core.clearerror(code);
  path = archivepath(ARCHIVE_FIRMWARE, item);
  if (!core.checkfirmwarefile(path.c_str())) {
    gotostate(PAGE_ERRORS);
    return false;
  }
  return true;
}

void startfirmware(int mode) {
  const std::string item = cursoritem();
  if (item.empty()) return;
  const std::string path = archivepath(ARCHIVE_FIRMWARE, item);
  if (!thecore->startfirmwareupdate(path.c_str(), mode)) {
    gotostate(PAGE_FIRMWARE);
    return;
  }
  consolestate.page = 75;
  consolestate.fmode = FMODE_DIALOG;
  for (int i = 0; i < 3; ++i) {
    if (AOBJECT* o = object(T_PROGRESS, i)) o->change(1, SRC_UI);
  }
  pageops().draw(DRAW_DIALOGPAGE, 0, SRC_UI);
  pageops().showpage(VIEW_DIALOG);
  outsideclock().wait(1000);
}

void dialogconfirm(AOBJECT*, int32_t, CHANGE_SOURCE) {
  if (thecore == nullptr) return;
  std::string path;
  switch (consolestate.page.load()) {
    case 55: confirmimport(ARCHIVE_SOFTWARE); break;
    case 64: confirmimport(ARCHIVE_FIRMWARE); break;
    case 65: confirmimport(ARCHIVE_LAYOUT); break;
    case 57: confirminstall(); break;
    case 59: confirmdelete(ARCHIVE_SOFTWARE); break;
    case 77: confirmdelete(ARCHIVE_FIRMWARE); break;
    case 78: confirmdelete(ARCHIVE_LAYOUT); break;
    case 70: confirmlayouts(); break;
    case 66: confirmexport(); break;
    case 69:
      if (firmwarefileok(path)) opendialog(73);
      break;
    case 73: startfirmware(1); break;
    case 74: startfirmware(overwritemode.load()); break;
    default: break;
  }
}

void overwrite(AOBJECT*, int32_t, CHANGE_SOURCE) {
  if (thecore == nullptr) return;
  std::string path;
  if (!firmwarefileok(path)) return;
  overwritemode = 2;
  opendialog(74);
}

// Verify: the same file check, then dialog 74 counted with mode 3, whose confirmation
// starts the verify job; never an overwrite.
void verify(AOBJECT*, int32_t, CHANGE_SOURCE) {
  if (thecore == nullptr) return;
  std::string path;
  if (!firmwarefileok(path)) return;
  overwritemode = 3;
  opendialog(74);
}

}  // namespace

int firmwaredialogmode() { return consolestate.page.load() == 73 ? 1 : overwritemode.load(); }

std::string exportarchivename(int year, int month, int day, int hour, int minute, const char* code) {
  std::string lower = code != nullptr ? code : "";
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  char name[700];
  std::snprintf(name, sizeof name, "..\\Archive\\%.256s%04d.%02d.%.02d %02d.%02d %.256s .zip",
                ARCHIVEKINDS[ARCHIVE_LAYOUT].prefix, year, month, day, hour, minute, lower.c_str());
  return name;
}

void installversionkeys() {
  actionjobs[JOB_VERSIONINSTALL] = install;
  actionjobs[JOB_VERSIONDELETE] = remove;
  actionjobs[JOB_VERSIONIMPORT] = import;
  actionjobs[JOB_VERSIONEXPORT] = exportkey;
  actionjobs[JOB_DIALOGCONFIRM] = dialogconfirm;
  actionjobs[JOB_FIRMWAREOVERWRITE] = overwrite;
  actionjobs[JOB_FIRMWAREVERIFY] = verify;
}
