// ASTRING: the system's reference-counted string. The text lives in one heap block that all
// copies share; a string about to change first takes a private copy of a shared block (copy
// on write). Every empty string points at one static empty block, so empty strings cost no
// allocation. Operations that share, copy or change blocks hold stringlock (a leaf lock), so
// strings may be copied freely between threads; reference counts change only by atomic
// increment and decrement, so destruction and default construction take no lock.
//
// A pointer handed out by operator const char* or getbuffer stays valid only while no other
// thread changes that same ASTRING object: a string that several threads change must be
// guarded by the lock of the structure holding it.
#pragma once

#include <cstdint>

// Block header, directly followed by the characters and a terminating NUL.
struct ASTRINGDATA {
  int32_t refs;         // ASTRINGs pointing at the block; -1 marks the shared empty block
  int32_t length;       // characters, terminator not counted
  int32_t alloclength;  // room for characters, terminator not counted

  char* text() noexcept { return reinterpret_cast<char*>(this + 1); }
};

// The shared empty block: header {-1, 0, 0} and an empty text; never freed, never counted.
struct ASTRINGEMPTY {
  ASTRINGDATA header;
  char text[4];
};
extern ASTRINGEMPTY astringempty;

// Reports a failed programming-error check: traces "Assertion failed in <file>, line <n>".
// Returns to the caller, which decides whether the run can go on. Any thread.
void assertreport(const char* file, int line);

// Checks a programming-error condition; on failure reports it under the given source file
// name and stops the program (going on would corrupt memory).
#define KVX_CHECK(cond, file)               \
  do {                                      \
    if (!(cond)) {                          \
      assertreport(file, __LINE__);         \
      __builtin_trap();                     \
    }                                       \
  } while (0)

class ASTRING {
 public:
  // The shared empty block. No lock.
  ASTRING() noexcept { init(); }
  // Shares the source's block (count raised atomically); an empty source gives the shared
  // empty block. Holds stringlock.
  ASTRING(const ASTRING& source);
  // A private block of exactly the text's length; null or "" gives the shared empty block.
  // Holds stringlock.
  ASTRING(const char* text);
  // Drops this string's reference (atomic decrement); the block is freed by its last holder.
  // No lock.
  ~ASTRING();

  // Number of characters. No lock.
  int getlength() const noexcept { return getdata()->length; }
  // True when the length is 0. Holds stringlock.
  bool isempty() const;
  // The character at index; 0 when index is negative or not below the length. Holds
  // stringlock.
  char getat(int index) const;
  // The NUL-terminated text; valid until this string is next changed or destroyed. No lock.
  operator const char*() const noexcept { return data; }
  // strcmp of the text against text: negative, 0 or positive. Holds stringlock.
  int compare(const char* text) const;
  // Copies min(length, size - 1) characters and a NUL into buffer (size >= 1); true when the
  // whole text fitted. Holds stringlock.
  bool copyto(char* buffer, int size) const;

  // New strings; this string is unchanged. All hold stringlock.
  // The first n characters (n clamped to 0..length), always in a new block.
  ASTRING left(int n) const;
  // The last n characters (n clamped to 0..length), always in a new block.
  ASTRING right(int n) const;
  // The same characters in a block of its own (count 1), never shared.
  ASTRING duplicate() const;

  // Changing operations; all hold stringlock and return this string where they return one.
  // Shares the source's block (nothing when already shared; an empty source is assigned as
  // text).
  ASTRING& operator=(const ASTRING& source);
  // Copies the text (null counts as ""): reuses a private block with room, else takes a new
  // block of exactly the text's length.
  ASTRING& operator=(const char* text);
  // Appends in place when the block is private and has room, else into a new block of
  // exactly the new length; appending nothing changes nothing.
  ASTRING& operator+=(const char* text);
  ASTRING& operator+=(char c);
  ASTRING& operator+=(const ASTRING& text);
  // Makes the block private, then cuts trailing white space (allocated length kept).
  void trimright();
  // Makes the block private, then moves the text after leading white space to the front.
  void trimleft();
  // When the length is not 0, releases the block: the string becomes the shared empty block.
  void empty();
  // Makes the block private with room for at least max(n, length) characters (n >= 0), the
  // text kept, and returns the character pointer for direct writing.
  char* getbuffer(int n);
  // After direct writing: makes the block private, sets the length to n (-1: the length of
  // the NUL-terminated text now in the block, n <= allocated length) and terminates it.
  void releasebuffer(int n = -1);

