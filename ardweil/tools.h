// The software tools' work without windows: the installation root from the console
// program's Run entry, the archive list by version, the installed versions, the
// extension-bay model and the layout put back to their defaults, the install of a software
// archive over the program folder and the import of archives from the drives.
//
// One thread (the monitor's GUI thread), which the install and import keep alive through
// the progress record's step (the window pumps its events there); the busy flag keeps a
// second install or import out meanwhile.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/archives.h"

// The installation root: two folders above the console program file named by the first
// text Run value whose lower-cased data holds "tesk" (leading quotes skipped, the path cut
// at its last '/' or '\' twice). Empty when there is no such value.
std::string consoleroot();

// The sort key of a software archive's file name: its first four runs of digits (missing
// ones 0, each at most 999999999) as "%06d.%06d.%06d.%06d".
std::string toolsarchivekey(std::string_view name);

// The software archives ("Dudedevuvor*.zip", name without regard to case; files, not links)
// in root's "Archive" folder, highest key first (keys compared without case).
std::vector<std::string> toolsarchives(const std::string& root);

// The version rows. type: the monitor's hardware type (0 every "tesk_*" build in the program
// folder, 1 "tesklet"; program files with or without ".exe").
std::string teskversionrow(const std::string& root, int type);
std::string orvaneversionrow(const std::string& root);
std::string dovraversionrow(const std::string& root);
std::string ardweilversionrow(const std::string& root);

// The shown name of an extension-bay model code ("Corrupted" for anything else).
std::string modelname(std::string_view code);
// "Model: " + the Common ZemboExtensionBay model's name; "DOVRA Config: " + Dovra's LAYOUT.
std::string modeltext();
std::string layouttext();
void resetmodel();   // ZemboExtensionBay := "NONE"
void resetlayout();  // LAYOUT := "Default Layout"

enum class TOOLSSTATUS {
  DONE,       // finished (an install put every file in place; an import copied what it found)
  EXCLUDED,   // another install or import runs: refused ("Excluded" traced)
  NOROOT,     // no Run entry names the console program: nothing done (traced)
  NOSELECTION,
  NOFILES,    // import: nothing to import
  FAILED,     // report says what and why; an install changed nothing (or put back all)
};

struct TOOLSRESULT {
  TOOLSSTATUS status = TOOLSSTATUS::DONE;
  std::string report;  // for the operator's box when FAILED
  int count = 0;       // archives imported, files installed
};

// The install and import; busy is the monitor's busy flag (held for the whole operation).
class TOOLS {
 public:
  TOOLS(bool& busy, std::function<void(const std::string&)> trace) : busy(busy), trace(std::move(trace)) {}

  // Installs root\Archive\<name> over root\Korvo Console (created when missing).
  TOOLSRESULT install(const std::string& name, ARCHIVEPROGRESS& progress);
  // Counts, then copies, the software archives of the removable, CD-ROM and network drives
  // (network drives in their top folder only) into root\Archive. counted: called once with
  // the count before any copy.
  TOOLSRESULT import(ARCHIVEPROGRESS& progress, const std::function<void(int)>& counted);

 private:
  bool& busy;
  std::function<void(const std::string&)> trace;
};
