// The zip writer: the records it writes, checked by parsing them and by Info-ZIP unzip, and
// round trips through our reader.
#include "foundation/zipwriter.h"

#include <fcntl.h>

#include "tests/zip/ziptestutil.h"

using namespace ziptest;

namespace {

class ZipWriter : public ZIPFIXTURE {
 protected:
  // Writes the named files (name in the archive = path below src) into out.zip.
  std::string makearchive(const std::vector<std::pair<std::string, std::string>>& files,
                          const std::vector<std::string>& folders = {}) {
    fs::path zipfile = tmp / "out.zip";
    ZIPHANDLE* z = createzipfile(zipfile.c_str(), nullptr);
    EXPECT_NE(z, nullptr);
    EXPECT_TRUE(iszipwriter(z));
    for (auto& [name, data] : files) {
      writefile(tmp / "src" / name, data);
      EXPECT_EQ(zipaddfile(z, name.c_str(), (tmp / "src" / name).c_str()), ZIPRES_OK) << name;
    }
    for (auto& f : folders) EXPECT_EQ(zipaddfolder(z, f.c_str()), ZIPRES_OK);
    EXPECT_EQ(closezipwriter(z), ZIPRES_OK);
    return readfile(zipfile);
  }
};

TEST_F(ZipWriter, MethodBySuffixAndNames) {
  std::string z = makearchive({{"a.txt", "aaaa"}, {"b.ZIP", "bbbb"}, {"c", "cccc"}, {"d.Tgz", "d"},
                               {"e.gz.txt", "e"}, {"f.arc", "f"}, {"g.z", "g"}},
                              {"sets", "more/"});
  PARSED p = parsezip(z);
  ASSERT_EQ(p.entries.size(), 9u);
  struct {
    const char* name;
    uint16_t method;
  } want[] = {{"a.txt", 8}, {"b.ZIP", 0}, {"c", 8},     {"d.Tgz", 0},  {"e.gz.txt", 8},
              {"f.arc", 0}, {"g.z", 0},   {"sets/", 0}, {"more/", 0}};
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(p.entries[i].name, want[i].name);
    EXPECT_EQ(p.entries[i].method, want[i].method) << want[i].name;
    EXPECT_EQ(p.entries[i].madeby, 0x0B17);
    EXPECT_EQ(p.entries[i].needed, 20);
    EXPECT_EQ(p.entries[i].extra.substr(0, 5), std::string("UT\x05\x00\x07", 5));
  }
  const CENTRAL& folder = p.entries[7];
  EXPECT_EQ(folder.external, 0x41C00010u);
  EXPECT_EQ(folder.crc, 0u);
  EXPECT_EQ(folder.compsize, 0u);
  EXPECT_EQ(folder.unsize, 0u);
  EXPECT_TRUE(zipstoredname("x.arj"));
  EXPECT_TRUE(zipstoredname("x.LZH"));
  EXPECT_FALSE(zipstoredname("zip"));
}

TEST_F(ZipWriter, BackslashesBecomeSlashes) {
  ZIPHANDLE* z = createzipmemory(nullptr, 65536, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(zipaddmemory(z, "C:\\dir\\edit00\\x.ecf", "data", 4), ZIPRES_OK);
  std::string longname(400, 'n');
  EXPECT_EQ(zipaddmemory(z, longname.c_str(), "", 0), ZIPRES_OK);
  void* block;
  size_t length;
  ASSERT_EQ(zipgetmemory(z, &block, &length), ZIPRES_OK);
  PARSED p = parsezip(std::string(static_cast<char*>(block), length));
  ASSERT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.entries[0].name, "C:/dir/edit00/x.ecf");
  EXPECT_EQ(p.entries[0].external, 0x80000000u);
  EXPECT_EQ(p.entries[1].name, std::string(259, 'n'));
  EXPECT_EQ(zipaddmemory(z, "late", "x", 1), ZIPRES_ENDED);
  EXPECT_EQ(closezipwriter(z), ZIPRES_OK);
}