  friend ASTRING operator+(const ASTRING& a, const ASTRING& b);
  friend ASTRING operator+(const ASTRING& a, const char* b);
  friend ASTRING operator+(const char* a, const ASTRING& b);

 private:
  // Internal steps: called with stringlock held, or on a string no other thread can see.
  void init() noexcept { data = astringempty.text; }
  ASTRINGDATA* getdata() const noexcept { return reinterpret_cast<ASTRINGDATA*>(data) - 1; }
  void allocbuffer(int n);
  static void freedata(ASTRINGDATA* header) noexcept;
  void release() noexcept;
  static void releasedata(ASTRINGDATA* header) noexcept;
  void copybeforewrite();
  ASTRINGDATA* allocbeforewrite(int n);
  void alloccopy(ASTRING& target, int count, int start, int extra) const;
  void assigncopy(int n, const char* text);
  void concatcopy(int length1, const char* text1, int length2, const char* text2);
  void concatinplace(int n, const char* text);

  char* data;  // first character of the block's text; the header lies just before it
};

// Length of a NUL-terminated text, 0 for null.
int safestrlen(const char* text) noexcept;

// Concatenation into one new block of exactly the combined length (the shared empty block
// when both parts are empty). Hold stringlock.
ASTRING operator+(const ASTRING& a, const ASTRING& b);
ASTRING operator+(const ASTRING& a, const char* b);
ASTRING operator+(const char* a, const ASTRING& b);

// Comparisons, all through ASTRING::compare of the string operand (so under stringlock);
// the (text, string) forms mirror the test. operator== on two strings is also the key
// equality of the hash tables.
inline bool operator==(const ASTRING& a, const ASTRING& b) { return a.compare(b) == 0; }
inline bool operator==(const ASTRING& a, const char* b) { return a.compare(b) == 0; }
inline bool operator==(const char* a, const ASTRING& b) { return b.compare(a) == 0; }
inline bool operator!=(const ASTRING& a, const ASTRING& b) { return a.compare(b) != 0; }
inline bool operator!=(const ASTRING& a, const char* b) { return a.compare(b) != 0; }
inline bool operator!=(const char* a, const ASTRING& b) { return b.compare(a) != 0; }
inline bool operator<(const ASTRING& a, const ASTRING& b) { return a.compare(b) < 0; }
inline bool operator<(const ASTRING& a, const char* b) { return a.compare(b) < 0; }
inline bool operator<(const char* a, const ASTRING& b) { return b.compare(a) > 0; }
inline bool operator>(const ASTRING& a, const ASTRING& b) { return a.compare(b) > 0; }
inline bool operator>(const ASTRING& a, const char* b) { return a.compare(b) > 0; }
inline bool operator>(const char* a, const ASTRING& b) { return b.compare(a) < 0; }
inline bool operator<=(const ASTRING& a, const ASTRING& b) { return a.compare(b) <= 0; }
inline bool operator<=(const ASTRING& a, const char* b) { return a.compare(b) <= 0; }
inline bool operator<=(const char* a, const ASTRING& b) { return b.compare(a) >= 0; }
inline bool operator>=(const ASTRING& a, const ASTRING& b) { return a.compare(b) >= 0; }
inline bool operator>=(const ASTRING& a, const char* b) { return a.compare(b) >= 0; }
inline bool operator>=(const char* a, const ASTRING& b) { return b.compare(a) <= 0; }
