#include "core/hierdump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/objtype.h"

namespace {

// The dump of `rows` as text, through a temporary file.
std::string dumptext(bool reduced, std::span<const OBJTYPE> rows) {
  FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  dumphierarchycsv(f, reduced, rows);
  std::string text;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// A small derived dictionary: the root, A {B {C}, D}, E.
std::vector<OBJTYPE> smalltable() {
  std::vector<OBJTYPE> rows = {
      {"", 0, " ", 0, 0, "", 0, 0},         {"A", 0, "a", 36, 0x1, "first", 0, 0},
      {"B", 1, "b", 36, 0, "?", 0, 0},       {"C", 2, "c", 1, 0x40, "deep", 0, 0},
      {"D", 1, "Dd", 1, 0, "?", 0, 0},       {"E", 0, "e", 1, 0, "last", 0, 0},
  };
  deriveobjtypes(rows);
  return rows;
}

TEST(Hierdump, FirstLines) {
  auto l = lines(dumptext(false, objtypes()));
  ASSERT_GT(l.size(), 3u);
  EXPECT_EQ(l[0], "controller,acronym,descr");
  EXPECT_EQ(l[1], "WORK {, W, Work Channels");
  EXPECT_EQ(l[2], "   CHAN {, c*, Lap channel strips");
  EXPECT_EQ(l[3], "      BAME, B*, ?");
  EXPECT_EQ(l.back(), "}");
}

TEST(Hierdump, LevelsCloseWithBracesAndABlankLine) {
  auto rows = smalltable();
  EXPECT_EQ(dumptext(false, rows),
            "controller,acronym,descr\n"
            "A {, a*, first\n"
            "   B {, b, ?\n"
            "      C, c, deep\n"
            "   }\n"
            "\n"
            "   D, Dd, ?\n"
            "}\n"
            "\n"
            "E, e, last\n");
}

TEST(Hierdump, OpenLevelsCloseAtTheEndWithoutBlankLines) {
  auto rows = smalltable();
  rows.resize(4);  // the dump ends inside A/B
  deriveobjtypes(rows);
  EXPECT_EQ(dumptext(false, rows),
            "controller,acronym,descr\n"
            "A {, a*, first\n"
            "   B {, b, ?\n"
            "      C, c, deep\n"
            "   }\n"
            "}\n");
}

TEST(Hierdump, ReducedKeepsEngineWritableTypesAndTheirAncestors) {
  auto rows = smalltable();
  EXPECT_EQ(dumptext(true, rows),
            "controller,acronym,descr\n"
            "A {, a*, first\n"
            "   B {, b, ?\n"
            "      C, c, deep\n"
            "   }\n"
            "}\n");

  // The real dictionary: every written type line belongs to a type with 0x40 or an ancestor.
  auto l = lines(dumptext(true, objtypes()));
  EXPECT_EQ(l[0], "controller,acronym,descr");
  EXPECT_EQ(l[1], "SELECT {, S, Selected channel");
  std::string text = dumptext(true, objtypes());
  EXPECT_NE(text.find("\nMIX {, M, Ordinary channel section\n"), std::string::npos);
  EXPECT_EQ(text.find("WORK {"), std::string::npos);
  EXPECT_LT(l.size(), lines(dumptext(false, objtypes())).size());
}

TEST(Hierdump, BadOrderStopsTheDump) {
  auto rows = smalltable();
  // C's parent is B, but B now comes after C: C is two levels deeper than the walk.
  std::vector<OBJTYPE> jump = {rows[0], rows[1], rows[3], rows[2]};
  jump[2].parent = 3;
  jump[3].parent = 1;
  std::string text = dumptext(false, jump);
  EXPECT_EQ(text,
            "controller,acronym,descr\n"
            "A {, a*, first\n"
            "Depth increases by more than one !!!\n");

  // C (below A) comes after B, then D (below B) at C's depth: D names the wrong parent.
  std::vector<OBJTYPE> wrong = {
      {"", 0, " ", 0, 0, "", 0, 0}, {"A", 0, "a", 36, 0, "?", 0, 0}, {"B", 0, "b", 36, 0, "?", 0, 0},
      {"C", 1, "c", 1, 0, "?", 0, 0}, {"D", 2, "d", 1, 0, "?", 0, 0}};
  deriveobjtypes(wrong);
  text = dumptext(false, wrong);
  EXPECT_EQ(text,
            "controller,acronym,descr\n"
            "A {, a, ?\n"
            "B {, b, ?\n"
            "   C, c, ?\n"
            "Object has wrong parent !!!\n");
}

TEST(Hierdump, NoFileWritesNothing) { dumphierarchycsv(nullptr, false); }

}  // namespace
