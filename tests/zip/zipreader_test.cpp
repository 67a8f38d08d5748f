// The zip reader against archives made by Info-ZIP zip and against hand-made archives:
// listing, names, attributes, times, extraction, and the failures that must stay safe.
#include "foundation/zipreader.h"

#include <fcntl.h>

#include <cstring>
#include <map>

#include "foundation/zipwriter.h"
#include "tests/zip/ziptestutil.h"

using namespace ziptest;

namespace {

// Built on a scratch folder, tmp, that holds the archives and their output. The tests pair
// openraw, for archives whose header fields must be exact, with count, which asks the reader how
// many entries it sees.
class ZipReader : public ZIPFIXTURE {
 protected:
  // Writes a hand-made archive and opens it with base as the extraction folder.
  ZIPHANDLE* openraw(const std::vector<RAWENTRY>& entries, const fs::path& base) {
    // Each call overwrites the same raw.zip, so a test has to close one hand-made archive before
    // it asks for the next.
    writefile(tmp / "raw.zip", buildzip(entries));
    ZIPHANDLE* z = openzipfile((tmp / "raw.zip").c_str(), nullptr);
    // An EXPECT and not an ASSERT: the fatal macros return without a value and can't be used in a
    // function that returns a handle. A failed open comes back as null, which the caller has to
    // check.
    EXPECT_NE(z, nullptr);
    if (z) {
      EXPECT_EQ(setunzipbasefolder(z, base.c_str()), ZIPRES_OK);
    }
    // The caller owns the handle and ends it with closezip.
    return z;
  }
  int count(ZIPHANDLE* z) {
    // Index -1 asks for the archive as a whole, and e.index then holds the number of entries
    // instead of a position.
    ZIPENTRY e;
    EXPECT_EQ(getzipentry(z, -1, &e), ZIPRES_OK);
    return e.index;
  }
};

TEST(ZipResultText, TextsCutsAndLastResult) {
  struct {
    ZIPRESULT code;
    const char* text;
  } cases[] = {{0, "Success"},
               {0x100, "Culdn't duplicate handle"},
               {0x700, "Zipfile is corrupt or not a zipfile"},
               {0x1000, "Correct password required"},
               {0x80000, "Caller: mixing creation and opening of zip"},
               {0x5000000, "Zip-bug: an internal error during flation"},
               {0x1234, "unknown zip result code"}};
  char buf[100];
  for (auto& c : cases) {
    // The returned length is that of the text without its terminating zero.
    EXPECT_EQ(zipresulttext(c.code, buf, sizeof buf), static_cast<int>(strlen(c.text)));
    EXPECT_STREQ(buf, c.text);
  }
  // With room for 5 bytes the text is cut to four characters and a zero, yet the return value
  // stays 7, the full length of "Success". A caller sees the cut by comparing the result with its
  // buffer size.
  EXPECT_EQ(zipresulttext(0, buf, 5), 7);
  EXPECT_STREQ(buf, "Succ");
  // The failed open has only a null to return; its reason is kept as the last result, and code 1
  // in the next call asks for the text of that result. No other zip call may come between the two.
  EXPECT_EQ(openzipfile("/nonexistent/kvx.zip", nullptr), nullptr);
  zipresulttext(1, buf, sizeof buf);
  EXPECT_STREQ(buf, "Couldn't create/open file");
  // The writer's table has no row for the password code.
  zipwriteresulttext(0x1000, buf, sizeof buf);
  EXPECT_STREQ(buf, "unknown zip result code");
  zipwriteresulttext(0x50000, buf, sizeof buf);
  EXPECT_STREQ(buf, "Caller: additions to the zip have already been ended");
}

// The expected names follow one pattern: a drive and leading separators go, and so does everything
// up to the last ".." that has a separator after it. So "a/../../etc/z" becomes "etc/z". Both
// kinds of slash count as separators, but those that remain are not converted. In "a/.." nothing
// follows the "..", so the name stays as it is and the extraction has to refuse it; "..." is an
// ordinary name.
TEST(ZipName, SanitisedNamesStayBelowTheBase) {
  struct {
    const char* stored;
    const char* safe;
  } cases[] = {
      {"C:\\x\\y.txt", "x\\y.txt"},  {"/x/y.txt", "x/y.txt"},     {"a/../../etc/z", "etc/z"},
      {"../z", "z"},                 {"..", ""},                  {"..\\..\\z", "z"},
      {"a\\..\\..\\x", "x"},         {"a/b/..\\../../c", "c"},    {"//x", "x"},
      {"dir/sub/file.txt", "dir/sub/file.txt"}, {"a/..", "a/.."}, {"...", "..."},
      {"x/../y", "y"},               {"C:../../w", "w"},
  };
  for (auto& c : cases) {
    char name[ZIPNAMESIZE];
    // The name is edited in place, so the literal is first copied into a buffer of the size the
    // reader uses.
    snprintf(name, sizeof name, "%s", c.stored);
    sanitisezipname(name);
    EXPECT_STREQ(name, c.safe) << c.stored;
  }
}

TEST_F(ZipReader, HandleChecksAndIndexBounds) {
  ZIPENTRY e;
  EXPECT_EQ(getzipentry(nullptr, 0, &e), ZIPRES_ARGS);
  // The failure is also kept in the global last result, even though there was no handle to record
  // it in.
  EXPECT_EQ(lastzipresult.load(), ZIPRES_ARGS);
  // A writer's handle has the same type as a reader's, so the compiler can't tell them apart; each
  // reader call has to find out at run time and answer ZIPRES_MIXED.
  ZIPHANDLE* w = createzipfile((tmp / "w.zip").c_str(), nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(iszipreader(w));
  EXPECT_EQ(getzipentry(w, 0, &e), ZIPRES_MIXED);
  EXPECT_EQ(unzipentrytofile(w, 0, "x"), ZIPRES_MIXED);
  // The refused close leaves the writer's handle alive, which is why closezipwriter can still end
  // it properly on the next line.
  EXPECT_EQ(closezip(w), ZIPRES_MIXED);
  EXPECT_EQ(closezipwriter(w), ZIPRES_OK);

  ZIPHANDLE* z = openraw({{"a", "1"}, {"b", "2"}, {"c", "3"}}, tmp / "out");
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(iszipreader(z));
  EXPECT_EQ(count(z), 3);
  // With three entries, 3 is the first index past the end. Of the negative indexes -1 has a
  // meaning of its own, so -2 checks that the others are not taken for it.
  EXPECT_EQ(getzipentry(z, 3, &e), ZIPRES_ARGS);
  EXPECT_EQ(getzipentry(z, -2, &e), ZIPRES_ARGS);
  EXPECT_EQ(unzipentrytofile(z, 3, "x"), ZIPRES_ARGS);
  // Backwards and repeated lookups give the same records.
  for (int i : {2, 2, 0, 1, 0}) {
    ASSERT_EQ(getzipentry(z, i, &e), ZIPRES_OK);
    EXPECT_EQ(e.index, i);
    EXPECT_EQ(std::string(e.name), std::string(1, static_cast<char>('a' + i)));
  }
  EXPECT_EQ(closezip(z), ZIPRES_OK);

  // The text has 62 characters, more than the 22 bytes of a zip end record, so the open has to
  // fail on the content and not just on the length.
  writefile(tmp / "notazip", "This is no archive at all, just some text that is long enough.");
  EXPECT_EQ(openzipfile((tmp / "notazip").c_str(), nullptr), nullptr);
  EXPECT_EQ(lastzipresult.load(), ZIPRES_NOFILE);
}

// Archives made by zip: stored, deflated, with and without the extended timestamp; every
// entry comes back byte-exact with its folder structure and modification time.
TEST_F(ZipReader, ReadsArchivesMadeByZip) {
  fs::path src = tmp / "src";
  // The four contents cover a long run that deflates well, data that hardly shrinks, an empty file
  // and a file three folders down.
  std::vector<std::pair<std::string, std::string>> files = {
      {"readme.txt", std::string(5000, 'a') + "\nline two\n"},
      {"bin/data.bin", pseudorandom(100000, 7)},
      {"bin/empty", ""},
      {"deep/er/still/file.cfg", "x = 1;\n"},
  };
  time_t t0 = 1623752000;  // even seconds: DOS times keep only those
  for (size_t i = 0; i < files.size(); ++i) {
    writefile(src / files[i].first, files[i].second);
    // The files lie one hour apart, so a time given to the wrong file shows.
    setmtime(src / files[i].first, t0 + 3600 * static_cast<time_t>(i));
  }
  fs::create_directories(src / "emptyfolder");

  // "-0" stores, "-9" deflates, and "-X" leaves out the extra fields, so that the times must come
  // from the DOS fields alone.
  for (const char* options : {"-0", "-9", "-X"}) {
    SCOPED_TRACE(options);
    fs::path zipfile = tmp / (std::string("z") + options + ".zip");
    // Running inside src keeps the stored names relative to it. The archive is written next to src
    // and not in it, or zip would meet its own output while it walks the tree.
    ASSERT_EQ(run("cd " + quote(src) + " && zip -q -r " + options + " " + quote(zipfile) + " ."), 0);
    fs::path out = tmp / (std::string("out") + options);
    ZIPHANDLE* z = openzipfile(zipfile.c_str(), nullptr);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(setunzipbasefolder(z, out.c_str()), ZIPRES_OK);
    int n = count(z);
    // The folders are bin, deep, deep/er, deep/er/still and emptyfolder; the starting folder "."
    // gets no entry.
    EXPECT_EQ(n, 9);  // 4 files and 5 folders
    for (int i = 0; i < n; ++i) {
      ZIPENTRY e;
      ASSERT_EQ(getzipentry(z, i, &e), ZIPRES_OK);
      ASSERT_EQ(unzipentrytofile(z, i, e.name), ZIPRES_OK) << e.name;
      EXPECT_FALSE(e.attr & (ZIPATTR_HIDDEN | ZIPATTR_SYSTEM));
      EXPECT_TRUE(e.attr & ZIPATTR_ARCHIVE);
    }
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(readfile(out / files[i].first), files[i].second) << files[i].first;
      EXPECT_EQ(mtimeof(out / files[i].first), t0 + 3600 * static_cast<time_t>(i));
    }
    EXPECT_TRUE(fs::is_directory(out / "emptyfolder"));
    int found;
    ZIPENTRY e;
    // The flag true ignores case. The entry comes back with the name as stored, not as asked for.
    ASSERT_EQ(findzipentry(z, "BIN/DATA.BIN", true, &found, &e), ZIPRES_OK);
    EXPECT_STREQ(e.name, "bin/data.bin");
    EXPECT_EQ(e.unsize, 100000u);
    // On a miss both outputs are set to -1, so a caller can't go on with the index of an earlier
    // find.
    EXPECT_EQ(findzipentry(z, "BIN/DATA.BIN", false, &found, &e), ZIPRES_NOTFOUND);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(e.index, -1);
    EXPECT_EQ(closezip(z), ZIPRES_OK);
  }
}

TEST_F(ZipReader, ManyEntriesFromZip) {
  fs::path src = tmp / "src";
  for (int i = 0; i < 300; ++i) writefile(src / ("f" + std::to_string(i) + ".txt"), std::to_string(i * i));
  // "-D" leaves out folder entries, so the count is exactly the number of files.
  ASSERT_EQ(run("cd " + quote(src) + " && zip -q -D " + quote(tmp / "m.zip") + " *.txt"), 0);
  ZIPHANDLE* z = openzipfile((tmp / "m.zip").c_str(), nullptr);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(count(z), 300);
  std::vector<bool> seen(300);
  // Going from last to first makes each lookup step back in the directory, where a reader that
  // only moves forward would have to start again.
  for (int i = 299; i >= 0; --i) {
    ZIPENTRY e;
    ASSERT_EQ(getzipentry(z, i, &e), ZIPRES_OK);
    // The shell sorts the names as text, f10.txt before f2.txt, so the index says nothing about
    // the number. It is read from the name after the "f": f17.txt gives 17, and the content must
    // be "289".
    int k = atoi(e.name + 1);
    seen[k] = true;
    std::string data(e.unsize, 0);
    // The size passed is one more than the entry needs, counting the string's own terminator, so
    // one call reaches the end of the data with room to spare.
    EXPECT_EQ(unzipentrytomemory(z, i, data.data(), data.size() + 1), ZIPRES_OK);
    EXPECT_EQ(data, std::to_string(k * k));
  }
  // There were 300 lookups and each marked one number, so 300 marks also mean that no entry came
  // up twice.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 300);
  closezip(z);
}

TEST_F(ZipReader, AttributesByHost) {
  struct {
    // The high byte is the host system that made the entry, and it decides how the external
    // attributes are read; the low byte is a version.
    uint16_t madeby;
    // Unix hosts keep the file mode in the upper 16 bits: 0x8124 is octal 100444, a regular file
    // nobody may write. The other rows use the DOS bits at the bottom. The NTFS row carries a Unix
    // folder mode as well, but its result lacks the archive bit that the Unix rows have, which
    // shows that the low bits were used.
    uint32_t external;
    uint32_t attr;
  } cases[] = {
      {0x0314, 0x41ED0000, ZIPATTR_FOLDER | ZIPATTR_ARCHIVE},     // Unix drwxr-xr-x
      {0x0314, 0x81240000, ZIPATTR_READONLY | ZIPATTR_ARCHIVE},   // Unix -r--r--r--
      {0x0314, 0x81A40027, ZIPATTR_ARCHIVE},                      // DOS bits ignored
      {0x0014, 0x00000027, 0x27},                                 // DOS host
      {0x0B17, 0x41C00010, ZIPATTR_FOLDER},                       // NTFS host
      {0x0E14, 0x00000003, ZIPATTR_READONLY | ZIPATTR_HIDDEN},    // VFAT host
      {0x0714, 0x000000FF, 0x37},                                 // only the five bits
  };
  std::vector<RAWENTRY> entries;
  for (auto& c : cases) {
    RAWENTRY e;
    // Entries are added in the order of the rows, so index i in the archive is row i in the checks
    // below.
    e.name = "e" + std::to_string(entries.size());
    e.madeby = c.madeby;
    e.external = c.external;
    entries.push_back(e);
  }
  ZIPHANDLE* z = openraw(entries, tmp / "out");
  ASSERT_NE(z, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    ZIPENTRY e;
    ASSERT_EQ(getzipentry(z, static_cast<int>(i), &e), ZIPRES_OK);
    EXPECT_EQ(e.attr, cases[i].attr) << i;
  }
  // A folder entry makes the folder and its parents and writes no file; a read-only entry
  // gives a file without write permission.
  ASSERT_EQ(unzipentrytofile(z, 0, "x/y/z"), ZIPRES_OK);
  EXPECT_TRUE(fs::is_directory(tmp / "out/x/y/z"));
  EXPECT_EQ(listtree(tmp / "out"), (std::vector<std::string>{"x", "x/y", "x/y/z"}));
  // The target name is the caller's choice: entry "e1" is written as "ro".
  ASSERT_EQ(unzipentrytofile(z, 1, "ro"), ZIPRES_OK);
  EXPECT_EQ(fs::status(tmp / "out/ro").permissions() & fs::perms::owner_write, fs::perms::none);
  closezip(z);
}

TEST_F(ZipReader, TimesFromDosFieldsAndExtendedTimestamp) {
  // Builds an extended timestamp block: the id "UT", a 16-bit size, a flags byte, then 32-bit Unix
  // times. Flag bits 1, 2 and 4 announce modification, access and creation time, in that order.
  // Three times give a size of 1 + 4 * 3 = 13; a size other than 0 overrides this.
  auto ut = [](uint8_t flags, std::vector<uint32_t> times, uint16_t size = 0) {
    std::string b = "UT";
    put16(b, size ? size : static_cast<uint32_t>(1 + 4 * times.size()));
    b += static_cast<char>(flags);
    for (uint32_t t : times) put32(b, t);
    return b;
  };
  // Three different times, so that a swapped field can't pass unnoticed.
  const uint32_t m = 1600000000, a = 1600000111, c = 1500000000;
  std::string skipped = "XY";
  // The size 300 needs both of its bytes. Read from the low byte alone it would be 44, and the
  // walk to the next block would land among the filler instead of on "UT".
  put16(skipped, 300);
  skipped += std::string(300, 'U');
  RAWENTRY plain{"plain", "p"};
  RAWENTRY all{"all", "a"};
  all.localextra = ut(7, {m, a, c});
  RAWENTRY onlym{"onlym", "m"};
  onlym.localextra = ut(1, {m});
  RAWENTRY afterbig{"afterbig", "b"};
  afterbig.localextra = skipped + ut(3, {m, a});
  RAWENTRY shortblock{"short", "s"};  // flags promise more times than the block holds
  // Flags 7 announce three times, 13 bytes with the flags, but the block has 5. Just the
  // modification time fits; the other two must fall back to the DOS time and not be read from
  // beyond the block.
  shortblock.localextra = ut(7, {m}, 5);

  ZIPHANDLE* z = openraw({plain, all, onlym, afterbig, shortblock}, tmp / "out");
  ASSERT_NE(z, nullptr);
  // 2021-06-15 10:20:30 local time at UTC+3 is 07:20:30 UTC.
  const uint64_t dos = ziptimefromunix(1623741630);
  struct {
    uint64_t mtime, atime, ctime;
  } want[] = {{dos, dos, dos},
              {ziptimefromunix(m), ziptimefromunix(a), ziptimefromunix(c)},
              {ziptimefromunix(m), dos, dos},
              {ziptimefromunix(m), ziptimefromunix(a), dos},
              {ziptimefromunix(m), dos, dos}};
  for (int i = 0; i < 5; ++i) {
    ZIPENTRY e;
    ASSERT_EQ(getzipentry(z, i, &e), ZIPRES_OK);
    EXPECT_EQ(e.mtime, want[i].mtime) << i;
    EXPECT_EQ(e.atime, want[i].atime) << i;
    EXPECT_EQ(e.ctime, want[i].ctime) << i;
  }
  ASSERT_EQ(unzipentrytofile(z, 1, "all.txt"), ZIPRES_OK);
  // The file gets the time of the extended timestamp, which takes precedence over the DOS fields.
  EXPECT_EQ(mtimeof(tmp / "out/all.txt"), static_cast<time_t>(m));
  closezip(z);
}

TEST_F(ZipReader, EncryptedEntryAsksForPassword) {
  writefile(tmp / "src/secret.txt", "very secret text");
  ASSERT_EQ(run("cd " + quote(tmp / "src") + " && zip -q -P pw " + quote(tmp / "e.zip") + " secret.txt"), 0);
  ZIPHANDLE* z = openzipfile((tmp / "e.zip").c_str(), nullptr);
  ASSERT_NE(z, nullptr);
  setunzipbasefolder(z, (tmp / "out").c_str());
  ZIPENTRY e;
  // Listing works without a password, since this kind of encryption covers an entry's data and not
  // its directory record.
  ASSERT_EQ(getzipentry(z, 0, &e), ZIPRES_OK);
  EXPECT_EQ(unzipentrytofile(z, 0, e.name), ZIPRES_PASSWORD);
  char buf[64];
  EXPECT_EQ(unzipentrytomemory(z, 0, buf, sizeof buf), ZIPRES_PASSWORD);
  // The refusal must come before any output file is made.
  EXPECT_EQ(listtree(tmp / "out"), std::vector<std::string>{});
  closezip(z);
}

// Stored names that try to leave the base folder: the listed name is safe and lands inside;
// the raw name handed straight to the extraction is refused; nothing appears outside.
TEST_F(ZipReader, NamesNeverLeaveTheBaseFolder) {
  // The base lies three levels below tmp, so a name that climbs one or two steps would still land
  // under tmp/a, where the listing at the end would show it.
  fs::path base = tmp / "a/b/base";
  struct {
    const char* stored;
    const char* safe;
  } cases[] = {{"../x", "x"},
               {"/abs", "abs"},
               {"a/../../y", "y"},
               {"..\\w", "w"},
               {"d\\..\\..\\v", "v"},
               {"../../../../../../../../tmp/kvxzipslip", "tmp/kvxzipslip"},
               {"C:\\drive", "drive"}};
  std::vector<RAWENTRY> entries;
  for (auto& c : cases) entries.push_back({c.stored, "payload"});
  ZIPHANDLE* z = openraw(entries, base);
  ASSERT_NE(z, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].stored);
    ZIPENTRY e;
    ASSERT_EQ(getzipentry(z, static_cast<int>(i), &e), ZIPRES_OK);
    EXPECT_STREQ(e.name, cases[i].safe);
    // The raw name is tried before the listed one, and has to be refused although the entry itself
    // is good.
    EXPECT_EQ(unzipentrytofile(z, static_cast<int>(i), cases[i].stored), ZIPRES_ARGS);
    ASSERT_EQ(unzipentrytofile(z, static_cast<int>(i), e.name), ZIPRES_OK);
    EXPECT_EQ(readfile(base / cases[i].safe), "payload");
  }
  // An absolute name inside the base is fine; one outside is refused.
  EXPECT_EQ(unzipentrytofile(z, 0, (base / "inside/abs.txt").c_str()), ZIPRES_OK);
  EXPECT_EQ(unzipentrytofile(z, 0, (tmp / "a/outside.txt").c_str()), ZIPRES_ARGS);
  // This path begins with the base as text but leaves it through "..", so comparing prefixes is
  // not enough to accept a name.
  EXPECT_EQ(unzipentrytofile(z, 0, (base.string() + "/../sneaky").c_str()), ZIPRES_ARGS);
  closezip(z);
  EXPECT_EQ(listtree(tmp / "a"), (std::vector<std::string>{"b", "b/base", "b/base/abs", "b/base/drive",
                                                           "b/base/inside", "b/base/inside/abs.txt",
                                                           "b/base/tmp", "b/base/tmp/kvxzipslip",
                                                           "b/base/v", "b/base/w", "b/base/x",
                                                           "b/base/y"}));
  // The name with eight steps up climbs past tmp, out of reach of the listing above, so its target
  // is checked directly.
  EXPECT_FALSE(fs::exists("/tmp/kvxzipslip"));
}

