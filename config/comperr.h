// Compile errors of the description-file compiler and of the start stages that turn the
// compiled tree into objects, bindings, value tables and acronym indexes.
//
// A failure is thrown by value as a PROTOCOMPERR code; the code is the whole error (the
// compile driver records the line and file in its own state and throws the same code on).
// The thrower first traces "==> Throw at <source> <line>": use throwcomperr(code), or call
// tracethrow yourself before a plain `throw` when something else must be traced in between.
// Catch with `catch (PROTOCOMPERR code)`.
#pragma once

#include <cstdint>

enum PROTOCOMPERR : int32_t {
  COMPERR_HANDLED = 0,             // already reported in full; shown to nobody again
  COMPERR_TOOMANYINCLUDES = 1,
  COMPERR_LINETOOLONG = 2,
  COMPERR_SYNTAX = 3,
  COMPERR_UNDEFINED = 4,
  COMPERR_NOHIERARCHY = 5,
  COMPERR_TAGCONTEXT = 6,
  COMPERR_ILLEGALCHILD = 7,
  COMPERR_ILLEGALVALUE = 8,
  COMPERR_MISMATCHEDEND = 9,
  COMPERR_REQUIREDMISSING = 10,
  COMPERR_TOOMANYOPEN = 11,
  COMPERR_TOOMANYCLOSE = 12,
  COMPERR_TOOSHORT = 13,
  COMPERR_TOOLONG = 14,
  COMPERR_TOOMANY = 15,
  COMPERR_TOOFEWDATA = 16,
  COMPERR_TOOMANYDATA = 17,
  COMPERR_REDEFINITION = 18,
  COMPERR_EXPECTEDEOL = 19,
  COMPERR_ACRONYMPAGES = 20,
  COMPERR_AMBIGUOUSACRONYM = 21,
  COMPERR_MACROSYNTAX = 22,
  COMPERR_MACROTOOLONG = 23,
  COMPERR_TOOFEWMACROPARAMS = 24,
  COMPERR_TOOMANYMACROPARAMS = 25,
  COMPERR_IFMISMATCH = 26,
  COMPERR_CANTOPEN = 27,
  COMPERR_UNEXPECTEDEOF = 28,
  COMPERR_NOMEMORY = 29,
  COMPERR_DUPLICATEHW = 30,
  COMPERR_BINARYDATA = 31,
  COMPERR_INDEXNOTMULTIPLE = 32,
  COMPERR_NONAMESERVER = 33,
  COMPERR_GDIPLUS = 34,
};

// Number of codes (0 to COMPERR_COUNT-1).
inline constexpr int COMPERR_COUNT = 35;

// The fixed message of each code, indexed by code. These texts are shown to the operator
// exactly as stored.
inline constexpr const char* comperrmessages[COMPERR_COUNT] = {
    "-- Already handled --",
    "Too many #includes (self refernece ]",
    "Input line too long",
    "Syntax error",
    "Undefined item",
    "No hierarchy defined",
    "Tag illegal in this context",
    "Illegal child tag",
    "Illegal value",
    "Mismatched end tag",
    "Required item missing",
    "Too many open braces",
    "Too many close braces",
    "Too short",
    "Too long",
    "Too many of this item",
    "Too few data entries",
    "Too many data entries",
    "Redefinition",
    "Expected end of line",
    "Too many acronym pages",
    "Ambiguous acronym",
    "Macro syntax",
    "Macro expansion too long",
    "Too few macro parameters",
    "Too many macro parameters",
    "#if block mismatch",
    "Can't open file",
    "Unexpected end of file",
    "Insufficient memory",
    "Hardware in duplicate address",
    "Binary data error",
    "Index variable not declared multiple",
    "Name server not available",
    "GDI+ error",
};

// The message of a code; an empty text for a value outside 0..34 (never null). Any thread.
constexpr const char* comperrmessage(int32_t code) {
  return code >= 0 && code < COMPERR_COUNT ? comperrmessages[code] : "";
}

// Traces "==> Throw at %s %d" with the source file's name (folders and extension left
// out, so "core/hierarchy.cpp" traces as "hierarchy") and the line. Any thread.
void tracethrow(const char* sourcefile, int line);

// tracethrow, then throws code by value. Never returns.
[[noreturn]] void throwcomperrat(PROTOCOMPERR code, const char* sourcefile, int line);

// The source name that throwcomperr traces: the file's own name. Where several files of one
// module trace under the module's name, a file sets it after its includes:
//   #undef COMPERR_SOURCE
//   #define COMPERR_SOURCE "hierarchy"
#define COMPERR_SOURCE __FILE__

// Throws a compile error from the calling source line, after its throw trace.
#define throwcomperr(code) throwcomperrat((code), COMPERR_SOURCE, __LINE__)
