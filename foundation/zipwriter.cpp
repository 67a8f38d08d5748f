// Zip archive writer: local headers (rewritten with the final sizes on a seekable output),
// raw Deflate at level 8 through zlib, data descriptors on outputs that cannot seek, and the
// central directory with its end record.
#include "foundation/zipwriter.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// Every public call that returns a ZIPRESULT leaves it here through setresult, and so do the
// create calls. They return only a pointer, so this is where the reason for a null handle is
// found.
std::atomic<ZIPRESULT> lastzipwriteresult{ZIPRES_OK};

namespace {

constexpr size_t WRITEBUFSIZE = 16384;
constexpr int DEFLATELEVEL = 8;
constexpr uint16_t METHOD_STORE = 0;
constexpr uint16_t METHOD_DEFLATE = 8;
constexpr uint16_t FLAG_DESCRIPTOR = 8;
constexpr uint16_t VERSIONNEEDED = 20;
constexpr uint16_t VERSIONMADEBY = 0x0B17;  // host 11, version 2.3
constexpr uint32_t ATTR_UNKNOWNSOURCE = 0x80000000;
// The high half holds Unix mode bits and the low half ZIPATTR_* bits: 0x41C0 is a folder (0x4000)
// with owner read, write and execute (0x01C0), and 0x10 is ZIPATTR_FOLDER.
constexpr uint32_t ATTR_FOLDERENTRY = 0x41C00010;
constexpr size_t MAXNAME = ZIPNAMESIZE - 1;

// Suffixes (after the last point, any case) of files that are compressed already.
constexpr const char* storedsuffixes[] = {"Z", "zip", "zoo", "arc", "lzh", "arj", "gz", "tgz"};

// 32-bit values at an executable's header position that mark an executable image.
constexpr uint32_t exemagics[] = {0x5A4D, 0x454E, 0x454C, 0x4550};

// What finish needs to describe an entry in the central directory. addentry also builds the local
// header from it, twice when the output can seek, so both headers carry the same values.
struct CENTRALREC {
  uint16_t flags, method, dostime, dosdate;
  uint32_t crc, compsize, unsize;
  uint16_t internal;
  uint32_t external;
  uint32_t offset;  // local header position, start offset included
  std::string name;
  std::vector<uint8_t> extra;
};

enum class SOURCEKIND { FD, MEMORY, FOLDER };

}  // namespace

struct ZIPWRITER {
  // output
  int fd = -1;
  bool closefd = false;
  uint8_t* mem = nullptr;
  size_t capacity = 0;
  size_t mempos = 0;
  bool mapped = false;
  uint64_t start = 0;      // position of a caller's descriptor at create
  // First output failure, kept for the writer's lifetime. Once it is set, every later add is
  // refused with ZIPRES_FAILED.
  ZIPRESULT sticky = ZIPRES_OK;
  // Archive bytes so far, counted from the archive's start and without the start offset. A header
  // rewritten in place is not counted again, so this remains the position where the next entry
  // begins.
  uint32_t written = 0;
  bool canseek = false;
  bool finished = false;
  std::vector<CENTRALREC> entries;
  // Created by the first deflated entry and reset for later ones. closezipwriter must call
  // deflateEnd before the writer is deleted, as the pointer frees only the z_stream itself.
  std::unique_ptr<z_stream> deflater;
  // current source
  uint32_t attr = 0;
  uint32_t atime = 0, mtime = 0, ctime = 0;  // Unix seconds
  uint16_t dosdate = 0, dostime = 0;
  bool srccanseek = false;
  // Source length in bytes, or -1 when it is unknown and the source is read to its end.
  int64_t expected = -1;
  uint64_t readcount = 0;
  uint32_t crc = 0;
  int srcfd = -1;
  bool srcclose = false;
  const uint8_t* srcmem = nullptr;
  size_t srclen = 0, srcpos = 0;
  uint32_t compsize = 0;
  uint64_t textbytes = 0, otherbytes = 0;  // literal classes for the text guess
  bool readfailed = false;
  // Holds compressed output in deflatesource and raw source bytes in storesource. An entry goes
  // through just one of them, so sharing it is possible.
  uint8_t buffer[WRITEBUFSIZE];
  uint8_t inbuffer[WRITEBUFSIZE];
};