TEST_F(ZipReader, SymbolicLinksBelowTheBaseCannotLeadOut) {
  fs::path base = tmp / "base", outside = tmp / "outside";
  fs::create_directories(base / "real");
  fs::create_directories(outside);
  // One link leads out of the base, the other to a folder within it. Both names look the same as
  // text; what counts is where the link ends.
  fs::create_directory_symlink(outside, base / "escape");
  fs::create_directory_symlink(base / "real", base / "inner");
  ZIPHANDLE* z = openraw({{"escape/evil.txt", "evil"}, {"escape/sub/evil.txt", "evil"},
                          {"inner/good.txt", "good"}},
                         base);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(unzipentrytofile(z, 0, "escape/evil.txt"), ZIPRES_ARGS);
  // The folder "sub" does not exist yet. It must not be created behind the link either, which the
  // listing of outside confirms at the end.
  EXPECT_EQ(unzipentrytofile(z, 1, "escape/sub/evil.txt"), ZIPRES_ARGS);
  EXPECT_EQ(unzipentrytofile(z, 2, "inner/good.txt"), ZIPRES_OK);
  EXPECT_EQ(readfile(base / "real/good.txt"), "good");
  // A link in the file's own place is replaced, not followed.
  writefile(outside / "target.txt", "keep");
  fs::create_symlink(outside / "target.txt", base / "link.txt");
  EXPECT_EQ(unzipentrytofile(z, 2, "link.txt"), ZIPRES_OK);
  EXPECT_EQ(readfile(outside / "target.txt"), "keep");
  EXPECT_EQ(readfile(base / "link.txt"), "good");
  EXPECT_FALSE(fs::is_symlink(base / "link.txt"));
  closezip(z);
  EXPECT_EQ(listtree(outside), std::vector<std::string>{"target.txt"});
}

