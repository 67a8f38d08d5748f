// Zip archive reader: handles, result codes, entry records, name sanitising and extraction
// on top of minizip (central directory, local headers, inflate).
#include "foundation/zipreader.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// Lists, looks up and extracts zip entries whose archive lies in a file, behind a descriptor or in
// memory. Each open call builds a byte source, and openwith hands it to minizip through callbacks,
// so headers and data are read along one path. Entry calls turn the handle into its reader, move
// minizip to the wanted index and work there, with one cached record to spare repeated header
// reads. Extraction to a path resolves the target inside the base folder, fills a temporary file
// and renames it. A reader keeps its position and open entry without locking, while the last
// result is shared by the whole process.
std::atomic<ZIPRESULT> lastzipresult{ZIPRES_OK};

namespace {

constexpr size_t EXTRACTBUFSIZE = 16384;
// 100-ns ticks between 1 January 1601 and 1 January 1970.
constexpr uint64_t UNIXEPOCHTICKS = 116444736000000000ULL;
constexpr uint64_t TICKSPERSECOND = 10000000ULL;

struct RESULTTEXT {
  ZIPRESULT code;
  const char* text;
};

// Searched by code and not by position, so rows may stand in any order. A code without a row gets
// the unknown text in zipresulttext.
constexpr RESULTTEXT resulttexts[] = {
    {ZIPRES_OK, "Success"},
    {ZIPRES_DUPHANDLE, "Culdn't duplicate handle"},
    {ZIPRES_NOFILE, "Couldn't create/open file"},
    {ZIPRES_NOMEMORY, "Failed to allocate memory"},
    {ZIPRES_WRITE, "Error writing to file"},
    {ZIPRES_NOTFOUND, "File not found in the zipfile"},
    {ZIPRES_MORE, "Still more data to unzip"},
    {ZIPRES_CORRUPT, "Zipfile is corrupt or not a zipfile"},
    {ZIPRES_READ, "Error reading file"},
    {ZIPRES_PASSWORD, "Correct password required"},
    {ZIPRES_ARGS, "Caller: faulty arguments"},
    {ZIPRES_NOTMEMORY, "Caller: can only get memory of a memory zipfile"},
    {ZIPRES_MEMSIZE, "Caller: not enough space allocated for memory zipfile"},
    {ZIPRES_FAILED, "Caller: there was a previous error"},
    {ZIPRES_ENDED, "Caller: additions to the zip have already been ended"},
    {ZIPRES_MISSIZE, "Zip-bug: the anticipated size turned out wrong"},
    {ZIPRES_PARTIAL, "Caller: the file had already been partially unzipped"},
    {ZIPRES_MIXED, "Caller: mixing creation and opening of zip"},
    {ZIPRES_NOTINIT, "Zip-bug: internal initialisation not completed"},
    {ZIPRES_SEEK, "Zip-bug: trying to seek the unseekable"},
    {ZIPRES_NOCHANGE, "Zip-bug: tried to change mind, but not allowed"},
    {ZIPRES_FLATE, "Zip-bug: an internal error during flation"},
};

// Hosts (high byte of version made by) whose external attributes carry DOS bits.
constexpr int doshosts[] = {0, 7, 11, 14};

// Where the archive's bytes come from: a descriptor (from a start offset on) or memory.
struct ZIPSOURCE {
  // Stays -1 for a memory source, which is how closezip knows there is no descriptor to close.
  int fd = -1;
  uint64_t start = 0;
  // When set, srcread copies from here and ignores the descriptor. The bytes are not copied at
  // open, so the caller must keep them alive until closezip.
  const uint8_t* mem = nullptr;
  uint64_t length = 0;  // bytes from start to the end (a descriptor's taken at open)
  // Counted from start, not from the beginning of the file. srcseek may put it beyond length;
  // srcread then returns 0 bytes.
  uint64_t pos = 0;
  // Set by a failed pread and not cleared afterwards, so srcerror keeps reporting it for the life
  // of the source.
  bool error = false;
  // Read-ahead window of a descriptor source (minizip reads headers byte by byte).
  std::unique_ptr<uint8_t[]> window;
  // Same coordinates as pos: the window holds the bytes from windowstart up to, but not including,
  // windowstart + windowlength. A length of 0 means it holds nothing.
  uint64_t windowstart = 0;
  size_t windowlength = 0;
};

constexpr size_t READWINDOW = 65536;

}  // namespace

struct ZIPREADER {
  // Works through the address of source, so the reader must stay where it is in memory for as long
  // as this is open.
  unzFile uf = nullptr;
  // -1 when none is. unzipentrytomemory leaves it set between calls so that the next call can
  // carry on with the same entry.
  int openindex = -1;  // entry whose data is open
  ZIPENTRY cache{};
  // Entry that cache describes; -1 until fillentry has succeeded once.
  int cacheindex = -1;
  std::unique_ptr<char[]> buffer;  // extraction buffer, made at the first extraction
  std::string base;                // ends in '/'
  // Our own bookkeeping.
  ZIPSOURCE source;
  int count = 0;    // entries in the central directory
  int current = -1; // entry minizip stands on, -1 when unknown
  std::vector<unz64_file_pos> known;  // directory positions of the entries walked so far
};

