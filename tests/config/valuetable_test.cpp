/*
 * Checks value tables at three levels: lookups on tables filled by hand, buildtables on item trees
 * put together in code, and buildtables on trees read from description files. maketable serves the
 * first, and the Tables fixture the other two: it installs a compiler state and a message box
 * hook, and its helpers hang items under mappings until build() compiles them. A failed build is
 * judged by the thrown code, the box text and the trace, which is why tests clear boxes and
 * capture before the step they examine.
 */
#include "config/valuetable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/compstate.h"
#include "config/expr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "config/treeitem.h"
#include "platform/msgbox.h"
#include "tests/support/tracecapture.h"

namespace {

// A table holding the given values, its midpoints computed.
std::unique_ptr<VALUETABLE> maketable(std::vector<double> values) {
  auto table = std::make_unique<VALUETABLE>("T", static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) table->values[i] = values[i];
  // Must follow the filling, since the midpoints are derived from the values and nearest() depends
  // on them.
  table->computemidpoints();
  return table;
}

TEST(Valuetable, LookupsOnZeroTenTwenty) {
  auto t = maketable({0, 10, 20});
  EXPECT_DOUBLE_EQ(t->midpoints[0], 5);
  EXPECT_DOUBLE_EQ(t->midpoints[1], 15);
  // With midpoints 5 and 15, a tie on the first midpoint stays low (5 gives 0) but a tie on a
  // later one goes up (15 gives 2). upperbound is the number of values not above x, so 11 gives 2
  // and 1e9 gives 3, one past the last index. indexof wants an exact match, else -1.
  const struct {
    double x;
    int nearest, upperbound, indexof;
  } cases[] = {
      {-100, 0, 0, -1}, {-1, 0, 0, -1}, {0, 0, 1, 0},  {5, 0, 1, -1},   {5.1, 1, 1, -1},
      {10, 1, 2, 1},    {11, 1, 2, -1}, {14.9, 1, 2, -1}, {15, 2, 2, -1}, {19.9, 2, 2, -1},
      {20, 2, 3, 2},    {1e9, 2, 3, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t->nearest(c.x), c.nearest) << c.x;
    EXPECT_EQ(t->upperbound(c.x), c.upperbound) << c.x;
    EXPECT_EQ(t->indexof(c.x), c.indexof) << c.x;
  }
  // An index outside the table is clamped to the nearer end: -3 reads the first value and 7 the
  // last.
  const struct {
    int index;
    double at;
  } atcases[] = {{-3, 0}, {0, 0}, {1, 10}, {2, 20}, {7, 20}};
  for (const auto& c : atcases) EXPECT_DOUBLE_EQ(t->at(c.index), c.at) << c.index;
}

// Truncation would turn -2.5 into -2; rounding down gives -3. Indices are clamped as in at(), so
// -1 reads the first entry and 9 the last.
TEST(Valuetable, GetRoundsDownAlsoBelowZero) {
  auto t = maketable({-2.5, -2, 2.5, 3});
  EXPECT_EQ(t->get(0), -3);
  EXPECT_EQ(t->get(1), -2);
  EXPECT_EQ(t->get(2), 2);
  EXPECT_EQ(t->get(3), 3);
  EXPECT_EQ(t->get(-1), -3);
  EXPECT_EQ(t->get(9), 3);
}

// With no midpoint to compare against, nearest must give 0 for any x, while upperbound still tells
// below the value (0) from on it (1).
TEST(Valuetable, SingleValueHasNoMidpoints) {
  auto t = maketable({4});
  EXPECT_EQ(t->count, 1);
  for (double x : {-1e9, 0.0, 4.0, 1e9}) EXPECT_EQ(t->nearest(x), 0) << x;
  EXPECT_EQ(t->upperbound(3.9), 0);
  EXPECT_EQ(t->upperbound(4), 1);
  EXPECT_DOUBLE_EQ(t->at(-5), 4);
  EXPECT_DOUBLE_EQ(t->at(5), 4);
}

// The binary searches agree with a plain walk over a longer table, also on every value and
// midpoint exactly.
TEST(Valuetable, SearchesAgreeWithALinearWalk) {
  std::vector<double> v;
  // Rises from -40 to 608 with growing gaps. Values are multiples of a half and midpoints of a
  // quarter, which a double holds exactly, so the comparisons for equality below are reliable.
  for (int i = 0; i < 37; ++i) v.push_back(i * i * 0.5 - 40);
  auto t = maketable(v);
  // Midpoints below x, and one more on an inner midpoint itself (the first midpoint itself
  // still gives 0).
  auto linearnearest = [&](double x) {
    int k = 0;
    while (k < t->count - 1 && (x > t->midpoints[k] || (k > 0 && x == t->midpoints[k]))) ++k;
    return k;
  };
  auto linearupper = [&](double x) {
    int k = 0;
    while (k < t->count && t->values[k] <= x) ++k;
    return k;
  };
  std::vector<double> xs;
  for (int i = 0; i < t->count; ++i) xs.push_back(t->values[i]);
  // There is one midpoint fewer than there are values, hence i + 1.
  for (int i = 0; i + 1 < t->count; ++i) xs.push_back(t->midpoints[i]);
  // Runs past both ends of the table, so the results 0 and count are covered too.
  for (double x = -50; x < 700; x += 0.37) xs.push_back(x);
  for (double x : xs) {
    EXPECT_EQ(t->nearest(x), linearnearest(x)) << x;
    EXPECT_EQ(t->upperbound(x), linearupper(x)) << x;
  }
}

// ----------------------------------------------------------------------------------------
// Building from the item tree

std::vector<std::string> boxes;
// The hook is a plain function and cannot reach the fixture, so the texts are collected in the
// file-level boxes, which SetUp empties.
int boxhook(const char* text, const char*, unsigned) {
  boxes.push_back(text);
  return 1;
}

// Items free their texts, so a name must be a separate new[] copy. Callers pass literals and the
// c_str() of temporaries, neither of which an item could keep.
char* owned(const char* text) {
  char* copy = new char[strlen(text) + 1];
  strcpy(copy, text);
  return copy;
}

// The global compilerstate points at a member of the fixture, so TearDown clears it before that
// member is destroyed. The previous box hook is put back at the same point.
struct Tables : ::testing::Test {
  COMPILERSTATE state;
  TRACECAPTURE capture;
  plat::MESSAGEBOXHOOK oldbox = nullptr;
  TREEITEM* mappings = nullptr;