// A damaged entry fails without leaving a partial file, and a file it would have replaced
// keeps its old contents.
TEST_F(ZipReader, FailedExtractionLeavesNoPartialFile) {
  std::string big = pseudorandom(200000, 3) + std::string(200000, 'z');
  std::string good = buildzip({{"big.bin", big, true}, {"small.txt", "small", true}});
  // Makes sure that the bytes changed below, about 100000 in, lie well within the data of big.bin.
  ASSERT_GT(good.size(), 150000u);
  fs::path base = tmp / "base";
  struct {
    const char* what;
    std::string bytes;
    ZIPRESULT want;
  } cases[] = {
      {"flipped data", good, ZIPRES_FLATE},
      {"wrong checksum", good, ZIPRES_CORRUPT},
  };
  // A local header has 30 bytes and the name "big.bin" 7, so this is 100000 bytes into the
  // compressed data.
  cases[0].bytes[30 + 7 + 100000] ^= 0x55;
  cases[0].bytes[30 + 7 + 100001] ^= 0xAA;
  // The CRC in the central record (after the data) is what minizip checks.
  size_t cd = get32(good, good.size() - 6);
  // The CRC stands at byte 16 of a central record, and the first record belongs to big.bin.
  cases[1].bytes[cd + 16] ^= 1;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    writefile(base / "big.bin", "old contents");
    writefile(tmp / "bad.zip", c.bytes);
    ZIPHANDLE* z = openzipfile((tmp / "bad.zip").c_str(), nullptr);
    ASSERT_NE(z, nullptr);
    setunzipbasefolder(z, base.c_str());
    ZIPRESULT r = unzipentrytofile(z, 0, "big.bin");
    // Changed bytes may break the deflate stream, or decode to wrong data that the checksum then
    // catches, so either result will do.
    if (c.want == ZIPRES_FLATE)
      EXPECT_TRUE(r == ZIPRES_FLATE || r == ZIPRES_CORRUPT) << std::hex << r;
    else
      EXPECT_EQ(r, c.want);
    EXPECT_EQ(readfile(base / "big.bin"), "old contents");
    EXPECT_EQ(listtree(base), std::vector<std::string>{"big.bin"});
    closezip(z);
  }
}