namespace {

// --- minizip I/O over ZIPSOURCE ----------------------------------------------------------

voidpf srcopen(voidpf opaque, const void*, int) { return opaque; }

// Returns fewer bytes than asked at the end of the source or after a read error; srcerror tells
// the two apart. A request larger than the window is served by several rounds of filling and
// copying.
uLong srcread(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<ZIPSOURCE*>(stream);
  if (s->mem) {
    // Tested before the subtraction below, which would wrap round if a seek had left pos beyond
    // the end.
    if (s->pos >= s->length) return 0;
    uint64_t n = std::min<uint64_t>(size, s->length - s->pos);
    memcpy(buf, s->mem + s->pos, n);
    s->pos += n;
    return static_cast<uLong>(n);
  }
  uLong done = 0;
  auto* out = static_cast<uint8_t*>(buf);
  while (done < size && s->pos < s->length) {
    // A hit copies what the window still holds and loops. With windowstart 0, windowlength 65536
    // and pos 65530, a 10-byte request takes 6 bytes here, refills at 65536 and takes the other 4.
    if (s->pos >= s->windowstart && s->pos < s->windowstart + s->windowlength) {
      size_t at = static_cast<size_t>(s->pos - s->windowstart);
      size_t n = std::min<size_t>(size - done, s->windowlength - at);
      memcpy(out + done, s->window.get() + at, n);
      done += static_cast<uLong>(n);
      s->pos += n;
      continue;
    }
    if (!s->window) s->window = std::make_unique_for_overwrite<uint8_t[]>(READWINDOW);
    // pread leaves the descriptor's file offset alone. That matters for openziphandle, whose
    // duplicate shares its offset with the caller's descriptor.
    ssize_t n = pread(s->fd, s->window.get(), READWINDOW, static_cast<off_t>(s->start + s->pos));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      s->error = true;
      // Drops the window, since its old contents can no longer be relied on after the failed read.
      s->windowlength = 0;
      break;
    }
    s->windowstart = s->pos;
    s->windowlength = static_cast<size_t>(n);
    // The file turned out shorter than the length taken at open; without this the loop would spin
    // on empty reads.
    if (n == 0) break;
  }
  return done;
}

uLong srcwrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T srctell(voidpf, voidpf stream) { return static_cast<ZIPSOURCE*>(stream)->pos; }

// Offsets are unsigned, so a seek goes forwards from its origin. The end of the source is not a
// limit here; srcread deals with positions beyond it.
long srcseek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<ZIPSOURCE*>(stream);
  uint64_t end = s->length;
  uint64_t from = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                  : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->pos
                                                     : end;
  if (origin != ZLIB_FILEFUNC_SEEK_SET && origin != ZLIB_FILEFUNC_SEEK_CUR &&
      origin != ZLIB_FILEFUNC_SEEK_END)
    return -1;
  // Keeps the sum within a signed 64-bit value; a negative offset passed as unsigned comes out
  // huge and is refused here as well.
  if (offset > INT64_MAX - from) return -1;
  s->pos = from + offset;
  return 0;
}

// Nothing to release: the descriptor belongs to the reader and is closed by closezip, or by
// openwith when opening fails.
int srcclose(voidpf, voidpf) { return 0; }

int srcerror(voidpf, voidpf stream) { return static_cast<ZIPSOURCE*>(stream)->error ? 1 : 0; }

// --- small helpers -----------------------------------------------------------------------

ZIPRESULT setresult(ZIPRESULT r) {
  // Relaxed order is enough because no other data is published with the value. Calls on other
  // handles or threads overwrite it, so the returned code is the dependable one.
  lastzipresult.store(r, std::memory_order_relaxed);
  return r;
}

// The reader behind a handle, or the result for a handle that is none.
ZIPREADER* readerof(ZIPHANDLE* zip, ZIPRESULT* bad) {
  if (!zip) {
    *bad = ZIPRES_ARGS;
    return nullptr;
  }
  // A handle of another kind has no reader to work on; entry calls report that as mixing creation
  // and opening.
  if (zip->kind != ZIPKIND_READER || !zip->reader) {
    *bad = ZIPRES_MIXED;
    return nullptr;
  }
  return zip->reader;
}

bool issep(char c) { return c == '/' || c == '\\'; }

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  // Each byte is widened before its shift, as a top byte of 0x80 or more shifted by 24 would not
  // fit a signed int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Does nothing when no entry is open. The close result is dropped, so a checksum is not judged
// here; the paths that read to the end close the entry themselves for that reason.
void closeentry(ZIPREADER* r) {
  if (r->openindex >= 0) {
    unzCloseCurrentFile(r->uf);
    r->openindex = -1;
  }
}

