// The system pages as the core and the object classes reach them: one abstract record that
// the page layer implements and the program installs on the core (VORTHANE::installpages).
// The core's page operations (VORTHANE::showpage, resetsyspage, ...) call it; while none is
// installed they do nothing.
//
// Threads: any thread may call; the page layer takes the console lock itself where it reads
// or writes objects, and the error and status lists' locks only to copy what it draws. No
// operation is called with a list lock held.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class PAGEIFACE {
 public:
  virtual ~PAGEIFACE() = default;
  // Shows the page view of the type (leaving the page shown before).
  virtual void showpage(int type) = 0;
  // The debug window's page commands: 'f' shows every view, 'v' hides them, 'h' redraws
  // the current page. Main window's thread.
  virtual void pagecommand(char command) = 0;
  // The first page view of the type shown over the current page while a key is held (show
  // true), hidden again with the current page's view shown on its release (false).
  virtual void holdpageview(int type, bool show) = 0;
  // The system page's keys and labels in their resting state.
  virtual void resetsyspage() = 0;
  // Draw the errors page and the info page.
  virtual void showerrorpage() = 0;
  virtual void showinfopage() = 0;
  // After an error report (reported: true; added: a new entry, not a refresh) or a clear of
  // the code: the library lamp, the errors key of a Zembo console and the page redraw.
  virtual void errorschanged(int code, bool added, bool reported) = 0;
  // After a status line was set or cleared: the info page redraw.
  virtual void statuschanged() = 0;
  // Draw the bus-format, mic, plug-in and machine pages.
  virtual void showmixformat() = 0;
  virtual void showauxformat() = 0;
  virtual void showmicpage(bool reset) = 0;
  virtual void showinsertpage() = 0;
  virtual void showparampage() = 0;
  virtual void showpluginlist() = 0;
  virtual void showmachinepage() = 0;
  // Builds the recorder strip map again and publishes it (VORTHANE::setorvmap).
  virtual void buildorvmap() = 0;
  // Draws the software, firmware or layout list (ARCHIVEKIND), re-scanning the archive folder
  // when rescan is true; the software list reads the installed versions when readversions is
  // true and they were not read yet. The thread that handles the page keys.
  virtual void showversionpage(int kind, bool rescan, bool readversions) {
    (void)kind, (void)rescan, (void)readversions;
  }
  // Draws one of the set and scene pages (SCENEDRAWING) from the console state. Main
  // window's or behaviour thread.
  virtual void showscenedrawing(int drawing) { (void)drawing; }
  // The dialog page of the page state (the whole page, from the state alone). Any thread
  // that handles keys, the Utility Thread's loops, the progress bar's reaction.
  virtual void showdialogpage() {}
  // The parameter page after moving its row by step (>0 next shown row, <0 the one before,
  // 0 stay), and the network page (under the network page's lock). Key threads, the
  // network monitor and the periodic call.
  virtual void showconfigpage(int step) { (void)step; }
  virtual void showippage() {}
  // The engine connection page, the DAW chooser rows and the engine select page (source:
  // the change source of the slots' display states). Window thread and key threads.
  virtual void showconnectpage() {}
  virtual void showdawlist() {}
  virtual void showenginepage(int source) { (void)source; }
};

// The set and scene pages' drawings.
enum SCENEDRAWING {
  SCENEDRAW_FILE,       // the set page
  SCENEDRAW_SCENE,      // the scene page
  SCENEDRAW_ISOLATE,    // the recall-isolate page
  SCENEDRAW_ENABLE,     // the recall-enable page
  SCENEDRAW_CUELIST,    // the scene list
  SCENEDRAW_NAME,       // the name page
  SCENEDRAW_MANAGE,     // the manage (destination) pages
  SCENEDRAW_SELECTIVE,  // the selective-copy page
};

// The recorder strip map: per recorder surface (ORV element) 240 strip positions, each an
// ORV/CHAN index or -1; only the first strip of each group is mapped. Built whole by the
// page layer and published at once; a published map never changes.
constexpr int ORVMAP_STRIPS = 240;
struct ORVMAP {
  std::vector<std::array<int32_t, ORVMAP_STRIPS>> surfaces;
};