// Extraction goes through temporary files named ".zippart.<process>.<n>". An entry named
// like one is an ordinary file of the archive: it is written under its own name, and nothing
// else stays behind. A name that comes to nothing (or to a folder) is refused before any
// temporary file is made.
TEST_F(ZipReader, EntriesNamedLikeTemporaryPiecesAndEmptyNames) {
  fs::path src = tmp / "src", base = tmp / "base";
  writefile(src / ".zippart.", "looks like a piece");
  writefile(src / "short.", "short");
  // zip writes both with the extended timestamp ("UT") in their extra fields.
  ASSERT_EQ(run("cd " + quote(src) + " && zip -q " + quote(tmp / "parts.zip") + " .zippart. short."), 0);
  ZIPHANDLE* z = openzipfile((tmp / "parts.zip").c_str(), nullptr);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(setunzipbasefolder(z, base.c_str()), ZIPRES_OK);
  ASSERT_EQ(count(z), 2);
  for (int i = 0; i < 2; ++i) {
    ZIPENTRY e;
    ASSERT_EQ(getzipentry(z, i, &e), ZIPRES_OK);
    EXPECT_EQ(unzipentrytofile(z, i, e.name), ZIPRES_OK) << e.name;
  }
  closezip(z);
  EXPECT_EQ(listtree(base), (std::vector<std::string>{".zippart.", "short."}));
  EXPECT_EQ(readfile(base / ".zippart."), "looks like a piece");
  EXPECT_EQ(readfile(base / "short."), "short");

  fs::path empty = tmp / "empty";
  const char* names[] = {"..", "a/..", ".", "./", "a/b/../..", "x/", "\\"};
  std::vector<RAWENTRY> entries;
  for (const char* n : names) entries.push_back({n, "payload"});
  entries.push_back({"short.", "short"});
  z = openraw(entries, empty);
  ASSERT_NE(z, nullptr);
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    ZIPENTRY e;
    ASSERT_EQ(getzipentry(z, static_cast<int>(i), &e), ZIPRES_OK);
    // Both the listed and the raw name must fail. The result code is left open, as the names fail
    // for different reasons.
    EXPECT_NE(unzipentrytofile(z, static_cast<int>(i), e.name), ZIPRES_OK);
    EXPECT_NE(unzipentrytofile(z, static_cast<int>(i), names[i]), ZIPRES_OK);
    EXPECT_EQ(listtree(empty), std::vector<std::string>{});
  }
  // The refused calls must not spoil the handle: the proper entry after them still extracts.
  EXPECT_EQ(unzipentrytofile(z, static_cast<int>(std::size(names)), "short."), ZIPRES_OK);
  closezip(z);
  EXPECT_EQ(listtree(empty), std::vector<std::string>{"short."});
}

