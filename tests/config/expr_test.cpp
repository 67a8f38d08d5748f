/*
 * Compiles short expression texts against a small compiler state built by hand and checks the
 * resulting tree, its value, the position of the cursor or the error code with its trace. The
 * fixture installs its state in the global compilerstate, and its helpers pass the text through
 * the shared compilercursor before evaluating the tree. Names resolve against what a test has put
 * into the state or the item tree, so symbols, items and tables must be added before the text that
 * uses them is compiled. Variables and instance arguments come in later, through the EXPRARGS
 * handed to evaluate, which assignments also write to.
 */
#include "config/expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/comperr.h"
#include "config/compstate.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "tests/support/tracecapture.h"

namespace {


constexpr const char* functionnames[] = {"FLOOR", "CEIL", "SIN", "COS", "SQRT", "LN", "EXP"};

// Makes a new[] copy, so that an item's name attribute does not point at a string literal.
char* owned(const char* text) {
  char* copy = new char[strlen(text) + 1];
  strcpy(copy, text);
  return copy;
}

// Appends a new item of the kind (named when name is given) under parent.
TREEITEM* additem(TREEITEM* parent, int kind, const char* name = nullptr) {
  TREEITEM* item = createtreeitem(kind);
  if (name) item->attributes[ATTR_NAME].text = owned(name);
  parent->addchild(item);
  return item;
}

// Packs the first character into the low byte and the second into the high byte: "y1" gives
// 0x3179. For a one-letter name the second character is the terminator, so "x" gives just 'x'. The
// name must have at least one character.
uint16_t varid(const char* name) {
  return static_cast<uint16_t>(static_cast<unsigned char>(name[0]) | static_cast<unsigned char>(name[1]) << 8);
}

// A compiler state with the built-in functions, an empty root container and a captured
// trace.
struct Expr : ::testing::Test {
  COMPILERSTATE state;
  TRACECAPTURE capture;

  // The functions go in under their upper-case names, and the global pointer is set before any
  // text is compiled.
  void SetUp() override {
    compilerstate = &state;
    for (const char* name : functionnames) state.functions[ASTRING(name)] = makefunction(name);
    state.rootitem = new TREEITEM_CONTAINER;
  }
  // The state is a member of the fixture and dies with it, so the global pointer must not outlive
  // the test.
  void TearDown() override { compilerstate = nullptr; }
  std::string traced() const { return capture.text(); }

