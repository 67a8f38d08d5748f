// Compile errors as the console program shows them: each code's message reached the way an
// operator meets it. A small description file provokes the error; the compile driver (and
// the start, for the errors found there) records where it stood, and the error text names
// the message, the line and the file ("Compile error -- %s in line %d of %s\n<shown line>");
// an error that no line caused (the start's) names what it is about instead.
// The value-table builder shows its own box and throws code 0, which the driver then keeps
// to itself. Codes that no description can provoke are shown through the same text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/textsource.h"
#include "core/compilemessage.h"
#include "core/vorthane.h"
#include "platform/debugout.h"
#include "platform/msgbox.h"
#include "tests/support/freshstate.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> boxes;
int keepbox(const char* text, const char*, unsigned) {
  boxes.push_back(text);
  return 1;
}
void quiet(const char*) {}

enum WHERE { COMPILE, START };

// The shown line without the mark "<--!! " of where the compiler stood.
std::string unmarked(std::string line) {
  const size_t mark = line.find("<--!! ");
  if (mark != std::string::npos) line.erase(mark, 6);
  return line;
}

struct CASE {
  const char* what;
  std::string text;     // main.xmc
  PROTOCOMPERR code;    // thrown by the driver
  const char* message;  // the message the operator reads
  int line;             // the line the message names (-1: before any line, or at start)
  const char* shown;    // the line shown under the message (as read: no leading blanks, no
                        // cursor mark), or null; for an error of the start, which no line
                        // caused, what the error is about
  WHERE where = COMPILE;
  bool ininclude = false;  // the error lies in an include file (main.xmc itself here)
};

const std::string WIDE(2000, 'w');

const CASE cases[] = {
    {"file including itself", "#include \"main.xmc\"\n", COMPERR_TOOMANYINCLUDES,
     "Too many #includes (self refernece ]", 1, "#include \"main.xmc\"", COMPILE, true},
    {"line beyond 4095 characters", "HIERARCHY {\n" + std::string(5000, 'x') + "\n}\n",
     COMPERR_LINETOOLONG, "Input line too long", 2, nullptr},
    {"unknown directive", "#define A 1\n#bogus\n", COMPERR_SYNTAX, "Syntax error", 2, "#bogus"},
    {"name not in the dictionary", "HIERARCHY {\n SECTION NOSUCH\n}\n", COMPERR_UNDEFINED,
     "Undefined item", 2, "SECTION NOSUCH"},
    {"re-open before any hierarchy", "CONNECTION {\n SECTION MIX\n}\n", COMPERR_NOHIERARCHY,
     "No hierarchy defined", 2, "SECTION MIX"},
    {"section at the top level", "SECTION MIX\n", COMPERR_TAGCONTEXT,
     "Tag illegal in this context", 1, "SECTION MIX"},
    {"functor outside a table", "MAPPINGS {\n FUNCTOR ( value=1 )\n}\n", COMPERR_ILLEGALCHILD,
     "Illegal child tag", 2, "FUNCTOR ( value=1 )"},
    {"attribute not allowed here", "HIERARCHY {\n SECTION MIX ( id=\"x\" )\n}\n",
     COMPERR_ILLEGALVALUE, "Illegal value", 2, "SECTION MIX ( id=\"x\" )"},
    {"end tag of another item", "HIERARCHY {\n</VIEW>\n", COMPERR_MISMATCHEDEND,
     "Mismatched end tag", 2, "</VIEW>"},
    {"object without a name", "HIERARCHY {\n SECTION MIX {\n  OBJECT ( count=2 )\n }\n}\n",
     COMPERR_REQUIREDMISSING, "Required item missing", 3, "OBJECT ( count=2 )"},
    {"file ends inside a body", "HIERARCHY {\n SECTION MIX\n", COMPERR_TOOMANYOPEN,
     "Too many open braces", 2, nullptr},
    {"closing brace too many", "HIERARCHY {\n}\n}\n", COMPERR_TOOMANYCLOSE,
     "Too many close braces", 3, "}"},
    {"macro body beyond 2047 characters", "#define M(a) " + std::string(2048, 'b') + "\n",
     COMPERR_TOOLONG, "Too long", 1, nullptr},
    {"section twice below one parent", "HIERARCHY {\n SECTION MIX\n SECTION MIX\n}\n",
     COMPERR_TOOMANY, "Too many of this item", 3, "SECTION MIX"},
    {"symbol given another value", "#define N 3\n#define N 4\n", COMPERR_REDEFINITION,
     "Redefinition", 2, "#define N 4"},
    {"text after the attribute list", "HIERARCHY {\n SECTION MIX ( count=1 ) x\n}\n",
     COMPERR_EXPECTEDEOL, "Expected end of line", 2, "SECTION MIX ( count=1 ) x"},
    {"macro named without arguments", "#define M(a,b) a+b\nx M y\n", COMPERR_MACROSYNTAX,
     "Macro syntax", 2, "x M y"},
    {"expansion beyond the line", "#define W(a) " + WIDE + "\nW(1) W(1) " + WIDE + "\n",
     COMPERR_MACROTOOLONG, "Macro expansion too long", 2, nullptr},
    {"too few macro arguments", "#define M(a,b) a+b\nM(1)\n", COMPERR_TOOFEWMACROPARAMS,
     "Too few macro parameters", 2, "M(1)"},
    {"too many macro arguments", "#define M(a,b) a+b\nM(1,2,3)\n", COMPERR_TOOMANYMACROPARAMS,
     "Too many macro parameters", 2, "M(1,2,3)"},
    {"file ends inside #if", "#if 1\nHIERARCHY {\n}\n", COMPERR_IFMISMATCH,
     "#if block mismatch", 3, nullptr},
    {"include that does not exist", "\n#include \"missing.xmc\"\n", COMPERR_CANTOPEN,
     "Can't open file", 2, "#include \"missing.xmc\""},
    {"file ends inside an enum block", "enum {\nA\n", COMPERR_UNEXPECTEDEOF,
     "Unexpected end of file", 2, nullptr},
    {"dynamic include without an engine", "#include_dynamic \"names.xmc\"\n",
     COMPERR_NONAMESERVER, "Name server not available", 1, "#include_dynamic \"names.xmc\""},
    {"hierarchy missing at start", "MAPPINGS {\n}\n", COMPERR_NOHIERARCHY,
     "No hierarchy defined", -1, "", START},
    {"object naming a table that is not there",
     "HIERARCHY {\n SECTION MIX {\n  OBJECT ON ( table=\"NOSUCH_TABLE\" )\n }\n}\n",
     COMPERR_UNDEFINED, "Undefined item", 3, "OBJECT ON ( table=\"NOSUCH_TABLE\" )", START},
    {"two inputs on one hardware address",
     "HIERARCHY {\n SECTION MIX {\n  SECTION CHAN ( count=2 ) {\n   OBJECT ON\n  }\n }\n}\n"
     "HARDWARE {\n SECTION MIX {\n  SECTION CHAN {\n   OBJECT ON {\n"
     "    IN ( class=INT ip=\"3.5\" addr=7 )\n   }\n  }\n }\n}\n",
     COMPERR_DUPLICATEHW, "Hardware in duplicate address", -1, "HWIN_INT of MIX CHAN 1 ON", START},
};