TEST_F(ZipReader, TruncatedArchivesFailSafely) {
  std::map<std::string, std::string> contents = {{"dir/one.bin", pseudorandom(40000, 1)},
                                                 {"two.txt", std::string(30000, 't')}};
  std::string good = buildzip({{"dir/one.bin", contents["dir/one.bin"], true},
                               {"two.txt", contents["two.txt"], false}});
  // Two central records of 46 bytes each, plus the names "dir/one.bin" (11) and "two.txt" (7),
  // make 132 bytes with the end record.
  const size_t tail = 22 + 2 * 46 + 18;  // central directory and end record
  fs::path base = tmp / "base";
  for (size_t cut : {size_t{0}, size_t{10}, size_t{30}, good.size() / 3, good.size() / 2,
                     good.size() - 60, good.size() - 23, good.size() - 1}) {
    SCOPED_TRACE(cut);
    std::string bytes = good.substr(0, cut);
    // Give some of them the directory back, so that the reader gets past the open.
    if (cut > 100 && cut < good.size() - tail) bytes += good.substr(good.size() - tail);
    writefile(tmp / "t.zip", bytes);
    ZIPHANDLE* z = openzipfile((tmp / "t.zip").c_str(), nullptr);
    // A refused open is a valid outcome for every cut, provided it reports ZIPRES_NOFILE.
    if (!z) {
      EXPECT_EQ(lastzipresult.load(), ZIPRES_NOFILE);
      continue;
    }
    setunzipbasefolder(z, base.c_str());
    ZIPENTRY e;
    int n = getzipentry(z, -1, &e) == ZIPRES_OK ? e.index : 0;
    for (int i = 0; i < n; ++i) {
      if (getzipentry(z, i, &e) != ZIPRES_OK) continue;
      // An entry may fail, but a reported success must mean the exact contents. The file is then
      // removed, so that whatever file is left under base at the end came from a failed
      // extraction.
      if (unzipentrytofile(z, i, e.name) == ZIPRES_OK) {
        EXPECT_EQ(readfile(base / e.name), contents[e.name]);
        fs::remove(base / e.name);
      }
    }
    closezip(z);
  }
  for (auto& p : listtree(tmp))
    EXPECT_TRUE(p == "t.zip" || (p.rfind("base", 0) == 0 && fs::is_directory(tmp / p))) << p;
}

