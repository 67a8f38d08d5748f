// The dialog page: title, text rows, bars and key labels drawn from the page state. One
// row of the state table per drawn state gives the fixed texts, the key labels, the "--"
// mark of the active labels and the rule of the main bar; the lines that show a count, a
// name or a version name what they show, and the drawing fills them in. The firmware
// progress (state 75) also ends its job: the end is taken once (core/firmjobs.h), and only
// the drawer that took it moves the page on.
//
// Locks: the drawing reads what it shows and writes the page's objects under the console
// lock, so two threads drawing at once draw one after the other and the later one draws the
// state the earlier left. A panel's programming object is read under its entry's lock
// (taken under the console lock; the programming threads take neither the other way round).
// What follows the end of a firmware job (errors, pause, the next page) runs after the
// console lock is released.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/fwversion.h"
#include "foundation/records.h"
#include "foundation/version.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "scenes/syspages.h"

namespace {

constexpr int T_TITLE = typeofpath("DIALOGPAGE/TITLE");
constexpr int T_TEXT = typeofpath("DIALOGPAGE/TEXT");
constexpr int T_PROGRESS = typeofpath("DIALOGPAGE/PROGRESS");
constexpr int T_CONFIRM = typeofpath("DIALOGPAGE/CONFIRM");
constexpr int T_CONFIRMALT = typeofpath("DIALOGPAGE/CONFIRMALT");
constexpr int T_ESCAPE = typeofpath("DIALOGPAGE/ESCAPE");
constexpr int T_ACTIVELABELS = typeofpath("SELECT/LABELS/ACTIVE");
constexpr int T_LISTNAME = typeofpath("VERSIONPAGE/LIST/NAME");

// The most rows a state writes.
constexpr int DIALOG_ROWS = 8;
constexpr int FIRMWARE_STATE = 75;

// What a line shows: its text as it stands, or its text as the format of one value.
enum LINEVALUE : uint8_t {
  LINE_TEXT,
  LINE_COPIED,       // "%d %d": the scene-copy counter and total
  LINE_ONCDROM,      // "%d": archives found on CD-ROM drives
  LINE_ONREMOVABLE,  // "%d": on removable drives
  LINE_ONNETWORK,    // "%d": on mapped network folders
  LINE_IFARCHIVES,   // the text, only when archives were found
  LINE_NAME,         // "%s": the name under the versions list's cursor ("???" without one)
  LINE_CURRENT,      // "%s": the installed version of the program the name names
  LINE_EXPORTNAME,   // the text, then the export archive's name from the local time
  LINE_FILEVERSION,  // "%d x4": the version of the firmware file the name gives
  LINE_OLDVERSIONS,  // the connected panels' lowest and highest versions
  LINE_PANELCOUNT,   // the panels a job would process, and its warnings
  LINE_FIRMWARE,     // the progress of the running firmware job
  LINE_LOADED,       // "%d": the panels the finished job processed
};

struct LINE {
  LINEVALUE value;
  const char* text;
};

// How the main bar is drawn (bars 1 and 2 are hidden but in the firmware progress).
enum BARRULE : uint8_t {
  BAR_HIDDEN,
  BAR_SHOWN,     // shown, its value left to whoever sets it
  BAR_COPIED,    // counter x 100 / total, rounded
  BAR_IMPORTED,  // imported x 100 / found (integer division), set only when found >= 1
  BAR_BYTES,     // done x 100 / total bytes, rounded; a total of 1 or less counts as 1
  BAR_FIRMWARE,  // bars 0, 1 and 2 from the firmware job's panels
};

// Which CONFIRM label depends on what is shown.
enum CONFIRMRULE : uint8_t {
  CONFIRM_ALWAYS,
  CONFIRM_IFARCHIVES,  // only when archives were found
  CONFIRM_IFPANELS,    // only when the job would process panels
};

struct DIALOGSTATE {
  int state;
  const char* title;
  LINE lines[DIALOG_ROWS];  // up to the first with a null text
  const char* confirm;      // the four labels: CONFIRM, CONFIRMALT 0 and 1, ESCAPE
  const char* alt0;
  const char* alt1;
  const char* escape;
  bool dashes;  // SELECT/LABELS/ACTIVE 0..2 read "--"
  BARRULE bar;
  CONFIRMRULE confirmrule = CONFIRM_ALWAYS;
};

constexpr LINE T(const char* text) { return LINE{LINE_TEXT, text}; }
constexpr LINE V(LINEVALUE value, const char* text) { return LINE{value, text}; }

constexpr const char* COPYING = "Copying Scene Files";
constexpr LINE COPYROWS = V(LINE_COPIED, "Copied %d of %d");
constexpr LINE ONCD = V(LINE_ONCDROM, "%d on CDROM");
constexpr LINE ONREMOVABLE = V(LINE_ONREMOVABLE, "%d on removable drive(s)");
constexpr LINE ONNETWORK = V(LINE_ONNETWORK, "%d on mapped network folder(s)");
constexpr LINE IMPORTALL = V(LINE_IFARCHIVES, "Import all ?");
constexpr LINE IMPORTING = T("Importing, please wait ...");
constexpr LINE NAME = V(LINE_NAME, "  %.64s");
constexpr const char* FIRMWARETITLE = "Installing New Firmware";

const DIALOGSTATE DIALOGSTATES[] = {
    {10, COPYING, {COPYROWS}, "", "", "", "Cancel", false, BAR_COPIED},
    {11, COPYING, {COPYROWS}, "", "", "", "Cancel", false, BAR_COPIED},
    {30, "Shutdown", {T("Console is Shutting Down ...")}, "", "", "", "", false, BAR_HIDDEN},
    {36, "Monitor Setup", {T("Waiting for Monitor Setup")}, "", "", "", "Cancel", false, BAR_HIDDEN},
    {37, "Touch Calibrate", {T("Waiting for Touchscreen Calibration")}, "", "", "", "Cancel", false, BAR_HIDDEN},
    {44, "Scan Outputs & Busses", {T("Warning!"), T("This takes from 5 to 30 minutes")}, "Confirm", "", "",
     "Cancel", false, BAR_SHOWN},
    {45, "Resync Plugins", {T("Processing .. please wait")}, "", "", "", "Cancel", false, BAR_SHOWN},
    {46, "Resync Plugins", {T("Engine not responding"), T("Please attend to any popups")}, "Proceed", "", "",
     "Cancel", false, BAR_SHOWN},
    {48, "Performing engine operation", {T("Please wait ...")}, "", "", "", "", false, BAR_HIDDEN},
    {54, "Solo Safe Channels",
     {T("Use Active Button + Orv"), T("or Inject Points"), T("to edit the solo safe channels")}, "", "", "", "Done",
     false, BAR_HIDDEN},
    {55, "New Software Versions", {ONCD, ONREMOVABLE, ONNETWORK, IMPORTALL}, "Confirm", "", "", "Exit", true,
     BAR_HIDDEN, CONFIRM_IFARCHIVES},
    {64, "New Firmware Versions", {ONCD, ONREMOVABLE, ONNETWORK, IMPORTALL}, "Confirm", "", "", "Exit", true,
     BAR_HIDDEN, CONFIRM_IFARCHIVES},
    {65, "New Edit Panel Layouts", {ONCD, ONREMOVABLE, ONNETWORK, IMPORTALL}, "Confirm", "", "", "Exit", true,
     BAR_HIDDEN, CONFIRM_IFARCHIVES},
    {56, "New Software Version(s)", {IMPORTING}, "", "", "", "", true, BAR_IMPORTED},
    {67, "New Firmware Version(s)", {IMPORTING}, "", "", "", "", true, BAR_IMPORTED},
    {68, "New Edit Panel Layout(s)", {IMPORTING}, "", "", "", "", true, BAR_IMPORTED},
    {57, "Confirm Install New Version",
     {T("Current version :"), V(LINE_CURRENT, "  %.64s"), T("New version :"), NAME, T(" "), T("Install new version ?")},
     "Proceed", "", "", "Cancel", true, BAR_HIDDEN},
    {58, "Installing New Version",
     {T("WARNING!!"), T("Do not interrupt this process!"), T("Please Restart Console"), T("when finished.")}, "", "",
     "", "", false, BAR_BYTES},
    {59, "Delete Version", {T("Delete the following version ?"), NAME}, "Delete", "", "", "Cancel", true, BAR_HIDDEN},
    {60, "Restarting Engine", {}, "", "", "", "", false, BAR_HIDDEN},
    // 61 to 63 tell of something that already happened and wait for the user: CONFIRM leaves
    // them (to the engine page, or the reset page), so it is labelled "OK" to be seen at all.
    {61, "Engine Restart", {T("Specified engine already running"), T("Use engine select button to activate")}, "OK",
     "", "", "", false, BAR_HIDDEN},
    {62, "Saving Scene", {T("Scene save failed !"), T("Target disk may be full")}, "OK", "", "", "", false,
     BAR_HIDDEN},
    {63, "Copying Scene", {T("Scene copy failed !"), T("Target disk may be full")}, "OK", "", "", "", false,
     BAR_HIDDEN},
    {66, "Edit panel export",
     {T("Export edit panel tabs as:"), V(LINE_EXPORTNAME, "... ")}, "Confirm", "",
     "", "Exit", true, BAR_HIDDEN},
    {69, FIRMWARETITLE,
     {T("New version :"), V(LINE_FILEVERSION, "  %2d. %2d. %2d. %2d"), T("Old versions :"),
      V(LINE_OLDVERSIONS, nullptr), T(" ")},
     "Update", "Overwrite", "Verify", "Cancel", true, BAR_HIDDEN},
    {70, "Confirm Install Edit Panel Tabs", {T("Archive date/time :"), NAME, T(" "), T("Extract archived tabs ?")},
     "Proceed", "", "", "Cancel", true, BAR_HIDDEN},
    {71, "Extracting Edit Panel Tabs", {}, "", "", "", "", false, BAR_BYTES},
    {73, FIRMWARETITLE, {V(LINE_PANELCOUNT, nullptr)}, "Confirm", "", "", "Cancel", true, BAR_HIDDEN,
     CONFIRM_IFPANELS},
    {74, FIRMWARETITLE, {V(LINE_PANELCOUNT, nullptr)}, "Confirm", "", "", "Cancel", true, BAR_HIDDEN,
     CONFIRM_IFPANELS},
    // Titled by what runs ("Verifying Firmware" in verify mode); the warning "Console panels
    // will go offline !" is the first of its rows, right under the title.
    {FIRMWARE_STATE, "Loading Firmware", {V(LINE_FIRMWARE, nullptr)}, "", "", "", "", false, BAR_FIRMWARE},
    {76, "Firmware Loaded",
     {V(LINE_LOADED, "Loaded %d panels"), V(LINE_FILEVERSION, " with version %2d. %2d. %2d. %2d")}, "Confirm", "", "",
     "", false, BAR_HIDDEN},
    {77, "Delete Firmware", {T("Delete the following version ?"), NAME}, "Delete", "", "", "Cancel", true,
     BAR_HIDDEN},
    {78, "Delete Edit Panel Tabs", {T("Delete the following archive ?"), NAME}, "Delete", "", "", "Cancel", true,
     BAR_HIDDEN},
};

const DIALOGSTATE* dialogstate(int state) {
  for (const DIALOGSTATE& s : DIALOGSTATES)
    if (s.state == state) return &s;
  return nullptr;
}

// What one drawing writes.
struct DRAWING {
  const char* title = nullptr;  // null: the title is left as it is
  std::string rows[DIALOG_ROWS];
  int count = 0;
  const char* labels[4] = {"", "", "", ""};
  bool dashes = false;
  bool bar0 = true;
  bool bars12 = false;
  int bars[3] = {-1, -1, -1};  // -1: not written

