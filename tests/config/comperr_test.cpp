/*
 * Pins down two things about compile errors: the message lookup gives an empty text just outside
 * its codes, and a throw leaves one exact trace line before the code reaches the catch. The
 * fixture captures the trace, and the tests compare the whole text, so an extra line fails them
 * too.
 */
#include "config/comperr.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tracecapture.h"

namespace {


struct Comperr : ::testing::Test {
  TRACECAPTURE capture;
  std::string traced() const { return capture.text(); }
};

}  // namespace

// Each code's message is checked where the operator reads it (tests/core,
// compilemessage_test.cpp); here only the lookup outside the codes.
TEST(Comperrtext, CodesOutsideTheTableHaveAnEmptyMessage) {
  EXPECT_STREQ(comperrmessage(-1), "");
  EXPECT_STREQ(comperrmessage(COMPERR_COUNT), "");
  EXPECT_STREQ(comperrmessage(1000), "");
  static_assert(sizeof(PROTOCOMPERR) == 4);
}

TEST_F(Comperr, ThrowTracesSourceAndLineThenThrowsTheCode) {
  int line = 0;
  int caught = -1;
  try {
    // Gives the line of the throw just below, so the two statements must stay adjacent.
    line = __LINE__ + 1;
    throwcomperr(COMPERR_REDEFINITION);
  } catch (PROTOCOMPERR code) {
    caught = code;
  }
  EXPECT_EQ(caught, 18);
  EXPECT_EQ(traced(), "==> Throw at comperr_test " + std::to_string(line) + "\n");
}

TEST_F(Comperr, TraceNamesTheSourceFileWithoutFoldersOrExtension) {
  struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"/work/core/hierarchy.cpp", "==> Throw at hierarchy 12\n"},
      {"foundation\\carray.h", "==> Throw at carray 12\n"},
      {"reader", "==> Throw at reader 12\n"},
      {"a.b/expr.tab.cpp", "==> Throw at expr.tab 12\n"},
  };
  for (auto& c : cases) {
    // The comparison is with the whole captured text, so the previous case's line has to go first.
    capture.clear();
    tracethrow(c.path, 12);
    EXPECT_EQ(traced(), c.line) << c.path;
  }
}

// A file of a module that traces under the module's name.
#undef COMPERR_SOURCE
// Holds for the throws below it; the first throw test expects comperr_test and must stay above.
#define COMPERR_SOURCE "hierarchy"

TEST_F(Comperr, ThrowTracesTheModuleNameWhereTheFileSetsOne) {
  int line = 0;
  int caught = -1;
  try {
    line = __LINE__ + 1;
    throwcomperr(COMPERR_UNDEFINED);
  } catch (PROTOCOMPERR code) {
    caught = code;
  }
  EXPECT_EQ(caught, COMPERR_UNDEFINED);
  EXPECT_EQ(traced(), "==> Throw at hierarchy " + std::to_string(line) + "\n");
}