// Makes minizip stand on entry index: forwards from where it is, or from the first entry.
ZIPRESULT gotoentry(ZIPREADER* r, int index) {
  // An entry walked over before is reached in one jump. If the jump fails, the position counts as
  // unknown and the walk below starts from the first entry.
  if (index != r->current && index < static_cast<int>(r->known.size())) {
    if (unzGoToFilePos64(r->uf, &r->known[static_cast<size_t>(index)]) == UNZ_OK) {
      r->current = index;
      return ZIPRES_OK;
    }
    r->current = -1;
  }
  if (r->current < 0 || index < r->current) {
    r->current = -1;
    int e = unzGoToFirstFile(r->uf);
    if (e != UNZ_OK) return e == UNZ_BADZIPFILE ? ZIPRES_CORRUPT : ZIPRES_READ;
    r->current = 0;
  }
  for (;;) {
    // Recorded only when it is the next one due, so known[i] is the position of entry i without
    // gaps. With 3 positions known, current 1 and index 5, the walk passes 2, 3, 4 and 5 and adds
    // the last three. After findzipentry has jumped ahead, the entries in between are not
    // recorded.
    if (r->current == static_cast<int>(r->known.size())) {
      unz64_file_pos pos;
      if (unzGetFilePos64(r->uf, &pos) == UNZ_OK) r->known.push_back(pos);
    }
    if (r->current >= index) break;
    int e = unzGoToNextFile(r->uf);
    if (e != UNZ_OK) {
      // The position after a failed step is uncertain, so the next call must not count on from it.
      r->current = -1;
      return e == UNZ_BADZIPFILE ? ZIPRES_CORRUPT : ZIPRES_READ;
    }
    ++r->current;
  }
  return ZIPRES_OK;
}

// The high byte of version names the host that wrote the entry. DOS-like hosts keep just the known
// attribute bits; for the others the upper 16 bits of external are read as a Unix mode.
uint32_t attributesof(uLong version, uLong external) {
  int host = static_cast<int>((version >> 8) & 0xFF);
  for (int h : doshosts)
    if (h == host)
      return static_cast<uint32_t>(external) &
             (ZIPATTR_READONLY | ZIPATTR_HIDDEN | ZIPATTR_SYSTEM | ZIPATTR_FOLDER | ZIPATTR_ARCHIVE);
  uint32_t attr = ZIPATTR_ARCHIVE;
  // These are the mode's directory bit and owner write bit, shifted up by 16. Mode 0100644 gives
  // archive alone, 0100444 adds read-only, and 040755 adds folder.
  if (external & 0x40000000) attr |= ZIPATTR_FOLDER;
  if (!(external & 0x00800000)) attr |= ZIPATTR_READONLY;
  return attr;
}

// Applies the first "UT" block of a local extra field to the entry's times.
void applyextendedtime(const uint8_t* extra, size_t length, ZIPENTRY* entry) {
  size_t pos = 0;
  // Five bytes are the block header and the flags byte read below. The subtraction cannot wrap,
  // because the loop returns once pos reaches length.
  while (length - pos >= 5) {
    const uint8_t* block = extra + pos;
    size_t datasize = le16(block + 2);
    if (block[0] == 'U' && block[1] == 'T') {
      // Clipped to the extra field, so a block that claims more data than there is cannot lead the
      // reads past the end.
      size_t end = std::min(length, pos + 4 + datasize);
      uint8_t flags = block[4];
      size_t at = pos + 5;
      uint64_t* slots[3] = {&entry->mtime, &entry->atime, &entry->ctime};
      for (int bit = 0; bit < 3; ++bit) {
        // A time whose flag is clear takes up no bytes. Flags 5 therefore mean mtime at pos + 5
        // and ctime at pos + 9, with atime left at the value it had.
        if (!(flags & (1 << bit))) continue;
        if (at + 4 > end) break;
        *slots[bit] = ziptimefromunix(static_cast<int32_t>(le32(extra + at)));
        at += 4;
      }
      return;
    }
    pos += 4 + datasize;
    if (pos >= length) return;
  }
}