  void add(const std::string& row) {
    if (count < DIALOG_ROWS) rows[count++] = row;
  }
  template <class... ARGS>
  void addf(const char* format, ARGS... args) {
    char text[400];
    snprintf(text, sizeof text, format, args...);
    add(text);
  }
};

// Percent of part in whole, rounded; whole must not be 0.
int percent(uint64_t part, uint64_t whole) {
  return int((part * 100 + whole / 2) / whole);
}

// The firmware job's progress over its panels (core/firmjobs.h).
struct FIRMWAREPROGRESS {
  int processed = 0;
  int failed = 0;
  float lowest = 100;
  float highest = 0;
};

FIRMWAREPROGRESS firmwareprogress(FIRMWAREJOBS& jobs) {
  FIRMWAREPROGRESS r;
  for (int i = 0; i < jobs.count && i < FWPANELS_MAX; ++i) {
    FWPANEL& p = jobs.panels[i];
    if (!p.selected.load()) continue;
    float progress = 0;
    const int state = p.programstate(&progress);
    if (state != 0) {
      if (fwstatebusy(state)) {
        r.lowest = std::min(r.lowest, progress);
        r.highest = std::max(r.highest, progress);
      } else {
        ++r.processed;
      }
    } else if (p.data.thread.finished()) {
      ++r.processed;
    } else {
      r.lowest = 0;
    }
    if (p.failed.load()) ++r.failed;
  }
  return r;
}

// A bar value from a percentage: rounded, at least 1.
int barvalue(double value) { return std::max(1, int(std::lround(value))); }

class DIALOGDRAWER {
 public:
  explicit DIALOGDRAWER(VORTHANE& core) : core(core) {}

