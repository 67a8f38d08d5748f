// The system pages: the page switch over the page views, the errors and info pages drawn
// from the core's error and status lists, the system page's resting state, the bus-format,
// mic, plug-in and machine pages, and the recorder strip map. SYSPAGES is the core's page
// layer (core/pageiface.h); installsyspages makes one and installs it on the core, with the
// selection's page hooks.
//
// Locks: the page lock keeps one switch whole when two threads switch at once; nothing
// under it takes another lock (it only records the switch and hands the windows their show
// and hide, which the view layer posts to the GUI thread). The pages copy what they show of
// the error and status lists under the lists' own locks, then set labels and states with
// the objects' setters (console lock) after releasing them. The plug-in pages hold the
// console lock while they read the descriptor map and the insert objects.
#pragma once

#include <cstdint>
#include <vector>

#include "core/pageiface.h"
#include "foundation/critsect.h"

class VORTHANE;
class VIEWWINDOW;

// Page types with a leave action or a page-dependent step.
constexpr int PAGETYPE_CONFIG = 4;       // left: the changed parameters are saved
constexpr int PAGETYPE_MODESA = 8;       // left: the console-mode lamps are refreshed
constexpr int PAGETYPE_MODESB = 9;
constexpr int PAGETYPE_PLUGINSERT = 22;  // PLUGPAGE/CURPAGE 1
constexpr int PAGETYPE_PLUGPARM = 23;    // left: the open insert's touches released; CURPAGE 2
constexpr int PAGETYPE_PLUGADD = 24;     // PLUGPAGE/CURPAGE 3

// Function modes (page states) the lists and the system page look at.
constexpr int PAGESTATE_ERRORS = 18;
constexpr int PAGESTATE_SHUTDOWN = 29;
constexpr int PAGESTATE_INFO = 31;

// Where the machine page keeps the machine in control: an element of CONSOLESTATE::machine
// (the tab, the current machine and the arm offsets: objects/knobs.h, objects/links.h).
constexpr int MACHINE_CONTROL = 2;

// The page list's limits.
constexpr int PARMS_PERPAGE = 8;
constexpr int PLUGINS_PERPAGE = 16;
constexpr int PLUGINLIST_MAX = 8092;

// Services of the program the pages call; null entries do nothing.
struct PAGEHOOKS {
  // Writes the configuration parameters (the parameter dialog's save). Main window's or
  // page thread.
  void (*saveparms)() = nullptr;
};
extern PAGEHOOKS pagehooks;

// One configured view window: its window, its format's first letter and its type ("addr").
struct PAGEVIEW {
  VIEWWINDOW* window = nullptr;
  char kind = 0;
  int32_t type = 0;
  int view = -1;  // its number in the core's view table
};

class SYSPAGES : public PAGEIFACE {
 public:
  explicit SYSPAGES(VORTHANE& core) : core(core) {}

  void showpage(int type) override;
  void pagecommand(char command) override;
  void holdpageview(int type, bool show) override;
  void resetsyspage() override;
  void showerrorpage() override;
  void showinfopage() override;
  void errorschanged(int code, bool added, bool reported) override;
  void statuschanged() override;
  void showmixformat() override;
  void showauxformat() override;
  void showmicpage(bool reset) override;
  void showinsertpage() override;
  void showparampage() override;
  void showpluginlist() override;
  void showmachinepage() override;
  void buildorvmap() override;
  void showversionpage(int kind, bool rescan, bool readversions) override;
  void showscenedrawing(int drawing) override;
  void showdialogpage() override;
  void showconfigpage(int step) override;
  void showippage() override;
  void showconnectpage() override;
  void showdawlist() override;
  void showenginepage(int source) override;

  // The configured view windows in view-table order (read from the core's view table; the
  // views are bound by the start and never change afterwards).
  std::vector<PAGEVIEW> pageviews() const;
  // The index in pageviews of the page view shown, -1 before the first switch.
  int currentpage() const;
  // The view-table number of the page view shown, -1 before the first switch.
  int currentview() const;

 private:
  // ANCIL/UPPER/LIBRARY/LED element 3: 2 while the error list holds entries, else 0; set
  // again until what it shows is what the list holds, so two threads reporting and
  // clearing at once leave it right.
  void setlibrarylamp();
  // The rows of the add list; answers whether the offset had to be set back.
  bool drawpluginlist();

  VORTHANE& core;
  mutable CRITSECT pagelock;  // current
  int current = -1;
};

// Makes the page layer of the core and installs it (the core owns it), with the
// selection's page hooks (drawpage, showpage). Before the start.
void installsyspages(VORTHANE& core);

// Installs the scene pages' action jobs (the scene mode following DOVRASTATE/SCENEMODE).
// Before the start; installsyspages calls it.
void installscenejobs();