// On a file output the local headers are rewritten with the final values: flags 0, right
// CRC and sizes, and the next record follows the data directly (no data descriptor).
TEST_F(ZipWriter, RewrittenLocalHeadersAndDirectory) {
  std::string text = "line of text\n";
  for (int i = 0; i < 12; ++i) text += text;
  std::string binary = pseudorandom(50000, 9);
  std::string z = makearchive({{"t.txt", text}, {"b.bin", binary}});
  PARSED p = parsezip(z);
  EXPECT_EQ(p.count1, 2);
  EXPECT_EQ(p.count2, 2);
  ASSERT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.entries[0].internal, 1);  // text
  EXPECT_EQ(p.entries[1].internal, 0);  // binary
  size_t expectednext = 0;
  const std::string* data[] = {&text, &binary};
  for (size_t i = 0; i < 2; ++i) {
    const CENTRAL& c = p.entries[i];
    EXPECT_EQ(c.offset, expectednext);
    EXPECT_EQ(get32(z, c.offset), 0x04034b50u);
    EXPECT_EQ(get16(z, c.offset + 6), 0);  // flags
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(get32(z, c.offset + 14), crc32(0, reinterpret_cast<const Bytef*>(data[i]->data()),
                                             static_cast<uInt>(data[i]->size())));
    EXPECT_EQ(get32(z, c.offset + 14), c.crc);
    EXPECT_EQ(get32(z, c.offset + 18), c.compsize);
    EXPECT_EQ(get32(z, c.offset + 22), data[i]->size());
    EXPECT_EQ(c.unsize, data[i]->size());
    uint16_t n = get16(z, c.offset + 26), e = get16(z, c.offset + 28);
    EXPECT_EQ(e, 17);
    EXPECT_EQ(z.substr(c.offset + 30 + n, 5), std::string("UT\x0d\x00\x07", 5));
    expectednext = c.offset + 30 + n + e + c.compsize;
  }
  EXPECT_EQ(p.cdpos, expectednext);
  EXPECT_LT(p.entries[0].compsize, text.size() / 10);
}

// What we write passes unzip -t and comes back byte-exact through unzip and our reader.
TEST_F(ZipWriter, InfoZipAndOurReaderReadItBack) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"readme.txt", "hello\r\nworld\r\n"},
      {"bin/random.bin", pseudorandom(300000, 5)},
      {"bin/zeros.bin", std::string(1 << 20, '\0')},
      {"empty", ""},
      {"packed.zip", pseudorandom(1000, 1)},
  };
  makearchive(files, {"cfg\\sub"});
  fs::path zipfile = tmp / "out.zip";
  EXPECT_EQ(run("unzip -t -qq " + quote(zipfile)), 0);
  fs::path viaunzip = tmp / "viaunzip";
  ASSERT_EQ(run("unzip -qq -o " + quote(zipfile) + " -d " + quote(viaunzip)), 0);
  for (auto& [name, data] : files) EXPECT_EQ(readfile(viaunzip / name), data) << name;
  EXPECT_TRUE(fs::is_directory(viaunzip / "cfg/sub"));

  ZIPHANDLE* z = openzipfile(zipfile.c_str(), nullptr);
  ASSERT_NE(z, nullptr);
  setunzipbasefolder(z, (tmp / "viaours").c_str());
  ZIPENTRY e;
  ASSERT_EQ(getzipentry(z, -1, &e), ZIPRES_OK);
  ASSERT_EQ(e.index, 6);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(getzipentry(z, i, &e), ZIPRES_OK);
    EXPECT_EQ(unzipentrytofile(z, i, e.name), ZIPRES_OK) << e.name;
  }
  closezip(z);
  for (auto& [name, data] : files) EXPECT_EQ(readfile(tmp / "viaours" / name), data) << name;
}

// DOS times are written as local time (here UTC+3), which is how readers take them, so an
// archive keeps a file's time through a round trip; the "UT" block holds the true seconds.
TEST_F(ZipWriter, TimesSurviveTheRoundTrip) {
  const time_t t = 1623752431;  // 2021-06-15 10:20:31 UTC, 13:20:31 local
  writefile(tmp / "src/f.txt", "timed");
  setmtime(tmp / "src/f.txt", t);
  ZIPHANDLE* w = createzipfile((tmp / "t.zip").c_str(), nullptr);
  ASSERT_EQ(zipaddfile(w, "f.txt", (tmp / "src/f.txt").c_str()), ZIPRES_OK);
  ASSERT_EQ(zipaddmemory(w, "now.txt", "now", 3), ZIPRES_OK);
  time_t now = time(nullptr);
  ASSERT_EQ(closezipwriter(w), ZIPRES_OK);
  PARSED p = parsezip(readfile(tmp / "t.zip"));
  ASSERT_EQ(p.entries.size(), 2u);
  const CENTRAL& c = p.entries[0];
  EXPECT_EQ(c.dostime >> 11, 13);
  EXPECT_EQ((c.dostime >> 5) & 0x3F, 20);
  EXPECT_EQ(c.dostime & 0x1F, 15);
  EXPECT_EQ(c.dosdate, (41 << 9) | (6 << 5) | 15);
  EXPECT_EQ(ziptimetounix(ziptimefromdos(c.dosdate, c.dostime)), t - 1);
  EXPECT_EQ(get32(c.extra, 5), static_cast<uint32_t>(t));
  // Entries of no file carry the time of the add, in true Unix seconds.
  EXPECT_LE(std::abs(static_cast<long>(get32(p.entries[1].extra, 5)) - static_cast<long>(now)), 2);
  EXPECT_LE(std::abs(ziptimetounix(ziptimefromdos(p.entries[1].dosdate, p.entries[1].dostime)) - now), 3);

  ZIPHANDLE* z = openzipfile((tmp / "t.zip").c_str(), nullptr);
  ASSERT_NE(z, nullptr);
  setunzipbasefolder(z, (tmp / "out").c_str());
  ZIPENTRY e;
  ASSERT_EQ(getzipentry(z, 0, &e), ZIPRES_OK);
  EXPECT_EQ(ziptimetounix(e.mtime), t);
  ASSERT_EQ(unzipentrytofile(z, 0, "f.txt"), ZIPRES_OK);
  EXPECT_EQ(mtimeof(tmp / "out/f.txt"), t);
  closezip(z);
  // Info-ZIP unzip, which reads the same time zone, agrees.
  ASSERT_EQ(run("unzip -qq -o " + quote(tmp / "t.zip") + " f.txt -d " + quote(tmp / "viaunzip")), 0);
  EXPECT_EQ(mtimeof(tmp / "viaunzip/f.txt"), t);
}

