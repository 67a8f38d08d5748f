// The core's compile path: symbol and function definition, the compile of description
// files with the error location, the first start steps and the dictionary's type relations.
#include <gtest/gtest.h>

#include <string>

#include "config/comperr.h"
#include "config/expr.h"
#include "config/textscanner.h"
#include "config/treeitem.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"

namespace {

// Ends in a slash because file names are appended to it directly, both here (datafolder +
// "simple.xmc") and in the expected error paths.
const std::string datafolder = std::string(KVX_TEST_DATA) + "/";

// gtest builds a new fixture for each test, so symbols, tree and error fields start fresh with
// every core. Within one test they carry over from call to call, and several tests rely on that.
class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core.init();
    core.configfolder = datafolder.c_str();
  }

  // Defines a symbol from a value text; the error code or -1.
  int define(const char* name, const char* value) {
    // definesymbol receives only the name and takes the value from the global compilercursor, so
    // the cursor has to be set first.
    compilercursor.cursor = value;
    try {
      core.definesymbol(name);
    } catch (PROTOCOMPERR code) {
      // Code 0 is a real code (COMPERR_HANDLED), which is why -1 stands for "nothing thrown".
      return code;
    }
    return -1;
  }
  int compile(const char* name) {
    try {
      core.compilefile(name);
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return -1;
  }
  double symbol(const char* name) {
    SYMBOL* s = nullptr;
    // -999 marks an unknown symbol and keeps it apart from the 0 that a blank value gives.
    return core.symbols.lookup(name, s) ? s->number() : -999;
  }

  VORTHANE core;
};

TEST_F(CompileTest, DefineSymbolAcceptsTheSameValueOnly) {
  EXPECT_EQ(define("N", "3"), -1);
  // Values are compared after evaluation, not as text: 1 + 2 gives 3 and is accepted, while 4 is
  // refused and leaves the 3 in place.
  EXPECT_EQ(define("N", " 1 + 2 "), -1);
  EXPECT_EQ(define("N", "4"), COMPERR_REDEFINITION);
  EXPECT_EQ(symbol("N"), 3.0);
  EXPECT_EQ(define("EMPTY", "   "), -1);
  EXPECT_EQ(symbol("EMPTY"), 0.0);
  EXPECT_EQ(define("LIST", "5, 6"), -1);
  // A list read as one number gives its first element.
  EXPECT_EQ(symbol("LIST"), 5.0);
}

TEST_F(CompileTest, DefineSymbolMarksCondensedOnlyWhileCondenseIsOn) {
  EXPECT_EQ(define("PLAIN", "1"), -1);
  // Switched on between the two definitions: PLAIN stays unmarked although it is looked up later,
  // so the mark is set when a symbol is defined.
  core.condense = 1;
  EXPECT_EQ(define("KEPT", "2.5"), -1);
  SYMBOL* plain = nullptr;
  SYMBOL* kept = nullptr;
  ASSERT_TRUE(core.symbols.lookup("PLAIN", plain));
  ASSERT_TRUE(core.symbols.lookup("KEPT", kept));
  EXPECT_EQ(plain->marks & SYMBOL::CONDENSED, 0);
  EXPECT_NE(kept->marks & SYMBOL::CONDENSED, 0);
  EXPECT_EQ(kept->type, SYMBOL::REAL);
}

TEST_F(CompileTest, BuiltInFunctionsAreRegisteredOnce) {
  for (const char* name : {"FLOOR", "CEIL", "SIN", "COS", "SQRT", "LN", "EXP"}) {
    FUNCTION* f = nullptr;
    EXPECT_TRUE(core.functions.lookup(name, f)) << name;
    EXPECT_NE(f, nullptr);
  }
  EXPECT_THROW(core.addfunction("SQRT"), PROTOCOMPERR);
  // 2 + 2 = 4.
  EXPECT_EQ(define("F", "FLOOR(2.5) + CEIL(1.5)"), -1);
  EXPECT_EQ(symbol("F"), 4.0);
}

TEST_F(CompileTest, CompilesIntoTheRootItem) {
  ASSERT_EQ(compile("simple.xmc"), -1);
  EXPECT_EQ(core.errorline, -1);
  // A successful compile still records its file; only the line stays at -1.
  EXPECT_EQ(core.errorfile, (datafolder + "simple.xmc").c_str());
  TREEITEM* hierarchy = core.rootitem->firstchild;
  ASSERT_NE(hierarchy, nullptr);
  EXPECT_EQ(hierarchy->kind, TAG_HIERARCHY);
  EXPECT_EQ(hierarchy->firstchild->integer(ATTR_COUNT), 6);
}

