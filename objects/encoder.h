// The active encoder parameter (the ANCIL/UPPER knob and its displays): the parameter codes,
// the mic/pre table, and the settings-page row query through which the encoder reads the
// parameter table. The operations themselves are CONSOLESTATE members (consolestate.h).
#pragma once

#include <cstdint>

// Codes of CONSOLESTATE::activeparm.
constexpr int PARM_MICPRE = 8;      // a mic/pre setting; index = mic/pre code
constexpr int PARM_FIELD = 14;      // field selection (views only)
constexpr int PARM_FIELDPAN = 18;   // field pan; index = field
constexpr int PARM_FIELDYPAN = 19;
constexpr int PARM_DIVERGE = 20;
constexpr int PARM_FIELDSUB = 23;
constexpr int PARM_EQGAIN = 34;     // index = EQ band
constexpr int PARM_EQFREQ = 35;
constexpr int PARM_EQQ = 36;
constexpr int PARM_DYN = 40;        // index = dynamics element 0..2, sub = its column
constexpr int PARM_AUXLEVEL = 49;   // index = aux send
constexpr int PARM_INSROW = 57;     // plug-in parameter row chosen by selectinsparm
constexpr int PARM_PLUGIN = 61;     // plug-in parameter row on the plug-in pages
constexpr int PARM_NONE = 95;

// One row of the mic/pre table: code, SELECT/MIC member keyword, label, mask (1 switch-like,
// 2 and 4 continuous, 0 never an encoder parameter).
struct MICPREROW {
  int code;
  const char* keyword;
  const char* label;
  int mask;
};
constexpr int MICPREROWS = 13;
extern const MICPREROW micprerows[MICPREROWS];

// One row of the parameter table as the settings page (page 33) shows it: value with its
// bounds, value kind (4 = switch) and the option the row edits.
struct PARMROWINFO {
  double value = 0;
  double low = 0;
  double high = 0;
  int kind = 0;
  const void* option = nullptr;
};
// Answers row `row` of the parameter table; false when there is no such row. The program
// installs the parameter dialog's answer; until then no row exists (the encoder shows
// nothing on the settings page). Called with the console lock held, so a query takes no
// lock that comes before it in the lock order.
using PARMROWQUERY = bool (*)(int row, PARMROWINFO* info);
// Installs a query (null: none) and returns the one installed before. Any thread.
PARMROWQUERY setparmrowquery(PARMROWQUERY query);
