// Configuration expressions: compiled once into a tree of EXPRNODEs, evaluated on doubles
// any number of times against an EXPRARGS context of instance indices and short variables.
// Compiling uses the process-wide token array and the compiler cursor (compiler thread only);
// evaluation only reads the tree and writes only the EXPRARGS given, so any number of threads
// may evaluate shared trees, each with its own EXPRARGS.
#pragma once

#include <cstddef>
#include <cstdint>

// truncatevalue: the evaluator truncates as every number from outside is truncated.
#include "foundation/numtext.h"

class TREEITEM;

// The caller's evaluation context.
struct EXPRARGS {
  static constexpr int MAXARGS = 20;
  static constexpr int MAXVARS = 30;
  uint32_t argcount = 0;
  int32_t args[MAXARGS] = {};  // args[0]: index of the innermost level
  int varcount = 0;
  uint16_t varids[MAXVARS] = {};  // first character in the low byte, second in the high byte
  double varvalues[MAXVARS] = {};

  // The variable's value, 0 when absent.
  double getvar(uint16_t id) const;
  // Replaces the variable's value or adds it; false when all 30 are taken by other ids.
  bool setvar(uint16_t id, double value);
  // Argument and variable counts 0.
  void clear();
};

// A built-in function (FLOOR, CEIL, SIN, COS, SQRT, LN, EXP). Stateless.
class FUNCTION {
 public:
  virtual ~FUNCTION() = default;
  virtual double evaluate(double x) const = 0;
};
// The built-in function object of that name (upper case), nullptr for any other name.
// The object is new and owned by the caller (the core's function table deletes it).
FUNCTION* makefunction(const char* name);

// The built-in functions; x in radians for SIN and COS.
class FUNCTION_MATH : public FUNCTION {};
class FUNCTION_FLOOR : public FUNCTION_MATH {
 public:
  // x truncated toward zero, one less for any negative x: FLOOR(-2) is -3, FLOOR(-2.7) is -3.
  // Description files rely on this, so it is not the mathematical floor.
  double evaluate(double x) const override;
};
class FUNCTION_CEIL : public FUNCTION_MATH {
 public:
  // x truncated toward zero, one more for any x >= 0: CEIL(2) is 3, CEIL(0) is 1, CEIL(-2.7)
  // is -2. Description files rely on this, so it is not the mathematical ceiling.
  double evaluate(double x) const override;
};
class FUNCTION_SIN : public FUNCTION_MATH {
 public:
  double evaluate(double x) const override;
};
class FUNCTION_COS : public FUNCTION_MATH {
 public:
  double evaluate(double x) const override;
};
class FUNCTION_SQRT : public FUNCTION_MATH {
 public:
  double evaluate(double x) const override;  // 0 when x <= 0
};
class FUNCTION_LN : public FUNCTION_MATH {
 public:
  double evaluate(double x) const override;  // natural logarithm; 0 when x <= 0
};
class FUNCTION_EXP : public FUNCTION_MATH {
 public:
  double evaluate(double x) const override;
};

class EXPRNODE {
 public:
  enum { REAL = 0, INTEGER = 1, VARIABLE = 2, BINARY = 3, ARGUMENT = 4, CALL = 6, TABLE = 7 };
  EXPRNODE(int kind) : kind(kind) {}
  // Deletes both subtrees.
  ~EXPRNODE();
  EXPRNODE(const EXPRNODE&) = delete;
  EXPRNODE& operator=(const EXPRNODE&) = delete;
  // Nodes live in the compile pool (config/compilepool.h).
  static void* operator new(std::size_t n);
  static void operator delete(void* p, std::size_t n) noexcept;

  // The tree's value with the given context (nullptr: none). Never fails.
  double evaluate(EXPRARGS* args) const;

  int kind;
  EXPRNODE* left = nullptr;
  EXPRNODE* right = nullptr;
  union {
    double real;
    int32_t integer;
    uint16_t varid;
    int32_t op;      // operator character; "==" 'E', "!=" 'N', ">=" 'G', "<=" 'L', "&&" 'A', "||" 'O'
    int32_t level;   // argument level
    const FUNCTION* function;
    int32_t table;   // value table number
  } value{};
};

// Compiles the expression at the compiler cursor up to one of the terminator characters
// (the cursor then stands on it, or at the end of the text). context: the item whose
// enclosing SECTION, OBJECT and FUNCTOR names are instance arguments, or nullptr.
// Returns an owned tree. Throws PROTOCOMPERR 3 (syntax, empty, more than 512 tokens) or 4
// (unknown name).
EXPRNODE* compileexpression(TREEITEM* context, const char* terminators);

// Compiles and evaluates (without context) the expression at the cursor up to ',' or ']';
// returns it when low <= value <= high, else throws PROTOCOMPERR 8.
double parseranged(double low, double high);

