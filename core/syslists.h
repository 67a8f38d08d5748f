// The console's error list and status list: every thread reports problems into the one and
// facts into the other; the system page's errors page and info page show them. Each list
// holds at most 100 entries; an identical report only renews its entry's time, and a full
// list gives its oldest entry to a new report.
//
// The lists' locks are leaves: nothing else is taken while one is held (no console lock, no
// page drawing), so a thread holding the console lock may report. What a page shows is
// copied out under the lock and drawn after it is released.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/critsect.h"

// The error codes: severity (1 severe) and the text the errors page shows for the code.
struct ERRORCODEROW {
  uint8_t severity;
  const char* text;
};
inline constexpr ERRORCODEROW ERRORCODES[] = {
    {0, "Command line firmware version override"},
    {1, "Firmware out of date"},
    {1, "Can't connect to touchscreen"},
    {1, "Scribble display problem"},
    {1, "File copy failed"},
    {1, "Can't bind network socket"},
    {1, "Pyramix packet format"},
    {0, "Engine in use by another console"},
    {0, "Engine tracks out of sync"},
    {0, "Engine plugins out of sync"},
    {1, "Engine version conflict"},
    {1, "Incompatible ergonomic spread"},
    {0, "Engine code illegally changed console data"},
    {1, "Firmware update aborted -- panel status unknown"},
    {1, "Firmware update or verification failed"},
    {1, "Firmware file corrupt"},
    {0, "Disk space low"},
    {0, "Engine interface warning"},
    {1, "Engine interface error"},
    {1, "Channel names must be unique"},
    {1, "Configuration file missing"},
    {0, "Display mode is not set"},
    {0, "Flip mode is not set"},
    {1, "Deadlock in critical section"},
    {1, "Nuendo/Cubase Modules Missing"},
    {0, "Network Disconnected"},
    {1, "Plugin not from first HUI device"},
    {0, "Engine not available"},
    // Code 28: a damaged set or scene file is reported, not loaded silently (objects/sets.cpp).
    {1, "Scene or set file damaged"},
};
constexpr int ERRORCODE_COUNT = int(sizeof ERRORCODES / sizeof ERRORCODES[0]);

// The status codes: the label the info page shows for the code.
inline constexpr const char* STATUSCODES[] = {
    "Tesk software build number",  "Tesk software build number",
    "Dovra software build number", "Orvane software build number",
    "Ardweil software build number", "Korvo Console host name",
    "Zembo host name",             "Tolmar host name",
    "Korvo Console IP address",    "Zembo IP address",
    "Tolmar IP address",           "DAW IP address",
    "Firmware version",            "QUARN version",
};
constexpr int STATUSCODE_COUNT = int(sizeof STATUSCODES / sizeof STATUSCODES[0]);

// The table's text of an error code, "" for a code outside the table; whether it is severe
// (false outside the table); the label of a status code ("" outside).
constexpr const char* errorcodetext(int code) {
  return code >= 0 && code < ERRORCODE_COUNT ? ERRORCODES[code].text : "";
}
constexpr bool errorsevere(int code) {
  return code >= 0 && code < ERRORCODE_COUNT && ERRORCODES[code].severity == 1;
}
constexpr const char* statuslabel(int code) {
  return code >= 0 && code < STATUSCODE_COUNT ? STATUSCODES[code] : "";
}

// One entry of either list. The text is the entry's own copy (malloc'ed), null for none;
// hash is stringhash of the text (0 for none); time the counter time of the last report.
struct LISTENTRY {
  int32_t code = 0;
  uint32_t hash = 0;
  char* text = nullptr;
  int64_t time = 0;
};

// A copy of one entry as a page draws it: the code and the text cut to the buffer.
struct LISTROW {
  int32_t code = 0;
  int64_t time = 0;
  char text[256] = {};
};

// One list with its own lock (a leaf). Any thread.
class ENTRYLIST {
 public:
  static constexpr int SIZE = 100;
  ENTRYLIST() = default;
  // Frees the texts.
  ~ENTRYLIST();
  ENTRYLIST(const ENTRYLIST&) = delete;
  ENTRYLIST& operator=(const ENTRYLIST&) = delete;

  // Adds or refreshes an entry at counter time now. An entry of the same code and the same
  // text (no text matches no text) only gets the time now: answers false. Otherwise, with
  // replace, an entry of the code with another text is taken (the first of them, or the
  // last with takelast); else a new entry at the end, or, when the list is full, the one
  // with the oldest time. The entry gets the code, the text's hash, its own copy of the
  // text and the time: answers true.
  bool report(int code, const char* text, bool replace, bool takelast, int64_t now);
  // Removes every entry of the code (texts freed); the others close up in order. Answers
  // how many went.
  int clear(int code);
  // Copies up to n entries from index first on into rows; answers how many were copied.
  // *total (when given) gets the list's count at the same moment.
  int copyrows(int first, int n, LISTROW* rows, int* total) const;
  // Entries in the list; read without the lock (a moment's value).
  int size() const { return count.load(std::memory_order_acquire); }
  // Removes every entry; the first shown entry becomes 0.
  void clearall();
  // Moves the first shown entry by 5: up stops at 0; down only while the first shown entry
  // plus rows (the rows the page shows) is below the count. Answers the new first entry.
  int scroll(bool up, int rows);

  // The first entry a page shows (the page's scroll position); the page keys and the page
  // drawing read and write it, any thread.
  std::atomic<int32_t> top{0};

 private:
  mutable CRITSECT lock;
  LISTENTRY entries[SIZE];
  std::atomic<int> count{0};
};