// Value tables are built at start; their builder shows the error in its own box.
struct TABLECASE {
  const char* what;
  const char* table;  // the TABLE item with its body
  const char* box;
};

const TABLECASE tablecases[] = {
    {"table without entries", " TABLE T ( count=0 )\n", "Compile error -- table T\nToo short"},
    {"table longer than 20001 values", " TABLE T ( count=20002 )\n",
     "Compile error -- table T\nToo long"},
    {"fewer values than the count", " TABLE T ( count=4 ) {\n  DATA \"1,2,3\"\n }\n",
     "Compile error -- table T\nToo few data entries"},
    {"functor beyond the count",
     " TABLE T ( count=2 ) {\n  FUNCTOR I ( value=\"I\" count=3 )\n }\n",
     "Compile error -- table T\nToo many data entries"},
    {"data beyond the count", " TABLE T ( count=2 ) {\n  DATA \"1,2,3\"\n }\n",
     "Compile error -- table T\nToo many of this item"},
};

class COMPILEMESSAGE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    folder = fs::temp_directory_path() /
             ("kvx_compilemessage_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    plat::setmessageboxhook(keepbox);
    plat::setdebugsink(quiet);
    boxes.clear();
  }
  void TearDown() override {
    drop();
    FRESHSTATE::TearDown();
    fs::remove_all(folder);
  }
  void drop() {
    if (core != nullptr) core->stopthreads();
    core.reset();
  }

  std::string path(const char* name) const { return (folder / name).string(); }
  void write(const char* name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  }

  // Compiles main.xmc on a fresh core, then starts it when asked: the code thrown, or -1.
  int run(WHERE where) {
    drop();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->init();
    const std::string configfolder = folder.string() + "/";
    core->configfolder = configfolder.c_str();
    try {
      core->compilefile("main.xmc");
      if (where == START) core->start();
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return -1;
  }
  // An error that no line caused (the start's): the message and what it is about.
  static std::string nolineheader(const char* message, const std::string& subject) {
    return std::string("Compile error -- ") + message + (subject.empty() ? "" : ": " + subject);
  }
  std::string header(const char* message, int line, bool ininclude) const {
    std::string h = std::string("Compile error -- ") + message + " in line " +
                    std::to_string(line) + " of " + path("main.xmc");
    return ininclude ? h + " from " + path("main.xmc") : h;
  }

  fs::path folder;
  std::unique_ptr<VORTHANE> core;
};