  // With the default empty terminators the whole text must be one expression. The cursor stays
  // where compilation stopped, which some tests check afterwards.
  std::unique_ptr<EXPRNODE> compile(const char* text, TREEITEM* context = nullptr,
                                    const char* terminators = "") {
    compilercursor.cursor = text;
    return std::unique_ptr<EXPRNODE>(compileexpression(context, terminators));
  }
  // The tree is a temporary that lives until evaluate has returned; what an assignment stores
  // stays behind in args.
  double eval(const char* text, EXPRARGS* args = nullptr, TREEITEM* context = nullptr) {
    return compile(text, context)->evaluate(args);
  }
  // The compile error code, or -1 when the text compiles.
  int error(const char* text, TREEITEM* context = nullptr) {
    try {
      compile(text, context);
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return -1;
  }
  // The type decides which member of value is filled; an integer symbol's value must fit 32 bits,
  // since it is cast from the double.
  void addsymbol(const char* name, double value, bool integer) {
    SYMBOL* s = new SYMBOL;
    s->type = integer ? SYMBOL::INTEGER : SYMBOL::REAL;
    if (integer)
      s->value.i = static_cast<int32_t>(value);
    else
      s->value.d = value;
    state.symbols[ASTRING(name)] = s;
  }
};

struct VALUECASE {
  const char* text;
  double value;
};

// Several cases fix rules that differ from common expectations. Power groups from the left, so
// 2^3^2 is 8^2 = 64, and it binds before the sign, so -2^2 is -4. The remainder works on truncated
// operands: 7.9%3.9 is 7%3 = 1, and 7%0.5 becomes 7%0. Dividing by zero gives 0. The last two
// cases take the smallest 32-bit integer modulo -1, which overflows in C++ and must be handled
// apart.
TEST_F(Expr, OperatorsPrecedenceAndAssociativity) {
  const VALUECASE cases[] = {
      {"1+2*3", 7},      {"(1+2)*3", 9},    {"2^3^2", 64},      {"10-2-3", 5},
      {"7%3", 1},        {"-7%3", -1},      {"7%(-3)", 1},        {"7.9%3.9", 1},
      {"7/0", 0},        {"7%0", 0},        {"7%0.5", 0},       {"7/2", 3.5},
      {"-2^2", -4},      {"2*(-3)", -6},    {"-2*3+1", -5},     {"(1<2)==1", 1},
      {"1+2<4", 1},      {"3>=3", 1},       {"3<=2", 0},        {"2!=2", 0},
      {"2>1", 1},        {"2<1", 0},        {"!0", 1},          {"!5", 0},
      {"1&&0", 0},       {"2&&3", 1},       {"0||0", 0},        {"0||2", 1},
      {"1||0&&0", 1},    {"0&&1||1", 1},    {"1<2&&3<4", 1},    {"((4))", 4},
      {"-2147483648%(-1)", 0}, {"0x80000000%(-1)", 0},
  };
  for (const VALUECASE& c : cases) EXPECT_DOUBLE_EQ(eval(c.text), c.value) << c.text;
}

// Hex digits fill a signed 32-bit integer, so 0xFFFFFFFF is -1. An exponent counts only after a
// decimal point: 1.0e5 is 100000, while 1e5 reads as 1 and the letters after it are dropped, as in
// 12abc.
TEST_F(Expr, NumbersHexRealAndNoBareExponent) {
  const VALUECASE cases[] = {
      {"0x1F", 31},  {"0X1f", 31},     {"0xFFFFFFFF", -1}, {"1.5e2", 150}, {"1.0e5", 100000},
      {"1e5", 1},    {"2.5", 2.5},     {"1.", 1},          {"007", 7},     {"12abc", 12},
      {"1.25E-1", 0.125},
  };
  for (const VALUECASE& c : cases) EXPECT_DOUBLE_EQ(eval(c.text), c.value) << c.text;
  EXPECT_EQ(compile("2.5")->kind, EXPRNODE::REAL);
  EXPECT_EQ(compile("25")->kind, EXPRNODE::INTEGER);
  EXPECT_EQ(error("1..2"), COMPERR_SYNTAX);
  EXPECT_EQ(error("0xZ"), COMPERR_SYNTAX);
}

// FLOOR steps down from every negative value and CEIL up from every value >= 0, whole or not.
TEST_F(Expr, BuiltInFunctions) {
  // The expected values follow from truncating first and then stepping: FLOOR(-2) is -2 - 1 = -3,
  // and CEIL(2) is 2 + 1 = 3. CEIL(1.0e10) saturates at 2147483647 and steps up to 2147483648, so
  // the step is made in double. Roots and logarithms outside their domain give 0 instead of NaN or
  // infinity.
  const VALUECASE cases[] = {
      {"FLOOR(-2.7)", -3}, {"FLOOR(-2)", -3},  {"FLOOR(-0.5)", -1}, {"FLOOR(0)", 0},
      {"FLOOR(2)", 2},     {"FLOOR(2.2)", 2},  {"FLOOR(2.7)", 2},   {"CEIL(-2.7)", -2},
      {"CEIL(-2)", -2},    {"CEIL(-0.5)", 0},  {"CEIL(0)", 1},      {"CEIL(2)", 3},
      {"CEIL(2.2)", 3},    {"CEIL(1.0e10)", 2147483648.0},          {"SQRT(-1)", 0},
      {"SQRT(0)", 0},      {"SQRT(16)", 4},    {"LN(0)", 0},        {"LN(-1)", 0},
      {"LN(1)", 0},        {"EXP(0)", 1},      {"SIN(0)", 0},       {"COS(0)", 1},
      {"floor(2.5)", 2},   {"Ceil(1<2)", 2},   {"FLOOR(1+2*3)", 7}, {"CEIL(FLOOR(2.5)+0.5)", 3},
  };
  for (const VALUECASE& c : cases) EXPECT_DOUBLE_EQ(eval(c.text), c.value) << c.text;
  EXPECT_NEAR(eval("LN(EXP(2))"), 2, 1e-12);
}

// Lower-case names work in expressions, as in floor(2.5), but find nothing here: the change of
// case is not makefunction's task. An unknown, empty or null name gives null, not an error.
TEST(Exprfunctions, MakefunctionByUpperCaseName) {
  for (const char* name : functionnames) {
    std::unique_ptr<FUNCTION> f(makefunction(name));
    ASSERT_NE(f, nullptr) << name;
    EXPECT_NE(dynamic_cast<FUNCTION_MATH*>(f.get()), nullptr) << name;
  }
  EXPECT_NE(dynamic_cast<FUNCTION_FLOOR*>(std::unique_ptr<FUNCTION>(makefunction("FLOOR")).get()), nullptr);
  EXPECT_NE(dynamic_cast<FUNCTION_EXP*>(std::unique_ptr<FUNCTION>(makefunction("EXP")).get()), nullptr);
  EXPECT_EQ(makefunction("floor"), nullptr);
  EXPECT_EQ(makefunction("ABS"), nullptr);
  EXPECT_EQ(makefunction(""), nullptr);
  EXPECT_EQ(makefunction(nullptr), nullptr);
}

// The codes are written as plain numbers, so renumbering the error codes fails these cases as
// well.
struct ERRORCASE {
  const char* text;
  int code;
  const char* message;  // the traced expression message; nullptr: none is traced
};

// Some of these fail next to close relatives that compile. Comparisons do not chain without
// brackets, and a sign may not follow an operator, so 2*-3 fails where 2*(-3) works. An assignment
// is refused as a function argument though plain brackets accept it, and "ab" is undefined while
// "y1" is a variable.
TEST_F(Expr, SyntaxErrorsTraceTheirMessageBeforeTheThrow) {
  const ERRORCASE cases[] = {
      {"1<2==1", 3, "(expr): end expected"},
      {"1 2", 3, "(expr): end expected"},
      {"1)", 3, "(expr): end expected"},
      {"", 3, "(term): unexpected end"},
      {"1+", 3, "(term): unexpected end"},
      {"(1+2", 3, "(term): bracket mismatch"},
      {"FLOOR 2", 3, "(term): function syntax"},
      {"FLOOR(2", 3, "(term): function syntax"},
      {"FLOOR", 3, "(term): function syntax"},
      {"2*-3", 3, nullptr},
      {"*2", 3, nullptr},
      {"1+*2", 3, nullptr},
      {"!!1", 3, nullptr},
      {"(*2)", 3, nullptr},
      {"FLOOR(x=1)", 3, "(term): function syntax"},
      {"7%-3", 3, nullptr},
      {"defined x", 3, nullptr},
      {"defined(x", 3, nullptr},
      {"defined()", 3, nullptr},
      {"Unknown", 4, nullptr},
      {"ab", 4, nullptr},
      {"1+Nope*2", 4, nullptr},
  };
  for (const ERRORCASE& c : cases) {
    capture.clear();
    EXPECT_EQ(error(c.text), c.code) << c.text;
    size_t thrown = traced().find("==> Throw at ");
    EXPECT_NE(thrown, std::string::npos) << c.text;
    if (c.message) {
      std::string line = std::string("Expression error ") + c.message + "\n";
      // Position 0 for the message, and its length as the position of the throw line, prove that
      // the one follows the other with nothing before or between.
      EXPECT_EQ(traced().find(line), 0u) << c.text << ": " << traced();
      EXPECT_EQ(traced().find("==> Throw at expr "), line.size()) << c.text << ": " << traced();
    } else {
      EXPECT_EQ(traced().find("Expression error"), std::string::npos) << c.text << ": " << traced();
    }
  }
}

TEST_F(Expr, StopsBeforeTheTerminatorOrAtTheEnd) {
  const char* text = "1 + 2 , 3";
  compilercursor.cursor = text;
  std::unique_ptr<EXPRNODE> tree(compileexpression(nullptr, ","));
  EXPECT_DOUBLE_EQ(tree->evaluate(nullptr), 3);
  // The cursor rests on the terminator, not behind it, so the caller still has to consume it. The
  // blank before the comma is skipped.
  EXPECT_EQ(compilercursor.cursor, strchr(text, ','));

  const char* braced = "x*2}";
  compilercursor.cursor = braced;
  tree.reset(compileexpression(nullptr, "}"));
  EXPECT_EQ(*compilercursor.cursor, '}');

  const char* plain = "4*2  ";
  compilercursor.cursor = plain;
  tree.reset(compileexpression(nullptr, ","));
  EXPECT_EQ(*compilercursor.cursor, 0);

  // A terminator inside brackets still ends the expression.
  compilercursor.cursor = "(1,2)";
  // The comma cuts the text to "(1", whose bracket is never closed.
  EXPECT_THROW(compileexpression(nullptr, ","), PROTOCOMPERR);
}

TEST_F(Expr, TokenArrayHoldsAtMost512Tokens) {
  std::string fits = "1";
  // One operand and 255 pairs of operator and operand make 1 + 2 * 255 = 511 tokens, with the
  // value 256.
  for (int i = 0; i < 255; ++i) fits += "+1";  // 511 tokens
  EXPECT_DOUBLE_EQ(eval(fits.c_str()), 256);
  std::string full = fits + "+";  // 512: the last operand missing
  EXPECT_EQ(error(full.c_str()), COMPERR_SYNTAX);
  // Apart from its length this text is well formed, so only the token limit can refuse it.
  std::string over = fits + "+1";  // 513
  EXPECT_EQ(error(over.c_str()), COMPERR_SYNTAX);
}

// Assignment writes only to variables that setvar has added before; otherwise it gives its value
// and stores nothing, which the unchanged varcount shows. Reading an unknown variable, or
// evaluating without EXPRARGS, gives 0.
TEST_F(Expr, VariablesAndAssignment) {
  EXPRARGS args;
  ASSERT_TRUE(args.setvar(varid("x"), 2));
  ASSERT_TRUE(args.setvar(varid("y1"), 3));
  EXPECT_DOUBLE_EQ(eval("x*10+y1", &args), 23);
  EXPECT_DOUBLE_EQ(eval("y1abc", &args), 3);  // characters after the second are ignored
  EXPECT_DOUBLE_EQ(eval("z", &args), 0);
  EXPECT_DOUBLE_EQ(eval("x"), 0);
  EXPECT_EQ(compile("q9")->value.varid, varid("q9"));
  EXPECT_EQ(compile("q")->value.varid, 'q');

  // x=5 with a variable x stores 5 and gives 5.
  EXPECT_DOUBLE_EQ(eval("x=5", &args), 5);
  EXPECT_DOUBLE_EQ(args.getvar(varid("x")), 5);
  EXPECT_EQ(args.varcount, 2);
  // Without such a variable it only gives the value.
  EXPECT_DOUBLE_EQ(eval("w=7", &args), 7);
  EXPECT_EQ(args.varcount, 2);
  EXPECT_DOUBLE_EQ(eval("x=5"), 5);
  // The value side is a whole or-expression; an assignment needs three tokens.
  EXPECT_DOUBLE_EQ(eval("x=1<2||0", &args), 1);
  EXPECT_DOUBLE_EQ(args.getvar(varid("x")), 1);
  EXPECT_EQ(error("x="), COMPERR_SYNTAX);
  EXPECT_EQ(error("x=y=1"), COMPERR_SYNTAX);
  EXPECT_EQ(error("1=2"), COMPERR_SYNTAX);
  EXPECT_DOUBLE_EQ(eval("(x=9)+1", &args), 10);
  EXPECT_DOUBLE_EQ(args.getvar(varid("x")), 9);
}

TEST(Exprargs, SetvarReplacesOrAddsUpToThirty) {
  EXPRARGS args;
  // The ids run from 'a' to 'a' + 29, past the letters; to setvar they are only numbers.
  for (int i = 0; i < EXPRARGS::MAXVARS; ++i) ASSERT_TRUE(args.setvar(static_cast<uint16_t>('a' + i), i));
  EXPECT_FALSE(args.setvar(static_cast<uint16_t>('a' + 30), 99));
  EXPECT_EQ(args.varcount, 30);
  EXPECT_TRUE(args.setvar('c', 42));  // an existing id is still replaced when full
  EXPECT_DOUBLE_EQ(args.getvar('c'), 42);
  // The neighbours of 'c' keep their values, so the replacement touched one entry only.
  EXPECT_DOUBLE_EQ(args.getvar('b'), 1);
  EXPECT_DOUBLE_EQ(args.getvar('d'), 3);
  EXPECT_DOUBLE_EQ(args.getvar('a' + 30), 0);
  args.argcount = 3;
  args.clear();
  EXPECT_EQ(args.argcount, 0u);
  EXPECT_EQ(args.varcount, 0);
  EXPECT_DOUBLE_EQ(args.getvar('c'), 0);
}

// An item's name compiles to its level, counted outwards from the context item, and the level
// indexes args: 0 is the innermost object, 1 the section around it. The widget is not counted, so
// both contexts give the same results: CHAN*100+Fader is 2 * 100 + 5 = 205. The hierarchy shares
// the section's name to show that the section is the one found.
TEST_F(Expr, InstanceArgumentsFromEnclosingItems) {
  TREEITEM* hierarchy = additem(state.rootitem, TAG_HIERARCHY, "CHAN");  // not a level
  TREEITEM* section = additem(hierarchy, TAG_SECTION, "CHAN");
  TREEITEM* object = additem(section, TAG_OBJECT, "Fader");
  TREEITEM* widget = additem(object, TAG_WIDGET, "WID");  // passed over, not counted

  EXPRARGS args;
  args.argcount = 2;
  args.args[0] = 5;  // the object's index
  args.args[1] = 2;  // the channel's index
  const VALUECASE cases[] = {{"CHAN", 2}, {"chan", 2}, {"FADER", 5}, {"fader", 5}, {"CHAN*100+Fader", 205}};
  for (const VALUECASE& c : cases) {
    EXPECT_DOUBLE_EQ(eval(c.text, &args, object), c.value) << c.text;
    EXPECT_DOUBLE_EQ(eval(c.text, &args, widget), c.value) << c.text;
  }
  // The same name has a different level from each context, so a tree fits only the item it was
  // compiled for.
  EXPECT_EQ(compile("chan", object)->value.level, 1);
  EXPECT_EQ(compile("CHAN", section)->value.level, 0);
  EXPECT_EQ(error("WID", widget), COMPERR_UNDEFINED);
  EXPECT_DOUBLE_EQ(eval("CHAN", nullptr, object), 0);  // without EXPRARGS

  // An argument beyond the count still reads what is stored.
  args.argcount = 1;
  EXPECT_DOUBLE_EQ(eval("CHAN", &args, object), 2);

  // Assignment stores the truncated value only below the argument count.
  EXPECT_DOUBLE_EQ(eval("FADER=7.9", &args, object), 7.9);
  // The expression's own value stays 7.9; only the stored argument is truncated. CHAN is level 1,
  // which is not below the count of 1, so the next assignment leaves args[1] at 2.
  EXPECT_EQ(args.args[0], 7);
  EXPECT_DOUBLE_EQ(eval("CHAN=-3.9", &args, object), -3.9);
  EXPECT_EQ(args.args[1], 2);
  args.argcount = 2;
  EXPECT_DOUBLE_EQ(eval("CHAN=-3.9", &args, object), -3.9);
  EXPECT_EQ(args.args[1], -3);
  // A single lower-case letter naming an item is an argument before it is a variable.
  TREEITEM* named = additem(section, TAG_OBJECT, "x");
  EXPECT_EQ(compile("x", named)->kind, EXPRNODE::ARGUMENT);
  // Item x is a sibling of this context and does not enclose it, so the name falls through to a
  // variable.
  EXPECT_EQ(compile("x", object)->kind, EXPRNODE::VARIABLE);
}

TEST_F(Expr, ArgumentLevelTwentyAndAboveReadsZero) {
  TREEITEM* item = additem(state.rootitem, TAG_HIERARCHY);
  // Counting down makes S20 the outermost and S0 the innermost, so each number equals its level as
  // seen from the last item.
  for (int i = 20; i >= 0; --i) item = additem(item, TAG_SECTION, ("S" + std::to_string(i)).c_str());
  EXPRARGS args;
  args.argcount = EXPRARGS::MAXARGS;
  for (int i = 0; i < EXPRARGS::MAXARGS; ++i) args.args[i] = 100 + i;
  EXPECT_DOUBLE_EQ(eval("S19", &args, item), 119);
  EXPECT_EQ(compile("S20", item)->value.level, 20);
  EXPECT_DOUBLE_EQ(eval("S20", &args, item), 0);
  // With a count of 25, level 20 passes the check against argcount, and only the bound of the
  // array itself can stop the store.
  args.argcount = 25;
  EXPECT_DOUBLE_EQ(eval("S20=4", &args, item), 4);  // nothing stored beyond the array
  EXPECT_EQ(args.args[19], 119);
}

// A symbol compiles to a constant node whose kind follows the symbol's type, and compiling marks
// the symbol as used. Only symbols satisfy defined: the macro M gives 0, and so does a name in the
// wrong case.
TEST_F(Expr, SymbolsAndDefined) {
  addsymbol("HALF", 2.5, false);
  addsymbol("N", 3, true);
  state.macros[ASTRING("M")] = new MACRO;

  EXPECT_DOUBLE_EQ(eval("HALF*N"), 7.5);
  EXPECT_EQ(compile("HALF")->kind, EXPRNODE::REAL);
  EXPECT_EQ(compile("N")->kind, EXPRNODE::INTEGER);
  SYMBOL* half = nullptr;
  ASSERT_TRUE(state.symbols.lookup(ASTRING("HALF"), half));
  EXPECT_TRUE(half->marks & SYMBOL::USED);

  const VALUECASE cases[] = {{"defined(HALF)", 1}, {"defined ( N )", 1}, {"defined(M)", 0},
                             {"defined(half)", 0}, {"!defined(X)", 1}};
  for (const VALUECASE& c : cases) EXPECT_DOUBLE_EQ(eval(c.text), c.value) << c.text;
  EXPECT_EQ(error("half"), COMPERR_UNDEFINED);  // symbols keep their case
}

// Table numbers count the tables directly inside MAPPINGS items in document order, across both of
// them: DB 0, lower 1, FREQ 2. The name is looked up in upper case, so freq finds FREQ, while a
// table named in lower case cannot be reached. Compiling needs only the items; the built tables
// are read at evaluation.
TEST_F(Expr, TableLookupsThroughTheBuiltTables) {
  TREEITEM* mappings = additem(state.rootitem, TAG_MAPPINGS);
  TREEITEM* db = additem(mappings, TAG_TABLE, "DB");
  additem(db, TAG_TABLE, "INNER");  // not directly in MAPPINGS
  additem(mappings, TAG_TABLE, "lower");
  additem(state.rootitem, TAG_HIERARCHY);
  additem(additem(state.rootitem, TAG_MAPPINGS), TAG_TABLE, "FREQ");

  EXPECT_EQ(compile("DB(0)")->value.table, 0);
  EXPECT_EQ(compile("freq(0)")->value.table, 2);
  EXPECT_EQ(compile("freq(0)")->kind, EXPRNODE::TABLE);
  EXPECT_EQ(error("lower(0)"), COMPERR_UNDEFINED);
  EXPECT_EQ(error("INNER(0)"), COMPERR_UNDEFINED);
  capture.clear();
  EXPECT_EQ(error("DB 1"), COMPERR_SYNTAX);
  EXPECT_EQ(traced().find("Expression error (term): table syntax\n"), 0u);

  // The built tables must stand in the same order as the items above, since a tree holds only the
  // number.
  const double values[3][3] = {{-10, 0, 10}, {7, 7, 7}, {100, 200, 300}};
  const char* names[3] = {"DB", "lower", "FREQ"};
  for (int i = 0; i < 3; ++i) {
    state.tables[i] = new VALUETABLE(names[i], 3);
    for (int j = 0; j < 3; ++j) state.tables[i]->values[j] = values[i][j];
    state.tables[i]->computemidpoints();
  }
  state.tablecount = 3;
  // The index is truncated and then held within the table: 1.9 reads entry 1, -1.9 becomes -1 and
  // reads the first entry, and 9 reads the last.
  const VALUECASE cases[] = {{"FREQ(1)", 200}, {"FREQ(1.9)", 200}, {"FREQ(-1.9)", 100},
                             {"FREQ(9)", 300}, {"DB(-5)", -10},    {"DB(1+1)*2", 20}};
  for (const VALUECASE& c : cases) EXPECT_DOUBLE_EQ(eval(c.text), c.value) << c.text;
  state.tablecount = 2;  // a table number not below the count reads 0
  EXPECT_DOUBLE_EQ(eval("FREQ(1)"), 0);
}

// Both bounds are inclusive, and the cursor stops at the bracket or comma that follows the value.
TEST_F(Expr, ParserangedChecksTheBounds) {
  compilercursor.cursor = "2*3]";
  EXPECT_DOUBLE_EQ(parseranged(0, 6), 6);
  EXPECT_EQ(*compilercursor.cursor, ']');
  compilercursor.cursor = "0,";
  EXPECT_DOUBLE_EQ(parseranged(0, 6), 0);
  EXPECT_EQ(*compilercursor.cursor, ',');
  compilercursor.cursor = "7";
  // EXPECT_THROW checks only the type, so the inner handler checks the code and throws it on.
  EXPECT_THROW(
      try { parseranged(0, 6); } catch (PROTOCOMPERR code) {
        EXPECT_EQ(code, COMPERR_ILLEGALVALUE);
        throw;
      },
      PROTOCOMPERR);
  compilercursor.cursor = "-0.5";
  // Truncation would turn -0.5 into 0, which is in range, so the bounds must be checked on the
  // untruncated value.
  EXPECT_THROW(parseranged(0, 6), PROTOCOMPERR);
}

// Values beyond 32 bits and NaN have no defined result in a plain C++ cast, so they are given
// fixed ones.
TEST(Exprtruncate, TowardZeroAndSaturating) {
  EXPECT_EQ(truncatevalue(2.9), 2);
  EXPECT_EQ(truncatevalue(-2.9), -2);
  EXPECT_EQ(truncatevalue(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(truncatevalue(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(truncatevalue(std::nan("")), 0);
}

// The nodes are built by hand to hold numbers that compiling would not produce, a table that was
// never built and a negative level; evaluation must check them itself.
TEST_F(Expr, TreeWithoutContextNeverFails) {
  EXPRNODE table(EXPRNODE::TABLE);
  table.value.table = 50;
  EXPECT_DOUBLE_EQ(table.evaluate(nullptr), 0);
  EXPRNODE argument(EXPRNODE::ARGUMENT);
  argument.value.level = -1;
  EXPRARGS args;
  EXPECT_DOUBLE_EQ(argument.evaluate(&args), 0);
}

TEST_F(Expr, AttributeOfAnObjectInASectionNamedChan) {
  FILESOURCE source;
  ASSERT_TRUE(source.open(KVX_TEST_DATA "/expr_chanargs.xmc"));
  state.rootitem->context = &state;
  state.rootitem->parsebody(source, 1u << TAG_CONTAINER);
  TREEITEM* object = state.rootitem->firstchild->firstchild->firstchild;
  // A different nesting in the data file stops the test here, before the object's expression is
  // used.
  ASSERT_EQ(object->kind, TAG_OBJECT);
  ASSERT_NE(object->expression(ATTR_VALUE), nullptr);
  EXPRARGS args;
  args.argcount = 2;
  args.args[0] = 1;  // FADER 1
  args.args[1] = 3;  // of CHAN 3
  EXPECT_DOUBLE_EQ(object->expression(ATTR_VALUE)->evaluate(&args), 301);
}

struct ExprMT : Expr {};

// Evaluation must not write to the tree: each thread assigns to x in its own EXPRARGS. A round
// adds 2 * y, so thread 3 ends at 1000 * 6 = 6000.
TEST_F(ExprMT, SharedTreeEvaluatedByManyThreads) {
  std::unique_ptr<EXPRNODE> tree = compile("x=x+FLOOR(2.5)*y");
  std::vector<std::thread> threads;
  std::vector<double> results(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // The thread number is captured by value because the loop goes on changing it. Each thread
      // writes only its own element of results, which has its full size beforehand and is read
      // after the joins.
      EXPRARGS args;
      args.setvar('x', 0);
      args.setvar('y', t);
      for (int i = 0; i < 1000; ++i) tree->evaluate(&args);
      results[t] = args.getvar('x');
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_DOUBLE_EQ(results[t], 2000.0 * t);
}

}  // namespace