  // Fills the drawing of the state; false when nothing is to be written (the firmware
  // progress after its end was taken by another drawer). Console lock held.
  bool build(int state, DRAWING& d, FIRMWAREEND& end);

 private:
  // The text of the versions list's name row under the cursor, "???" without one.
  const std::string& name();
  void line(const LINE& l, DRAWING& d);
  std::string currentversion();
  std::string oldversions();
  FWVERSION fileversion() {
    return parsefwversion((std::string(ARCHIVEKINDS[ARCHIVE_FIRMWARE].prefix) + name() + ".bin").c_str());
  }
  int archivesfound() const {
    return core.archives.oncdrom.load() + core.archives.onremovable.load() + core.archives.onnetwork.load();
  }
  int panelcount();
  bool firmware(DRAWING& d, FIRMWAREEND& end);

  VORTHANE& core;
  bool named = false;
  std::string selected;
  int panels = -2;  // not counted yet
};

const std::string& DIALOGDRAWER::name() {
  if (!named) {
    named = true;
    const ARCHIVESTATE& a = core.archives;
    AOBJECT* row = a.cursor >= a.top ? core.getobject(T_LISTNAME, a.cursor - a.top) : nullptr;
    if (row == nullptr) {
      selected = "???";
    } else {
      const ASTRING text = row->gettext();
      selected = static_cast<const char*>(text) != nullptr ? static_cast<const char*>(text) : "";
    }
  }
  return selected;
}

// The name's first two words skipped, the rest names one of the program codes: that
// program's installed version; else this program's own.
std::string DIALOGDRAWER::currentversion() {
  const std::string& n = name();
  size_t p = 0;
  for (int word = 0; word < 2; ++word) {
    while (p < n.size() && n[p] != ' ') ++p;
    while (p < n.size() && n[p] == ' ') ++p;
  }
  const std::string rest = n.substr(p);
  for (int i = 0; i < PROGRAMCODES; ++i) {
    if (strcasecmp(rest.c_str(), PROGRAMFILES[i].code) == 0) return core.archives.installed[i];
  }
  std::string own = KVX_PRODUCTVERSION;
  std::replace(own.begin(), own.end(), ',', '.');
  return own;
}

std::string DIALOGDRAWER::oldversions() {
  core.listpanels();
  FIRMWAREJOBS& f = core.firmware;
  if (f.count <= 0) return "  No panels";
  FWVERSION lo = f.panels[0].version, hi = lo;
  for (int i = 1; i < f.count && i < FWPANELS_MAX; ++i) {
    const FWVERSION& v = f.panels[i].version;
    if (versionless(v, lo)) lo = v;
    if (versiongreater(v, hi)) hi = v;
  }
  char text[120];
  if (versionequal(lo, hi)) {
    snprintf(text, sizeof text, "  %2d. %2d. %2d. %2d", int(lo.part[0]), int(lo.part[1]), int(lo.part[2]),
             int(lo.part[3]));
  } else {
    snprintf(text, sizeof text, "  %2d. %2d. %2d. %2d  to %2d. %2d. %2d. %2d", int(lo.part[0]), int(lo.part[1]),
             int(lo.part[2]), int(lo.part[3]), int(hi.part[0]), int(hi.part[1]), int(hi.part[2]), int(hi.part[3]));
  }
  return text;
}

// The panels the job of this dialog would process with the file under the cursor (the
// name's leading blanks removed, as the keys take it); -1 when the file is refused.
int DIALOGDRAWER::panelcount() {
  if (panels == -2) {
    std::string item = name();
    item.erase(0, item.find_first_not_of(' '));
    const std::string path = std::string("..\\Archive\\") + ARCHIVEKINDS[ARCHIVE_FIRMWARE].prefix + item + ".bin";
    panels = core.countpanels(path.c_str(), firmwaredialogmode());
  }
  return panels;
}

void DIALOGDRAWER::line(const LINE& l, DRAWING& d) {
  switch (l.value) {
    case LINE_TEXT: d.add(l.text); break;
    case LINE_COPIED: d.addf(l.text, int(consolestate.progress), int(consolestate.progresstotal)); break;
    case LINE_ONCDROM: d.addf(l.text, core.archives.oncdrom.load()); break;
    case LINE_ONREMOVABLE: d.addf(l.text, core.archives.onremovable.load()); break;
    case LINE_ONNETWORK: d.addf(l.text, core.archives.onnetwork.load()); break;
    case LINE_IFARCHIVES:
      if (archivesfound() >= 1) d.add(l.text);
      break;
    case LINE_NAME: d.addf(l.text, name().c_str()); break;
    case LINE_CURRENT: d.addf(l.text, currentversion().c_str()); break;
    case LINE_EXPORTNAME: {
      // The archive's name shown after the text, with the code of the configured engine kind
      // (the export itself names its file by the engine file kind, whose code differs for
      // the kinds that share another kind's description file).
      const std::time_t t = outsideclock().now();
      std::tm local{};
      localtime_r(&t, &local);
      const ENGINEKINDNAMES* names = enginekindnames(workingconfig.enginekind);
      const std::string path = exportarchivename(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                 local.tm_hour, local.tm_min, names != nullptr ? names->code : "");
      const size_t head =
          std::string("..\\Archive\\").size() + std::string(ARCHIVEKINDS[ARCHIVE_LAYOUT].prefix).size();
      d.add(std::string(l.text) + (path.size() > head ? path.substr(head) : std::string()));
      break;
    }
    case LINE_FILEVERSION: {
      const FWVERSION v = fileversion();
      d.addf(l.text, int(v.part[0]), int(v.part[1]), int(v.part[2]), int(v.part[3]));
      break;
    }
    case LINE_OLDVERSIONS: d.add(oldversions()); break;
    case LINE_PANELCOUNT: {
      const int n = panelcount();
      if (n < 0) {
        d.add("Firmware too old for console");
      } else if (n == 0) {
        d.add("No panels to be processed");
      } else {
        d.addf("Process %d panels ?", n);
        d.add("Warning!!  Console will be unavailable");
        d.add("  for 10 to 20 minutes.");
        d.add("Do not interrupt the install process!!");
        d.add("Do not switch off console power!!");
      }
      break;
    }
    case LINE_LOADED: d.addf(l.text, core.firmware.toprocess.load()); break;
    case LINE_FIRMWARE: break;  // drawn by firmware()
  }
}

// State 75: the bars and rows of the running job; when every panel is processed the end is
// taken (once) into end.
bool DIALOGDRAWER::firmware(DRAWING& d, FIRMWAREEND& end) {
  const int mode = core.firmwarejob.load();
  // The job has ended: whoever took its end moves the page on.
  if (mode == 0) return false;
  const bool verify = mode == FWMODE_VERIFY;
  const int toprocess = core.firmware.toprocess.load();
  FIRMWAREPROGRESS p = firmwareprogress(core.firmware);
  const bool all = p.processed >= toprocess;
  if (all) {
    p.highest = 100;
    // A panel counts as processed once its programming stops being busy, a moment before
    // its thread sets its failed flag and ends: the end, once taken, has the final count.
    end = core.takefirmwareend();
    if (end.mode != 0) p.failed = int(end.failures.size());
  }
  if (verify) d.title = "Verifying Firmware";
  d.add("Console panels will go offline !");
  d.add(verify ? "" : "Do not switch off console power !");
  d.addf("%d panels failed %s", p.failed, verify ? "verification" : "update");
  d.addf("Processed %d panels out of %d", p.processed, toprocess);
  d.bars[0] = barvalue(toprocess == 0 ? 100.0 : double(p.processed) * 100.0 / toprocess);
  d.bars[1] = barvalue(p.highest);
  d.bars[2] = barvalue(p.lowest);
  d.bars12 = !all;
  return true;
}

bool DIALOGDRAWER::build(int state, DRAWING& d, FIRMWAREEND& end) {
  const DIALOGSTATE* s = dialogstate(state);
  if (s == nullptr) return true;  // rows and labels blanked, bar 0 shown
  d.title = s->title;
  for (const LINE& l : s->lines) {
    if (l.text == nullptr && l.value == LINE_TEXT) break;
    line(l, d);
  }
  d.labels[0] = s->confirm;
  d.labels[1] = s->alt0;
  d.labels[2] = s->alt1;
  d.labels[3] = s->escape;
  if ((s->confirmrule == CONFIRM_IFARCHIVES && archivesfound() < 1) ||
      (s->confirmrule == CONFIRM_IFPANELS && panelcount() <= 0))
    d.labels[0] = "";
  d.dashes = s->dashes;
  d.bar0 = s->bar != BAR_HIDDEN;
  switch (s->bar) {
    case BAR_COPIED: {
      const int total = consolestate.progresstotal;
      d.bars[0] = total > 0 ? percent(uint64_t(std::max(consolestate.progress, 0)), uint64_t(total)) : 0;
      break;
    }
    case BAR_IMPORTED: {
      const int found = archivesfound();
      if (found >= 1) d.bars[0] = std::max(core.archives.progress.items.load(), 0) * 100 / found;
      break;
    }
    case BAR_BYTES: {
      const uint64_t total = std::max<uint64_t>(core.archives.progress.total.load(), 1);
      d.bars[0] = percent(core.archives.progress.done.load(), total);
      break;
    }
    case BAR_FIRMWARE: return firmware(d, end);
    default: break;
  }
  return true;
}

void label(AOBJECT* o, const char* text) {
  if (o != nullptr) o->setlabeltext(SRC_UI, text, 0);
}

void visible(AOBJECT* o, bool show) {
  if (o != nullptr) o->setvisible(show, nullptr);
}

// Writes the drawing: title, rows from 0 up to the configured count (the rest blanked),
// the bars' values and visibility, the four labels, the "--" labels. Console lock held.
void write(VORTHANE& core, const DRAWING& d) {
  if (d.title != nullptr) label(core.getobject(T_TITLE), d.title);
  const int rows = core.countobjects(T_TEXT);
  for (int i = 0; i < rows; ++i) label(core.getobject(T_TEXT, i), i < d.count ? d.rows[i].c_str() : "");
  for (int i = 0; i < 3; ++i) {
    AOBJECT* bar = core.getobject(T_PROGRESS, i);
    if (bar == nullptr) continue;
    if (d.bars[i] >= 0) bar->change(d.bars[i], SRC_UI);
    visible(bar, i == 0 ? d.bar0 : d.bars12);
  }
  label(core.getobject(T_CONFIRM), d.labels[0]);
  label(core.getobject(T_CONFIRMALT, 0), d.labels[1]);
  label(core.getobject(T_CONFIRMALT, 1), d.labels[2]);
  label(core.getobject(T_ESCAPE), d.labels[3]);
  if (d.dashes) {
    for (int i : {0, 2, 1}) label(core.getobject(T_ACTIVELABELS, i), "--");
  }
}

}  // namespace

void SYSPAGES::showdialogpage() {
  FIRMWAREEND end;
  {
    COREHOLD hold;
    DRAWING d;
    DIALOGDRAWER drawer(core);
    if (!drawer.build(consolestate.page.load(), d, end)) return;
    write(core, d);
  }
  if (end.mode == 0) return;
  // This drawer took the firmware job's end: the reports, then the next page.
  core.endfirmwarejob(end);
  if (end.failures.empty()) {
    opendialog(76);
  } else {
    gotostate(PAGESTATE_ERRORS);
  }
}
