// The console program's start-up without its windows: the working folder, the command-line
// switches, the core's initialisation, the predefined configuration symbols, the compile of
// the description files in their fixed order and the core's start, and the compile error
// report. Main thread.
#pragma once

#include <string>
#include <vector>

#include "app/teskbuild.h"
#include "config/comperr.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"

class KVXCONNECT;
class KVXCONNECT_IMPL;
class PARMDLGCORE;
class PARMTABLE;
class VORTHANE;

// The process-wide start-up state the switches set.
struct TESKSWITCHES {
  int instancenumber = 0;   // -I<n> / -i<n>
  int forcedversion = 0;    // -F<major>.<minor>: major * 1000 + minor
  int developertest = 0;    // -dev=<n>
  bool showerrors = false;  // -showerrs
  bool nominimise = false;  // -X
  bool nomediasense = false;  // "-pab" anywhere in the command line
  int emulation = 0;        // -Eemu=<n>, kept and not used
  std::string kip;          // -Kip=<text>, kept and not used
  int kpack = 0;            // -Kpack=<n>, kept and not used
  int kmcid = 0;            // -Kmcid=<n>, kept and not used
};


// The working folder of a program file's folder: cut where "debug_" begins, else where
// "release_" begins; unchanged when it holds neither.
std::string workingfolderof(const std::string& programfolder);
// Creates "cfg", "config", "temp" and "patches" below the folder when missing (failures
// are ignored).
void makesubfolders(const std::string& folder);
// Reads the switches of the arguments after the program name; every argument not starting
// with '-' and every unknown switch is ignored. Sets trace bits through settraceswitch.
TESKSWITCHES readswitches(int argc, const char* const* argv);
// The description files in compile order for the configuration; the "video_%d.xmc" and
// "gpio_%d.xmc" files are listed only when they exist in the working folder.
std::vector<std::string> descriptionfiles(const CONFIGVALUES& config,
                                          const std::string& workingfolder);
// The engine description file of an engine file kind; nullptr for a kind without one.
const char* enginefile(int enginefilekind);
// The folder the description files are read from, relative to the working folder:
// "x_<engine code>/", or empty when the program file lies in the developer tree (a folder
// named "kvxdev" in its path, compared without regard to case).
std::string descriptionfolder(const std::string& programpath, const char* enginecode);

// Installs what the layers above the core do on its threads in the core's registration record
// (VORTHANE::corethreads.roles): the links' network start and bodies; the engine's creator
// unless one is installed already (the engine that takes every call until the HUI engine is
// part of the program); the engine services of the object layer (installengineservices); the
// system pages (installsyspages) and the HUI manager's error reports into the error list.
// Roles no layer implements yet keep the core's own bodies or placeholders. Main thread,
// before VORTHANE::init; test fixtures that start the core call it the same way.
void installroles(VORTHANE& core);
// The object layer's calls of the engine: the send-destination names of the strip copies,
// the insert report of a selection and the key-range look-up of the strip assignment go to
// the core's engine. Main thread, before the core starts.
void installengineservices();

// The predefined configuration symbols of the values (the working copy at start-up):
// version of `enginecode`, model, devices, key set (when not 0) and skin. Throws
// PROTOCOMPERR like the facade's define operations.
void defineconfiguration(KVXCONNECT& facade, const CONFIGVALUES& values);
// The start-up's parameter steps before the configuration: the registered engine servers
// into the engine-name table, the accession-index check of the rows and the engine-type
// maximum. The number of servers; -1 when the accession indexes are not unique.
int prepareparameters(PARMTABLE& table);
// One pass of the configuration loop without its screen: loads the current configuration
// (empty name), then on the edited values loadcommon, savecommon and derive; the working
// values become the edited ones; the log file is opened (emptied) when its flag is set; the
// engine names and the scene root are settled; the chosen DAW's addresses are read from the
// profile of that build; the configuration check runs. False with
// the message ("<path>\n<reason>" of the load, or "<file name>\n<reason>" of the check).
bool configure(PARMDLGCORE& dialog, std::string& message);

// Reports a compile error as the program shows it: nothing for code 0 (handled already),
// else the compile message in the error box, "Console XMC file(s) corrupt" when the text is
// withheld for a scrambled file.
void reportcompileerror(const VORTHANE& core, PROTOCOMPERR code, bool showerrors);
// The program's hooks of the lower layers that do not need the main window: the profile
// name and the parameter dialog's single-parameter operations.
SHELLHOOKS teskhooks();
// Makes the dialog the program's parameter dialog (parmdialogptr) and answers the settings
// pages' row queries from it; null removes both. Main window's thread.
void installparmdialog(PARMDLGCORE* dialog);
