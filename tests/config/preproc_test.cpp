/*
 * Feeds short config texts through preparebodyline and checks the tag lines, symbols and error
 * codes that come out. The PREPROC fixture installs its own state as the global compilerstate.
 * run() pulls lines from a TEXTSOURCE until END, collects tag lines through the shared
 * compilercursor and hands enum tags to openenumblock; error() wraps run() and returns the thrown
 * code with its line. Definitions and the #if depth live in the state and outlast a run, so a loop
 * over table rows has to clear them first.
 */
#include "config/preproc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/compstate.h"
#include "config/textscanner.h"
#include "config/textsource.h"

namespace {

const std::string DATA = KVX_TEST_DATA;

// Lines from memory; include records the name and opens nothing.
class LISTSOURCE : public TEXTSOURCE {
 public:
  explicit LISTSOURCE(std::vector<std::string> l) : lines(std::move(l)) {}
  bool readline(char* buf, int size) override {
    // Moving next past the line before it is processed makes next the number, from 1, of the line
    // in hand: when the first line throws, next is already 1. error() relies on this.
    if (next >= lines.size()) return false;
    safecopy(buf, lines[next++].c_str(), static_cast<size_t>(size));
    return true;
  }
  bool moreinput() override { return next < lines.size(); }
  bool include(const char* name) override {
    includes.emplace_back(name);
    // False stands for a file that could not be opened. #include turns that into COMPERR_CANTOPEN,
    // while #include_optional goes on with the next line.
    return false;
  }
  std::vector<std::string> lines;
  std::vector<std::string> includes;
  size_t next = 0;
};

class ENGINESTATE : public COMPILERSTATE {
 public:
  bool dynamicincludes() const override { return engine; }
  bool engine = false;
};

class PREPROC : public testing::Test {
 protected:
  void SetUp() override { compilerstate = &state; }
  void TearDown() override { compilerstate = nullptr; }

  // Runs the lines as the tag reader does (a tag line starting with "enum" opens an enum
  // block) and returns the tag lines as the reader sees them.
  std::vector<std::string> run(TEXTSOURCE& source) {
    std::vector<std::string> tags;
    // Has to live outside the loop: the entries of an enum are read by later calls of
    // preparebodyline, which know the open block through this object.
    ENUMBLOCK block;
    for (;;) {
      BODYLINE line = preparebodyline(state, source, block);
      if (line == BODYLINE::END) break;
      // DONE means the line was used up inside preparebodyline, as a #define is, so there is no
      // tag to record.
      if (line == BODYLINE::DONE) continue;
      // The text is copied before openenumblock moves the cursor and before the next call replaces
      // the line. For "enum Colours {" the whole line is recorded, and the block is then opened
      // from " Colours {".
      tags.emplace_back(compilercursor.cursor);
      if (strncasecmp(compilercursor.cursor, "enum", 4) == 0) {
        compilercursor.cursor += 4;
        openenumblock(state, block);
      }
    }
    // Throws COMPERR_UNEXPECTEDEOF if the lines ended inside an enum. An open #if is not looked at
    // here and stays visible in state.ifdepth.
    checkenumclosed(block);
    return tags;
  }
  std::vector<std::string> run(std::vector<std::string> lines) {
    LISTSOURCE source(std::move(lines));
    return run(source);
  }
  // The code thrown and the number of the line (from 1) that threw; {-1, 0} when none.
  std::pair<int, size_t> error(std::vector<std::string> lines) {
    LISTSOURCE source(std::move(lines));
    try {
      run(source);
    } catch (PROTOCOMPERR code) {
      return {code, source.next};
    }
    return {-1, 0};
  }
  double symbol(const char* name) {
    SYMBOL* s = nullptr;
    if (!state.symbols.lookup(ASTRING(name), s) || !s) return -12345;
    return s->number();
  }