namespace {

ZIPRESULT setresult(ZIPRESULT r) {
  lastzipwriteresult.store(r, std::memory_order_relaxed);
  return r;
}

// Sets *bad only when it returns null, so callers may leave it uninitialised and must read it only
// in that case.
ZIPWRITER* writerof(ZIPHANDLE* zip, ZIPRESULT* bad) {
  if (!zip) {
    *bad = ZIPRES_ARGS;
    return nullptr;
  }
  if (zip->kind != ZIPKIND_WRITER || !zip->writer) {
    *bad = ZIPRES_MIXED;
    return nullptr;
  }
  return zip->writer;
}

// Keeps the first error: later ones are usually consequences of it and would hide the cause.
void fail(ZIPWRITER* w, ZIPRESULT r) {
  if (w->sticky == ZIPRES_OK) w->sticky = r;
}

// Every byte of the archive goes through here; returns the count written.
size_t outwrite(ZIPWRITER* w, const void* p, size_t n) {
  if (w->mem) {
    // The write must stay below the block's capacity.
    if (w->mempos + n >= w->capacity) {
      // A write to memory is whole or nothing: on this path neither the block nor mempos changes.
      fail(w, ZIPRES_MEMSIZE);
      return 0;
    }
    memcpy(w->mem + w->mempos, p, n);
    w->mempos += n;
    return n;
  }
  if (w->fd < 0) {
    fail(w, ZIPRES_NOTINIT);
    return 0;
  }
  size_t done = 0;
  // write may take only part of the data, for example on a pipe, so the loop goes on from where it
  // stopped. A count of zero is treated as a failure, since retrying it could loop forever.
  while (done < n) {
    ssize_t k = write(w->fd, static_cast<const char*>(p) + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      fail(w, ZIPRES_WRITE);
      break;
    }
    done += static_cast<size_t>(k);
  }
  return done;
}

// Moves the output to pos (counted from the archive's start).
bool outseek(ZIPWRITER* w, uint64_t pos) {
  if (!w->canseek) {
    fail(w, ZIPRES_SEEK);
    return false;
  }
  if (w->mem) {
    if (pos > w->capacity) {
      fail(w, ZIPRES_MEMSIZE);
      return false;
    }
    w->mempos = pos;
    return true;
  }
  // The archive may begin in the middle of the caller's file, so start is added here and callers
  // pass archive positions. For a memory block, start stays 0 and is not needed.
  if (lseek(w->fd, static_cast<off_t>(w->start + pos), SEEK_SET) < 0) {
    fail(w, ZIPRES_SEEK);
    return false;
  }
  return true;
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first gives the little-endian order of the zip format: 0x04034b50 is written as 50 4B
// 03 04, the bytes "PK" followed by 3 and 4.
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads up to n bytes of the current source, keeping the CRC, the count and the byte
// classes; 0 at the end or on an error.
size_t srcread(ZIPWRITER* w, uint8_t* p, size_t n) {
  size_t got = 0;
  if (w->srcmem) {
    got = std::min(n, w->srclen - w->srcpos);
    memcpy(p, w->srcmem + w->srcpos, got);
    w->srcpos += got;
  } else if (w->srcfd >= 0) {
    // A source that cannot seek is read only up to its stated length. With 100 bytes expected and
    // 90 read, at most 10 are requested; after that n is 0, read returns 0 and the entry ends,
    // leaving the rest of the pipe unread.
    if (w->expected >= 0 && !w->srccanseek)
      n = static_cast<size_t>(std::min<uint64_t>(n, static_cast<uint64_t>(w->expected) - w->readcount));
    for (;;) {
      ssize_t k = read(w->srcfd, p, n);
      if (k < 0 && errno == EINTR) continue;
      // The caller gets 0 here just as at the end of the source. This flag is what lets addentry
      // tell the two apart.
      if (k < 0) w->readfailed = true;
      got = k > 0 ? static_cast<size_t>(k) : 0;
      break;
    }
  }
  if (got == 0) return 0;
  // The CRC covers the uncompressed bytes, so it is taken here, before deflate sees them. zlib's
  // crc32 continues from the value passed in, which addentry seeds for each entry.
  w->crc = static_cast<uint32_t>(crc32(w->crc, p, static_cast<uInt>(got)));
  w->readcount += got;
  // Text or binary is judged over every byte of the entry, stored or deflated alike: the flag is
  // only a hint, and this needs no look into the compressor's blocks.
  for (size_t i = 0; i < got; ++i) {
    if (p[i] >= 7 && p[i] <= 127)
      ++w->textbytes;
    else
      ++w->otherbytes;
  }
  return got;
}

// Closes the descriptor only if the writer owns it, and clears the source fields so that a second
// call does nothing.
void srcrelease(ZIPWRITER* w) {
  if (w->srcclose && w->srcfd >= 0) close(w->srcfd);
  w->srcfd = -1;
  w->srcclose = false;
  w->srcmem = nullptr;
}

// DOS times are local, as archivers read them; the Unix times are true UTC, as the extra
// field defines them, so both show the same moment when the archive is unpacked.
void setnow(ZIPWRITER* w) {
  time_t now = time(nullptr);
  w->atime = w->mtime = w->ctime = static_cast<uint32_t>(now);
  ziplocaldostime(now, &w->dosdate, &w->dostime);
}

// Looks for the MZ header, whose value at byte 60 gives the position of a second signature. If
// that position holds the bytes 50 45 00 00, le32 gives 0x4550 and the file matches. pread leaves
// the descriptor's own position alone.
bool isexecutable(int fd, uint64_t size) {
  // The position p is the 32-bit value at byte 60: a file that ends before all four of its
  // bytes has none, and is no executable.
  uint8_t head[64];
  if (size <= 40 || pread(fd, head, sizeof head, 0) < static_cast<ssize_t>(sizeof head) ||
      head[0] != 'M' || head[1] != 'Z')
    return false;
  uint32_t p = le32(head + 60);
  if (static_cast<uint64_t>(p) + 52 >= size) return false;
  uint8_t sig[4];
  if (pread(fd, sig, 4, p) != 4) return false;
  uint32_t v = le32(sig);
  for (uint32_t m : exemagics)
    if (v == m) return true;
  return false;
}

// Attributes, size and times of a seekable source file, which is then read from its start.
// The DOS date and time are broken down in local time: unpackers show them as local, so a
// file's time reads as on the machine that packed it.
bool takefileinfo(ZIPWRITER* w, int fd) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  bool folder = S_ISDIR(sx.stx_mode);
  bool readonly = !(sx.stx_mode & S_IWUSR);
  uint32_t dos = (readonly ? ZIPATTR_READONLY : 0) | (folder ? ZIPATTR_FOLDER : ZIPATTR_ARCHIVE);
  // Unix file type and owner permissions, later moved to the high half of attr. A writable plain
  // file gets 0x8000 + 0x0100 + 0x0080 = 0x8180, and with the archive bit attr becomes 0x81800020;
  // an executable also gets 0x0040.
  uint32_t mode = (folder ? 0x4000 : 0x8000) | 0x0100 | (readonly ? 0 : 0x0080);
  if (!folder && isexecutable(fd, sx.stx_size)) mode |= 0x0040;
  w->attr = mode << 16 | dos;
  w->expected = folder ? 0 : static_cast<int64_t>(sx.stx_size);
  w->atime = static_cast<uint32_t>(sx.stx_atime.tv_sec);
  w->mtime = static_cast<uint32_t>(sx.stx_mtime.tv_sec);
  // Not every file system records a creation time. The mask tells whether statx filled it in; if
  // not, the modification time stands in.
  w->ctime = static_cast<uint32_t>((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec
                                                                : sx.stx_mtime.tv_sec);
  ziplocaldostime(static_cast<time_t>(sx.stx_mtime.tv_sec), &w->dosdate, &w->dostime);
  return lseek(fd, 0, SEEK_SET) == 0;
}

// The length depends only on the name, since all other parts have a fixed size. addentry relies on
// this when it writes the final header over the first one: a different length would overwrite
// entry data or leave a gap.
std::vector<uint8_t> localheader(const ZIPWRITER* w, const CENTRALREC& e) {
  std::vector<uint8_t> h;
  put32(h, 0x04034b50);
  put16(h, VERSIONNEEDED);
  put16(h, e.flags);
  put16(h, e.method);
  put16(h, e.dostime);
  put16(h, e.dosdate);
  put32(h, e.crc);
  put32(h, e.compsize);
  put32(h, e.unsize);
  put16(h, static_cast<uint32_t>(e.name.size()));
  // Extra field length: 2 bytes of tag, 2 of size and 13 of data, which are one flag byte and
  // three 4-byte times. The flag value 7 sets the three low bits, one for each of modification,
  // access and creation time.
  put16(h, 17);
  h.insert(h.end(), e.name.begin(), e.name.end());
  h.push_back('U');
  h.push_back('T');
  put16(h, 13);
  h.push_back(7);
  put32(h, w->mtime);
  put32(h, w->atime);
  put32(h, w->ctime);
  return h;
}

// Compresses the current source into the output and adds up compsize. Z_OK means the stream was
// completed, but not that the source was read without error: a read failure ends the input like a
// normal end, and addentry checks readfailed afterwards.
int deflatesource(ZIPWRITER* w) {
  z_stream* z = w->deflater.get();
  if (!z) {
    w->deflater = std::make_unique<z_stream>();
    z = w->deflater.get();
    // Negative window bits select raw Deflate without zlib's header and checksum, as zip entries
    // require.
    if (deflateInit2(z, DEFLATELEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      // Dropping the stream after a failed init makes the next entry try again and keeps
      // closezipwriter from ending a stream that was never set up.
      w->deflater.reset();
      return Z_STREAM_ERROR;
    }
  } else if (deflateReset(z) != Z_OK) {
    return Z_STREAM_ERROR;
  }
  int flush = Z_NO_FLUSH;
  int ret = Z_OK;
  do {
    // New input is read only when deflate has used up the old. An empty read switches to Z_FINISH
    // for good, and the loop then keeps draining output, one buffer at a time, until Z_STREAM_END.
    if (z->avail_in == 0 && flush == Z_NO_FLUSH) {
      size_t n = srcread(w, w->inbuffer, sizeof w->inbuffer);
      z->next_in = w->inbuffer;
      z->avail_in = static_cast<uInt>(n);
      if (n == 0) flush = Z_FINISH;
    }
    z->next_out = w->buffer;
    z->avail_out = sizeof w->buffer;
    ret = deflate(z, flush);
    if (ret == Z_STREAM_ERROR) return ret;
    size_t have = sizeof w->buffer - z->avail_out;
    if (have && outwrite(w, w->buffer, have) != have) return Z_ERRNO;
    w->compsize += static_cast<uint32_t>(have);
  } while (ret != Z_STREAM_END);
  return Z_OK;
}

// True means that the source gave no more bytes, which includes a read error; false means that the
// output failed.
bool storesource(ZIPWRITER* w) {
  for (;;) {
    size_t n = srcread(w, w->buffer, sizeof w->buffer);
    if (n == 0) return true;
    if (outwrite(w, w->buffer, n) != n) return false;
    w->compsize += static_cast<uint32_t>(n);
  }
}

// One add request. With closefd set, addentry takes over the descriptor and closes it on every
// path, including refusals.
struct SOURCE {
  SOURCEKIND kind;
  int fd = -1;
  bool closefd = false;
  size_t length = 0;
  const void* block = nullptr;
};

// Adds one entry in a fixed order: check the writer, reset the source state, write a provisional
// header, write the data, then settle sizes and CRC by rewriting the header or appending a
// descriptor. The entry is recorded only after all of this succeeded.
ZIPRESULT addentry(ZIPWRITER* w, const char* rawname, SOURCE src) {
  // For refusals before the descriptor is handed to the writer. From the switch below onwards
  // srcrelease does the closing, and calling both would close it twice.
  auto giveup = [&](ZIPRESULT r) {
    if (src.closefd && src.fd >= 0) close(src.fd);
    return r;
  };
  if (w->sticky != ZIPRES_OK) return giveup(ZIPRES_FAILED);
  if (w->finished) return giveup(ZIPRES_ENDED);
  if (!rawname) return giveup(ZIPRES_ARGS);

  CENTRALREC e{};
  // Names longer than 259 bytes are cut, not refused.
  e.name.assign(rawname, strnlen(rawname, MAXNAME));
  std::replace(e.name.begin(), e.name.end(), '\\', '/');
  bool folder = src.kind == SOURCEKIND::FOLDER;
  if (folder && (e.name.empty() || e.name.back() != '/')) e.name += '/';
  e.method = folder || zipstoredname(e.name.c_str()) ? METHOD_STORE : METHOD_DEFLATE;

  // The source fields live in the writer and still hold the previous entry's values, so sizes,
  // counts and CRC must start afresh here.
  w->srcfd = -1;
  w->srcclose = false;
  w->srcmem = nullptr;
  w->srcpos = w->srclen = 0;
  w->readcount = 0;
  w->crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  w->compsize = 0;
  w->textbytes = w->otherbytes = 0;
  w->readfailed = false;
  switch (src.kind) {
    case SOURCEKIND::FD:
      w->srcfd = src.fd;
      w->srcclose = src.closefd;
      w->srccanseek = lseek(src.fd, 0, SEEK_CUR) >= 0;
      if (w->srccanseek) {
        // A seekable source gives its own size and is read from the beginning, so src.length and
        // the descriptor's current position have no effect. Only a source that cannot seek uses
        // the caller's length, where 0 means unknown.
        if (!takefileinfo(w, src.fd)) {
          srcrelease(w);
          return ZIPRES_NOFILE;
        }
      } else {
        w->attr = ATTR_UNKNOWNSOURCE;
        w->expected = src.length ? static_cast<int64_t>(src.length) : -1;
        setnow(w);
      }
      break;
    case SOURCEKIND::MEMORY:
      w->srcmem = static_cast<const uint8_t*>(src.block);
      w->srclen = src.length;
      w->srccanseek = true;
      w->attr = ATTR_UNKNOWNSOURCE;
      w->expected = static_cast<int64_t>(src.length);
      setnow(w);
      break;
    case SOURCEKIND::FOLDER:
      w->srccanseek = true;
      w->attr = ATTR_FOLDERENTRY;
      w->expected = 0;
      setnow(w);
      break;
  }

  e.flags = FLAG_DESCRIPTOR;
  e.dostime = w->dostime;
  e.dosdate = w->dosdate;
  e.crc = 0;
  // Stored data is as long as its source, so a known length can go into the first header already.
  // This matters on an output that cannot seek, where the header is final once written.
  e.compsize = e.method == METHOD_STORE && w->expected >= 0 ? static_cast<uint32_t>(w->expected) : 0;
  e.unsize = static_cast<uint32_t>(w->expected);
  e.external = w->attr;
  // Two views of the same place: headerpos counts from the archive's start, as outseek expects,
  // while e.offset includes the start offset for the central directory.
  uint32_t headerpos = w->written;
  e.offset = static_cast<uint32_t>(headerpos + w->start);
  std::vector<uint8_t> header = localheader(w, e);
  uint32_t firstcompsize = e.compsize;
  // A header not written whole is a write failure of this add (the output's own error,
  // such as a full memory block, stays sticky for the adds after it).
  if (outwrite(w, header.data(), header.size()) != header.size()) {
    srcrelease(w);
    return ZIPRES_WRITE;
  }
  w->written += static_cast<uint32_t>(header.size());

  bool ok = true;
  if (folder)
    ok = true;
  else if (e.method == METHOD_DEFLATE)
    ok = deflatesource(w) == Z_OK;
  else
    ok = storesource(w);
  srcrelease(w);
  // Counted before the error checks, because the data is in the output even if the entry is now
  // given up. After a read error the next entry then still gets its true offset.
  w->written += w->compsize;
  if (w->sticky != ZIPRES_OK) return w->sticky;
  // A source that fails to read is reported, not stored as ended: the archive would otherwise
  // hold a silently truncated file whose size and CRC look right.
  if (w->readfailed) return ZIPRES_READ;
  if (!ok) return ZIPRES_WRITE;

  e.crc = w->crc;
  e.compsize = w->compsize;
  // The count of bytes really read replaces the expected size, which may be out of date if the
  // file changed while it was being packed.
  e.unsize = static_cast<uint32_t>(w->readcount);
  // Marks the entry as text if at most about one byte in five is of the other class: 1000 text
  // bytes allow 250 others, since 1000 / 4 >= 250, but not 251. Stored entries keep 0.
  if (e.method == METHOD_DEFLATE) e.internal = w->textbytes / 4 >= w->otherbytes ? 1 : 0;

  if (w->canseek) {
    // The final header holds the true sizes and CRC, so the descriptor flag is cleared and none is
    // written.
    e.flags = 0;
    header = localheader(w, e);
    if (!outseek(w, headerpos)) return ZIPRES_SEEK;
    size_t n = outwrite(w, header.data(), header.size());
    // Goes back to the end before the write's result is looked at, so that the output is not left
    // standing inside the entry.
    if (!outseek(w, w->written)) return ZIPRES_SEEK;
    if (n != header.size()) return ZIPRES_WRITE;
  } else {
    // The header already sent cannot be changed, so its packed size must have been right. If 100
    // bytes were announced and 90 came, or the length was unknown and data did come, the entry is
    // given up.
    if (e.method == METHOD_STORE && firstcompsize != e.compsize) return ZIPRES_NOCHANGE;
    std::vector<uint8_t> d;
    put32(d, 0x08074b50);
    put32(d, e.crc);
    put32(d, e.compsize);
    put32(d, e.unsize);
    if (outwrite(w, d.data(), d.size()) != d.size()) return ZIPRES_WRITE;
    w->written += static_cast<uint32_t>(d.size());
  }

  // The central copy of the time field is shorter: 5 bytes of data, the flag byte and the
  // modification time. The flag byte stays 7 because it describes the local header's field.
  e.extra = {'U', 'T', 5, 0, 7, static_cast<uint8_t>(w->mtime), static_cast<uint8_t>(w->mtime >> 8),
             static_cast<uint8_t>(w->mtime >> 16), static_cast<uint8_t>(w->mtime >> 24)};
  // An entry given up earlier leaves its bytes in the output but gets no record here, so the
  // central directory does not list it.
  w->entries.push_back(std::move(e));
  return ZIPRES_OK;
}

// Writes the central directory and the end record, once.
ZIPRESULT finish(ZIPWRITER* w) {
  if (w->finished) return ZIPRES_OK;
  // Set before anything is written, so that closezipwriter after zipgetmemory does not add a
  // second directory, and adds are refused from here on.
  w->finished = true;
  uint32_t cdstart = w->written;
  for (const CENTRALREC& e : w->entries) {
    std::vector<uint8_t> c;
    put32(c, 0x02014b50);
    put16(c, VERSIONMADEBY);
    put16(c, VERSIONNEEDED);
    put16(c, e.flags);
    put16(c, e.method);
    put16(c, e.dostime);
    put16(c, e.dosdate);
    put32(c, e.crc);
    put32(c, e.compsize);
    put32(c, e.unsize);
    put16(c, static_cast<uint32_t>(e.name.size()));
    put16(c, static_cast<uint32_t>(e.extra.size()));
    put16(c, 0);  // comment
    put16(c, 0);  // disk
    put16(c, e.internal);
    put32(c, e.external);
    put32(c, e.offset);
    c.insert(c.end(), e.name.begin(), e.name.end());
    c.insert(c.end(), e.extra.begin(), e.extra.end());
    if (outwrite(w, c.data(), c.size()) != c.size()) return ZIPRES_WRITE;
    w->written += static_cast<uint32_t>(c.size());
  }
  std::vector<uint8_t> end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  // The format asks for the number of entries on this disk and in total; the archive is a single
  // disk, so both are the same.
  put16(end, static_cast<uint32_t>(w->entries.size()));
  put16(end, static_cast<uint32_t>(w->entries.size()));
  put32(end, w->written - cdstart);
  // Includes the start offset, as the entries' own offsets do: an archive begun at position 1000
  // with 5000 bytes of entries gives 6000.
  put32(end, static_cast<uint32_t>(cdstart + w->start));
  put16(end, 0);
  if (outwrite(w, end.data(), end.size()) != end.size()) return ZIPRES_WRITE;
  w->written += static_cast<uint32_t>(end.size());
  return ZIPRES_OK;
}

ZIPHANDLE* made(ZIPWRITER* w) {
  setresult(ZIPRES_OK);
  return new ZIPHANDLE{ZIPKIND_WRITER, nullptr, w};
}

}  // namespace

// Looks only at what follows the last point: "a.tar.GZ" gives "GZ" and matches, while "a.gz.txt"
// does not. Deflating such files again would cost time and gain little.
bool zipstoredname(const char* name) {
  const char* dot = strrchr(name, '.');
  if (!dot) return false;
  for (const char* s : storedsuffixes)
    if (strcasecmp(dot + 1, s) == 0) return true;
  return false;
}

// Packs the date as years since 1980, month and day, and the time as hours, minutes and half
// seconds. 17 May 2024, 13:45:31 gives 44 * 512 + 5 * 32 + 17 = 22705 and 13 * 2048 + 45 * 32 + 15
// = 28079; the odd second is lost.
void ziplocaldostime(time_t t, uint16_t* dosdate, uint16_t* dostime) {
  struct tm lt;
  if (!localtime_r(&t, &lt) || lt.tm_year < 80) {
    *dosdate = (0 << 9) | (1 << 5) | 1;  // the format's earliest day
    *dostime = 0;
    return;
  }
  *dosdate = static_cast<uint16_t>((lt.tm_year - 80) * 512 + (lt.tm_mon + 1) * 32 + lt.tm_mday);
  *dostime = static_cast<uint16_t>(lt.tm_hour * 2048 + lt.tm_min * 32 + lt.tm_sec / 2);
}

int zipwriteresulttext(ZIPRESULT code, char* buffer, size_t size) {
  // Must be replaced before the call below, because zipresulttext takes 1 to mean the reader's
  // last result.
  if (code == 1) code = lastzipwriteresult.load(std::memory_order_relaxed);
  if (code != ZIPRES_PASSWORD) return zipresulttext(code, buffer, size);
  // The writer's table has no text for this one.
  static constexpr char unknown[] = "unknown zip result code";
  if (buffer && size > 0) {
    size_t n = std::min(sizeof unknown - 1, size - 1);
    memcpy(buffer, unknown, n);
    buffer[n] = 0;
  }
  // The full length, even if the buffer was null or too small, so a caller can tell that the text
  // was cut.
  return static_cast<int>(sizeof unknown - 1);
}

ZIPHANDLE* createzipfile(const char* filename, const char* password) {
  (void)password;
  if (!filename) {
    setresult(ZIPRES_ARGS);
    return nullptr;
  }
  int fd = open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    setresult(ZIPRES_NOFILE);
    return nullptr;
  }
  auto* w = new ZIPWRITER;
  w->fd = fd;
  w->closefd = true;
  w->canseek = true;
  return made(w);
}

ZIPHANDLE* createziphandle(int fd, const char* password) {
  (void)password;
  if (fd < 0) {
    setresult(ZIPRES_ARGS);
    return nullptr;
  }
  auto* w = new ZIPWRITER;
  w->fd = fd;
  // Asking for the position also tells whether the descriptor can seek: a pipe fails here, and its
  // entries then get data descriptors. closefd stays false, so the descriptor remains the caller's
  // to close.
  off_t at = lseek(fd, 0, SEEK_CUR);
  w->canseek = at >= 0;
  w->start = at >= 0 ? static_cast<uint64_t>(at) : 0;
  return made(w);
}

ZIPHANDLE* createzipmemory(void* block, size_t capacity, const char* password) {
  (void)password;
  if (capacity == 0) {
    setresult(ZIPRES_MEMSIZE);
    return nullptr;
  }
  void* mem = block;
  if (!mem) {
    mem = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
      setresult(ZIPRES_NOMEMORY);
      return nullptr;
    }
  }
  auto* w = new ZIPWRITER;
  w->mem = static_cast<uint8_t*>(mem);
  w->capacity = capacity;
  // Only a block mapped here is unmapped on close; a caller's block is left alone.
  w->mapped = !block;
  w->canseek = true;
  return made(w);
}