  void SetUp() override {
    compilerstate = &state;
    state.functions[ASTRING("FLOOR")] = makefunction("FLOOR");
    state.rootitem = new TREEITEM_CONTAINER;
    mappings = add(state.rootitem, TAG_MAPPINGS);
    boxes.clear();
    oldbox = plat::setmessageboxhook(boxhook);
  }
  void TearDown() override {
    plat::setmessageboxhook(oldbox);
    compilerstate = nullptr;
  }
  std::string traced() const { return capture.text(); }

  // The new item is linked under the parent and returned for further filling. Without a name the
  // name slot is never added.
  TREEITEM* add(TREEITEM* parent, int kind, const char* name = nullptr) {
    TREEITEM* item = createtreeitem(kind);
    if (name) item->attributes[ATTR_NAME].text = owned(name);
    parent->addchild(item);
    return item;
  }
  // The count is only what the table declares; entries are added separately, so a test can make
  // the two disagree. A parent other than mappings can be given as the last argument.
  TREEITEM* table(const char* name, int count, TREEITEM* in = nullptr) {
    TREEITEM* t = add(in ? in : mappings, TAG_TABLE, name);
    t->attributes[ATTR_COUNT].integer = count;
    return t;
  }
  void data(TREEITEM* t, const char* text) { add(t, TAG_DATA, text); }
  // A FUNCTOR whose value is compiled with the FUNCTOR as its context, as the reader does.
  void functor(TREEITEM* t, const char* name, const char* value, int count) {
    TREEITEM* f = add(t, TAG_FUNCTOR, name);
    f->attributes[ATTR_COUNT].integer = count;
    if (value) {
      // compileexpression takes its text from the global cursor, so the cursor has to be set
      // first. Passing f as the context lets the expression use the functor's own name as its
      // variable, as in I*10+100.
      compilercursor.cursor = value;
      f->attributes[ATTR_VALUE].expr = compileexpression(f, "}");
    }
  }
  // The code buildtables threw, -1 when none.
  int build() {
    // Only compiler codes are turned into a return value; any other exception fails the test.
    try {
      buildtables(state);
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return -1;
  }
  std::vector<double> values(int index) {
    VALUETABLE* t = state.tables[index];
    return std::vector<double>(t->values, t->values + t->count);
  }
};

TEST_F(Tables, EntriesOfEveryKindInOrder) {
  // Six values from three entries: 1, 2.5 and 3 from the list, then 100 and 110 from the functor
  // with I = 0 and 1, then -1 from FLOOR(-0.5).
  TREEITEM* a = table("A", 6);
  data(a, " 1, 2.5 ,3 ");
  functor(a, "I", "I*10+100", 2);
  data(a, "FLOOR(-0.5)");
  // A is the first table, so its entry here becomes 0. A(4) is 110, A(99) is clamped to the last
  // value -1, and J+5 runs once with J = 0 and gives 5.
  TREEITEM* b = table("B", 4);
  add(b, TAG_TABLE, "A");              // the index of the earlier table A
  data(b, "A(4),A(99)");               // lookups in A, built just before
  functor(b, "J", "J+5", 0);           // count 0 gives one value
  // Stands in a second MAPPINGS, which shows that each one at top level is searched and the
  // numbering runs on.
  table("C", 1, add(state.rootitem, TAG_MAPPINGS));
  data(state.rootitem->lastchild->firstchild, "-1");

  ASSERT_EQ(build(), -1) << traced();
  ASSERT_EQ(state.tablecount, 3);
  EXPECT_EQ(values(0), (std::vector<double>{1, 2.5, 3, 100, 110, -1}));
  EXPECT_EQ(values(1), (std::vector<double>{0, 110, -1, 5}));
  EXPECT_EQ(values(2), (std::vector<double>{-1}));
  EXPECT_STREQ(state.tables[1]->name, "B");
  // Midpoints are plain averages even where the values do not rise: (0+110)/2 = 55 and (-1+5)/2 =
  // 2.
  EXPECT_DOUBLE_EQ(state.tables[1]->midpoints[0], 55);
  EXPECT_DOUBLE_EQ(state.tables[1]->midpoints[2], 2);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(findtable(state, "C"), state.tables[2]);
}

TEST_F(Tables, TwentyThousandAndOneValuesFit) {
  functor(table("BIG", 20001), "I", "I", 20001);
  ASSERT_EQ(build(), -1);
  EXPECT_EQ(state.tables[0]->count, 20001);
  EXPECT_DOUBLE_EQ(state.tables[0]->at(20000), 20000);
  EXPECT_EQ(state.tables[0]->nearest(12345.4), 12345);
}

// fill adds the entries to table T after its count is set. code is the underlying error, seen only
// in the box text, since the caller catches COMPERR_HANDLED in each case.
struct BUILDERROR {
  const char* what;
  int count;
  void (*fill)(Tables& f, TREEITEM* t);
  PROTOCOMPERR code;
  const char* source;  // the module that traces the throw
};

void nothing(Tables&, TREEITEM*) {}
void threedata(Tables& f, TREEITEM* t) { f.data(t, "1,2,3"); }
void longfunctor(Tables& f, TREEITEM* t) { f.functor(t, "I", "I", 3); }
// LATER is placed after T, so it is not built yet when T refers to it.
void forwardref(Tables& f, TREEITEM* t) {
  f.add(t, TAG_TABLE, "LATER");
  f.table("LATER", 1);
}
// A table is added only once it is complete, so its own name is still undefined while it is being
// built.
void selfref(Tables& f, TREEITEM* t) { f.add(t, TAG_TABLE, "T"); }
// GOOD exists, so the name resolves; the error comes from the third value not fitting a count of
// 2.
void fullref(Tables& f, TREEITEM* t) {
  f.data(t, "1,2");
  f.add(t, TAG_TABLE, "GOOD");
}
void badexpr(Tables& f, TREEITEM* t) { f.data(t, "1,,2"); }
void novalue(Tables& f, TREEITEM* t) { f.functor(t, "I", nullptr, 2); }

TEST_F(Tables, ErrorsAreShownOnceAndThrownAsHandled) {
  const BUILDERROR cases[] = {
      {"count 0", 0, nothing, COMPERR_TOOSHORT, "hierarchy"},
      {"count below 0", -4, nothing, COMPERR_TOOSHORT, "hierarchy"},
      {"count 20002", 20002, nothing, COMPERR_TOOLONG, "hierarchy"},
      {"data beyond the count", 2, threedata, COMPERR_TOOMANY, "hierarchy"},
      {"data short of the count", 4, threedata, COMPERR_TOOFEWDATA, "hierarchy"},
      {"functor beyond the count", 2, longfunctor, COMPERR_TOOMANYDATA, "hierarchy"},
      {"later table named", 1, forwardref, COMPERR_UNDEFINED, "hierarchy"},
      {"own name", 1, selfref, COMPERR_UNDEFINED, "hierarchy"},
      {"table entry beyond the count", 2, fullref, COMPERR_TOOMANY, "hierarchy"},
      {"empty data entry", 3, badexpr, COMPERR_SYNTAX, "expr"},
      {"functor without value", 2, novalue, COMPERR_REQUIREDMISSING, "hierarchy"},
  };
  for (const BUILDERROR& c : cases) {
    SCOPED_TRACE(c.what);
    COMPILERSTATE fresh;
    compilerstate = &fresh;
    fresh.rootitem = new TREEITEM_CONTAINER;
    // The helpers add below mappings, so it has to be pointed at the new root before table() is
    // called.
    mappings = add(fresh.rootitem, TAG_MAPPINGS);
    // Built before T in each case, so a count of 1 afterwards shows that the failed table was left
    // out and the finished one kept.
    data(table("GOOD", 1), "7");
    TREEITEM* t = table("T", c.count);
    c.fill(*this, t);
    // Cleared only after the tree is filled, so that just the output of buildtables is examined.
    capture.clear();
    boxes.clear();

    int code = -1;
    try {
      buildtables(fresh);
    } catch (PROTOCOMPERR thrown) {
      code = thrown;
    }
    EXPECT_EQ(code, COMPERR_HANDLED);
    // More than one box would mean the error was reported again on its way out; none would make
    // boxes[0] invalid.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("Compile error -- table T\n") + comperrmessage(c.code));
    EXPECT_NE(traced().find(std::string("==> Throw at ") + c.source + " "), std::string::npos) << traced();
    // The failed table is not added; the one before it stays.
    EXPECT_EQ(fresh.tablecount, 1);
    EXPECT_STREQ(fresh.tables[0]->name, "GOOD");
    EXPECT_EQ(fresh.tables[1], nullptr);
    // fresh ends with this round, so the global must go back to the fixture's state first.
    compilerstate = &state;
  }
}

// T0 to T99 fill the 100 places and T100 fails. Each table holds its own number, so the value 99
// in the last place shows that the earlier ones were built in order.
TEST_F(Tables, TheHundredAndFirstTableIsTooMany) {
  for (int i = 0; i < 101; ++i) data(table(("T" + std::to_string(i)).c_str(), 1), std::to_string(i).c_str());
  EXPECT_EQ(build(), COMPERR_HANDLED);
  EXPECT_EQ(state.tablecount, COMPILE_MAXTABLES);
  EXPECT_DOUBLE_EQ(state.tables[99]->at(0), 99);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Compile error -- table T100\nToo many of this item");
  // The handled code itself is thrown without a trace of its own.
  EXPECT_EQ(traced().find("==> Throw at hierarchy "), traced().rfind("==> Throw at "));
}

// Both DB tables are built, and the first one wins the lookup; Freq at index 2 shows that the
// second still takes a place. A null name gives null, but an unknown one throws, and unlike tag
// keywords the name must match in case.
TEST_F(Tables, FindtableByExactName) {
  data(table("DB", 1), "1");
  data(table("DB", 1), "2");
  data(table("Freq", 1), "3");
  ASSERT_EQ(build(), -1);
  EXPECT_EQ(findtable(state, nullptr), nullptr);
  EXPECT_EQ(findtable(state, "DB"), state.tables[0]);
  EXPECT_EQ(findtable(state, "Freq"), state.tables[2]);
  capture.clear();
  int code = -1;
  try {
    findtable(state, "FREQ");
  } catch (PROTOCOMPERR thrown) {
    code = thrown;
  }
  EXPECT_EQ(code, COMPERR_UNDEFINED);
  EXPECT_EQ(traced().find("==> Throw at hierarchy "), 0u) << traced();
}

TEST_F(Tables, OnlyTablesDirectlyInTopLevelMappingsAreBuilt) {
  TREEITEM* hierarchy = add(state.rootitem, TAG_HIERARCHY);
  TREEITEM* section = add(hierarchy, TAG_SECTION, "S");
  // As a table, a count of 0 would fail with COMPERR_TOOSHORT.
  section->attributes[ATTR_COUNT].integer = 0;  // not a table: never checked
  data(table("ONE", 1), "1");
  ASSERT_EQ(build(), -1);
  EXPECT_EQ(state.tablecount, 1);
}

// Description files read by the tag reader, then built.
struct Tablefiles : Tables {
  // Returns void because ASSERT_TRUE needs that. The file's items go behind the empty MAPPINGS
  // from SetUp, which holds no table and so does not shift the indices.
  void read(const char* file) {
    FILESOURCE source;
    ASSERT_TRUE(source.open((std::string(KVX_TEST_DATA) + "/" + file).c_str()));
    // SetUp leaves the context unset, as trees built by hand do without it; it has to be in place
    // before parsing.
    state.rootitem->context = &state;
    state.rootitem->parsebody(source, 1u << TAG_CONTAINER);
  }
};

TEST_F(Tablefiles, EntriesFromADescriptionFile) {
  read("valuetable_entries.xmc");
  ASSERT_EQ(build(), -1) << traced();
  ASSERT_EQ(state.tablecount, 2);
  EXPECT_EQ(values(0), (std::vector<double>{-10, -5, 0, 5, 10}));
  EXPECT_EQ(values(1), (std::vector<double>{0, 5, -10}));
  EXPECT_EQ(findtable(state, "IDX"), state.tables[1]);
}

// The first table fails, so unlike the cases with GOOD in front nothing has been added and the
// count stays 0.
TEST_F(Tablefiles, ForwardTableReferenceIsUndefined) {
  read("valuetable_forward.xmc");
  EXPECT_EQ(build(), COMPERR_HANDLED);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Compile error -- table FIRST\nUndefined item");
  EXPECT_EQ(state.tablecount, 0);
}

}  // namespace