  ENGINESTATE state;
};

struct TAGCASE {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> tags;
};

// A comment starts at "//" even inside quotes, so a "b//c" d is cut to a "b. A macro body keeps
// the blank after its parameter list: X M (3, 4) Y gives "X ", then " 3+4", then " Y", hence two
// blanks after X. Expansion goes on until no call is left: F(F(3)) with the body x*2 ends as
// 3*2*2. Inside an inactive #if, #bogus and #include nothing pass without error.
const TAGCASE tagcases[] = {
    {"comment", {"x = 1 // comment", "  // only a comment", "", "   "}, {"x = 1"}},
    {"comment inside quotes", {"a \"b//c\" d"}, {"a \"b"}},
    {"directive case", {"#IfDef NONE", "a", "#ELSE", "b", "#EndIf"}, {"b"}},
    {"elif taken", {"#if 0", "a", "#elif 1", "b", "#else", "c", "#endif"}, {"b"}},
    {"if taken", {"#if 2-1", "a", "#elif 1", "b", "#else", "c", "#endif"}, {"a"}},
    {"else taken", {"#if 0", "a", "#elif 0", "b", "#else", "c", "#endif", "d"}, {"c", "d"}},
    {"nested inactive",
     {"#if 0", "#if 1", "a", "#else", "b", "#endif", "#elif 1", "c", "#endif"},
     {"c"}},
    {"inactive unknown directive", {"#if 0", "#bogus", "#include nothing", "#endif", "x"}, {"x"}},
    {"ifdef ifndef",
     {"#define K 1", "#ifdef K", "a", "#endif", "#ifndef K", "b", "#endif", "#ifndef L", "c",
      "#endif"},
     {"a", "c"}},
    {"ifdef macro", {"#define M(x) x", "#ifdef M", "a", "#endif"}, {"a"}},
    {"elifdef", {"#define K", "#if 0", "a", "#elifdef K", "b", "#endif"}, {"b"}},
    {"elifdef not read once taken", {"#if 1", "a", "#elifdef", "b", "#endif"}, {"a"}},
    {"undef", {"#define K 1", "#define M(a) a", "#undef K", "#undef M", "#undef none",
               "#ifdef K", "k", "#endif", "#ifdef M", "m", "#endif", "M(1)"}, {"M(1)"}},
    {"macro call", {"#define M(a,b) a+b", "M(1,2)"}, {"1+2"}},
    {"macro call in a line", {"#define M(a, b) a+b", "X M (3, 4) Y"}, {"X  3+4 Y"}},
    {"argument keeps trailing blanks", {"#define M(a,b) [a]", "M(1  ,2)"}, {"[1  ]"}},
    {"empty argument", {"#define E(a) <a>", "E()"}, {"<>"}},
    {"stringize", {"#define S(a) #a", "S(x)"}, {"\"x\""}},
    {"paste", {"#define J(a) p##a", "J(q)"}, {"pq"}},
    {"three hashes stay", {"#define H(a) ###a", "H(q)"}, {"###q"}},
    {"hash before a non-parameter", {"#define H(a) #b a", "H(q)"}, {"#b q"}},
    {"parameter names match with case", {"#define C(a) a A", "C(1)"}, {"1 A"}},
    {"second pass", {"#define F(x) x*2", "F(F(3))"}, {"3*2*2"}},
    {"body calls another macro", {"#define G(x) x+1", "#define H(x) G(x)", "H(2)"}, {"2+1"}},
    {"control byte in a body is no marker", {"#define M(a) x\x18y", "M(1)"}, {"x\x18y"}},
    {"enum",
     {"enum {", "P", "Q = 5", "R // six", "}", "after"},
     {"enum {", "after"}},
    {"named enum", {"enum Colours {", "RED", "}"}, {"enum Colours {"}},
    {"enum entry through a macro", {"#define E(n) n = 9", "enum {", "E(Z)", "}"}, {"enum {"}},
    {"include_dynamic with an engine", {"#include_dynamic engine.xmc", "x"}, {"x"}},
};

TEST_F(PREPROC, TagLines) {
  for (const TAGCASE& c : tagcases) {
    SCOPED_TRACE(c.what);
    // The rows share one fixture. Later rows define M again with other bodies, which would throw
    // COMPERR_REDEFINITION if the earlier definition stayed.
    state.symbols.removeall();
    state.macros.removeall();
    state.ifdepth = 0;
    state.engine = true;
    try {
      EXPECT_EQ(run(c.lines), c.tags);
    } catch (PROTOCOMPERR code) {
      ADD_FAILURE() << "error " << code;
    }
    // The rows close the #if blocks they open, so a depth other than 0 means a directive was
    // miscounted.
    EXPECT_EQ(state.ifdepth, 0);
  }
}

TEST_F(PREPROC, EnumBlockDefinesIntegerSymbols) {
  // The counter starts at 0 in each block and goes on from a value that is set: P 0, Q 5, R 6;
  // then S 0, T = Q*2 = 10, U 11. An entry may use symbols of an earlier block and may end in a
  // comma.
  run({"enum {", "P", "Q = 5", "R", "}", "enum {", "S", "T = Q*2,", "U", "}"});
  const std::pair<const char*, int> expected[] = {{"P", 0}, {"Q", 5}, {"R", 6},
                                                  {"S", 0}, {"T", 10}, {"U", 11}};
  for (auto [name, value] : expected) {
    SYMBOL* s = nullptr;
    ASSERT_TRUE(state.symbols.lookup(ASTRING(name), s)) << name;
    EXPECT_EQ(s->type, SYMBOL::INTEGER) << name;
    EXPECT_EQ(s->value.i, value) << name;
    EXPECT_EQ(s->marks & SYMBOL::CONDENSED, 0) << name;
  }
}

// The counter is held at the 32-bit ends as a value past them is: the entries after one set to
// 2147483647 stay there rather than wrap round to the most negative value.
TEST_F(PREPROC, EnumCounterHeldAtThe32BitEnds) {
  // D asks for -2147483649 and is held at -2147483648; E counts on from the held value and gets
  // -2147483647, where counting from the wanted value would give -2147483648. F asks for
  // 4294967294, is held at 2147483647, and G stays there.
  run({"enum {", "A = 2147483647", "B", "C", "}", "enum {", "D = -2147483647 - 2", "E", "F = 2147483647 * 2", "G", "}"});
  const std::pair<const char*, int> expected[] = {{"A", 2147483647},       {"B", 2147483647},
                                                  {"C", 2147483647},       {"D", -2147483647 - 1},
                                                  {"E", -2147483647},      {"F", 2147483647},
                                                  {"G", 2147483647}};
  for (auto [name, value] : expected) {
    SYMBOL* s = nullptr;
    ASSERT_TRUE(state.symbols.lookup(ASTRING(name), s)) << name;
    EXPECT_EQ(s->type, SYMBOL::INTEGER) << name;
    EXPECT_EQ(s->value.i, value) << name;
  }
}

struct ERRCASE {
  const char* what;
  std::vector<std::string> lines;
  int code;
  size_t line;  // from 1
};

// LONGBODY is refused when the macro is defined. WIDE is short enough for a body: two expansions
// of it fit on a line and a third overflows. Both must stand above errcases, whose initialiser
// reads them, since these objects are initialised in the order they are written.
const std::string LONGBODY(2048, 'b');
const std::string WIDE(2000, 'w');

const ERRCASE errcases[] = {
    {"directive without a word", {"#"}, COMPERR_SYNTAX, 1},
    {"unknown directive", {"#bogus"}, COMPERR_SYNTAX, 1},
    {"bad if expression", {"#if 1 +"}, COMPERR_SYNTAX, 1},
    {"bad if expression in an inactive region", {"#if 0", "#if 1 +"}, COMPERR_SYNTAX, 2},
    {"ifdef without a name", {"#ifdef"}, COMPERR_SYNTAX, 1},
    {"else without if", {"#else"}, COMPERR_IFMISMATCH, 1},
    {"endif without if", {"x", "#endif"}, COMPERR_IFMISMATCH, 2},
    {"elif without if", {"#elif 1"}, COMPERR_IFMISMATCH, 1},
    {"elifdef without if", {"#elifdef K"}, COMPERR_IFMISMATCH, 1},
    {"second else", {"#if 1", "#else", "#else"}, COMPERR_IFMISMATCH, 3},
    {"elif after else", {"#if 0", "#else", "#elif 1"}, COMPERR_IFMISMATCH, 3},
    {"elifdef without a name", {"#if 0", "#elifdef"}, COMPERR_SYNTAX, 2},
    {"symbol redefined", {"#define N 3", "#define N 3", "#define N 4"}, COMPERR_REDEFINITION, 3},
    {"define without a name", {"#define"}, COMPERR_SYNTAX, 1},
    {"macro redefined", {"#define M(a) a", "#define M(b) b"}, COMPERR_REDEFINITION, 2},
    {"macro with an empty body", {"#define M(a)   "}, COMPERR_SYNTAX, 1},
    {"macro blank before )", {"#define M(a ) a"}, COMPERR_SYNTAX, 1},
    {"macro list ends", {"#define M(a"}, COMPERR_SYNTAX, 1},
    {"macro list ends after comma", {"#define M(a,"}, COMPERR_SYNTAX, 1},
    {"macro list separator", {"#define M(a;b) a"}, COMPERR_SYNTAX, 1},
    {"macro with 32 parameters",
     {"#define M(a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13,a14,a15,a16,a17,a18,a19,a20,a21,"
      "a22,a23,a24,a25,a26,a27,a28,a29,a30,a31,a32) a1"},
     COMPERR_TOOMANY, 1},
    {"macro body too long", {"#define M(a) " + LONGBODY}, COMPERR_TOOLONG, 1},
    {"too few arguments", {"#define M(a,b) a+b", "M(1)"}, COMPERR_TOOFEWMACROPARAMS, 2},
    {"empty call of two parameters", {"#define M(a,b) a+b", "M()"}, COMPERR_TOOFEWMACROPARAMS, 2},
    {"too many arguments", {"#define M(a,b) a+b", "M(1,2,3)"}, COMPERR_TOOMANYMACROPARAMS, 2},
    {"call without parentheses", {"#define M(a,b) a+b", "x M y"}, COMPERR_MACROSYNTAX, 2},
    {"call at the end of the line", {"#define M(a,b) a+b", "x M"}, COMPERR_MACROSYNTAX, 2},
    {"call not closed", {"#define M(a,b) a+b", "M(1,2"}, COMPERR_MACROSYNTAX, 2},
    {"body beyond the line", {"#define W(a) " + WIDE, "W(1) W(1) W(1)"}, COMPERR_TOOLONG, 2},
    {"copied text beyond the line", {"#define W(a) " + WIDE, "W(1) W(1) " + WIDE},
     COMPERR_MACROTOOLONG, 2},
    // A name of a macro is a call wherever it stands, also in a body: a macro that calls
    // itself is expanded again pass after pass until the line has no room left. Where the
    // line grows by copied text ("+1" after the call) that copy overflows first (23); where
    // only the call's own body grows it (the blank before the body), the body does (14).
    {"self-calling macro", {"#define R(x) R(x)+1", "R(5)"}, COMPERR_MACROTOOLONG, 2},
    {"self-calling macro that only adds a blank", {"#define R(x) R(x)", "R(5)"},
     COMPERR_TOOLONG, 2},
    {"self-calling macro that never grows", {"#define R(x)R(x)", "R(5)"}, COMPERR_MACROTOOLONG,
     2},
    {"mutual macros", {"#define A(x) B(x)", "#define B(x) A(x)", "A(1)"},
     COMPERR_TOOLONG, 3},
    {"self name from an argument", {"#define R(x) R(x)+1", "#define I(x) x", "I(R)(2)"},
     COMPERR_MACROTOOLONG, 3},
    {"own name without parentheses in a body", {"#define F(x) F x", "F(1)"},
     COMPERR_MACROSYNTAX, 2},
    {"include without a name", {"#include"}, COMPERR_SYNTAX, 1},
    {"include that cannot be opened", {"#include \"x.xmc\""}, COMPERR_CANTOPEN, 1},
    {"include with junk", {"#include x.xmc junk"}, COMPERR_SYNTAX, 1},
    {"include blank after the colon", {"#include x%d.xmc: \"1\""}, COMPERR_SYNTAX, 1},
    {"include_dynamic without an engine", {"#include_dynamic x.xmc"}, COMPERR_NONAMESERVER, 1},
    {"include_dynamic without a name", {"#include_dynamic"}, COMPERR_SYNTAX, 1},
    {"undef without a name", {"#undef"}, COMPERR_SYNTAX, 1},
    {"pragma without a word", {"#pragma"}, COMPERR_SYNTAX, 1},
    {"enum alone", {"enum"}, COMPERR_SYNTAX, 1},
    {"enum name not a letter", {"enum 9x {"}, COMPERR_SYNTAX, 1},
    {"enum without brace", {"enum Name"}, COMPERR_SYNTAX, 1},
    {"enum entry redefines", {"#define P 1", "enum {", "P", "}"}, COMPERR_REDEFINITION, 3},
    {"enum entry without a value", {"enum {", "Q =", "}"}, COMPERR_SYNTAX, 2},
    {"enum open at the end", {"enum {", "A"}, COMPERR_UNEXPECTEDEOF, 2},
};

TEST_F(PREPROC, Errors) {
  for (const ERRCASE& c : errcases) {
    SCOPED_TRACE(c.what);
    state.symbols.removeall();
    state.macros.removeall();
    // A row such as "second else" throws with its #if still open; the depth it leaves would make
    // the next row start inside a block.
    state.ifdepth = 0;
    state.engine = false;
    auto [code, line] = error(c.lines);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(line, c.line);
  }
}

TEST_F(PREPROC, ThirtyOneMacroParameters) {
  std::string def = "#define M(", call = "M(";
  // Argument i is the number i, so the result shows which positions were taken: p1.p9.p13.p31 must
  // give 1.9.13.31. One parameter more is refused with COMPERR_TOOMANY, as a row of errcases
  // shows.
  for (int i = 1; i <= 31; ++i) {
    def += "p" + std::to_string(i) + (i < 31 ? "," : ") ");
    call += std::to_string(i) + (i < 31 ? "," : ")");
  }
  def += "p1.p9.p13.p31";  // markers 9 to 13 share their values with blank characters
  EXPECT_EQ(run({def, call}), std::vector<std::string>{"1.9.13.31"});
}

TEST_F(PREPROC, ShownLineHoldsTheExpansion) {
  LISTSOURCE source({"#define M(a) <a>   // note", "x M(1)   // comment"});
  ENUMBLOCK block;
  ASSERT_EQ(preparebodyline(state, source, block), BODYLINE::DONE);
  EXPECT_STREQ(state.shownline, "#define M(a) <a>   // note");
  ASSERT_EQ(preparebodyline(state, source, block), BODYLINE::TAG);
  EXPECT_STREQ(state.shownline, "x  <1>");  // the blank before the body stays
  // Compares addresses, not text: the cursor must point at the first character of shownline
  // itself.
  EXPECT_EQ(compilercursor.cursor, state.shownline);
}

TEST_F(PREPROC, SymbolDefinitions) {
  // A #define without a value gives 0, so the second N repeats the same value and is accepted. U
  // is T+1 = 7, and the text after the comma is ignored.
  run({"#define N", "#define N 0", "#define T 2*3", "#define U T+1, junk"});
  EXPECT_EQ(symbol("N"), 0);
  EXPECT_EQ(symbol("T"), 6);
  EXPECT_EQ(symbol("U"), 7);
  SYMBOL* t = nullptr;
  ASSERT_TRUE(state.symbols.lookup(ASTRING("T"), t));
  EXPECT_EQ(t->type, SYMBOL::REAL);
  EXPECT_EQ(t->marks, SYMBOL::USED);  // U's expression used it; condense is off
  // Redefinition with another value keeps the old one; the same value keeps the used mark.
  EXPECT_EQ(error({"#define T 5"}).first, COMPERR_REDEFINITION);
  EXPECT_EQ(symbol("T"), 6);
  state.condense = 1;
  // definesymbolvalue reads the value from the shared cursor, so that is set by hand. 6 equals T's
  // value, so there is no redefinition error, and with condense on the symbol gains CONDENSED
  // beside USED.
  compilercursor.cursor = " 6";
  definesymbolvalue(state, "T");
  EXPECT_EQ(t->marks, SYMBOL::USED | SYMBOL::CONDENSED);
}

TEST_F(PREPROC, PragmaCondenseAndDump) {
  // A symbol is dumped when it was defined while condense was on and was used as well. OFF comes
  // too early, LATE too late, and NOTUSED is not in the #if, so these three do not appear. The #if
  // is there to mark its names as used; its block is empty, so the result does not matter.
  run({"#pragma other 5", "#define OFF 1", "#pragma CONDENSE 1", "#define K 2.5",
       "#define W 4", "#define NOTUSED 3", "#define BIG 65536.0*65536.0",
       "#define LOW 0.0-65536.0*32768.0", "#pragma condense 0", "#define LATE 9",
       "#if K + W + OFF + LATE + BIG + LOW", "#endif", "enum {", "E = 7", "}"});
  EXPECT_EQ(state.condense, 0);
  SYMBOL* e = nullptr;
  ASSERT_TRUE(state.symbols.lookup(ASTRING("E"), e));
  // The enum came after condense was switched off, so both marks are set by hand to see how an
  // INTEGER symbol is written.
  e->marks = SYMBOL::CONDENSED | SYMBOL::USED;
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  dumpdefines(state.symbols, file);
  rewind(file);
  std::vector<std::string> lines;
  char buf[256];
  while (fgets(buf, sizeof buf, file)) lines.emplace_back(buf);
  fclose(file);
  std::sort(lines.begin(), lines.end());
  // A whole real outside the 32-bit range keeps its real form; at the range's end it is an
  // integer.
  std::vector<std::string> expected = {"#define BIG 4294967296.000000\n", "#define E 7\n",
                                       "#define K 2.500000\n", "#define LOW -2147483648\n",
                                       "#define W 4\n"};
  EXPECT_EQ(lines, expected);
}

TEST_F(PREPROC, HundredNestedBlocksAndNoMore) {
  FILESOURCE source;
  ASSERT_TRUE(source.open((DATA + "/pre_if101.xmc").c_str()));
  try {
    run(source);
    FAIL() << "no error";
  } catch (PROTOCOMPERR code) {
    EXPECT_EQ(code, COMPERR_TOOMANY);
  }
  EXPECT_EQ(source.linecount[0], 101);
  EXPECT_EQ(state.ifdepth, 100);
  // #ifdef at depth 100 is refused too.
  LISTSOURCE more({"#ifdef X"});
  // The depth is still 100 from the run above, so this single line is enough to throw.
  EXPECT_THROW(run(more), PROTOCOMPERR);
}

TEST_F(PREPROC, BlockOpenAtTheEndIsLeftToTheDriver) {
  FILESOURCE source;
  ASSERT_TRUE(source.open((DATA + "/pre_ifopen.xmc").c_str()));
  EXPECT_EQ(run(source), std::vector<std::string>{"OBJECT a"});
  // run() reaches END without an error although one #if is open; whoever calls preparebodyline has
  // to look at ifdepth at the end.
  EXPECT_EQ(state.ifdepth, 1);
}

TEST_F(PREPROC, ErrorInLineSevenOfAnIncludeFromLineThree) {
  state.configfolder = (DATA + "/pre_chain/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((DATA + "/pre_chain/top.xmc").c_str()));
  try {
    run(source);
    FAIL() << "no error";
  } catch (PROTOCOMPERR code) {
    EXPECT_EQ(code, COMPERR_SYNTAX);
  }
  ASSERT_EQ(source.level(), 1);
  EXPECT_EQ(source.linecount[1], 7);
  EXPECT_EQ(source.linecount[0], 3);
  EXPECT_STREQ(source.filenames[1], (DATA + "/pre_chain/inc.xmc").c_str());
  EXPECT_STREQ(state.shownline, "#bogus directive");
}

TEST_F(PREPROC, SelfIncludeIsErrorOne) {
  state.configfolder = (DATA + "/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((DATA + "/pre_self.xmc").c_str()));
  try {
    run(source);
    FAIL() << "no error";
  } catch (PROTOCOMPERR code) {
    EXPECT_EQ(code, COMPERR_TOOMANYINCLUDES);
  }
  EXPECT_EQ(source.level(), 50);
}

TEST_F(PREPROC, IncludeNameWithoutExpressionTakesNumberZero) {
  LISTSOURCE source({"#include_optional a%d.xmc", "#include_optional \"b%02d\"",
                     "#include_optional c%s.xmc", "x"});
  EXPECT_EQ(run(source), std::vector<std::string>{"x"});
  // With no expression, 0 is put in: %d gives 0 and %02d gives 00, while %s stays as text.
  // LISTSOURCE opens nothing, which an optional include tolerates, so x is still reached.
  std::vector<std::string> names = {"optfiles\\a0.xmc", "optfiles\\b00",
                                    "optfiles\\c%s.xmc"};
  EXPECT_EQ(source.includes, names);
}

TEST_F(PREPROC, IncludeNamesAreTextNotFormats) {
  // A name selects a file by number through one integer conversion; any other '%' is a
  // character of the name.
  state.configfolder = (DATA + "/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((DATA + "/pre_names.xmc").c_str()));
  std::vector<std::string> expected = {"numbered two", "percent literal", "percent literal"};
  EXPECT_EQ(run(source), expected);
}

TEST(INCLUDENAME, OneIntegerConversionAtMost) {
  // The first integer conversion takes the number and the rest is copied: a%d%d with 7 gives a7%d.
  // In a%%d the first % is plain text and the %d after it is converted, giving a%7. A width of
  // 5000 is not accepted, so that name stays as written. Without a number nothing is replaced.
  struct CASE {
    const char* name;
    bool hasnumber;
    int number;
    const char* path;
  } cases[] = {
      {"a%d.xmc", true, 5, "a5.xmc"},
      {"v%02d.xmc", true, 3, "v03.xmc"},
      {"v%i", true, -4, "v-4"},
      {"h%x_%X", true, 255, "hff_%X"},
      {"l%ld", true, 12, "l12"},
      {"%s%n%p.xmc", true, 1, "%s%n%p.xmc"},
      {"%s%d", true, 1, "%s1"},
      {"100%.txt", true, 2, "100%.txt"},
      {"a%%d", true, 7, "a%7"},
      {"a%d%d", true, 7, "a7%d"},
      {"w%5000d", true, 1, "w%5000d"},
      {"a%d.xmc", false, 0, "a%d.xmc"},
      {"%s%s%s%s%n", false, 0, "%s%s%s%s%n"},
  };
  for (const CASE& c : cases) {
    char out[2048];
    formatincludename(c.name, c.hasnumber, c.number, out, sizeof out);
    EXPECT_STREQ(out, c.path) << c.name;
  }
  char small[6];
  // Six bytes hold five characters and the terminator: abc12345 is cut to abc12.
  formatincludename("abc%d", true, 12345, small, sizeof small);
  EXPECT_STREQ(small, "abc12");
}

TEST_F(PREPROC, OptionalAndDynamicIncludes) {
  LISTSOURCE source({"#include_optional opt.xmc", "#include_optional \"o%d\":\"2\"",
                     "#INCLUDE_OPTIONAL x.xmc", "a"});
  EXPECT_EQ(run(source), std::vector<std::string>{"a"});
  std::vector<std::string> names = {"optfiles\\opt.xmc", "optfiles\\o2", "optfiles\\x.xmc"};
  EXPECT_EQ(source.includes, names);
  state.configfolder = "x_cfg\\";
  LISTSOURCE folder({"#include_optional opt.xmc", "#include sub\\b.xmc"});
  EXPECT_THROW(run(folder), PROTOCOMPERR);
  names = {"opt.xmc", "sub\\b.xmc"};
  EXPECT_EQ(folder.includes, names);
}

}  // namespace
