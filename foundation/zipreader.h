// Zip archive reading for the installers: open an archive (a file, an open descriptor or a
// memory block), list its entries as ZIPENTRY records with safe relative names, attributes
// and times, and extract entries below a base folder. Also the result codes and the handle
// shared with the writer (zipwriter.h). Walking the central directory and inflating are
// minizip's and zlib's work; this layer adds handles, results, names and extraction.
//
// A ZIPHANDLE is used by one thread at a time. Nothing here traces or shows anything:
// every failure is a result code, returned and kept in lastzipresult.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Result of every reader and writer call; its text comes from zipresulttext.
using ZIPRESULT = uint32_t;
inline constexpr ZIPRESULT ZIPRES_OK = 0;
inline constexpr ZIPRESULT ZIPRES_DUPHANDLE = 0x100;    // could not duplicate a handle
inline constexpr ZIPRESULT ZIPRES_NOFILE = 0x200;       // could not create or open a file
inline constexpr ZIPRESULT ZIPRES_NOMEMORY = 0x300;     // allocation failed
inline constexpr ZIPRESULT ZIPRES_WRITE = 0x400;        // writing a file failed
inline constexpr ZIPRESULT ZIPRES_NOTFOUND = 0x500;     // no such entry
inline constexpr ZIPRESULT ZIPRES_MORE = 0x600;         // more of the entry remains
inline constexpr ZIPRESULT ZIPRES_CORRUPT = 0x700;      // not a zip archive, or damaged
inline constexpr ZIPRESULT ZIPRES_READ = 0x800;         // reading the archive failed
inline constexpr ZIPRESULT ZIPRES_PASSWORD = 0x1000;    // the entry is encrypted
inline constexpr ZIPRESULT ZIPRES_ARGS = 0x10000;       // faulty arguments (also: a name
                                                        // that leads out of the base folder)
inline constexpr ZIPRESULT ZIPRES_NOTMEMORY = 0x20000;  // memory asked of a non-memory zip
inline constexpr ZIPRESULT ZIPRES_MEMSIZE = 0x30000;    // memory block too small
inline constexpr ZIPRESULT ZIPRES_FAILED = 0x40000;     // an earlier output failure
inline constexpr ZIPRESULT ZIPRES_ENDED = 0x50000;      // central directory already written
inline constexpr ZIPRESULT ZIPRES_MISSIZE = 0x60000;
inline constexpr ZIPRESULT ZIPRES_PARTIAL = 0x70000;
inline constexpr ZIPRESULT ZIPRES_MIXED = 0x80000;      // reader handle to a writer call or back
inline constexpr ZIPRESULT ZIPRES_NOTINIT = 0x1000000;  // reader or writer already in use
inline constexpr ZIPRESULT ZIPRES_SEEK = 0x2000000;     // seek on something that cannot seek
inline constexpr ZIPRESULT ZIPRES_NOCHANGE = 0x4000000; // header cannot be corrected
inline constexpr ZIPRESULT ZIPRES_FLATE = 0x5000000;    // inflate or deflate failed

struct ZIPREADER;
struct ZIPWRITER;

inline constexpr int ZIPKIND_READER = 1;
inline constexpr int ZIPKIND_WRITER = 2;

// What callers hold: made by an open (reader) or create (writer) call, freed by the
// matching close (closezip or closezipwriter).
struct ZIPHANDLE {
  int kind;  // ZIPKIND_READER or ZIPKIND_WRITER
  ZIPREADER* reader;
  ZIPWRITER* writer;
};

inline constexpr int ZIPNAMESIZE = 260;

// Attribute bits of ZIPENTRY::attr.
inline constexpr uint32_t ZIPATTR_READONLY = 0x01;
inline constexpr uint32_t ZIPATTR_HIDDEN = 0x02;
inline constexpr uint32_t ZIPATTR_SYSTEM = 0x04;
inline constexpr uint32_t ZIPATTR_FOLDER = 0x10;
inline constexpr uint32_t ZIPATTR_ARCHIVE = 0x20;

