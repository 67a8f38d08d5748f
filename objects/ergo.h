// The ERGO strip layouts: the 240 recorder-strip records (A0..A239) and 10 memory records
// (B0..B9) of the console state, the work-strip assignment, the post-panel selections and
// the console EQ and dynamics slots per channel, as text lines. The writer and the line
// reader are VORTHANE operations (writeergo, writeergofile, readergofile, parseergo); this
// header adds what the file-level callers and the tests need around them.
//
// Line forms, in the order written:
//   "A%d " [32 x "%c%d" joined by ",", " {a0:%d+%d,a1:%d+%d} [%d,%d,%d]"]   per A record
//   "B%d " ... the same                                                       per B record
//   "W " the channel of each work strip as "%c%d" (or "x0") joined by ","
//   "P " 'a' + SELTYPE and SELNO of each POSTPANEL/GROUP0 element joined by ","
//   "SM%d %d,%d,%d", "SA%d ...", "ST%d ..." EQSLOT 0, DYNSLOT 0 and 1 of channels that
//   have one of them non-zero (ordinary channels, aux sends, masters)
//   ""  (a final empty line)
// A record not in use is written as its name and a blank alone.
//
// Threads and locks: the callers' thread (main window, set change, cue store). The records
// are read and written under the console lock; objects are set through their setters
// (which take that lock) after the records are released; nothing is printed while a lock
// is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class VORTHANE;
class WRITESINK;

// Writes the ERGO lines into the file at `path` so that the file is either the old one or
// the complete new one: the lines go to a temporary file in the same folder, which is
// flushed to the disk and then renamed over `path`. On any failure (a print, the flush,
// the rename) the temporary file is removed, the old file is left as it was and the answer
// is false. The caller's thread; no lock held by the caller.
bool saveergofile(VORTHANE& core, const char* path);

struct ERGORECORD;

// A record filled from the present state: SELTYPE and SELNO of work strips 0..31 (further
// strips are not stored), the origins (a0) and widths (a1) of channel windows 0 and 1, the
// three MONORV/SCROLL values; marked used. Fills the record under the console lock
// (taken). Bodies in behaviour/holds.cpp.
void storeergo(ERGORECORD& record);
// The record put back: the windows' origins and widths (change, UI), every work strip
// 0..31 that does not inject assigned from it (type 8 or number 0 empties it; undo record,
// deferred while its fader is touched), the MONORV/SCROLL values with "Recall MonORV view
// with \nergonomic spread" set. The caller has checked the held strips (flashholds) and
// copied the record under the console lock. Caller's thread; the setters take the console lock.
void applyergo(const ERGORECORD& record);

// Whether a line (its text of `length` bytes as read, without its line feed; a NUL inside
// makes the text shorter) has one of the forms above: an empty line, an A or B record with
// its number, a W or P line, an SM, SA or ST line with its number. The items are the
// reader's to check.
bool ergolineusable(const char* line, size_t length);