TEST_F(ZipWriter, AttributesOfSourceFiles) {
  std::string exe(200, '\0');
  exe[0] = 'M';
  exe[1] = 'Z';
  exe[60] = 100;
  exe.replace(100, 4, std::string("PE\0\0", 4));
  std::string notexe = exe;
  notexe[100] = 'X';
  writefile(tmp / "src/ro.txt", "read only");
  fs::permissions(tmp / "src/ro.txt", fs::perms::owner_read | fs::perms::group_read);
  writefile(tmp / "src/prog.exe", exe);
  writefile(tmp / "src/fake.exe", notexe);
  ZIPHANDLE* w = createzipfile((tmp / "a.zip").c_str(), nullptr);
  for (const char* n : {"ro.txt", "prog.exe", "fake.exe"})
    ASSERT_EQ(zipaddfile(w, n, (tmp / "src" / n).c_str()), ZIPRES_OK);
  EXPECT_EQ(zipaddfile(w, "missing", (tmp / "src/missing").c_str()), ZIPRES_NOFILE);
  EXPECT_EQ(zipaddfile(w, "folder", (tmp / "src").c_str()), ZIPRES_NOFILE);
  ASSERT_EQ(closezipwriter(w), ZIPRES_OK);
  PARSED p = parsezip(readfile(tmp / "a.zip"));
  ASSERT_EQ(p.entries.size(), 3u);
  EXPECT_EQ(p.entries[0].external, 0x81000021u);
  EXPECT_EQ(p.entries[1].external, 0x81C00020u);
  EXPECT_EQ(p.entries[2].external, 0x81800020u);
}