// Reads the entry's headers and builds the record, which replaces the cache only once every step
// has succeeded. Minizip is left standing on the entry with no data open.
ZIPRESULT fillentry(ZIPREADER* r, int index, ZIPENTRY* entry) {
  ZIPRESULT res = gotoentry(r, index);
  if (res != ZIPRES_OK) return res;
  unz_file_info64 info;
  char name[ZIPNAMESIZE];
  int e = unzGetCurrentFileInfo64(r->uf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
  if (e != UNZ_OK) return e == UNZ_BADZIPFILE ? ZIPRES_CORRUPT : ZIPRES_READ;
  // minizip does not terminate a name that fills the buffer, so a long one is cut here before any
  // string function sees it.
  name[std::min<uLong>(info.size_filename, sizeof name - 1)] = 0;

  // Check the local header and fetch its extra field.
  int method = 0, level = 0;
  // The last argument asks for raw mode: the local header is checked against the directory without
  // setting up inflation. The local extra field is needed because the central copy of a "UT" block
  // carries just the modification time.
  if (unzOpenCurrentFile2(r->uf, &method, &level, 1) != UNZ_OK) return ZIPRES_CORRUPT;
  int extrasize = unzGetLocalExtrafield(r->uf, nullptr, 0);
  std::vector<uint8_t> extra(extrasize > 0 ? static_cast<size_t>(extrasize) : 0);
  if (extrasize < 0 ||
      (extrasize > 0 && unzGetLocalExtrafield(r->uf, extra.data(), static_cast<unsigned>(extrasize)) !=
                            extrasize)) {
    unzCloseCurrentFile(r->uf);
    return ZIPRES_READ;
  }
  unzCloseCurrentFile(r->uf);

  ZIPENTRY rec{};
  rec.index = index;
  char stored[ZIPNAMESIZE];
  memcpy(stored, name, sizeof stored);
  sanitisezipname(name);
  // Compares the name before and after sanitising, so the caller can tell that the stored name
  // differs from the one in the record.
  rec.renamed = strcmp(stored, name) != 0 ? 1 : 0;
  if (((info.version >> 8) & 0xFF) == 3) rec.unixmode = static_cast<uint32_t>(info.external_fa >> 16);
  memcpy(rec.name, name, sizeof rec.name);
  rec.attr = attributesof(info.version, info.external_fa);
  rec.compsize = static_cast<uint32_t>(info.compressed_size);
  rec.unsize = static_cast<uint32_t>(info.uncompressed_size);
  uint64_t t = ziptimefromdos(static_cast<uint16_t>(info.dosDate >> 16),
                              static_cast<uint16_t>(info.dosDate & 0xFFFF));
  // The DOS stamp is the starting value for all three times; the extended block then overwrites
  // the ones it holds.
  rec.atime = rec.ctime = rec.mtime = t;
  applyextendedtime(extra.data(), extra.size(), &rec);

  r->cache = rec;
  r->cacheindex = index;
  *entry = rec;
  return ZIPRES_OK;
}

// A cache hit does not move minizip. Callers that go on to read data must therefore call gotoentry
// themselves.
ZIPRESULT fetchentry(ZIPREADER* r, int index, ZIPENTRY* entry) {
  // The test for -1 keeps the still empty cache from matching.
  if (index == r->cacheindex && index != -1) {
    *entry = r->cache;
    return ZIPRES_OK;
  }
  return fillentry(r, index, entry);
}

// write may take part of the data, so the rest is offered again. A result of 0 counts as failure,
// since retrying it could loop for ever.
bool writeall(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Opens the data of the entry minizip stands on, refusing what it cannot decode.
ZIPRESULT openentrydata(ZIPREADER* r, int index) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(r->uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return ZIPRES_CORRUPT;
  // Bit 0 of the flags marks an encrypted entry.
  if (info.flag & 1) return ZIPRES_PASSWORD;
  // minizip hands out methods it cannot inflate as raw bytes; those would be wrong data.
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return ZIPRES_FLATE;
  if (unzOpenCurrentFile(r->uf) != UNZ_OK) return ZIPRES_CORRUPT;
  // Set only after a successful open, so closeentry never closes data that was not opened.
  r->openindex = index;
  return ZIPRES_OK;
}

// Copies the open entry's data to fd in pieces through the extraction buffer and closes the
// entry; a damaged stream or a wrong checksum is an error.
ZIPRESULT copyentrydata(ZIPREADER* r, int fd) {
  if (!r->buffer) r->buffer = std::make_unique<char[]>(EXTRACTBUFSIZE);
  ZIPRESULT res = ZIPRES_OK;
  for (;;) {
    int n = unzReadCurrentFile(r->uf, r->buffer.get(), EXTRACTBUFSIZE);
    if (n < 0) {
      res = ZIPRES_FLATE;
      break;
    }
    if (n == 0) {
      // A read of 0 bytes is a proper end only when the full uncompressed size has been delivered;
      // otherwise the stream stopped short.
      if (!unzeof(r->uf)) res = ZIPRES_FLATE;
      break;
    }
    if (!writeall(fd, r->buffer.get(), static_cast<size_t>(n))) {
      res = ZIPRES_WRITE;
      break;
    }
  }
  // minizip compares the checksum at close, once all data has been read. An earlier error keeps
  // priority over it.
  int e = unzCloseCurrentFile(r->uf);
  r->openindex = -1;
  if (res == ZIPRES_OK && e == UNZ_CRCERROR) res = ZIPRES_CORRUPT;
  return res;
}

timespec timespecof(uint64_t ticks) {
  int64_t rel = static_cast<int64_t>(ticks - UNIXEPOCHTICKS);
  int64_t secs = rel / static_cast<int64_t>(TICKSPERSECOND);
  int64_t rest = rel % static_cast<int64_t>(TICKSPERSECOND);
  // Division truncates towards zero, but the nanoseconds must not be negative. One tick before
  // 1970 gives secs 0 and rest -1, which becomes secs -1 and 9999999 ticks, or 999999900 ns.
  if (rest < 0) {
    rest += TICKSPERSECOND;
    --secs;
  }
  timespec ts;
  ts.tv_sec = static_cast<time_t>(secs);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

// Lexical path components with "." and empty parts gone and ".." applied. Returns false when
// a ".." climbs above the first component.
bool normalise(const std::string& path, std::vector<std::string>& out) {
  // Works on text alone and does not look at links. "/a/./b/../c" gives a and c, and "a/../../b"
  // fails at the second "..". The caller passes an empty list; after a failure it holds the parts
  // gathered so far.
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (out.empty()) return false;
      out.pop_back();
    } else if (!part.empty() && part != ".") {
      out.push_back(part);
    }
    i = j + 1;
  }
  return true;
}

std::string joinpath(const std::string& root, const std::vector<std::string>& parts, size_t n) {
  std::string p = root;
  for (size_t i = 0; i < n; ++i) {
    // Keeps a root of "/" from producing a double slash.
    if (p.empty() || p.back() != '/') p += '/';
    p += parts[i];
  }
  return p;
}

bool within(const std::string& path, const std::string& root) {
  if (path == root) return true;
  // The closing slash makes the match end at a component: "/data/outer" does not count as inside
  // "/data/out". root must not be empty.
  std::string prefix = root.back() == '/' ? root : root + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

std::string realpathof(const std::string& p) {
  // Follows links and needs the path to exist; failure of any kind comes back as an empty string.
  char* rp = realpath(p.c_str(), nullptr);
  if (!rp) return std::string();
  std::string s(rp);
  free(rp);
  return s;
}

// Folder creation: the base folder (none when empty) is made with every missing parent, then
// each missing folder of the relative path below it; existing folders are left as they are.
// True when base + path is a folder afterwards.
bool ensurefolder(const std::string& base, const std::string& relative) {
  std::string path = base;
  if (!relative.empty())
    path = base.empty() || base.back() == '/' ? base + relative : base + "/" + relative;
  std::vector<std::string> parts;
  bool absolute = !path.empty() && path[0] == '/';
  normalise(path, parts);
  std::string p = absolute ? "/" : "";
  for (const std::string& part : parts) {
    if (!p.empty() && p.back() != '/') p += '/';
    p += part;
    // An existing name is accepted here whatever it is. If it is a file, the next mkdir or the
    // final check for a folder fails.
    if (mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resolves name (relative to base, or absolute) to a real folder inside base and the file
// name in it, creating the missing folders. isfolder: the whole name is a folder. Returns
// ZIPRES_ARGS when the name leads out of base, ZIPRES_NOFILE when folders cannot be made.
ZIPRESULT resolvetarget(const std::string& base, const char* filename, bool isfolder,
                        std::string* folder, std::string* file) {
  std::string name(filename);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.size() >= 2 && name[1] == ':') return ZIPRES_ARGS;  // a drive: nowhere here
  std::string absbase = base;
  if (absbase.empty() || absbase[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return ZIPRES_NOFILE;
    absbase = std::string(cwd) + "/" + absbase;
  }
  std::vector<std::string> baseparts, rel;
  // The base is made absolute and split first, so that an absolute name can be compared with it
  // component by component. With base "/out/", the name "/out/x" leaves x, while "/out2/x" is
  // refused.
  normalise(absbase, baseparts);
  if (!name.empty() && name[0] == '/') {
    std::vector<std::string> full;
    if (!normalise(name, full)) return ZIPRES_ARGS;
    if (full.size() < baseparts.size()) return ZIPRES_ARGS;
    for (size_t i = 0; i < baseparts.size(); ++i)
      if (full[i] != baseparts[i]) return ZIPRES_ARGS;
    rel.assign(full.begin() + static_cast<long>(baseparts.size()), full.end());
  } else if (!normalise(name, rel)) {
    return ZIPRES_ARGS;
  }
  if (!isfolder) {
    // Nothing left after "..", or a closing slash, means there is no file name to write to.
    if (rel.empty() || name.back() == '/') return ZIPRES_NOFILE;
    *file = rel.back();
    rel.pop_back();
  }

  std::string basepath = joinpath("/", baseparts, baseparts.size());
  // The base must exist before its real path can be taken, and that path is what the link check
  // below compares with.
  if (!ensurefolder(basepath, "")) return ZIPRES_NOFILE;
  std::string realbase = realpathof(basepath);
  if (realbase.empty()) return ZIPRES_NOFILE;

  // The deepest part that exists already must lie inside the base folder, whatever links
  // lead there; what is missing below it is created as plain folders.
  size_t have = 0;
  while (have < rel.size()) {
    struct stat st;
    // lstat counts a dangling link as existing. realpathof then fails on it and the call ends,
    // instead of a folder being made in its place.
    if (lstat(joinpath(basepath, rel, have + 1).c_str(), &st) != 0) break;
    ++have;
  }
  std::string reached = realpathof(joinpath(basepath, rel, have));
  if (reached.empty()) return ZIPRES_NOFILE;
  if (!within(reached, realbase)) return ZIPRES_ARGS;
  std::vector<std::string> rest(rel.begin() + static_cast<long>(have), rel.end());
  std::string relative;
  for (const std::string& part : rest) relative += (relative.empty() ? "" : "/") + part;
  // Built from the resolved path. With a present and b and c missing in rel a, b, c, have is 1,
  // reached ends in a, and "b/c" is created below it.
  if (!ensurefolder(reached, relative)) return ZIPRES_NOFILE;
  std::string target = joinpath(reached, rest, rest.size());
  *folder = target;
  return ZIPRES_OK;
}

std::atomic<unsigned> tempcounter{0};

// Creates a fresh temporary file in folder; returns its descriptor (or -1) and its path.
int maketemp(const std::string& folder, std::string* path) {
  for (int tries = 0; tries < 100; ++tries) {
    char name[64];
    snprintf(name, sizeof name, ".zippart.%d.%u", static_cast<int>(getpid()),
             tempcounter.fetch_add(1, std::memory_order_relaxed));
    *path = folder + "/" + name;
    // O_EXCL makes the creation fail if the name is taken, so no existing file or link is reused.
    // Only that failure is worth another try with the next counter value.
    int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

ZIPHANDLE* openwith(ZIPSOURCE&& source, bool ownfd, const char* password) {
  (void)password;  // never given in this system
  auto* r = new ZIPREADER;
  // Moved into the heap object before its address goes to minizip, which uses it for each later
  // read.
  r->source = std::move(source);
  char cwd[PATH_MAX];
  // The current folder is captured now, so a later chdir does not change where relative names are
  // extracted.
  r->base = getcwd(cwd, sizeof cwd) ? cwd : ".";
  if (r->base.back() != '/' && r->base.back() != '\\') r->base += '/';
  zlib_filefunc64_def ff{};
  ff.zopen64_file = srcopen;
  ff.zread_file = srcread;
  ff.zwrite_file = srcwrite;
  ff.ztell64_file = srctell;
  ff.zseek64_file = srcseek;
  ff.zclose_file = srcclose;
  ff.zerror_file = srcerror;
  ff.opaque = &r->source;
  // The path is unused, as srcopen returns the opaque pointer as the stream.
  r->uf = unzOpen2_64("", &ff);
  unz_global_info64 gi;
  if (!r->uf || unzGetGlobalInfo64(r->uf, &gi) != UNZ_OK) {
    if (r->uf) unzClose(r->uf);
    // On failure the descriptor is closed here, so the open calls have nothing to clean up.
    if (ownfd) close(r->source.fd);
    delete r;
    setresult(ZIPRES_NOFILE);
    return nullptr;
  }
  // Indexes are int, so a larger count is capped and entries beyond it cannot be addressed.
  r->count = gi.number_entry > static_cast<ZPOS64_T>(INT_MAX) ? INT_MAX
                                                              : static_cast<int>(gi.number_entry);
  setresult(ZIPRES_OK);
  return new ZIPHANDLE{ZIPKIND_READER, r, nullptr};
}

}  // namespace

// --- public ------------------------------------------------------------------------------

uint64_t ziptimefromunix(int64_t seconds) {
  // Unsigned arithmetic wraps, so seconds before 1970 still work: -1 gives UNIXEPOCHTICKS less one
  // second's ticks.
  return static_cast<uint64_t>(seconds) * TICKSPERSECOND + UNIXEPOCHTICKS;
}

int64_t ziptimetounix(uint64_t ticks) {
  // The signed division drops fractions towards zero, so half a second before 1970 gives 0.
  return static_cast<int64_t>(ticks - UNIXEPOCHTICKS) / static_cast<int64_t>(TICKSPERSECOND);
}

uint64_t ziptimefromdos(uint16_t dosdate, uint16_t dostime) {
  struct tm t{};
  // Years count from 1980, while tm_year counts from 1900. Date 0x5A21 splits into 45, 1 and 1,
  // which is 1 January 2025.
  t.tm_year = 80 + (dosdate >> 9);
  t.tm_mon = ((dosdate >> 5) & 0x0F) - 1;
  t.tm_mday = dosdate & 0x1F;
  t.tm_hour = dostime >> 11;
  t.tm_min = (dostime >> 5) & 0x3F;
  // DOS stores seconds halved, so odd seconds are lost.
  t.tm_sec = 2 * (dostime & 0x1F);
  // The stamp is local time without a zone; -1 lets mktime decide whether daylight saving applied.
  t.tm_isdst = -1;
  return ziptimefromunix(static_cast<int64_t>(mktime(&t)));
}

void sanitisezipname(char* name) {
  // Strips one kind of prefix per pass and starts again, since each removal can expose another.
  // "C:\a\..\b.txt" becomes "\a\..\b.txt", then "a\..\b.txt", then "b.txt". Every pass that
  // continues shortens the name, so the loop ends, and the byte counts moved include the
  // terminating zero.
  for (;;) {
    size_t n = strlen(name);
    if (n >= 2 && name[1] == ':') {
      memmove(name, name + 2, n - 1);
      continue;
    }
    if (n >= 1 && issep(name[0])) {
      memmove(name, name + 1, n);
      continue;
    }
    if (n >= 3 && name[0] == '.' && name[1] == '.' && issep(name[2])) {
      memmove(name, name + 3, n - 2);
      continue;
    }
    size_t cut = 0;
    // Everything up to and including the first inner ".." part goes, not just the folder before
    // it.
    for (size_t p = 0; p + 3 < n; ++p)
      if (issep(name[p]) && name[p + 1] == '.' && name[p + 2] == '.' && issep(name[p + 3])) {
        cut = p + 4;
        break;
      }
    if (cut) {
      memmove(name, name + cut, n - cut + 1);
      continue;
    }
    break;
  }
  if (strcmp(name, "..") == 0) name[0] = 0;
}

int zipresulttext(ZIPRESULT code, char* buffer, size_t size) {
  // 1 is a request for the text of the most recent result rather than a result itself.
  if (code == 1) code = lastzipresult.load(std::memory_order_relaxed);
  const char* text = "unknown zip result code";
  for (const RESULTTEXT& t : resulttexts)
    if (t.code == code) text = t.text;
  size_t len = strlen(text);
  if (buffer && size > 0) {
    size_t n = std::min(len, size - 1);
    memcpy(buffer, text, n);
    buffer[n] = 0;
  }
  // The full length is returned even when the text was cut or buffer is null. "Success" into 4
  // bytes stores "Suc" and returns 7.
  return static_cast<int>(len);
}

ZIPHANDLE* openzipfile(const char* filename, const char* password) {
  if (!filename) {
    setresult(ZIPRES_ARGS);
    return nullptr;
  }
  int fd = open(filename, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    setresult(ZIPRES_NOFILE);
    return nullptr;
  }
  ZIPSOURCE s;
  s.fd = fd;
  struct stat st;
  // If the size cannot be read, the source counts as empty and openwith then fails.
  s.length = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return openwith(std::move(s), true, password);
}

ZIPHANDLE* openziphandle(int fd, const char* password) {
  // The archive starts at the descriptor's current offset, so it may follow other data. At offset
  // 200 of a 1000-byte file, start is 200 and length 800. A pipe has no offset and fails here.
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) {
    setresult(ZIPRES_SEEK);
    return nullptr;
  }
  // The reader closes its own duplicate, so the caller stays responsible for fd.
  int dup = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) {
    setresult(ZIPRES_DUPHANDLE);
    return nullptr;
  }
  ZIPSOURCE s;
  s.fd = dup;
  s.start = static_cast<uint64_t>(at);
  struct stat st;
  s.length = fstat(dup, &st) == 0 && st.st_size > at ? static_cast<uint64_t>(st.st_size - at) : 0;
  return openwith(std::move(s), true, password);
}

ZIPHANDLE* openzipmemory(const void* data, size_t length, const char* password) {
  if (!data) {
    setresult(ZIPRES_ARGS);
    return nullptr;
  }
  ZIPSOURCE s;
  s.mem = static_cast<const uint8_t*>(data);
  s.length = length;
  return openwith(std::move(s), false, password);
}

ZIPRESULT getzipentry(ZIPHANDLE* zip, int index, ZIPENTRY* entry) {
  ZIPRESULT bad;
  ZIPREADER* r = readerof(zip, &bad);
  if (!r) return setresult(bad);
  if (!entry || index < -1 || index >= r->count) return setresult(ZIPRES_ARGS);
  closeentry(r);
  // Index -1 asks for the number of entries, returned in the index field of an otherwise empty
  // record.
  if (index == -1) {
    *entry = ZIPENTRY{};
    entry->index = r->count;
    return setresult(ZIPRES_OK);
  }
  return setresult(fetchentry(r, index, entry));
}

ZIPRESULT findzipentry(ZIPHANDLE* zip, const char* name, bool ignorecase, int* index,
                       ZIPENTRY* entry) {
  ZIPRESULT bad;
  ZIPREADER* r = readerof(zip, &bad);
  if (!r) return setresult(bad);
  if (!name || !index) return setresult(ZIPRES_ARGS);
  char copy[ZIPNAMESIZE];
  snprintf(copy, sizeof copy, "%s", name);
  closeentry(r);
  r->current = -1;  // the lookup moves minizip
  unz64_file_pos pos;
  // minizip takes 1 for an exact match and 2 for one that ignores case. It compares with the
  // stored name, so a renamed entry is not found by its sanitised name.
  if (unzLocateFile(r->uf, copy, ignorecase ? 2 : 1) != UNZ_OK ||
      unzGetFilePos64(r->uf, &pos) != UNZ_OK) {
    *index = -1;
    if (entry) {
      *entry = ZIPENTRY{};
      entry->index = -1;
    }
    return setresult(ZIPRES_NOTFOUND);
  }
  *index = static_cast<int>(pos.num_of_file);
  // Minizip already stands on the entry, so a following gotoentry has nothing to walk.
  r->current = *index;
  if (!entry) return setresult(ZIPRES_OK);
  return setresult(fetchentry(r, *index, entry));
}

ZIPRESULT unzipentrytofile(ZIPHANDLE* zip, int index, const char* filename) {
  ZIPRESULT bad;
  ZIPREADER* r = readerof(zip, &bad);
  if (!r) return setresult(bad);
  closeentry(r);
  if (!filename || index < 0 || index >= r->count) return setresult(ZIPRES_ARGS);
  ZIPENTRY entry;
  ZIPRESULT res = fetchentry(r, index, &entry);
  if (res != ZIPRES_OK) return setresult(res);

  bool isfolder = entry.attr & ZIPATTR_FOLDER;
  std::string folder, file;
  res = resolvetarget(r->base, filename, isfolder, &folder, &file);
  // For a folder entry, resolvetarget has already created the folder and there is no data to
  // write.
  if (res != ZIPRES_OK || isfolder) return setresult(res);

  res = gotoentry(r, index);
  if (res == ZIPRES_OK) res = openentrydata(r, index);
  if (res != ZIPRES_OK) return setresult(res);

  std::string temp;
  // The temporary file lies in the target folder, so the rename stays within one file system. The
  // final name does not show a half-written file.
  int fd = maketemp(folder, &temp);
  if (fd < 0) {
    closeentry(r);
    return setresult(ZIPRES_NOFILE);
  }
  res = copyentrydata(r, fd);
  if (res == ZIPRES_OK) {
    // The access and modification times are set; the creation time is not: this file system
    // keeps a birth time that no call can set. Of the attributes only read-only has a place
    // here (the mode loses its write bits); hidden, system and archive have none and stay in
    // the entry record only.
    timespec times[2] = {timespecof(entry.atime), timespecof(entry.mtime)};
    // Done after the last write, which would otherwise set the modification time anew, and through
    // the descriptor, so the file has its times before it gets its name.
    futimens(fd, times);
    struct stat st;
    if ((entry.attr & ZIPATTR_READONLY) && fstat(fd, &st) == 0)
      fchmod(fd, st.st_mode & 07555);
  }
  // Some write errors are reported only at close, so its result decides before the rename.
  if (close(fd) != 0 && res == ZIPRES_OK) res = ZIPRES_WRITE;
  // rename replaces an existing file in one step; if the name is a link, the link itself is
  // replaced and not its target.
  if (res == ZIPRES_OK && rename(temp.c_str(), (folder + "/" + file).c_str()) != 0)
    res = ZIPRES_NOFILE;
  if (res != ZIPRES_OK) unlink(temp.c_str());
  return setresult(res);
}

ZIPRESULT unzipentrytohandle(ZIPHANDLE* zip, int index, int fd) {
  ZIPRESULT bad;
  ZIPREADER* r = readerof(zip, &bad);
  if (!r) return setresult(bad);
  closeentry(r);
  if (index < 0 || index >= r->count || fd < 0) return setresult(ZIPRES_ARGS);
  ZIPENTRY entry;
  ZIPRESULT res = fetchentry(r, index, &entry);
  // A folder entry succeeds with nothing written. In every case fd stays open and belongs to the
  // caller.
  if (res != ZIPRES_OK || (entry.attr & ZIPATTR_FOLDER)) return setresult(res);
  res = gotoentry(r, index);
  if (res == ZIPRES_OK) res = openentrydata(r, index);
  if (res == ZIPRES_OK) res = copyentrydata(r, fd);
  return setresult(res);
}

ZIPRESULT unzipentrytomemory(ZIPHANDLE* zip, int index, void* buffer, size_t length) {
  ZIPRESULT bad;
  ZIPREADER* r = readerof(zip, &bad);
  if (!r) return setresult(bad);
  if (!buffer || index < 0 || index >= r->count) return setresult(ZIPRES_ARGS);
  // An entry still open from the last call is continued. For 10 bytes and a 4-byte buffer, the
  // calls deliver 4, 4 and 2 bytes and return ZIPRES_MORE twice, then ZIPRES_OK. The next call
  // after that starts again from the first byte, as does one after another entry call has closed
  // the data.
  if (r->openindex != index) {
    closeentry(r);
    ZIPRESULT res = gotoentry(r, index);
    if (res == ZIPRES_OK) res = openentrydata(r, index);
    if (res != ZIPRES_OK) return setresult(res);
  }
  size_t filled = 0;
  while (filled < length) {
    // Capped because minizip returns the byte count as an int.
    unsigned ask = static_cast<unsigned>(std::min<size_t>(length - filled, 1u << 30));
    int n = unzReadCurrentFile(r->uf, static_cast<char*>(buffer) + filled, ask);
    if (n < 0 || (n == 0 && !unzeof(r->uf))) {
      closeentry(r);
      return setresult(ZIPRES_FLATE);
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  // The buffer is full but data remains, so the entry is left open for the next call.
  if (!unzeof(r->uf)) return setresult(ZIPRES_MORE);
  int e = unzCloseCurrentFile(r->uf);
  r->openindex = -1;
  return setresult(e == UNZ_CRCERROR ? ZIPRES_CORRUPT : ZIPRES_OK);
}

ZIPRESULT setunzipbasefolder(ZIPHANDLE* zip, const char* folder) {
  ZIPRESULT bad;
  ZIPREADER* r = readerof(zip, &bad);
  if (!r) return setresult(bad);
  if (!folder) return setresult(ZIPRES_ARGS);
  // The folder is neither checked nor created here; resolvetarget does that at extraction.
  r->base = folder;
  if (r->base.empty() || (r->base.back() != '/' && r->base.back() != '\\')) r->base += '/';
  return setresult(ZIPRES_OK);
}

ZIPRESULT closezip(ZIPHANDLE* zip) {
  ZIPRESULT bad;
  ZIPREADER* r = readerof(zip, &bad);
  if (!r) return setresult(bad);
  closeentry(r);
  // minizip reads through source, so it is shut down before the descriptor is closed and the
  // reader deleted. The handle is invalid afterwards.
  unzClose(r->uf);
  if (r->source.fd >= 0) close(r->source.fd);
  delete r;
  delete zip;
  return setresult(ZIPRES_OK);
}

bool iszipreader(const ZIPHANDLE* zip) {
  return zip && zip->kind == ZIPKIND_READER && zip->reader;
}
