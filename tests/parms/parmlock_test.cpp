// The parameter lock: the settings pages change rows while the dialog reads a parameter
// file and formats the rows, and neither sees the other half done.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "app/parmdlg.h"
#include "app/parmtable.h"
#include "foundation/records.h"
#include "tests/support/freshstate.h"

namespace {

class PARMLOCKMT : public FRESHSTATE {};

TEST_F(PARMLOCKMT, SettingsPagesAndFileReadsTakeTurns) {
  PARMDLGCORE dialog("t", "THU", PARMFORMTAG, parmrows, PARMROWS);
  PARMTABLE& table = dialog.table();
  int drop = -1, comment = -1;
  for (int i = 0; i < table.count(); i++) {
    if (table.row(i).field.field == &consoleoptions.meterdrop) drop = i;
    if (table.row(i).field.field == &editedconfig.comment) comment = i;
  }
  ASSERT_GE(drop, 0);
  ASSERT_GE(comment, 0);
  // A file that sets the meter drop time to 50 and the comment.
  consoleoptions.meterdrop = 50;
  editedconfig.comment = "from the file";
  FILE* file = std::tmpfile();
  table.readwrite(file, true);

  std::atomic<bool> done{false};
  std::thread pages([&] {
    for (int i = 0; !done.load(); i++) {
      dialog.setparm(drop, 8 + i % 90, 0);
      char value[PARMTEXTSIZE];
      dialog.parminfo(comment, nullptr, nullptr, value);
      const double v = dialog.getparm(drop, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      EXPECT_GE(v, 8.0);
      EXPECT_LE(v, 100.0);
    }
  });
  for (int i = 0; i < 300; i++) {
    rewind(file);
    table.readwrite(file, false);
    char value[PARMTEXTSIZE];
    table.formatvalue(comment, value);
    EXPECT_STREQ(value, "from the file");
  }
  done = true;
  pages.join();
  std::fclose(file);
}

}  // namespace
