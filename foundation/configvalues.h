// The configuration values' tables: the choice names of the model and recorder-type rows,
// the recorder types, the extension-bay layouts and the values of the shared Common key.
// CONFIGVALUES::derive, loadcommon and savecommon (foundation/records.h) work from them.
#pragma once

#include <cstddef>

struct CONFIGVALUES;

// Choice names of "Model Number~": the three consoles of this program, then the Zembo line
// (kept out of reach by the row's maximum of 2).
constexpr int MODELNAMES = 19;
extern const char* const modelnames[MODELNAMES];
// Choice names of "Orv type~".
constexpr int RECORDERTYPES = 3;
extern const char* const recordernames[RECORDERTYPES];
// Extension-bay layout names by layout 0..7 as the Common key holds them.
constexpr int EXTBAYLAYOUTS = 8;
extern const char* const extbaynames[EXTBAYLAYOUTS];

// The sections of the parameter table (a row's page) by number, as the settings pages name
// them.
constexpr int PARMPAGECOUNT = 7;
constexpr const char* PARMPAGES[PARMPAGECOUNT] = {"Hardware", "Interface", "Engine", "VFD Display",
                                                  "Metering", "Transport", "Debug"};

// The registry keys below HKEY_CURRENT_USER.
constexpr const char* COMMONKEY = "Software\\Korvo AV Tesk\\Common";
constexpr const char* DESKTOPKEY = "Control Panel\\Desktop";
// The monitor program's own settings (its hardware type among them).
constexpr const char* MONITORKEY = "Software\\Korvo AV Tesk\\MONITOR";

// One value of the Common key. read (null: the value is only written) takes the value's
// text when it is present and not empty, and, for a value with a missing text, that text
// when the value is missing or empty or the key is: a device value falls back to its start
// value (a type to 0 "none", the mic preamps' address to the broadcast address, the
// monitor controller's port to COM1), not to what the record held; write formats the
// record's value into out. Both run with the parameter lock held.
struct COMMONVALUE {
  const char* name;
  void (*read)(CONFIGVALUES& values, const char* text);
  void (*write)(const CONFIGVALUES& values, char* out, size_t size);
  const char* missing = nullptr;
};
constexpr int COMMONVALUES = 9;
extern const COMMONVALUE commonvalues[COMMONVALUES];

// The layout of a ZemboExtensionBay text ("LEFT" reads as "LP", "RIGHT" as "RP", without
// regard to case); 0 for any other text.
int extbaylayoutof(const char* text);