ZIPRESULT zipaddfile(ZIPHANDLE* zip, const char* name, const char* sourcefile) {
  ZIPRESULT bad;
  ZIPWRITER* w = writerof(zip, &bad);
  if (!w) return setresult(bad);
  if (w->sticky != ZIPRES_OK) return setresult(ZIPRES_FAILED);
  if (w->finished) return setresult(ZIPRES_ENDED);
  if (!sourcefile) return setresult(ZIPRES_ARGS);
  int fd = open(sourcefile, O_RDONLY | O_CLOEXEC);
  struct stat st;
  // A folder can be opened for reading but has no data to pack, so it is refused here;
  // zipaddfolder makes folder entries.
  if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) return setresult(ZIPRES_NOFILE);
  SOURCE s{SOURCEKIND::FD};
  s.fd = fd;
  s.closefd = true;
  return setresult(addentry(w, name, s));
}

ZIPRESULT zipaddhandle(ZIPHANDLE* zip, const char* name, int fd, size_t length) {
  ZIPRESULT bad;
  ZIPWRITER* w = writerof(zip, &bad);
  if (!w) return setresult(bad);
  if (fd < 0) return setresult(ZIPRES_ARGS);
  SOURCE s{SOURCEKIND::FD};
  s.fd = fd;
  s.length = length;
  return setresult(addentry(w, name, s));
}

