/*
 * Prints the object dictionary as an indented tree, taking depth from the parent links and nesting
 * from the row order, so a parent must come before its children and each subtree must be one
 * unbroken run. An optional first pass marks the rows the engine may write and their ancestors;
 * the second prints the marked rows, closing levels as the depth falls. The file variant opens the
 * output, runs the same dump and returns whether writing succeeded.
 */
#include "core/hierdump.h"

#include <string>
#include <vector>

namespace {

// Also ends a walk over parent links that form a loop.
constexpr int maxsteps = 100;

// Ancestors below the root, walking at most maxsteps parent links.
int depthof(std::span<const OBJTYPE> rows, size_t type) {
  // A type directly under the root gets 0; one whose parent is such a type gets 1.
  int depth = 0;
  size_t t = static_cast<size_t>(rows[type].parent);
  while (t != 0 && t < rows.size() && depth < maxsteps) {
    ++depth;
    t = static_cast<size_t>(rows[t].parent);
  }
  return depth;
}

void closeline(FILE* out, int depth) {
  std::string line(static_cast<size_t>(3 * depth), ' ');
  line += "}\n";
  std::fputs(line.c_str(), out);
}

}  // namespace

void dumphierarchycsv(FILE* out, bool enginewritableonly, std::span<const OBJTYPE> rows) {
  if (out == nullptr) return;
  std::fputs("controller,acronym,descr\n", out);

  std::vector<bool> marked(rows.size(), !enginewritableonly);
  if (enginewritableonly) {
    for (size_t t = 1; t < rows.size(); ++t) {
      if (!(rows[t].flags & OBJFLAG_ENGINEWRITE)) continue;
      size_t a = t;
      for (int step = 0; a != 0 && a < rows.size() && step < maxsteps; ++step) {
        marked[a] = true;
        a = static_cast<size_t>(rows[a].parent);
      }
    }
  }

  int current = 0;
  std::vector<int> levelparent(maxsteps + 2, 0);
  for (size_t t = 1; t < rows.size(); ++t) {
    if (!marked[t]) continue;
    const OBJTYPE& row = rows[t];
    int depth = depthof(rows, t);
    if (depth > current) {
      if (depth > current + 1) {
        std::fputs("Depth increases by more than one !!!\n", out);
        return;
      }
      // The first row of a newly opened level sets the parent that later rows at this level must
      // share.
      levelparent[static_cast<size_t>(depth)] = row.parent;
      current = depth;
    }
    while (depth < current) {
      --current;
      closeline(out, current);
      if (current == depth) std::fputs("\n", out);
    }
    if (current > 0 && row.parent != levelparent[static_cast<size_t>(current)]) {
      std::fputs("Object has wrong parent !!!\n", out);
      return;
    }
    std::string line(static_cast<size_t>(3 * depth), ' ');
    line += row.keyword;
    if (row.children > 0) line += " {";
    line += ", ";
    line += row.acronym;
    if (row.flags & OBJFLAG_NUMBERED) line += "*";
    line += ", ";
    line += row.description;
    line += "\n";
    std::fputs(line.c_str(), out);
  }
  while (current > 0) {
    --current;
    closeline(out, current);
  }
}

void dumphierarchycsv(FILE* out, bool enginewritableonly) {
  dumphierarchycsv(out, enginewritableonly, objtypes());
}

bool dumphierarchyfile(bool enginewritableonly) {
  FILE* out = std::fopen(HIERARCHY_DUMP_FILE, "wb");
  if (out == nullptr) return false;
  dumphierarchycsv(out, enginewritableonly);
  bool ok = !std::ferror(out);
  // Closing flushes buffered output, so a full disk may show only here.
  if (std::fclose(out) != 0) ok = false;
  return ok;
}
