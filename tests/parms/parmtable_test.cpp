// The configuration-parameter table: its rows and bindings, text to value and back with the
// clamping rules, values as doubles for the settings pages, the sorted-choice cache, list
// positions, range and type texts, and the dialog's single-parameter operations.
#include "app/parmtable.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "app/parmdlg.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "tests/support/freshstate.h"

namespace {

// Finds a row by an exact strcmp, so the embedded newline and the trailing "~" of a description
// must be given as the table has them; the first match wins. ADD_FAILURE does not stop the test,
// so after a miss the caller goes on with -1, an index getdouble answers with 0.0.
int rowof(const PARMTABLE& t, const char* description) {
  for (int i = 0; i < t.count(); i++)
    if (std::strcmp(t.row(i).description, description) == 0) return i;
  ADD_FAILURE() << "no row " << description;
  return -1;
}

// Not a pure read: formatting a choice above its maximum also writes the maximum back to the bound
// variable, so the order of this call and a check of the variable matters.
std::string formatted(PARMTABLE& t, int row) {
  char text[PARMTEXTSIZE];
  t.formatvalue(row, text);
  return text;
}

// Takes the address in network byte order, as inet_addr returns it. inet_ntoa writes to a static
// buffer, and the std::string result copies the text before a later call overwrites it.
std::string ipof(uint32_t address) {
  in_addr a{address};
  return inet_ntoa(a);
}

// The table holds bindings to the global configuration and options, not values of its own. The
// tests therefore set a global and read it through the table, or the reverse, and need the fresh
// globals of the base class.
class PARMTABLETEST : public FRESHSTATE {
 protected:
  PARMTABLE table{PARMFORMTAG, parmrows, PARMROWS};
};

TEST_F(PARMTABLETEST, EveryRowIsBoundToAVariableOfItsTypesWidth) {
  ASSERT_EQ(table.count(), 72);
  EXPECT_TRUE(accessionunique(parmrows, PARMROWS));
  int headings = 0;
  for (int i = 0; i < PARMROWS; i++) {
    const CONFIGPARM& r = parmrows[i];
    SCOPED_TRACE(r.description);
    // Fatal on purpose: the type picks the width and the further checks below, which mean nothing
    // for a type out of range.
    ASSERT_TRUE(r.type >= 0 && r.type < PARMTYPES);
    // A heading carries no value, so it has index 0 and no variable, and the width and page checks
    // are skipped for it.
    if (r.type == PTYPE_HEADING) {
      headings++;
      EXPECT_EQ(r.accession, 0u);
      EXPECT_EQ(r.field.field, nullptr);
      continue;
    }
    // The index becomes three hex digits of the row's chunk tag in a parameter file, so it has to
    // fit them: 4094 is FFE. Zero is left to the headings.
    EXPECT_GE(r.accession, 1u);
    EXPECT_LE(r.accession, 4094u);
    ASSERT_NE(r.field.field, nullptr);
    // Ties the size recorded by the binding to the width of the row's type, so that access by type
    // stays inside the variable.
    EXPECT_EQ(int(r.field.size), parmwidth(r.type));
    EXPECT_GE(r.page, 0);
    EXPECT_LE(r.page, 6);
    if (r.type == PTYPE_SELECT) {
      EXPECT_NE(r.names, nullptr);
    }
    // Compares addresses, not contents: the row must use the shared engine table itself, not a
    // copy.
    if (r.type == PTYPE_GUID) {
      EXPECT_EQ(r.entries, enginetable.data());
    }
  }
  EXPECT_EQ(headings, 10);
  // The rows the configuration values hold, the rest are options.
  EXPECT_EQ(table.row(rowof(table, "Comment")).field.field, &editedconfig.comment);
  EXPECT_EQ(table.row(rowof(table, "Engine type~")).field.field, &editedconfig.engineguid);
  EXPECT_EQ(table.row(rowof(table, "Debug: make log file~")).field.field,
            &editedconfig.makelogfile);
  EXPECT_EQ(table.row(rowof(table, "Meter drop time \n(msec per step)")).field.field,
            &consoleoptions.meterdrop);
}

// Only indexes above zero are compared. 25, 0, 0 passes, while 25, 25, 0 fails.
TEST(ParmTable, AccessionIndexesAboveZeroMustBeUnique) {
  CONFIGPARM rows[3] = {};
  rows[0].accession = 25;
  rows[1].accession = 0;
  rows[2].accession = 0;
  EXPECT_TRUE(accessionunique(rows, 3)) << "two headings share index 0";
  rows[1].accession = 25;
  EXPECT_FALSE(accessionunique(rows, 3));
}

TEST_F(PARMTABLETEST, TextToValueByType) {
  struct CASE {
    const char* description;
    const char* text;
    const char* shown;
  };
  // The order counts, because the cases share the globals and the checks after the loop see the
  // last value stored in a row. Numbers are read first and limited afterwards: "2000" becomes 100,
  // "abc" reads as 0 and rises to 8, and "-1" in an unsigned row wraps to a huge value and falls
  // to 60. The physical address is limited to 48 bits, so 281474976710656, which is 2^48, loses
  // one.
  const CASE cases[] = {
      {"Model Number~", "TOLMAR 2", "Tolmar 24"},  // a prefix without regard to case
      {"Model Number~", "Tolmar 16", "Tolmar 16"},
      {"Model Number~", "Zembo 8", "Tolmar 08"},  // beyond the maximum: no match, choice 0
      {"Model Number~", "", "Tolmar 08"},         // the row's minimum
      {"Display fader dB on VFD", "under", "Under Name"},
      {"Meter drop time \n(msec per step)", "2000", "100"},
      {"Meter drop time \n(msec per step)", "3", "8"},
      {"Meter drop time \n(msec per step)", "  +42xyz", "42"},
      {"Meter drop time \n(msec per step)", "abc", "8"},
      {"Autosave time \n(minutes, if non-zero)", "-1", "60"},  // unsigned
      {"LED meters red position", "-7", "0"},
      {"LED meters red position", "99999999999", "52"},
      {"Hide mouse cursor", "yes", "FALSE"},
      {"Hide mouse cursor", "t", "TRUE"},
      {"Chosen DAW physical address", "281474976710656", "281474976710655"},
      {"Chosen DAW physical address", "-5", "0"},
      {"Chosen DAW IP address", "192.168.1.1", "192.168.1.1"},
      {"Chosen DAW IP address", "no address", "255.255.255.255"},
      {"Engine type~", "Tolmar + Pro", "Tolmar + Pro Tools (HUI)"},
      {"Engine type~", "COM Engine Server", "COM Engine Server"},
      {"Comment", "0123456789012345678901234567890123456789012345678901234",
       "01234567890123456789012345678901234567890123456789"},  // cut to 50
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.description) + " <- \"" + c.text + "\"");
    const int row = rowof(table, c.description);
    table.parse(row, c.text);
    EXPECT_EQ(formatted(table, row), c.shown);
    char normal[PARMTEXTSIZE];
    // Normalising gives the shown text straight from the input, and it must agree with storing the
    // text and formatting the variable.
    table.normalise(row, c.text, normal);
    EXPECT_STREQ(normal, c.shown);
  }
  // Left by the last engine case, "COM Engine Server"; the cursor option below was likewise set
  // last by "t".
  EXPECT_EQ(editedconfig.engineguid.data1, 19u);
  EXPECT_EQ(consoleoptions.hidecursor, 1);
}

