// The parameter dialog's work without its window: the configuration-parameter table it
// owns, the name of the current configuration file, loading and saving that file in the
// folder "cfg" of the working folder, and the single-parameter operations of the on-screen
// settings pages (parminfo, getparm, setparm). The dialog wraps one PARMDLGCORE; the
// program keeps it for the whole run (`parmdialogptr`).
//
// Files are named as the system names them ("cfg\<name>.cfg") and found through the path
// mapper. Threads: load and save run on the main window's thread; parminfo, getparm and
// setparm also on the threads that handle the settings pages. Every value access holds the
// parameter lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/parmtable.h"

// The name of the current configuration file in the program's profile.
constexpr const char* PARMCONFIGSECTION = "PARMCONFIG";
constexpr const char* PARMCONFIGFNAME = "FNAME";

class PARMDLGCORE {
 public:
  // title: caption of the boxes that report load and save errors; engine code: the build's
  // ("THU"), which names the factory configuration "Default THU".
  PARMDLGCORE(const char* title, const char* enginecode, const char* formtag,
              const CONFIGPARM* rows, int count);

  // Loads a configuration: the file name becomes name, else the profile's FNAME, else
  // "Default <engine code>"; the path is "cfg\" and the file name, with ".cfg" appended
  // when it holds no '.'. False when the file cannot be opened ("Can't open") or is
  // malformed or unreadable; the text, "<path>\n<reason>", goes to error when given, else
  // to a message box captioned with the title. The values read before an error stay. A
  // file name naming a folder ('\' or '/') is not opened.
  bool load(const char* name, std::string* error);
  // Saves the configuration under the file name cut at its last '.'; with customise a name
  // beginning "Default " (any case) is saved as "Custom " and the rest. Nothing is saved
  // for an empty name (true). Once the file is saved whole, the file name and the profile's
  // FNAME become the name with ".cfg" (a failed save leaves both as they were). The table is written to cfg\<name>.cfx and synced; the previous .cfg is kept as
  // the backup .cfb; the .cfx is then renamed over the .cfg, so a .cfg exists at every
  // moment. False after any failure, reported in a message box; the .cfg is then as it was.
  // The result tells a caller that wants it whether the file on disk is the table shown.
  bool save(bool customise);
  // The file (as the file system names it) the last save wrote whole; empty when it wrote
  // nothing or failed.
  const std::string& savedfile() const { return saved; }
  // The current file name (with extension).
  std::string filename() const;
  // The current file as the operator finds it in the working folder and as load's messages
  // name it ("cfg/Custom THU.cfg", ".cfg" added to a name without a '.').
  std::string shownfile() const;
  // Names the current file (the dialog's file box; save and load with an empty name use it
  // through the profile).
  void setfilename(const std::string& name) { file = name; }

  // For a row below the row count: the description, the settings-page type text and the
  // value text (into value, PARMTEXTSIZE bytes) for each out-parameter given. The row
  // count in every case.
  // value is the caller's own PARMTEXTSIZE buffer: the settings pages call from other
  // threads, and one shared buffer would be overwritten under a reader.
  int parminfo(int row, const char** description, const char** typetext, char* value);
  // For a row below the row count: fills each given out-parameter from the row (the bound
  // variable's address as value) and returns the row's value as a double; 0.0 and nothing
  // filled otherwise.
  double getparm(int row, const void** value, int* type, double* minimum, double* maximum,
                 uint32_t* flags, int* page);
  // For a row below the row count: stores value (octet: the byte of an IP Address row).
  void setparm(int row, double value, int octet);

  // Live mode: the dialog's edits reach the variables at once and Cancel reloads the file.
  // Stores the flag and returns it.
  bool setlive(bool flag) {
    live = flag;
    return live;
  }
  bool islive() const { return live; }
  // The engine named in the dialog's note "This specialised version only supports %.256s
  // engine." (empty: no note).
  void setspecialised(const char* engine) { specialisedname = engine != nullptr ? engine : ""; }
  const std::string& specialised() const { return specialisedname; }

  PARMTABLE& table() { return parms; }
  const std::string& title() const { return caption; }

 private:
  // Shows a load or save error in a message box (the trace and the log without one).
  void report(const std::string& text) const;

  std::string caption;
  std::string code;
  std::string file;  // the current file name, with extension
  std::string saved;
  std::string specialisedname;
  bool live = false;
  PARMTABLE parms;
};

// The program's parameter dialog: with identifier 1002 a new one over the rows (title:
// the caption of its boxes; form tag: the parameter files'), else none.
std::unique_ptr<PARMDLGCORE> createparmdlg(const char* title, const char* enginecode,
                                           const char* formtag, const CONFIGPARM* rows,
                                           int count, int identifier);

// The program's parameter dialog, set at start-up; null until then. Main window's thread.
extern PARMDLGCORE* parmdialogptr;