TEST_F(COMPILEMESSAGE, EachProvokedErrorNamesItsMessageLineAndFile) {
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    write("main.xmc", c.text);
    ASSERT_EQ(run(c.where), c.code);
    const std::string text = compileerrortext(*core, c.code, false);
    const size_t end = text.find('\n');
    ASSERT_NE(end, std::string::npos) << text;
    if (c.where == START && c.line < 0) {
      EXPECT_EQ(text, nolineheader(c.message, c.shown) + "\n") << "no line or file of the compile";
      continue;
    }
    EXPECT_EQ(text.substr(0, end), header(c.message, c.line, c.ininclude));
    if (c.shown != nullptr) {
      EXPECT_EQ(unmarked(text.substr(end + 1)), c.shown);
    }
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(COMPILEMESSAGE, TheFirstFileMissingIsNamedAtLineMinusOne) {
  ASSERT_EQ(run(COMPILE), COMPERR_CANTOPEN);
  EXPECT_EQ(compileerrortext(*core, COMPERR_CANTOPEN, false),
            header("Can't open file", -1, false) + "\n");
}

// A file compiled before the missing one does not lend its name or its line.
TEST_F(COMPILEMESSAGE, AMissingSecondFileIsTheOneNamed) {
  write("main.xmc", "HIERARCHY {\n}\n");
  ASSERT_EQ(run(COMPILE), -1);
  try {
    core->compilefile("second.xmc");
    FAIL() << "no error";
  } catch (PROTOCOMPERR code) {
    ASSERT_EQ(code, COMPERR_CANTOPEN);
  }
  EXPECT_EQ(compileerrortext(*core, COMPERR_CANTOPEN, false),
            "Compile error -- Can't open file in line -1 of " + path("second.xmc") + "\n");
}

TEST_F(COMPILEMESSAGE, ValueTableErrorsAreShownByTheirBuilderOnly) {
  for (const TABLECASE& c : tablecases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    write("main.xmc", std::string("MAPPINGS {\n") + c.table + "}\nHIERARCHY {\n}\n");
    ASSERT_EQ(run(START), COMPERR_HANDLED);
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    // Code 0 has been reported in full: the driver shows nothing more.
    EXPECT_EQ(compileerrortext(*core, COMPERR_HANDLED, true), "");
  }
}

TEST_F(COMPILEMESSAGE, AScrambledFileShowsItsErrorOnlyWhenAsked) {
  std::string bytes;
  const std::string text = "HIERARCHY {\n \x01\n}\n";
  scrambletext(text.data(), text.size(), 7, bytes);
  write("main.xmc", bytes);
  ASSERT_EQ(run(COMPILE), COMPERR_BINARYDATA);
  const std::string shown = compileerrortext(*core, COMPERR_BINARYDATA, true);
  EXPECT_EQ(shown.substr(0, shown.find('\n')), header("Binary data error", 2, false));
  EXPECT_EQ(compileerrortext(*core, COMPERR_BINARYDATA, false), "");
}

// Codes no description provokes: the acronym index is built from the dictionary, whose
// acronyms are short and prefix-free; memory, the index variable and the screen views'
// drawing have no input here. Their messages go through the same text.
TEST_F(COMPILEMESSAGE, CodesNoDescriptionProvokesShowTheirMessageTheSameWay) {
  write("main.xmc", "HIERARCHY {\n SECTION NOSUCH\n}\n");
  ASSERT_EQ(run(COMPILE), COMPERR_UNDEFINED);
  const struct {
    PROTOCOMPERR code;
    const char* message;
  } unprovoked[] = {
      {COMPERR_ACRONYMPAGES, "Too many acronym pages"},
      {COMPERR_AMBIGUOUSACRONYM, "Ambiguous acronym"},
      {COMPERR_NOMEMORY, "Insufficient memory"},
      {COMPERR_INDEXNOTMULTIPLE, "Index variable not declared multiple"},
      {COMPERR_GDIPLUS, "GDI+ error"},
  };
  const std::string line = compileerrortext(*core, COMPERR_UNDEFINED, false);
  const std::string shownline = line.substr(line.find('\n'));
  for (const auto& u : unprovoked) {
    SCOPED_TRACE(u.code);
    EXPECT_EQ(compileerrortext(*core, u.code, false), header(u.message, 2, false) + shownline);
  }
  // "-- Already handled --" is never shown.
  EXPECT_EQ(compileerrortext(*core, COMPERR_HANDLED, false), "");
}

}  // namespace