TEST_F(PARMTABLETEST, AChoiceBeyondTheMaximumIsShownAndStoredAsTheMaximum) {
  // The maximum is 2, so formatting shows choice 2 and also replaces the 5 in the configuration.
  editedconfig.model = 5;
  EXPECT_EQ(formatted(table, rowof(table, "Model Number~")), "Tolmar 24");
  EXPECT_EQ(editedconfig.model, 2);
  editedconfig.model = -1;  // taken as unsigned: beyond too
  EXPECT_EQ(formatted(table, rowof(table, "Model Number~")), "Tolmar 24");
  // An engine GUID of no entry shows entry 0.
  editedconfig.engineguid = ENGINEGUID{1234, 1, 2, {3}};
  EXPECT_EQ(formatted(table, rowof(table, "Engine type~")), "Logic Pro");
}

// For choices the double is the position among the alphabetically sorted names, not the stored
// number. The fader and model names are already in order, so there the two agree; the engine types
// show the difference.
TEST_F(PARMTABLETEST, ValuesAsDoublesForTheSettingsPages) {
  const int faderdb = rowof(table, "Display fader dB on VFD");
  consoleoptions.vfdfaderdb = 1;
  EXPECT_EQ(table.getdouble(faderdb), 1.0);  // "Off", "Replace Name", "Under Name"
  editedconfig.model = 2;
  EXPECT_EQ(table.getdouble(rowof(table, "Model Number~")), 2.0);
  // Engine types in alphabetical order: "COM Engine Server" comes first, "D-Mix" second.
  editedconfig.engineguid = ENGINEGUID{10};
  EXPECT_EQ(table.getdouble(rowof(table, "Engine type~")), 1.0);
  editedconfig.engineguid = ENGINEGUID{19};
  EXPECT_EQ(table.getdouble(rowof(table, "Engine type~")), 0.0);

  // The four octets travel as one unsigned 32-bit number in network byte order, which a double
  // holds exactly.
  consoleoptions.dawip = inet_addr("192.168.1.1");
  EXPECT_EQ(table.getdouble(rowof(table, "Chosen DAW IP address")),
            double(inet_addr("192.168.1.1")));
  // Above 2147483647, so a signed read would turn negative. It is also far above the row's maximum
  // of 60: reading as a double does not clamp, and neither does the -3 below.
  consoleoptions.autosave = 4000000000u;
  EXPECT_EQ(table.getdouble(rowof(table, "Autosave time \n(minutes, if non-zero)")), 4e9);
  consoleoptions.meterred = -3;
  EXPECT_EQ(table.getdouble(rowof(table, "LED meters red position")), -3.0);
  // Any non-zero byte counts as on and reads as 1.0, not as 7.
  consoleoptions.hidecursor = 7;
  EXPECT_EQ(table.getdouble(rowof(table, "Hide mouse cursor")), 1.0);
  // A string has no numeric value and reads as 0.0, the same answer as a heading or an index
  // outside the table.
  EXPECT_EQ(table.getdouble(rowof(table, "Comment")), 0.0);
  EXPECT_EQ(table.getdouble(7), 0.0);  // a heading
  EXPECT_EQ(table.getdouble(72), 0.0);
  EXPECT_EQ(table.getdouble(-1), 0.0);
}

