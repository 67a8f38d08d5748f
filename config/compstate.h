// The state of the description-file compiler: symbols, macros, built-in functions, the
// conditional stack, the working and shown lines, the error location, the root of the item
// tree and the value tables. The core object derives from COMPILERSTATE and installs the
// item-open hooks by overriding its virtual operations, so the reader reaches the object
// dictionary, the object factory and the binding factories without knowing the core.
// Compiler thread only (start-up, the main window's thread); no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "config/nametable.h"
#include "foundation/astring.h"

class TREEITEM;
class TREEITEM_CONTAINER;
class FUNCTION;
class VALUETABLE;

// A configuration symbol (owned by the symbol table).
struct SYMBOL {
  enum { INTEGER = 0, REAL = 1 };
  enum { CONDENSED = 0x1, USED = 0x2 };  // marks
  int type = REAL;
  int marks = 0;
  union {
    int32_t i;
    double d;
  } value{};

  double number() const { return type == INTEGER ? value.i : value.d; }

  // Symbols live in the compile pool (config/compilepool.h).
  static void* operator new(std::size_t n);
  static void operator delete(void* p, std::size_t n) noexcept;
};

// A configuration macro (owned by the macro table). In the body a byte of value k from 1 to
// 31 stands for parameter k.
struct MACRO {
  int paramcount = 0;
  char** paramnames = nullptr;  // paramcount texts, in storage
  char* body = nullptr;         // at most 2047 characters, in storage
  // Owned: one block of the compile pool that holds the name pointers, the names and the
  // body (setstorage).
  char* storage = nullptr;
  size_t storagesize = 0;

  MACRO() = default;
  MACRO(const MACRO&) = delete;
  MACRO& operator=(const MACRO&) = delete;
  ~MACRO();
  // Macros live in the compile pool (config/compilepool.h).
  static void* operator new(std::size_t n);
  static void operator delete(void* p, std::size_t n) noexcept;

  // Takes the parameter names (count texts of the given lengths) and the body (length bytes)
  // into one new block; a block held before is given back.
  void setstorage(int count, const char* const* names, const size_t* lengths, const char* text,
                  size_t length);
};

// One entry of the conditional stack.
struct IFENTRY {
  bool active = true;    // lines of this region are read
  bool elseseen = false; // an #else was met
  bool taken = false;    // an earlier branch of this block was active
};

constexpr int COMPILE_LINESIZE = 4096;  // working and shown line, terminator included
constexpr int COMPILE_MAXIFDEPTH = 100;
constexpr int COMPILE_MAXTABLES = 100;

class COMPILERSTATE {
 public:
  COMPILERSTATE();
  virtual ~COMPILERSTATE();
  COMPILERSTATE(const COMPILERSTATE&) = delete;
  COMPILERSTATE& operator=(const COMPILERSTATE&) = delete;

  // Error location of the current or last compile.
  int errorline = -1;                // line in the innermost file; -1 while no error
  ASTRING errorfile;                 // outermost file's path
  uint8_t errorfilescrambled = 0;
  ASTRING errorinclude;              // innermost include file at the error; empty: none
  uint8_t errorincludescrambled = 0;

  uint8_t condense = 0;              // set by "#pragma condense"
  ASTRING configfolder;              // prefix of every compiled path (may be empty)

  char workline[COMPILE_LINESIZE] = {};   // the line being read
  char shownline[COMPILE_LINESIZE] = {};  // the line as an error report shows it
  int ifdepth = 0;
  IFENTRY ifstack[COMPILE_MAXIFDEPTH];

  TREEITEM_CONTAINER* rootitem = nullptr;  // owned; created by the core's init

  NAMETABLE<SYMBOL*> symbols;      // owns its records
  NAMETABLE<MACRO*> macros;        // owns its records
  NAMETABLE<FUNCTION*> functions;  // owns its records

  int tablecount = 0;
  VALUETABLE* tables[COMPILE_MAXTABLES] = {};  // owned

  // Hooks of the core. Called by the reader on the compiler thread.
  // The item's open: builds the root object (HIERARCHY), the console objects (SECTION and
  // OBJECT) or the item's sub-object (binding items). ctx: context bits of the surroundings.
  virtual void openitem(TREEITEM* item, uint32_t ctx);
  // Builds the acronym index of a HIERARCHY, SECTION or OBJECT item's object.
  virtual void buildacronyms(TREEITEM* item);
  // True when the configured engine kind is the registered-server kind and an engine
  // interface exists ("#include_dynamic" is then passed over).
  virtual bool dynamicincludes() const;
};

// The compiler state in use: set by the core when it is created (or by a test), read by the
// expression compiler and evaluator (symbols, functions, tables). Compiler thread; the
// evaluator reads tables only after the compile.
extern COMPILERSTATE* compilerstate;
