// Zip archive writing: create an archive (a file, an open descriptor or memory), add files
// deflated at level 8 (or stored when their suffix says they are compressed already) and
// folders one after the other, and write the central directory on close. Entries carry the
// "UT" extended timestamp; DOS times are local time. No entry is ever encrypted.
//
// A ZIPHANDLE is used by one thread at a time. Nothing here traces or shows anything: every
// failure is a result code (zipreader.h), returned and kept in lastzipwriteresult. A failed
// output write or seek is sticky: every later add answers ZIPRES_FAILED.
#pragma once

#include <sys/types.h>

#include "foundation/zipreader.h"

// Result of the last writer call (process-wide; meaningful right after a call on the same
// thread).
extern std::atomic<ZIPRESULT> lastzipwriteresult;

// Creates the archive file, replacing an existing one. Null on failure (code in
// lastzipwriteresult). password must be null: this system never encrypts.
ZIPHANDLE* createzipfile(const char* filename, const char* password);
// Writes into an open descriptor from its current position (the caller keeps and closes
// it). When the descriptor cannot seek (a pipe) each entry is followed by a data descriptor.
ZIPHANDLE* createziphandle(int fd, const char* password);
// Writes into the caller's block of capacity bytes, or into an anonymous mapping of that
// capacity when block is null (released by closezipwriter).
ZIPHANDLE* createzipmemory(void* block, size_t capacity, const char* password);

// Adds the named source file under name ('\' becomes '/', cut to 259 characters).
ZIPRESULT zipaddfile(ZIPHANDLE* zip, const char* name, const char* sourcefile);
// Adds what fd yields: a seekable file from its start (attributes and times from the file);
// otherwise (a pipe) until its end, with length as the expected size when not 0.
ZIPRESULT zipaddhandle(ZIPHANDLE* zip, const char* name, int fd, size_t length);
// Adds a memory block.
ZIPRESULT zipaddmemory(ZIPHANDLE* zip, const char* name, const void* block, size_t length);
// Adds a folder entry (name gets a trailing '/').
ZIPRESULT zipaddfolder(ZIPHANDLE* zip, const char* name);
// Finishes a memory archive and gives out its block and the bytes written; the block stays
// valid until closezipwriter.
ZIPRESULT zipgetmemory(ZIPHANDLE* zip, void** block, size_t* length);
// Finishes the archive when not yet done, releases the output, frees writer and handle.
ZIPRESULT closezipwriter(ZIPHANDLE* zip);
// True for a writer handle.
bool iszipwriter(const ZIPHANDLE* zip);

// As zipresulttext with the writer's table (no text for ZIPRES_PASSWORD); code 1 stands for
// lastzipwriteresult.
int zipwriteresulttext(ZIPRESULT code, char* buffer, size_t size);

// True when an entry of this name is stored rather than deflated (its suffix is one of the
// compressed formats).
bool zipstoredname(const char* name);
// The DOS date and time fields of a moment, broken down in local time.
void ziplocaldostime(time_t t, uint16_t* dosdate, uint16_t* dostime);