TEST_F(PARMTABLETEST, StoringDoubles) {
  const int faderdb = rowof(table, "Display fader dB on VFD");
  table.setdouble(faderdb, 7.0, 0);  // sorted position limited to 2: "Under Name"
  EXPECT_EQ(consoleoptions.vfdfaderdb, 2);
  table.setdouble(faderdb, -3.0, 0);
  EXPECT_EQ(consoleoptions.vfdfaderdb, 0);

  const int engine = rowof(table, "Engine type~");
  table.setdouble(engine, 1.0, 0);  // "D-Mix"
  EXPECT_EQ(editedconfig.engineguid, ENGINEGUID{10});

  const int daw = rowof(table, "Chosen DAW IP address");
  consoleoptions.dawip = inet_addr("192.168.1.1");
  // The third argument picks the octet, counted from the left: 3 replaces the last one, 0 the
  // first. The other three octets keep their values.
  table.setdouble(daw, 10.0, 3);
  EXPECT_EQ(ipof(consoleoptions.dawip), "192.168.1.10");
  table.setdouble(daw, 7.0, 0);
  EXPECT_EQ(ipof(consoleoptions.dawip), "7.168.1.10");
  table.setdouble(daw, 99.0, 4);  // no such octet
  EXPECT_EQ(ipof(consoleoptions.dawip), "7.168.1.10");

  // Truncated toward zero, not clamped.
  table.setdouble(rowof(table, "Meter drop time \n(msec per step)"), 1234.9, 0);
  EXPECT_EQ(consoleoptions.meterdrop, 1234);
  // Rounding down would give -3; truncation gives -2, which is stored although the row's minimum
  // is 0.
  table.setdouble(rowof(table, "LED meters red position"), -2.7, 0);
  EXPECT_EQ(consoleoptions.meterred, -2);
  // 2^48 - 1 is below 2^53, so the double carries the address without loss.
  table.setdouble(rowof(table, "Chosen DAW physical address"), 281474976710655.0, 0);
  EXPECT_EQ(consoleoptions.dawmac, 281474976710655LL);
  editedconfig.comment = "kept";
  // A string row ignores a double, so a settings page cannot overwrite the comment this way.
  table.setdouble(rowof(table, "Comment"), 5.0, 0);
  EXPECT_STREQ(editedconfig.comment, "kept");
}

