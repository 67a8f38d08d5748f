// The parameter file: its layout (golden bytes of a whole file), reading with every error
// text, loading with the file-name rules and saving with the customise rule and the
// rotation that keeps a .cfg at every moment.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/parmdlg.h"
#include "app/parmlist.h"
#include "app/parmtable.h"
#include "app/riffstream.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "platform/msgbox.h"
#include "platform/pathmap.h"
#include "tests/parms/parmfixture.h"

namespace fs = std::filesystem;

namespace {

const fs::path DATA = KVX_TEST_DATA;

std::string readtext(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The bytes the table writes.
std::vector<uint8_t> written(PARMTABLE& table) {
  FILE* f = std::tmpfile();
  table.readwrite(f, true);
  std::vector<uint8_t> b(size_t(ftell(f)));
  rewind(f);
  EXPECT_EQ(fread(b.data(), 1, b.size(), f), b.size());
  std::fclose(f);
  return b;
}

// Reads bytes into the table; the error text, "" for a clean read, "Read error" for a
// failed read.
std::string readbytes(PARMTABLE& table, const std::vector<uint8_t>& bytes) {
  FILE* f = std::tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  std::string text;
  try {
    table.readwrite(f, false);
  } catch (const RIFFERROR& e) {
    text = e.text;
  } catch (const RIFFIOERROR&) {
    text = "Read error";
  }
  std::fclose(f);
  return text;
}

// A whole file: the form chunk around one data chunk around the parameter chunks.
std::vector<uint8_t> parmfile(const std::vector<uint8_t>& parameters) {
  return chunk("TESK", chunk("data", parameters));
}

uint32_t uint32at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

std::vector<std::string> boxes;
std::vector<std::string> captions;
int box(const char* text, const char* caption, unsigned) {
  boxes.emplace_back(text);
  captions.emplace_back(caption);
  return 1;
}

class PARMFILE : public PARMFOLDER {
 protected:
  void SetUp() override {
    PARMFOLDER::SetUp();
    boxes.clear();
    captions.clear();
    plat::setmessageboxhook(box);
  }
  // Writes the current values to cfg/<name>.
  void writecfg(const char* name) {
    PARMTABLE t(PARMFORMTAG, parmrows, PARMROWS);
    writebytes(root / "cfg" / name, written(t));
  }
  PARMTABLE table{PARMFORMTAG, parmrows, PARMROWS};
  PARMDLGCORE dialog{"Korvo A/V Console", "THU", PARMFORMTAG, parmrows, PARMROWS};
};

TEST_F(PARMFILE, AWholeFileHasTheFormChunkTheDataChunkAndOneChunkPerRowInTableOrder) {
  std::string error;
  ASSERT_TRUE(readparmlist(table, readtext(DATA / "golden.txt"), error)) << error;
  const std::vector<uint8_t> b = written(table);
  EXPECT_EQ(b, bytesof(DATA / "golden.cfg"));

  // The layout read independently of the reader.
  ASSERT_GE(b.size(), 16u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "TESK");
  EXPECT_EQ(uint32at(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "data");
  EXPECT_EQ(uint32at(b, 12), b.size() - 16);
  // The payloads of the rows the list sets.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> expected = {
      {"C001", {'D', 'e', 'm', 'o', ' ', 'T', 'H', 'U'}},
      {"E016", le32(2)},
      {"E041", le32(1)},
      {"G019", {14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"A06F", {192, 168, 1, 1}},
      {"j071", {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0}},
      {"i057", le32(40)},
      {"l014", {1}},
  };
  size_t at = 16;
  for (int i = 0; i < PARMROWS; i++) {
    const CONFIGPARM& r = parmrows[i];
    char tag[8];
    std::snprintf(tag, sizeof tag, "%c%3.3X", PARMLETTERS[r.type], r.accession);
    ASSERT_LE(at + 8, b.size());
    EXPECT_EQ(std::string(b.begin() + long(at), b.begin() + long(at) + 4), tag) << i;
    const uint32_t length = uint32at(b, at + 4);
    if (r.type != PTYPE_STRING) {
      EXPECT_EQ(int(length), parmwidth(r.type)) << tag;
    }
    const std::vector<uint8_t> payload(b.begin() + long(at) + 8, b.begin() + long(at) + 8 + length);
    for (const auto& [which, bytes] : expected) {
      if (which == tag) {
        EXPECT_EQ(payload, bytes) << tag;
      }
    }
    at += 8 + length;
  }
  EXPECT_EQ(at, b.size());

  // And it reads back into fresh values.
  resetglobalstate();
  EXPECT_EQ(readbytes(table, b), "");
  EXPECT_STREQ(editedconfig.comment, "Demo THU");
  EXPECT_EQ(editedconfig.model, 2);
  EXPECT_EQ(editedconfig.engineguid, ENGINEGUID{14});
  EXPECT_EQ(consoleoptions.dawmac, 187723572702975LL);
  EXPECT_EQ(consoleoptions.meterred, 40);
  EXPECT_EQ(editedconfig.makelogfile, 1);
}

TEST_F(PARMFILE, MalformedFilesFailWithTheirText) {
  struct CASE {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  const std::vector<uint8_t> logfile = chunk("l014", {1});
  const CASE cases[] = {
      {"empty", {}, "Header error"},
      {"four bytes", {'T', 'E', 'S', 'K'}, "Header error"},
      {"a data chunk ending inside a header", parmfile({'l', '0', '1', '4', 1, 0}),
       "Count error 1"},
      {"a payload reaching past its chunk (a 4 GB string)",
       parmfile(joined({{'C', '0', '0', '1'}, le32(0xFFFFFFF0u), {'a', 'b', 'c'}})),
       "Count error 1"},
      {"a form chunk reaching past the file",
       joined({{'T', 'E', 'S', 'K'}, le32(1000), chunk("data", logfile)}), "Count error 1"},
      {"a tag that is not printable",
       parmfile(chunk("l\x01"
                      "14",
                      {1})),
       "Invalid tag"},
      {"a known row with another length", parmfile(chunk("E016", {2, 0})), "Bad data size"},
      {"a heading with a length", parmfile(chunk("F000", {1, 2, 3})), ""},
      {"a file of another kind", chunk("RIFF", chunk("data", chunk("E016", {2, 0}))), ""},
      {"a text file, its first header reaching past its end",
       {'C', 'o', 'm', 'm', 'e', 'n', 't', ' ', 'h', 'i', '\n'}, ""},
      {"a file of another kind cut short",
       joined({{'R', 'I', 'F', 'F'}, le32(1000), chunk("data", logfile)}), ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readbytes(table, c.bytes), c.text);
  }
  // The logfile chunk of the files above lies in a file of another kind or past an error.
  EXPECT_EQ(editedconfig.makelogfile, 0);
}

TEST_F(PARMFILE, ChunksTheTableDoesNotKnowArePassedOver) {
  editedconfig.model = 1;
  const std::vector<uint8_t> bytes =
      chunk("TESK", joined({chunk("junk", {1, 2, 3, 4, 5}),
                            chunk("data", joined({chunk("i016", le32(2)),  // 22 is a Selection
                                                  chunk("u999", le32(7)),  // no such row
                                                  chunk("F000", {9, 9}),   // a heading's bytes
                                                  chunk("l014", {1}), chunk("C001", {'h', 'i'})})),
                            chunk("data", chunk("E041", le32(2)))}));
  EXPECT_EQ(readbytes(table, bytes), "");
  EXPECT_EQ(editedconfig.model, 1);
  EXPECT_EQ(editedconfig.makelogfile, 1);
  EXPECT_STREQ(editedconfig.comment, "hi");
  EXPECT_EQ(editedconfig.recordertype, 2);  // a second data chunk is read too
}

TEST_F(PARMFILE, ValuesReadBeforeAnErrorStay) {
  EXPECT_EQ(readbytes(table, parmfile(joined({chunk("l014", {1}), chunk("E016", {2, 0})}))),
            "Bad data size");
  EXPECT_EQ(editedconfig.makelogfile, 1);
}

TEST(RiffStream, TooDeepAndShortReads) {
  std::vector<uint8_t> nested;
  for (int i = 0; i < 20; i++) nested = chunk("AAAA", nested);
  FILE* f = std::tmpfile();
  fwrite(nested.data(), 1, nested.size(), f);
  rewind(f);
  RIFFSTREAM s;
  s.beginread(f);
  int entered = 0;
  try {
    while (s.descend("AAAA")) {
      entered++;
      ASSERT_GE(s.next(), 0);
    }
    ADD_FAILURE() << "no error";
  } catch (const RIFFERROR& e) {
    EXPECT_STREQ(e.text, "Too nested");
  }
  EXPECT_EQ(entered, 19);
  // A payload read past the file's end is the file's read error.
  rewind(f);
  s.beginread(f);
  EXPECT_THROW(s.readstring(1000), RIFFIOERROR);
  std::fclose(f);
}

TEST_F(PARMFILE, LoadFindsTheFileByTheNameRules) {
  editedconfig.model = 2;
  writecfg("default thu.cfg");  // found without regard to case
  editedconfig.model = 1;
  writecfg("Other.cfg");
  editedconfig.model = 0;
  writecfg("Named.cfg");
  editedconfig.model = 7;

  std::string error;
  EXPECT_TRUE(dialog.load("", &error)) << error;  // no FNAME: "Default THU"
  EXPECT_EQ(dialog.filename(), "Default THU");
  EXPECT_EQ(editedconfig.model, 2);

  ASSERT_TRUE(writeprofilestring("PARMCONFIG", "FNAME", "Other.cfg"));
  EXPECT_TRUE(dialog.load(nullptr, &error)) << error;
  EXPECT_EQ(dialog.filename(), "Other.cfg");
  EXPECT_EQ(editedconfig.model, 1);

  EXPECT_TRUE(dialog.load("Named", &error)) << error;  // ".cfg" appended to the path only
  EXPECT_EQ(dialog.filename(), "Named");
  EXPECT_EQ(editedconfig.model, 0);

  EXPECT_FALSE(dialog.load("Missing", &error));
  EXPECT_EQ(error, "cfg/Missing.cfg\nCan't open");
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(dialog.load("Missing.txt", nullptr));  // no error text: a box
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "cfg/Missing.txt\nCan't open");
  EXPECT_EQ(captions[0], "Korvo A/V Console");
}

TEST_F(PARMFILE, LoadReportsTheReasonWithThePath) {
  writebytes(root / "cfg" / "Default THU.cfg", parmfile(chunk("E016", {2, 0})));
  std::string error;
  EXPECT_FALSE(dialog.load("", &error));
  EXPECT_EQ(error, "cfg/Default THU.cfg\nBad data size");
  fs::remove(root / "cfg" / "Default THU.cfg");
  fs::create_directory(root / "cfg" / "Default THU.cfg");  // opens, but cannot be read
  EXPECT_FALSE(dialog.load("", &error));
  EXPECT_EQ(error, "cfg/Default THU.cfg\nRead error");
}

TEST_F(PARMFILE, ANameWithAFolderIsNeverOpenedOrWritten) {
  editedconfig.model = 2;
  writebytes(root / "outside.cfg", written(table));
  editedconfig.model = 0;
  std::string error;
  // (the path is shown as this machine writes it)
  for (const char* name : {"..\\outside.cfg", "../outside.cfg"}) {
    EXPECT_FALSE(dialog.load(name, &error)) << name;
    EXPECT_EQ(error, "cfg/../outside.cfg\nCan't open");
    EXPECT_FALSE(dialog.save(false)) << name;
  }
  EXPECT_EQ(editedconfig.model, 0);
  EXPECT_STREQ(readprofilestring("PARMCONFIG", "FNAME"), "") << "no file was saved";
  EXPECT_FALSE(fs::exists(root / "outside.cfx"));
  EXPECT_FALSE(fs::exists(root / "outside.cfb"));
}

TEST_F(PARMFILE, SavingADefaultConfigurationWritesTheCustomOneAndKeepsItsBackup) {
  editedconfig.model = 1;
  writecfg("Custom THU.cfg");
  writecfg("Default THU.cfg");
  std::string error;
  ASSERT_TRUE(dialog.load("", &error)) << error;
  struct stat before {};
  ASSERT_EQ(::stat((root / "cfg" / "Custom THU.cfg").c_str(), &before), 0);

  editedconfig.model = 2;
  EXPECT_TRUE(dialog.save(true));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dialog.filename(), "Custom THU.cfg");
  EXPECT_STREQ(readprofilestring("PARMCONFIG", "FNAME"), "Custom THU.cfg");
  // The previous Custom THU.cfg is the backup, by a second name for the same file.
  struct stat backup {};
  ASSERT_EQ(::stat((root / "cfg" / "Custom THU.cfb").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_ino, before.st_ino);
  EXPECT_FALSE(fs::exists(root / "cfg" / "Custom THU.cfx"));
  EXPECT_FALSE(fs::exists(root / "cfg" / "Custom THU.cfb.cfx"));

  editedconfig.model = 0;
  ASSERT_TRUE(dialog.load("", &error)) << error;  // FNAME: the custom file
  EXPECT_EQ(editedconfig.model, 2);
  ASSERT_TRUE(dialog.load("Custom THU.cfb", &error)) << error;
  EXPECT_EQ(editedconfig.model, 1);
  // The factory file was not touched.
  ASSERT_TRUE(dialog.load("Default THU", &error)) << error;
  EXPECT_EQ(editedconfig.model, 1);
}

TEST_F(PARMFILE, TheCustomiseRule) {
  struct CASE {
    const char* name;
    bool customise;
    const char* saved;
  };
  const CASE cases[] = {
      {"Default THU", true, "Custom THU.cfg"},       {"default thu.cfg", true, "Custom thu.cfg"},
      {"Default THU.cfg", false, "Default THU.cfg"}, {"Defaults.cfg", true, "Defaults.cfg"},
      {"Mine.v2.cfg", true, "Mine.v2.cfg"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    writecfg((std::string(c.name) + (std::strchr(c.name, '.') ? "" : ".cfg")).c_str());
    std::string error;
    ASSERT_TRUE(dialog.load(c.name, &error)) << error;
    EXPECT_TRUE(dialog.save(c.customise));
    EXPECT_EQ(dialog.filename(), c.saved);
    // Found as the original file system finds it: without regard to case.
    EXPECT_TRUE(fs::exists(plat::mappath(std::string("cfg\\") + c.saved)));
  }
  // Nothing to save under an empty name.
  PARMDLGCORE fresh("t", "THU", PARMFORMTAG, parmrows, PARMROWS);
  EXPECT_TRUE(fresh.save(true));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PARMFILE, AFailedSaveAnswersFalseAndLeavesTheConfiguration) {
  editedconfig.model = 1;
  writecfg("Custom THU.cfg");
  const std::vector<uint8_t> before = bytesof(root / "cfg" / "Custom THU.cfg");
  std::string error;
  ASSERT_TRUE(dialog.load("Custom THU.cfg", &error)) << error;
  editedconfig.model = 2;

  // The temporary file cannot be created.
  fs::create_directory(root / "cfg" / "Custom THU.cfx");
  EXPECT_FALSE(dialog.save(true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Saving: Can't write configuration file\ncfg/Custom THU.cfg");
  EXPECT_EQ(captions[0], "Korvo A/V Console");
  fs::remove(root / "cfg" / "Custom THU.cfx");

  // The temporary file cannot be written whole (a full disk).
  fs::create_symlink("/dev/full", root / "cfg" / "Custom THU.cfx");
  EXPECT_FALSE(dialog.save(true));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Error writing cfg/Custom THU.cfg");
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "cfg" / "Custom THU.cfx")));
  EXPECT_EQ(bytesof(root / "cfg" / "Custom THU.cfg"), before);
  EXPECT_FALSE(fs::exists(root / "cfg" / "Custom THU.cfb"));
}

// A customising save onto a full disk leaves the profile naming the file that was loaded,
// so the next start loads it again (not a custom file that was never written).
TEST_F(PARMFILE, AFailedCustomisingSaveLeavesTheProfileOnTheFileThatExists) {
  editedconfig.model = 1;
  writecfg("Default THU.cfg");
  std::string error;
  ASSERT_TRUE(dialog.load("", &error)) << error;
  ASSERT_EQ(dialog.filename(), "Default THU");
  editedconfig.model = 2;
  fs::create_symlink("/dev/full", root / "cfg" / "Custom THU.cfx");
  EXPECT_FALSE(dialog.save(true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error writing cfg/Custom THU.cfg");
  EXPECT_STREQ(readprofilestring("PARMCONFIG", "FNAME"), "");
  EXPECT_FALSE(fs::exists(root / "cfg" / "Custom THU.cfg"));

  editedconfig.model = 0;
  EXPECT_TRUE(dialog.load("", &error)) << error;
  EXPECT_EQ(editedconfig.model, 1);
  // With room on the disk the same save names the custom file.
  editedconfig.model = 2;
  EXPECT_TRUE(dialog.save(true));
  EXPECT_STREQ(readprofilestring("PARMCONFIG", "FNAME"), "Custom THU.cfg");
}

}  // namespace
