/*
 * Checks how config text is delivered line by line from files, from memory and from a pending
 * line. readall() drives a FILESOURCE to its end and follows include lines, recording level and
 * line count with each line, so that one comparison covers text, order and file stack. SOURCETEST
 * provides the global compiler state and a temporary folder for plain and scrambled files, and
 * readerror() turns a throw into a code while the source keeps its position. The last tests cover
 * the number generator and the layout of scrambled files.
 */
#include "config/textsource.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/compstate.h"

namespace {

namespace fs = std::filesystem;

const std::string SOURCEDATA = KVX_TEST_DATA;

struct LINE {
  int level;
  int number;
  std::string text;
  bool operator==(const LINE&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LINE& l) {
  return os << "{" << l.level << "," << l.number << ",\"" << l.text << "\"}";
}

// Reads every line, following "#include NAME" lines through the source's include.
std::vector<LINE> readall(FILESOURCE& source, int size = SOURCE_LINESIZE) {
  std::vector<LINE> lines;
  std::vector<char> buf(static_cast<size_t>(size));
  while (source.moreinput() && source.readline(buf.data(), size)) {
    // The level is taken after the read, because readline may first leave a file that has ended:
    // the line after an include belongs to the level below, where the count goes on.
    int lvl = source.level();
    lines.push_back({lvl, source.linecount[lvl], buf.data()});
    if (strncmp(buf.data(), "#include ", 9) == 0) {
      EXPECT_TRUE(source.include(buf.data() + 9));
    }
  }
  return lines;
}

// A compiler state of its own with the configuration folder given, and a temporary folder.
class SOURCETEST : public testing::Test {
 protected:
  void SetUp() override {
    compilerstate = &state;
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/kvxsrcXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    temp = pattern;
  }
  void TearDown() override {
    compilerstate = nullptr;
    fs::remove_all(temp);
  }
  void write(const std::string& name, const std::string& bytes) {
    // Names may hold folders, as "sub/a.xmc" does; those are created first, since ofstream makes
    // none. The unnamed stream is closed at the end of its statement, so the file is complete when
    // a source opens it.
    fs::create_directories(fs::path(temp + "/" + name).parent_path());
    std::ofstream(temp + "/" + name, std::ios::binary) << bytes;
  }
  void writescrambled(const std::string& name, const std::string& text, uint32_t seed) {
    std::string bytes;
    scrambletext(text.data(), text.size(), seed, bytes);
    write(name, bytes);
  }
  // The error code thrown by reading everything, -1 when none.
  int readerror(FILESOURCE& source, int size = SOURCE_LINESIZE) {
    try {
      readall(source, size);
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return -1;
  }

  COMPILERSTATE state;
  std::string temp;
};

TEST(TEXTSOURCE, DeliversThePendingLineOnce) {
  TEXTSOURCE source;
  EXPECT_FALSE(source.moreinput());
  source.pending = true;
  // Eight bytes hold "pending" and the terminator, so " text" is dropped. The second read fails
  // because the line is given out once and not resumed.
  strcpy(source.pendingline, "pending text");
  char buf[8];
  EXPECT_TRUE(source.moreinput());
  EXPECT_TRUE(source.readline(buf, sizeof buf));
  EXPECT_STREQ(buf, "pending");  // bounded copy
  EXPECT_FALSE(source.moreinput());
  EXPECT_FALSE(source.readline(buf, sizeof buf));
  EXPECT_FALSE(source.include("x"));
  EXPECT_EQ(source.level(), 0);
  EXPECT_FALSE(source.isscrambled(0));
}

TEST_F(SOURCETEST, IncludeChainKeepsEachFilesLineCount) {
  // Included from the top-level file: the configuration folder; from an include file: that
  // file's folder (so sub\leaf.xmc, not the configuration folder's leaf.xmc). Names resolve
  // without regard to case and with '\' separators; an empty file yields no line.
  state.configfolder = (SOURCEDATA + "/src_chain/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((SOURCEDATA + "/src_chain/top.xmc").c_str()));
  std::vector<LINE> expected = {
      {0, 1, "first"},       {0, 2, "#include inc.xmc"},       {1, 1, "inc one"},
      {1, 2, "inc two"},     {0, 3, "third"},                  {0, 4, "#include empty.xmc"},
      {0, 5, "fifth"},       {0, 6, "#include SUB\\Inner.XMC"}, {1, 1, "inner"},
      {1, 2, "#include leaf.xmc"}, {2, 1, "sub leaf"},          {1, 3, "inner end"},
      {0, 7, "last"},
  };
  EXPECT_EQ(readall(source), expected);
  EXPECT_FALSE(source.moreinput());
  // At -1 the top-level file too has been taken off the stack.
  EXPECT_EQ(source.level(), -1);
}

TEST_F(SOURCETEST, IncludeNamesTheBuiltPath) {
  state.configfolder = (SOURCEDATA + "/src_chain/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((SOURCEDATA + "/src_chain/top.xmc").c_str()));
  char buf[SOURCE_LINESIZE];
  ASSERT_TRUE(source.readline(buf, sizeof buf));
  ASSERT_TRUE(source.include("SUB\\Inner.XMC"));
  EXPECT_STREQ(source.filenames[1], (SOURCEDATA + "/src_chain/SUB\\Inner.XMC").c_str());
  ASSERT_TRUE(source.include("leaf.xmc"));
  EXPECT_STREQ(source.filenames[2], (SOURCEDATA + "/src_chain/SUB\\leaf.xmc").c_str());
  EXPECT_EQ(source.level(), 2);
}

TEST_F(SOURCETEST, MissingOrUnsuitableIncludeChangesNothing) {
  state.configfolder = (SOURCEDATA + "/src_chain/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((SOURCEDATA + "/src_chain/top.xmc").c_str()));
  EXPECT_FALSE(source.include("nosuch.xmc"));
  EXPECT_FALSE(source.include("sub"));  // a folder is no file
  EXPECT_FALSE(source.include((std::string(300, 'a') + ".xmc").c_str()));
  EXPECT_EQ(source.level(), 0);
  char buf[SOURCE_LINESIZE];
  ASSERT_TRUE(source.readline(buf, sizeof buf));
  EXPECT_STREQ(buf, "first");
  FILESOURCE none;
  EXPECT_FALSE(none.open((SOURCEDATA + "/nosuch.xmc").c_str()));
  EXPECT_FALSE(none.moreinput());
  EXPECT_FALSE(none.readline(buf, sizeof buf));
}

TEST_F(SOURCETEST, PathIsCutAt260Characters) {
  // A folder name that makes the path exactly 260 characters opens; one more cannot.
  std::string folder = temp + "/";
  // The folder, the n characters and the four of .xmc add up to 260. One n more makes 261; cut to
  // 260, that path loses its final c and names no file.
  std::string name = std::string(260 - folder.size() - 4, 'n') + ".xmc";
  write(name, "long name\n");
  write("top.xmc", "x\n");
  state.configfolder = folder.c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((temp + "/top.xmc").c_str()));
  EXPECT_FALSE(source.include(("n" + name).c_str()));
  ASSERT_TRUE(source.include(name.c_str()));
  EXPECT_EQ(source.filenames[1].getlength(), 260);
}

TEST_F(SOURCETEST, DriveLetterNameIsAlwaysInTheConfigurationFolder) {
  // From an include file in sub\ a name with a drive ("Q:\...") is taken from the
  // configuration folder, not from sub\.
  write("Q:/drv.xmc", "configuration drive\n");
  // A decoy: if the name were taken relative to sub\, this file would open and the third line
  // would read "wrong folder".
  write("sub/Q:/drv.xmc", "wrong folder\n");
  write("sub/a.xmc", "#include Q:\\drv.xmc\n");
  write("top.xmc", "#include sub\\a.xmc\n");
  state.configfolder = (temp + "/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((temp + "/top.xmc").c_str()));
  std::vector<LINE> lines = readall(source);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], (LINE{2, 1, "configuration drive"}));
}

TEST_F(SOURCETEST, SelfIncludeFailsAtTheFiftyFirstFile) {
  state.configfolder = (SOURCEDATA + "/src_self/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((SOURCEDATA + "/src_self/self.xmc").c_str()));
  EXPECT_EQ(readerror(source), COMPERR_TOOMANYINCLUDES);
  EXPECT_EQ(source.level(), 50);  // the stack stays for the error report
  for (int lvl = 0; lvl <= 50; ++lvl) EXPECT_EQ(source.linecount[lvl], 2) << lvl;
}

TEST_F(SOURCETEST, LongPlainLineIsErrorTwoAtItsOwnLine) {
  // SOURCE_LINESIZE leaves room for 4095 characters and the terminator: the x line just fits and
  // the y line throws. That line is counted before the throw, hence 3 below.
  write("top.xmc", "short\n" + std::string(4095, 'x') + "\n" + std::string(4096, 'y') + "\nz\n");
  FILESOURCE source;
  ASSERT_TRUE(source.open((temp + "/top.xmc").c_str()));
  EXPECT_EQ(readerror(source), COMPERR_LINETOOLONG);
  EXPECT_EQ(source.linecount[0], 3);
}

// A text in memory reads as the same bytes in a plain file do: the same lines, the same line
// count, error 2 at the same line.
TEST_F(SOURCETEST, MemoryTextReadsAsTheSameFile) {
  // The row with a zero byte passes its length, 15, since a string built from the pointer alone
  // would end at "nul".
  const std::string texts[] = {
      "",
      "one",
      "one\n",
      "one\r\ntwo\n\n",
      std::string("nul\0inside\nnext", 15),
      "\n\n\n",
      std::string(4095, 'x') + "\nlast",
      "short\n" + std::string(4096, 'y') + "\nz\n",
  };
  int n = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(n);
    std::string name = "t" + std::to_string(n++) + ".xmc";
    write(name, text);
    FILESOURCE file;
    ASSERT_TRUE(file.open((temp + "/" + name).c_str()));
    MEMSOURCE memory(text.data(), text.size(), "memory");
    EXPECT_STREQ(memory.filenames[0], "memory");
    char a[SOURCE_LINESIZE], b[SOURCE_LINESIZE];
    // Both sources advance in step, each in its own try, so that an error in one is compared with
    // the other instead of ending the test. The loop ends when both throw or both run out; the
    // ASSERTs stop it if they differ.
    for (;;) {
      int fileerror = -1, memoryerror = -1;
      bool fromfile = false, frommemory = false;
      bool filemore = file.moreinput(), memorymore = memory.moreinput();
      try {
        fromfile = filemore && file.readline(a, sizeof a);
      } catch (PROTOCOMPERR code) {
        fileerror = code;
      }
      try {
        frommemory = memorymore && memory.readline(b, sizeof b);
      } catch (PROTOCOMPERR code) {
        memoryerror = code;
      }
      ASSERT_EQ(frommemory, fromfile);
      ASSERT_EQ(memoryerror, fileerror);
      EXPECT_EQ(memory.linecount, file.linecount[0]);
      if (fileerror >= 0) break;
      if (!fromfile) {
        EXPECT_FALSE(memory.moreinput());
        break;
      }
      EXPECT_STREQ(b, a);
    }
    EXPECT_FALSE(memory.include("t0.xmc"));
  }
  // The pending line comes first, once.
  MEMSOURCE memory("text", 4);
  memory.pending = true;
  strcpy(memory.pendingline, "pending");
  char buf[16];
  ASSERT_TRUE(memory.readline(buf, sizeof buf));
  EXPECT_STREQ(buf, "pending");
  ASSERT_TRUE(memory.readline(buf, sizeof buf));
  EXPECT_STREQ(buf, "text");
  EXPECT_FALSE(memory.moreinput());
}

TEST_F(SOURCETEST, ScrambledAndPlainFilesMix) {
  // Plain top includes a scrambled file, which includes a plain and a scrambled file in the
  // middle of its text: each scrambled file goes on with its own generator state.
  write("top.xmc", "plain 1\n#include s.xmc\nplain 3\n");
  writescrambled("s.xmc",
                 "scrambled 1\n#include p.xmc\nscrambled 3 ~!@{}\n#include t.xmc\nscrambled 5\n",
                 0x12345678);
  write("p.xmc", "inner plain\n");
  writescrambled("t.xmc", "t one\n\nt three", 7);
  state.configfolder = (temp + "/").c_str();
  FILESOURCE source;
  ASSERT_TRUE(source.open((temp + "/top.xmc").c_str()));
  EXPECT_FALSE(source.isscrambled(0));
  std::vector<LINE> expected = {
      {0, 1, "plain 1"},         {0, 2, "#include s.xmc"},    {1, 1, "scrambled 1"},
      {1, 2, "#include p.xmc"},  {2, 1, "inner plain"},       {1, 3, "scrambled 3 ~!@{}"},
      {1, 4, "#include t.xmc"},  {2, 1, "t one"},             {2, 2, ""},
      {2, 3, "t three"},         {1, 5, "scrambled 5"},       {0, 3, "plain 3"},
  };
  std::vector<LINE> lines;
  char buf[SOURCE_LINESIZE];
  // Written out instead of calling readall(), because isscrambled has to be asked while the file
  // in question is on the stack.
  while (source.moreinput() && source.readline(buf, sizeof buf)) {
    int lvl = source.level();
    lines.push_back({lvl, source.linecount[lvl], buf});
    if (lines.back().text == "scrambled 1") {
      EXPECT_TRUE(source.isscrambled(1));
    }
    if (lines.back().text == "inner plain") {
      EXPECT_FALSE(source.isscrambled(2));
    }
    if (strncmp(buf, "#include ", 9) == 0) {
      ASSERT_TRUE(source.include(buf + 9));
    }
  }
  EXPECT_EQ(lines, expected);
}

// Files are read a block at a time: lines that straddle a block's end, a long line that
// spans several blocks, a line feed as a block's last byte and an include opened in the
// middle of a block all read as they stand, plain and scrambled.
TEST_F(SOURCETEST, FilesLargerThanOneReadBlock) {
  std::string text;
  std::vector<std::string> written;
  bool feedlast = false;  // a line feed was written as a block's last byte
  for (int i = 0; text.size() < 3 * SOURCE_BLOCKSIZE; ++i) {
    // Lengths change with i, from 0 to 96 added dots, so that lines meet the block ends at
    // shifting places.
    std::string line = "line " + std::to_string(i) + std::string(static_cast<size_t>(i * 7 % 97), '.');
    if (i == 500) line = "#include inc.xmc";
    if (i == 900) line = std::string(SOURCE_LINESIZE - 1, 'w');
    // rest is the space left in the current block, from 1 up to a full block. With 50 left, a line
    // of 49 dashes and its line feed fill the block exactly. The count is made on the plain text;
    // a scrambled file has a header as well.
    size_t rest = SOURCE_BLOCKSIZE - text.size() % SOURCE_BLOCKSIZE;
    if (i > 1000 && !feedlast && rest <= 200) {
      line.assign(rest - 1, '-');
      feedlast = true;
    }
    text += line + "\n";
    written.push_back(line);
  }
  // Fails if the loop ended without such a line. Since that line is written after i has passed
  // 1000, this also shows that the include line and the longest line are in the text.
  ASSERT_TRUE(feedlast);
  text += "no line feed";
  written.push_back("no line feed");
  write("inc.xmc", "included\n");
  state.configfolder = (temp + "/").c_str();
  for (bool scramble : {false, true}) {
    SCOPED_TRACE(scramble ? "scrambled" : "plain");
    if (scramble)
      writescrambled("top.xmc", text, 42);
    else
      write("top.xmc", text);
    std::vector<LINE> expected;
    int number = 0;
    for (const std::string& line : written) {
      expected.push_back({0, ++number, line});
      if (line == "#include inc.xmc") expected.push_back({1, 1, "included"});
    }
    FILESOURCE source;
    ASSERT_TRUE(source.open((temp + "/top.xmc").c_str()));
    EXPECT_EQ(readall(source), expected);
  }
}

TEST_F(SOURCETEST, ScrambledTopLevelFile) {
  writescrambled("top.xmc", "HIERARCHY h {\n}\n", 0xFFFFFFFFu);
  FILESOURCE source;
  ASSERT_TRUE(source.open((temp + "/top.xmc").c_str()));
  EXPECT_TRUE(source.isscrambled(0));
  std::vector<LINE> expected = {{0, 1, "HIERARCHY h {"}, {0, 2, "}"}};
  EXPECT_EQ(readall(source), expected);
}

TEST_F(SOURCETEST, UnreadableScrambledFileIsErrorThirtyOne) {
  struct CASE {
    const char* what;
    std::string text;  // scrambled unless raw
    bool raw;
    int size;     // buffer size given to readline
    int line;     // line count at the error
  };
  // The raw row has the RIFX start but ends too early to be decoded; it still counts as scrambled
  // and throws at its first read. A carriage return is refused as a control code, so scrambled
  // text needs bare line feeds. In the last row a buffer of 9 holds 8 characters: 1234567 fits,
  // 123456789 does not, and the code is COMPERR_BINARYDATA, not the COMPERR_LINETOOLONG of a plain
  // file.
  const CASE cases[] = {
      {"no seed", std::string("RIFX\0\0\0\0\1\2\3", 11), true, SOURCE_LINESIZE, 1},
      {"tab", "ok\na\tb\n", false, SOURCE_LINESIZE, 2},
      {"control code", "ok\n\r\n", false, SOURCE_LINESIZE, 2},
      {"above 127", "\xC3\xA9\n", false, SOURCE_LINESIZE, 1},
      {"longer than the buffer", "1234567\n123456789\n", false, 9, 2},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.raw)
      write("bad.xmc", c.text);
    else
      writescrambled("bad.xmc", c.text, 99);
    FILESOURCE source;
    ASSERT_TRUE(source.open((temp + "/bad.xmc").c_str()));
    EXPECT_TRUE(source.isscrambled(0));
    EXPECT_EQ(readerror(source, c.size), COMPERR_BINARYDATA);
    EXPECT_EQ(source.linecount[0], c.line);
    EXPECT_EQ(source.level(), 0);
  }
}

TEST_F(SOURCETEST, ShortFileStartingLikeTheHeaderIsPlain) {
  write("top.xmc", "RIF\n");
  FILESOURCE source;
  ASSERT_TRUE(source.open((temp + "/top.xmc").c_str()));
  EXPECT_FALSE(source.isscrambled(0));
  std::vector<LINE> expected = {{0, 1, "RIF"}};
  EXPECT_EQ(readall(source), expected);
}

TEST(GENERATOR, StepsAreAddendMinusStateTimesMultiplier) {
  // The state is global, so it is put back at the end for whatever runs after.
  uint32_t saved = generatorstate;
  generatorstate = 1;
  EXPECT_EQ(nextrandom(), SCRAMBLE_ADDEND - SCRAMBLE_MULTIPLIER);
  generatorstate = 0;
  EXPECT_EQ(nextrandom(), SCRAMBLE_ADDEND);
  for (int i = 0; i < 1000; ++i) {
    double f = randomfraction();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  // 0xFFFFFFFF is -1 modulo 2 to the 32, so subtracting state times multiplier adds the multiplier
  // once.
  generatorstate = 0xFFFFFFFFu;  // arithmetic modulo 2 to the 32
  EXPECT_EQ(nextrandom(), SCRAMBLE_ADDEND + SCRAMBLE_MULTIPLIER);
  generatorstate = saved;
}

TEST(GENERATOR, ScrambledFileLayout) {
  std::string bytes;
  scrambletext("ab", 2, 0x01020304, bytes);
  // The substr calls below need these bytes to exist. The 2 is the length of "ab"; the padding
  // adds from SCRAMBLE_PADBASE up to SCRAMBLE_PADBASE + SCRAMBLE_PADSCALE bytes.
  ASSERT_GE(bytes.size(), static_cast<size_t>(SCRAMBLE_HEADERSIZE + SCRAMBLE_PADBASE + 2));
  EXPECT_EQ(bytes.substr(0, 4), "RIFX");
  // The seed is stored lowest byte first: 0x01020304 becomes 04 03 02 01.
  EXPECT_EQ(bytes.substr(SCRAMBLE_SEEDOFFSET, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_LE(bytes.size(), static_cast<size_t>(SCRAMBLE_HEADERSIZE + SCRAMBLE_PADBASE +
                                              SCRAMBLE_PADSCALE + 2));
  EXPECT_EQ(bytes.find("ab"), std::string::npos);
}

}  // namespace