TEST_F(ZipReader, OpensFromHandleAndMemory) {
  std::string archive = buildzip({{"one.txt", "first", true}, {"two.txt", std::string(70000, '2')}});
  // The archive starts after a prefix: all its offsets count from the handle's position.
  writefile(tmp / "prefixed", "PREFIX" + archive);
  int fd = open((tmp / "prefixed").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  lseek(fd, 6, SEEK_SET);
  ZIPHANDLE* z = openziphandle(fd, nullptr);
  // Closed before the first extraction, so the reader has to work from a duplicate of its own.
  close(fd);
  ASSERT_NE(z, nullptr);
  setunzipbasefolder(z, (tmp / "out").c_str());
  EXPECT_EQ(unzipentrytofile(z, 0, "one.txt"), ZIPRES_OK);
  EXPECT_EQ(readfile(tmp / "out/one.txt"), "first");
  closezip(z);

  z = openzipmemory(archive.data(), archive.size(), nullptr);
  ASSERT_NE(z, nullptr);
  std::string got;
  char piece[30000];
  ZIPRESULT r;
  int calls = 0;
  do {
    // Each call carries on where the one before it stopped and returns ZIPRES_MORE until the data
    // ends.
    r = unzipentrytomemory(z, 1, piece, sizeof piece);
    ++calls;
    // The last piece is only partly filled, and the call does not say how far: the 70000 bytes
    // arrive as 30000, 30000 and 10000.
    got.append(piece, std::min(sizeof piece, 70000 - got.size()));
  } while (r == ZIPRES_MORE);
  EXPECT_EQ(r, ZIPRES_OK);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(got, std::string(70000, '2'));
  int pipefd[2];
  // A pipe can't seek, so the output has to be written strictly in order. Five bytes fit in its
  // buffer, so the write does not wait for a reader.
  ASSERT_EQ(pipe(pipefd), 0);
  EXPECT_EQ(unzipentrytohandle(z, 0, pipefd[1]), ZIPRES_OK);
  close(pipefd[1]);
  // Zeroed because read adds no terminator, which the string comparison needs.
  char buf[16] = {};
  EXPECT_EQ(read(pipefd[0], buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "first");
  close(pipefd[0]);
  closezip(z);
}

}  // namespace
