// A file written under a temporary name in the target's folder ("<name>.kvxsave<pid>.<n>",
// <name> the target's own file name) and moved to the target only when commit succeeds: the
// written data is flushed and synced to the disk before the move, and the folder after it.
// Until then the target keeps its old contents (or stays absent); a crash, a full disk or a
// failed write never leaves half a file under the target's name. Destroying an uncommitted
// file closes and removes the temporary. Every layer that saves a file (sets and cues, ERGO
// layouts, profile files, archives) saves through it. A save killed half-way leaves its
// temporary behind; the next save of the same target removes such leftovers of that target
// and nothing else (each save holds a lock on its temporary while it lasts, so the temporaries
// of saves still going on, here or in other processes, stay, and so does every temporary that
// a pending rename record names, see SAVEGROUP). Files of other programs and other targets'
// temporaries are never touched.
//
// Threads: a SAVEFILE belongs to the one function that creates it; it has no lock. Two
// SAVEFILEs of one target (in one process or several) never share a temporary.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace plat {

enum class SAVEMODE {
  REPLACE,    // commit replaces an existing target
  NOREPLACE,  // commit fails, leaving the existing target untouched, when the target exists
};

class SAVEFILE {
 public:
  // Creates the temporary file for writing; file() is null when that failed (no folder, no
  // right to write there, an empty path).
  explicit SAVEFILE(const char* path, SAVEMODE mode = SAVEMODE::REPLACE);
  ~SAVEFILE();
  SAVEFILE(const SAVEFILE&) = delete;
  SAVEFILE& operator=(const SAVEFILE&) = delete;

  // The open temporary file, null when it could not be created or after commit.
  FILE* file() const { return stream; }
  // Flushes and syncs the temporary, moves it to the target and closes it. False when any step
  // failed, a write error is pending on the stream or (NOREPLACE) the target exists: the
  // temporary is removed and the target left as it was. A second commit answers false.
  bool commit();
  // Abandons the temporary: closed and removed; the target is left as it was.
  void discard();
  // The system error (errno) of the step that failed: the creation or the commit; 0 while
  // none failed (a commit that failed on a pending write error without one gives EIO).
  int error() const { return failure; }

 private:
  friend class SAVEGROUP;
  // The two steps of commit: the data flushed (and synced) to the temporary, then the move.
  bool writeout();
  bool movein();
  // Closes the stream and keeps the temporary on the disk (a rename record names it).
  void release();
  bool movetotarget() const;
  void syncfolder() const;

  std::string target;
  std::string temporary;
  SAVEMODE mode;
  FILE* stream = nullptr;
  int failure = 0;
  bool synced = false;  // writeout synced the data: movein syncs the folder
};

// Files that are saved together or not at all (the files of one set): each is written under
// its temporary name, and commit moves them into place only once every one of them is
// written whole (flushed and synced). A failure before the moves (one could not be created
// or written: a full disk) leaves every target as it was. Destroying the group without
// commit abandons every temporary. Same threads as SAVEFILE.
//
// commit with a rename record makes the moves themselves all or nothing across a crash: once
// every file is written and synced, a small record naming each temporary and its target is
// saved (whole, synced) beside them, then the files are moved, then the record is removed. A
// process killed during the moves leaves the record; finishrenames on it (before the files
// are read or saved again) completes the moves, so the files are either all old (killed
// before the record was in place) or all new.
class SAVEGROUP {
 public:
  // Adds a file to write; its file() is null when its temporary could not be created (the
  // group's commit then fails).
  SAVEFILE& add(const char* path, SAVEMODE mode = SAVEMODE::REPLACE);
  // True when every file was written whole and moved into place. False, with every
  // temporary removed, when one failed: none moved if it failed before the moves (the only
  // failure a full disk gives); a move that fails (rare: the folder went away) leaves the
  // files before it in place.
  bool commit();
  // The same with the rename record at the path record: its name ends in RENAMERECORD and it
  // lies in the folder of every file of the group, each added with SAVEMODE::REPLACE (else
  // false, EINVAL, nothing moved). A failure before the moves leaves every target as it was
  // and no record; a move that fails leaves the record and the temporaries still to move, so
  // that finishrenames completes the group (the commit answers false).
  bool commit(const char* record);
  // The system error and the target path of the file that failed the commit (0, "" none);
  // the record's path when the record was refused (EINVAL) or could not be saved.
  int error() const { return failure; }
  std::string failedtarget() const { return failedpath; }

 private:
  void fail(const SAVEFILE& file);
  std::vector<std::unique_ptr<SAVEFILE>> files;
  int failure = 0;
  std::string failedpath;
};

// How the name of a rename record ends ("Config\set01.kvxrenames").
inline constexpr const char* RENAMERECORD = ".kvxrenames";

// Completes the moves of a group commit that was cut off (see SAVEGROUP): when the rename
// record at the path record exists, every temporary it names that is still there is moved
// to its target, the folder synced and the record removed. Waits while a commit that owns
// the record is still going on. True when there was no record or it was completed; false
// (errno set; EINVAL for a record this program did not write) when a move failed or the
// record cannot be read, the record then stays. Any thread.
bool finishrenames(const char* record);

// For tests only, null in the program: when set, a group commit with a rename record calls
// it with -1 once every file is written and synced but before the record is saved, and then
// with the number of files moved so far: before the first move (0), after each move and
// after the last one, before the record is removed. A test ends the process there to show
// what a crash at that moment leaves.
extern void (*renametap)(int moved);

// Moves the file `from` to the name `to` (both paths) unless `to` exists, in one step, as
// NOREPLACE's commit does: an existing file is never replaced. False (errno set: EEXIST
// when the target exists) when nothing moved. Any thread.
bool renamenoreplace(const char* from, const char* to);

// Whether commit syncs the data and the folder to the disk (on from the start). Only a
// benchmark that measures the writing itself turns it off. Any thread.
void setsavesync(bool on);

// A batch of saves on the calling thread: while it lasts, commits move each file into place
// whole but do not sync it and its folder one by one; finish syncs the file system that
// holds the folder once. For many new files whose whole is reported at the end (a tree
// copied into a new folder): nothing of the batch counts as kept until finish answers true.
// Batches do not nest.
class SAVEBATCH {
 public:
  SAVEBATCH();
  // Ends the batch; without finish nothing was synced.
  ~SAVEBATCH();
  SAVEBATCH(const SAVEBATCH&) = delete;
  SAVEBATCH& operator=(const SAVEBATCH&) = delete;
  // Ends the batch and syncs the file system holding folder (a path); false when the folder
  // cannot be opened or the sync failed (errno set).
  bool finish(const char* folder);
};

}  // namespace plat