TEST_F(PARMTABLETEST, SortedChoicesFollowTheNamesWithoutRegardToCase) {
  CONFIGPARM r;
  static int32_t choice = 0;
  static const char* const names[] = {"beta", "Alpha", "gamma", "ALPHA2"};
  r.field = bindfield(choice);
  r.description = "choice";
  r.type = PTYPE_SELECT;
  r.maximum = 3;
  r.names = names;
  PARMTABLE t("TESK", &r, 1);
  // Indexed by sorted position, giving the stored choice: position 1 is "ALPHA2", which is
  // names[3]. A case-sensitive sort would put "ALPHA2" before "Alpha" and give 3, 1, 0, 2.
  const int expected[] = {1, 3, 0, 2};  // Alpha, ALPHA2, beta, gamma
  for (int k = 0; k < 4; k++) {
    t.setdouble(0, k, 0);
    EXPECT_EQ(choice, expected[k]) << k;
    // Reading has to invert the mapping just used for storing, so a position survives the round
    // trip.
    EXPECT_EQ(t.getdouble(0), double(k));
  }
}

TEST(ParmTable, AnAtomicOptionIsReadAndWrittenLikeAPlainOne) {
  static ATOMICFIELD<uint8_t> flag{0};
  static std::atomic<int32_t> number{5};
  CONFIGPARM rows[2];
  rows[0].accession = 1;
  rows[0].field = bindfield(flag);
  rows[0].type = PTYPE_BOOL;
  rows[1].accession = 2;
  rows[1].field = bindfield(number);
  rows[1].type = PTYPE_INT;
  rows[1].maximum = 10;
  // The binding reports the width of the value inside the atomic, 1 and 4 bytes, as it would for a
  // plain variable.
  EXPECT_EQ(rows[0].field.size, 1u);
  EXPECT_EQ(rows[1].field.size, 4u);
  PARMTABLE t("TESK", rows, 2);
  t.parse(0, "TRUE");
  // Limited to the row's maximum of 10 on the way in, so the atomic never receives 77 as its final
  // value.
  t.parse(1, "77");
  EXPECT_EQ(flag.load(), 1);
  EXPECT_EQ(number.load(), 10);
  EXPECT_EQ(t.getdouble(1), 10.0);
  char text[PARMTEXTSIZE];
  t.formatvalue(0, text);
  EXPECT_STREQ(text, "TRUE");
}

TEST_F(PARMTABLETEST, ListPositionsCountOnlyRowsWithADescription) {
  EXPECT_EQ(table.rowatposition(0), 0);
  // Position 71 being row 71 shows that no row of the real table is hidden; a description of a
  // single space still counts as one.
  EXPECT_EQ(table.rowatposition(71), 71);
  EXPECT_EQ(table.rowatposition(72), -1);
  EXPECT_EQ(table.rowatposition(-1), -1);
  CONFIGPARM rows[3];
  rows[0].description = "first";
  rows[1].description = "";  // hidden
  rows[2].description = "third";
  PARMTABLE t("TESK", rows, 3);
  // The hidden row takes no position, so position 1 skips to row 2 and position 2 is past the end.
  EXPECT_EQ(t.rowatposition(1), 2);
  EXPECT_EQ(t.rowatposition(2), -1);
}

