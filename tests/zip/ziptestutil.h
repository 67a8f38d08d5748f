// Helpers of the zip tests: a temporary folder per test with a fixed time zone and no zip
// settings from the environment, file helpers, a builder of hand-made archives (for names,
// hosts and extra fields that zip tools will not write) and a parser of the records we write.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ziptest {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, so a missing file and an empty one look the
// same to the caller.
inline std::string readfile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Missing parent folders are created first. The stream closes on return, so the bytes can be read
// back at once.
inline void writefile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << data;
}

// Sets access and modification time alike, with zero nanoseconds, so mtimeof returns exactly t.
inline void setmtime(const fs::path& p, time_t t) {
  timespec ts[2] = {{t, 0}, {t, 0}};
  utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

inline time_t mtimeof(const fs::path& p) {
  struct stat st;
  stat(p.c_str(), &st);
  return st.st_mtime;
}

// Runs a shell command; returns its exit status.
inline int run(const std::string& cmd) {
  // The redirection is appended to the text, so in a command such as "a; b" it silences only b.
  int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
  // system() gives a wait status, not the exit code: exit code 3 arrives as 0x300. A shell ended
  // by a signal gives -1.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Single quotes keep spaces and $ literal in the shell; the path itself must hold no single quote.
inline std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Every path below root, relative, sorted.
inline std::vector<std::string> listtree(const fs::path& root) {
  std::vector<std::string> out;
  // Iterating a missing folder would throw; here it counts as empty.
  if (!fs::exists(root)) return out;
  for (auto& e : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// The same n and seed give the same bytes on every run, and deflate can hardly shrink them. The
// unsigned arithmetic wraps at 32 bits, and the top byte is taken because the low bits of such a
// generator repeat quickly. Seed 0 steps to 0x3C6EF35F, so its first byte is 0x3C.
inline std::string pseudorandom(size_t n, uint32_t seed) {
  std::string s(n, 0);
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// A test with its own temporary folder, local time fixed to UTC+3 without daylight saving,
// and no zip or unzip options taken from the environment.
class ZIPFIXTURE : public ::testing::Test {
 protected:
  fs::path tmp;
  std::string oldtz;
  // Tells an unset TZ from an empty one, which TearDown must restore differently.
  bool hadtz = false;

  void SetUp() override {
    // Must be a writable array, since mkdtemp fills in the X characters in place.
    char templ[] = "/tmp/kvxzipXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    tmp = templ;
    if (const char* tz = getenv("TZ")) {
      hadtz = true;
      oldtz = tz;
    }
    // POSIX counts the offset west of Greenwich, so -3 means three hours ahead of UTC: 10:20 UTC
    // is 13:20 local.
    setenv("TZ", "XST-3", 1);
    tzset();
    // Programs started through run inherit this environment.
    for (const char* v : {"ZIPOPT", "ZIP", "UNZIP", "UNZIPOPT"}) unsetenv(v);
  }
  void TearDown() override {
    std::error_code ec;
    // A folder without owner write and search rights cannot be emptied, so rights are added before
    // remove_all. The walk enters a subfolder only after the loop body has opened it. Symbolic
    // links are skipped because the change would reach their targets, perhaps outside tmp.
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(tmp, ec))
      if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(tmp, ec);
    if (hadtz)
      setenv("TZ", oldtz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

// Low byte first, as zip stores numbers: 0x0314 becomes 14 03. Bits above 16 are dropped.
inline void put16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// The casts to uint8_t stop a byte of 0x80 or more from sign-extending into the high bits. No
// bounds check: at + 1 must lie inside b.
inline uint16_t get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t get32(const std::string& b, size_t at) {
  return get16(b, at) | static_cast<uint32_t>(get16(b, at + 2)) << 16;
}

// Negative window bits give a bare deflate stream without zlib header and checksum, the form zip
// method 8 stores. deflateBound makes the buffer large enough for one Z_FINISH call, and the
// result is then cut to total_out.
inline std::string rawdeflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, 0);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// One entry of a hand-made archive.
struct RAWENTRY {
  RAWENTRY() = default;
  RAWENTRY(std::string n, std::string d, bool defl = false)
      : name(std::move(n)), data(std::move(d)), deflated(defl) {}
  std::string name;
  std::string data;
  bool deflated = false;
  uint16_t madeby = 0x0314;         // host 3 (Unix), version 2.0
  uint32_t external = 0x81A40000;   // -rw-r--r--
  // Copied as is into both headers; setting bit 3, for example, adds no data descriptor.
  uint16_t flags = 0;
  // Years count from 1980, so 41 is 2021.
  uint16_t dosdate = (41 << 9) | (6 << 5) | 15;  // 2021-06-15
  // Seconds are stored halved, so 15 means 30.
  uint16_t dostime = (10 << 11) | (20 << 5) | 15;  // 10:20:30
  // Raw bytes, block headers included, for the local header only; the central record always gets
  // extra length 0.
  std::string localextra;
};

// One pass fills both the local part and the directory, which is appended last. A stored entry "a"
// with data "xyz" takes 30 + 1 + 3 = 34 bytes, so cdpos is 34; its central record takes 47 and the
// end record 22, 103 in all.
inline std::string buildzip(const std::vector<RAWENTRY>& entries) {
  std::string out, central;
  for (const RAWENTRY& e : entries) {
    std::string body = e.deflated ? rawdeflate(e.data) : e.data;
    // The CRC covers the uncompressed data, also for deflated entries.
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    // Must be taken before the local header is appended, as it has to point at the signature.
    uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.deflated ? 8 : 0);
    put16(out, e.dostime);
    put16(out, e.dosdate);
    put32(out, crc);
    put32(out, static_cast<uint32_t>(body.size()));
    put32(out, static_cast<uint32_t>(e.data.size()));
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, static_cast<uint32_t>(e.localextra.size()));
    out += e.name + e.localextra + body;
    put32(central, 0x02014b50);
    put16(central, e.madeby);
    put16(central, 20);
    put16(central, e.flags);
    put16(central, e.deflated ? 8 : 0);
    put16(central, e.dostime);
    put16(central, e.dosdate);
    put32(central, crc);
    put32(central, static_cast<uint32_t>(body.size()));
    put32(central, static_cast<uint32_t>(e.data.size()));
    put16(central, static_cast<uint32_t>(e.name.size()));
    // Four zeros: extra length, comment length, disk number and internal attributes.
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, e.external);
    put32(central, offset);
    central += e.name;
  }
  uint32_t cdpos = static_cast<uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk, then in total; equal in a single-file archive.
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, cdpos);
  put16(out, 0);
  return out;
}

// A central record as found in an archive.
struct CENTRAL {
  uint16_t madeby, needed, flags, method, dostime, dosdate, internal;
  uint32_t crc, compsize, unsize, external, offset;
  std::string name, extra;
};

struct PARSED {
  std::vector<CENTRAL> entries;
  uint16_t count1 = 0, count2 = 0;
  uint32_t cdsize = 0, cdpos = 0;
};

// Parses the end record (expected at the very end, no comment) and the central records.
inline PARSED parsezip(const std::string& z) {
  PARSED p;
  // The end record is 22 bytes without a comment, so z must be at least that long.
  size_t end = z.size() - 22;
  EXPECT_EQ(get32(z, end), 0x06054b50u);
  p.count1 = get16(z, end + 8);
  p.count2 = get16(z, end + 10);
  p.cdsize = get32(z, end + 12);
  p.cdpos = get32(z, end + 16);
  size_t at = p.cdpos;
  // count2 alone drives the loop; cdsize is only reported.
  for (int i = 0; i < p.count2; ++i) {
    EXPECT_EQ(get32(z, at), 0x02014b50u);
    CENTRAL c;
    c.madeby = get16(z, at + 4);
    c.needed = get16(z, at + 6);
    c.flags = get16(z, at + 8);
    c.method = get16(z, at + 10);
    c.dostime = get16(z, at + 12);
    c.dosdate = get16(z, at + 14);
    c.crc = get32(z, at + 16);
    c.compsize = get32(z, at + 20);
    c.unsize = get32(z, at + 24);
    uint16_t n = get16(z, at + 28), e = get16(z, at + 30), k = get16(z, at + 32);
    c.internal = get16(z, at + 36);
    c.external = get32(z, at + 38);
    c.offset = get32(z, at + 42);
    c.name = z.substr(at + 46, n);
    c.extra = z.substr(at + 46 + n, e);
    p.entries.push_back(c);
    // Steps over name, extra field and comment: a 5-byte name with a 9-byte extra field makes 60
    // bytes.
    at += 46 + n + e + k;
  }
  return p;
}

}  // namespace ziptest