// A failed output write is sticky: later adds answer "there was a previous error", and the
// failed entry is not listed.
TEST_F(ZipWriter, OutputFailureIsSticky) {
  char block[300];
  ZIPHANDLE* z = createzipmemory(block, sizeof block, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(zipaddmemory(z, "small", "abc", 3), ZIPRES_OK);
  std::string big = pseudorandom(5000, 2);
  EXPECT_EQ(zipaddmemory(z, "big", big.data(), big.size()), ZIPRES_MEMSIZE);
  EXPECT_EQ(zipaddmemory(z, "more", "x", 1), ZIPRES_FAILED);
  EXPECT_EQ(lastzipwriteresult.load(), ZIPRES_FAILED);
  EXPECT_EQ(createzipmemory(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(lastzipwriteresult.load(), ZIPRES_MEMSIZE);
  EXPECT_EQ(zipaddfile(nullptr, "x", "y"), ZIPRES_ARGS);
  EXPECT_EQ(closezipwriter(z), ZIPRES_OK);
  EXPECT_EQ(createzipfile((tmp / "no/such/folder/x.zip").c_str(), nullptr), nullptr);
  EXPECT_EQ(lastzipwriteresult.load(), ZIPRES_NOFILE);
}

// Every write into a memory block must stay below its capacity: one stored entry of six
// bytes makes an archive of 140 bytes (52 local header, 6 data, 60 central record, 22 end
// record), which a block of 141 holds and a block of exactly 140 does not.
TEST_F(ZipWriter, AMemoryArchiveStaysBelowItsBlocksCapacity) {
  struct CASE {
    size_t capacity;
    ZIPRESULT finished;
    size_t length;
  } cases[] = {{141, ZIPRES_OK, 140}, {140, ZIPRES_WRITE, 118}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.capacity);
    std::vector<char> block(c.capacity);
    ZIPHANDLE* z = createzipmemory(block.data(), block.size(), nullptr);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zipaddmemory(z, "b.zip", "stored", 6), ZIPRES_OK);
    void* out;
    size_t length;
    EXPECT_EQ(zipgetmemory(z, &out, &length), c.finished);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(closezipwriter(z), ZIPRES_OK);
  }
}

// A local header that does not fit the block is a failed write (0x400) of that add; the
// full block stays sticky for the next add (0x40000).
TEST_F(ZipWriter, ALocalHeaderBeyondTheBlockIsAWriteFailure) {
  char block[40];
  ZIPHANDLE* z = createzipmemory(block, sizeof block, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(zipaddmemory(z, "a.txt", "x", 1), ZIPRES_WRITE);
  EXPECT_EQ(zipaddmemory(z, "b.txt", "y", 1), ZIPRES_FAILED);
  EXPECT_EQ(closezipwriter(z), ZIPRES_OK);
}

// A file starting "MZ" is an executable only when its 32-bit value at byte 60 is there whole:
// 62 bytes hold half of it.
TEST_F(ZipWriter, AnExecutableNeedsTheWholePositionAtByte60) {
  struct CASE {
    size_t size;
    uint32_t external;
  } cases[] = {{62, 0x81800020u}, {64, 0x81C00020u}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.size);
    std::string exe(c.size, '\0');
    exe.replace(0, 2, "MZ");
    exe.replace(4, 2, "MZ");  // the signature 0x5A4D at p = 4
    exe[60] = 4;
    writefile(tmp / "src/short.exe", exe);
    ZIPHANDLE* w = createzipfile((tmp / "s.zip").c_str(), nullptr);
    ASSERT_EQ(zipaddfile(w, "short.exe", (tmp / "src/short.exe").c_str()), ZIPRES_OK);
    ASSERT_EQ(closezipwriter(w), ZIPRES_OK);
    PARSED p = parsezip(readfile(tmp / "s.zip"));
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].external, c.external);
  }
}

// An output that cannot seek gets data descriptors after each entry (flags keep bit 3);
// unzip accepts the result.
TEST_F(ZipWriter, PipeOutputUsesDataDescriptors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ZIPHANDLE* z = createziphandle(fds[1], nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(zipaddmemory(z, "a.txt", "some text, some text", 20), ZIPRES_OK);
  EXPECT_EQ(zipaddmemory(z, "b.zip", "stored", 6), ZIPRES_OK);
  EXPECT_EQ(closezipwriter(z), ZIPRES_OK);
  close(fds[1]);
  std::string bytes;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  PARSED p = parsezip(bytes);
  ASSERT_EQ(p.entries.size(), 2u);
  for (const CENTRAL& c : p.entries) {
    EXPECT_EQ(c.flags, 8);
    size_t after = c.offset + 30 + c.name.size() + 17 + c.compsize;
    EXPECT_EQ(get32(bytes, after), 0x08074b50u);
    EXPECT_EQ(get32(bytes, after + 4), c.crc);
  }
  writefile(tmp / "p.zip", bytes);
  EXPECT_EQ(run("unzip -t -qq " + quote(tmp / "p.zip")), 0);
  ASSERT_EQ(run("unzip -qq -o " + quote(tmp / "p.zip") + " -d " + quote(tmp / "out")), 0);
  EXPECT_EQ(readfile(tmp / "out/a.txt"), "some text, some text");
  EXPECT_EQ(readfile(tmp / "out/b.zip"), "stored");
}

TEST_F(ZipWriter, MemoryArchiveReadsBack) {
  ZIPHANDLE* w = createzipmemory(nullptr, 1 << 20, nullptr);
  ASSERT_NE(w, nullptr);
  std::string data = pseudorandom(100000, 4);
  ASSERT_EQ(zipaddmemory(w, "r.bin", data.data(), data.size()), ZIPRES_OK);
  void* block;
  size_t length;
  ASSERT_EQ(zipgetmemory(w, &block, &length), ZIPRES_OK);
  ZIPHANDLE* r = openzipmemory(block, length, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(zipaddmemory(r, "x", "y", 1), ZIPRES_MIXED);
  EXPECT_EQ(closezipwriter(r), ZIPRES_MIXED);
  std::string got(data.size(), 0);
  EXPECT_EQ(unzipentrytomemory(r, 0, got.data(), got.size()), ZIPRES_OK);
  EXPECT_EQ(got, data);
  closezip(r);
  EXPECT_EQ(closezipwriter(w), ZIPRES_OK);
  ZIPHANDLE* f = createzipfile((tmp / "f.zip").c_str(), nullptr);
  EXPECT_EQ(zipgetmemory(f, &block, &length), ZIPRES_NOTMEMORY);
  closezipwriter(f);
}

}  // namespace