ZIPRESULT zipaddmemory(ZIPHANDLE* zip, const char* name, const void* block, size_t length) {
  ZIPRESULT bad;
  ZIPWRITER* w = writerof(zip, &bad);
  if (!w) return setresult(bad);
  // A null block of length 0 is accepted and gives an empty entry: srcread then finds neither
  // memory nor descriptor and reports the end at once.
  if (!block && length) return setresult(ZIPRES_ARGS);
  SOURCE s{SOURCEKIND::MEMORY};
  s.block = block;
  s.length = length;
  return setresult(addentry(w, name, s));
}

ZIPRESULT zipaddfolder(ZIPHANDLE* zip, const char* name) {
  ZIPRESULT bad;
  ZIPWRITER* w = writerof(zip, &bad);
  if (!w) return setresult(bad);
  return setresult(addentry(w, name, SOURCE{SOURCEKIND::FOLDER}));
}

// Ends the archive, so any add after this returns ZIPRES_ENDED. The block still belongs to the
// writer or the caller of createzipmemory; one mapped by the writer is gone after closezipwriter.
ZIPRESULT zipgetmemory(ZIPHANDLE* zip, void** block, size_t* length) {
  ZIPRESULT bad;
  ZIPWRITER* w = writerof(zip, &bad);
  if (!w) return setresult(bad);
  if (!block || !length) return setresult(ZIPRES_ARGS);
  if (!w->mem) return setresult(ZIPRES_NOTMEMORY);
  ZIPRESULT r = finish(w);
  *block = w->mem;
  *length = w->written;
  return setresult(r);
}

ZIPRESULT closezipwriter(ZIPHANDLE* zip) {
  ZIPRESULT bad;
  ZIPWRITER* w = writerof(zip, &bad);
  if (!w) return setresult(bad);
  // Must come first, as it still writes to the memory block or descriptor released below.
  ZIPRESULT r = finish(w);
  if (w->mapped) munmap(w->mem, w->capacity);
  // close can report a write error that was delayed until now. It becomes the result only if
  // finish succeeded, so the earlier error is kept. The handle is freed in either case and must
  // not be used again.
  if (w->closefd && close(w->fd) != 0 && r == ZIPRES_OK) r = ZIPRES_WRITE;
  if (w->deflater) deflateEnd(w->deflater.get());
  delete w;
  delete zip;
  return setresult(r);
}

bool iszipwriter(const ZIPHANDLE* zip) {
  return zip && zip->kind == ZIPKIND_WRITER && zip->writer;
}