TEST_F(PARMTABLETEST, TypeAndRangeTexts) {
  struct CASE {
    const char* description;
    const char* type;
    const char* pagetype;
    const char* range;
  };
  // The page type is the text that parminfo hands out as the type. An IP row shows a single
  // address instead of a low and high pair, and the " " row has no texts at all.
  const CASE cases[] = {
      {"Comment", "String", "String", ""},
      {"Model Number~", "Selection", "List (Active Controls)", "0..2"},
      {"Hide mouse cursor", "Boolean", "On/Off (Active Button)", "TRUE/FALSE"},
      {"HUI delay factor~ \n(msec)", "+ve Integer", "Numeric (Active Controls)", "50..1000"},
      {"LED meters red position", "Integer", "Numeric (Active Controls)", "0..52"},
      {"Chosen DAW physical address", "64bit Integer", "Numeric", "0..281474976710655"},
      {"Engine type~", "GUID", "List (Active Controls)", "0..19"},
      {"Chosen DAW IP address", "IP Address", "IP (Right Knobs)", "255.255.255.255"},
      {" ", "", "", ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.description);
    const int row = rowof(table, c.description);
    EXPECT_STREQ(table.typetext(row), c.type);
    EXPECT_STREQ(table.pagetypetext(row), c.pagetype);
    char range[PARMTEXTSIZE];
    table.rangetext(row, range);
    EXPECT_STREQ(range, c.range);
  }
}

TEST_F(PARMTABLETEST, TheEngineTypeOffersTheRegisteredServers) {
  const int engine = rowof(table, "Engine type~");
  table.setenginemaximum(2);
  // The maximum is 18 plus the number of servers: 2 gives 20, and 1000 would give 1018 but is held
  // at 399.
  EXPECT_EQ(table.row(engine).maximum, 20);
  table.setenginemaximum(0);
  EXPECT_EQ(table.row(engine).maximum, 18);  // "COM Engine Server" is not offered
  table.setenginemaximum(1000);
  EXPECT_EQ(table.row(engine).maximum, 399);
}

TEST_F(PARMTABLETEST, TheDialogsSingleParameterOperations) {
  PARMDLGCORE dialog("caption", "THU", PARMFORMTAG, parmrows, PARMROWS);
  // The "untouched" markers, like the -1 and 99 further down, show that a call with a row outside
  // the table leaves its outputs alone.
  const char* description = "untouched";
  const char* type = "untouched";
  char value[PARMTEXTSIZE] = "untouched";
  // 72 is one past the last row. The row count is returned even then, so a caller can learn the
  // count from a call with any index.
  EXPECT_EQ(dialog.parminfo(72, &description, &type, value), 72);
  EXPECT_STREQ(description, "untouched");
  EXPECT_STREQ(value, "untouched");
  const int drop = rowof(dialog.table(), "Meter drop time \n(msec per step)");
  EXPECT_EQ(dialog.parminfo(drop, &description, &type, value), 72);
  EXPECT_STREQ(description, "Meter drop time \n(msec per step)");
  EXPECT_STREQ(type, "Numeric (Active Controls)");
  EXPECT_STREQ(value, "8");

  const void* field = nullptr;
  int kind = -1;
  double low = -1, high = -1;
  uint32_t flags = 99;
  int page = -1;
  EXPECT_EQ(dialog.getparm(72, &field, &kind, &low, &high, &flags, &page), 0.0);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(field, nullptr);
  EXPECT_EQ(dialog.getparm(drop, &field, &kind, &low, &high, &flags, &page), 8.0);
  EXPECT_EQ(field, &consoleoptions.meterdrop);
  EXPECT_EQ(kind, PTYPE_UINT);
  // The same limits that parsing clamps to, where "3" became 8 and "2000" became 100.
  EXPECT_EQ(low, 8);
  EXPECT_EQ(high, 100);
  EXPECT_EQ(flags, PARMFLAG_TOLMAR | PARMFLAG_ZEMBO);
  EXPECT_EQ(page, 4);  // "Metering"
  dialog.setparm(drop, 100, 0);
  EXPECT_EQ(consoleoptions.meterdrop, 100);
  dialog.setparm(72, 5, 0);  // nothing
}

}  // namespace