// One entry of an archive. Times are 100-nanosecond ticks since 1 January 1601, UTC.
struct ZIPENTRY {
  int index;
  char name[ZIPNAMESIZE];  // safe relative name, NUL-terminated
  uint32_t attr;           // ZIPATTR_* bits
  uint64_t atime;          // last access
  uint64_t ctime;          // creation
  uint64_t mtime;          // last modification
  uint32_t compsize;
  uint32_t unsize;
  uint32_t unixmode;  // permission and type bits of an archive made on Unix, else 0
  uint8_t renamed;    // 1 when the stored name had to be changed to make it safe (it led
                      // out of the base folder: "..", an absolute path, a drive prefix)
};

// Result of the last reader call (process-wide; meaningful right after a call on the same
// thread).
extern std::atomic<ZIPRESULT> lastzipresult;

// Opens the archive in the named file (must exist). The base folder becomes the current
// folder. Returns null on failure; the code goes to lastzipresult. password must be null or
// empty: this system never decrypts.
ZIPHANDLE* openzipfile(const char* filename, const char* password);
// As openzipfile on an open descriptor (duplicated; the caller keeps its own). The archive
// starts at the descriptor's current position: every archive offset counts from there.
ZIPHANDLE* openziphandle(int fd, const char* password);
// As openzipfile on a memory block that must outlive the handle.
ZIPHANDLE* openzipmemory(const void* data, size_t length, const char* password);

// Fills entry with the record of entry index. Index -1 gives the number of entries in
// entry->index (name empty, everything else zero). The same index twice in a row is served
// from a cache.
ZIPRESULT getzipentry(ZIPHANDLE* zip, int index, ZIPENTRY* entry);
// Finds an entry by its stored (unsanitised) name; *index gets its index, or -1 and
// ZIPRES_NOTFOUND. entry may be null.
ZIPRESULT findzipentry(ZIPHANDLE* zip, const char* name, bool ignorecase, int* index,
                       ZIPENTRY* entry);
// Extracts entry index to the named file ('\' counts as '/'): relative names count from the
// base folder, missing folders are created, an existing file is replaced, and the entry's
// times are given to the file. The data goes to a temporary file in the target folder that
// takes the name only when everything succeeded, so a failure leaves no partial file. A name
// that leads out of the base folder (by "..", as an absolute path, or through a symbolic
// link below the base folder) is refused with ZIPRES_ARGS and nothing is written.
// Archives come from removable drives: an entry must not write outside the folder it unpacks to.
ZIPRESULT unzipentrytofile(ZIPHANDLE* zip, int index, const char* filename);
// Extracts entry index into an open descriptor at its current position.
ZIPRESULT unzipentrytohandle(ZIPHANDLE* zip, int index, int fd);
// Extracts the next piece of entry index into buffer (filled up to length): ZIPRES_MORE
// while data remains, ZIPRES_OK with the last piece (the entry's uncompressed size tells how
// much of the buffer holds it).
ZIPRESULT unzipentrytomemory(ZIPHANDLE* zip, int index, void* buffer, size_t length);
// Sets the folder that relative extraction names count from ('/' appended when missing).
ZIPRESULT setunzipbasefolder(ZIPHANDLE* zip, const char* folder);
// Closes the archive and frees reader and handle.
ZIPRESULT closezip(ZIPHANDLE* zip);
// True for a reader handle.
bool iszipreader(const ZIPHANDLE* zip);

// Copies the text of code (1 stands for lastzipresult) into buffer, cut to size - 1
// characters and terminated; returns the full text's length.
int zipresulttext(ZIPRESULT code, char* buffer, size_t size);

// Makes an archive's stored name safe to use below a folder, in place: drops drive
// prefixes, leading separators, leading "../" and everything up to the first "/../" group
// ('\' counts as '/') until none applies; a name that is exactly ".." becomes empty.
void sanitisezipname(char* name);

// Conversions between the archive's time forms and 100-ns ticks since 1601 (UTC).
// DOS date and time are local time.
uint64_t ziptimefromdos(uint16_t dosdate, uint16_t dostime);
uint64_t ziptimefromunix(int64_t seconds);
int64_t ziptimetounix(uint64_t ticks);