TEST_F(CompileTest, MissingFileIsError27WithoutLine) {
  EXPECT_EQ(compile("no_such_file.xmc"), COMPERR_CANTOPEN);
  EXPECT_EQ(core.errorline, -1);
  EXPECT_EQ(core.errorfile, (datafolder + "no_such_file.xmc").c_str());
}

TEST_F(CompileTest, ErrorInAnIncludeNamesBothFiles) {
  EXPECT_EQ(compile("include_error_main.xmc"), COMPERR_REQUIREDMISSING);
  EXPECT_EQ(core.errorline, 7);
  EXPECT_EQ(core.errorfile, (datafolder + "include_error_main.xmc").c_str());
  EXPECT_NE(std::string(static_cast<const char*>(core.errorinclude)).find("include_error_inc.xmc"),
            std::string::npos);
  EXPECT_NE(std::string(core.shownline).find("OBJECT ( count=2 )"), std::string::npos);

  // A later error in the first file clears the include.
  EXPECT_EQ(compile("unterminated_if.xmc"), COMPERR_IFMISMATCH);
  EXPECT_TRUE(core.errorinclude.isempty());
}

TEST_F(CompileTest, OpenIfIsReportedAfterTheWholeFile) {
  EXPECT_EQ(compile("unterminated_if.xmc"), COMPERR_IFMISMATCH);
  // An #if left open shows only when the input ends, and by then the items before it are already
  // in the tree.
  EXPECT_EQ(core.errorline, 5);
  // The tree read before the error stays.
  ASSERT_NE(core.rootitem->firstchild, nullptr);
  EXPECT_STREQ(core.rootitem->firstchild->firstchild->name(), "MIX");
}

TEST_F(CompileTest, StartNeedsAHierarchy) {
  // Compiling without a hierarchy is no error; start() is what demands one. The failed start
  // leaves hierarchyready at 0, and the same core can then compile another file and start.
  ASSERT_EQ(compile("no_hierarchy.xmc"), -1);
  try {
    core.start();
    FAIL() << "start without a hierarchy";
  } catch (PROTOCOMPERR code) {
    EXPECT_EQ(code, COMPERR_NOHIERARCHY);
  }
  EXPECT_EQ(core.hierarchyready, 0);

  ASSERT_EQ(compile("simple.xmc"), -1);
  core.start();
  EXPECT_EQ(core.hierarchyready, 1);
}

TEST_F(CompileTest, DynamicIncludesNeedTheComEngine) {
  // workingconfig is shared by the whole process, so it is put back at the end. The checks are
  // EXPECT, not ASSERT, so that a failure still reaches that line.
  const CONFIGVALUES saved = workingconfig;
  workingconfig.enginefilekind = 19;
  EXPECT_FALSE(core.dynamicincludes());
  core.engine = reinterpret_cast<ENGINE_IFACE*>(&core);  // any non-null engine
  EXPECT_TRUE(core.dynamicincludes());
  // Both conditions count: kind 19 without an engine fails above, and an engine with kind 3 fails
  // here.
  workingconfig.enginefilekind = 3;
  EXPECT_FALSE(core.dynamicincludes());
  core.engine = nullptr;
  workingconfig = saved;
}

TEST(CoreTypes, AncestorsAndDepth) {
  VORTHANE core;
  core.init();
  constexpr int mix = typeofpath("MIX");
  constexpr int chan = typeofpath("MIX/CHAN");
  constexpr int scene = typeofpath("MIX/CHAN/SCENE");
  EXPECT_EQ(core.typedepth(scene), 2);
  // Depth starts at 0 for top-level types, and the root gives 0 too, so depth alone does not tell
  // them apart.
  EXPECT_EQ(core.typedepth(mix), 0);
  EXPECT_EQ(core.typedepth(0), 0);
  EXPECT_TRUE(core.isancestortype(scene, chan));
  EXPECT_TRUE(core.isancestortype(scene, mix));
  EXPECT_FALSE(core.isancestortype(mix, scene));
  EXPECT_FALSE(core.isancestortype(-1, 0));
  EXPECT_TRUE(core.isancestortype(0, 0));
  for (int type = 0; type < OBJTYPE_COUNT; type++) {
    EXPECT_TRUE(core.isancestortype(type, 0));
    // No type is its own ancestor except the root, whose parent index is itself.
    EXPECT_EQ(core.isancestortype(type, type), type == 0);
  }
}

}  // namespace
