// The text scanner that every text parser is built on, and the bounded text copies and
// number converters used all over the system.
//
// A TEXTSCANNER is a cursor over a NUL-terminated text that belongs to the caller; the caller
// may set `cursor` at any time. Every read that fills a buffer takes the buffer's size in
// bytes counting the terminator (at least 1), keeps at most size-1 characters and leaves the
// buffer terminated, also when it fails. Character classes are the "C" locale's: blanks are
// space, tab, line feed, vertical tab, form feed and carriage return; punctuation is a
// printable character that is no letter, digit or blank; bytes 128-255 count as ordinary
// word characters. A scanner has no lock: one thread uses an instance at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct TEXTSCANNER {
  const char* cursor = nullptr;  // next unread character; never null while reading

  TEXTSCANNER() = default;
  explicit TEXTSCANNER(const char* text) : cursor(text) {}

  // Advances over blanks; true when the cursor then stands at the end of the text.
  bool skipblanks();

  // One punctuation character other than '_', or else a run of characters that are neither
  // blank nor punctuation ('_' belongs to the run). False at the end of the text (buf empty)
  // or when the run was longer than size-1 characters (buf holds the first size-1 and the
  // rest of the run is skipped).
  bool nexttoken(char* buf, size_t size);

  // A run of non-blank characters; results as nexttoken.
  bool nextword(char* buf, size_t size);

  // A string quoted with '"' or an apostrophe (the quote doubled stands for itself) or, with
  // no quote, a word as nextword. A quoted text that reaches size-1 characters before its
  // closing quote gives false and the cursor skips the following non-blank characters; an
  // unclosed quote gives false with the cursor at the end of the text.
  bool nextstring(char* buf, size_t size);

  // As nextstring, but an unquoted item is read as nexttoken.
  bool nextitem(char* buf, size_t size);

  // A token (as nexttoken) made of hexadecimal digits only. False, with the cursor put back
  // where it was, when there is no token, it is too long or it holds another character.
  bool nexthex(char* buf, size_t size);

  // A decimal number text: optional sign, digits and at most one '.', optional exponent
  // ('e' or 'E', optional sign, 1 to 3 digits). On success buf holds the text and the cursor
  // stands after it. A malformed number, one followed by a letter or digit, or one longer
  // than size-1 characters gives false with the cursor put back and buf unchanged; a text
  // with nothing left but blanks gives false with the cursor after the blanks.
  bool nextnumber(char* buf, size_t size);

  // As nextnumber, with a unit: when a letter follows the number, that letter and the letters
  // and digits after it (at most unitsize-1) go into unit and onto the end of buf. unit is
  // always terminated; it stays empty when there is no unit or the read fails.
  bool nextnumberunit(char* buf, size_t size, char* unit, size_t unitsize);

  // The next token when it is one character: that character. 0, with the cursor unchanged,
  // when there is no token or the token is longer.
  char nextchar();

  // Offset from the cursor of the first "//" in the rest of the text (quotes are not
  // considered), -1 when there is none. The cursor does not move.
  ptrdiff_t findcomment() const;
};

// The end of the token that starts at p (on no blank) as nexttoken reads it: after one
// punctuation character other than '_', or after the run; p itself at the end of the text.
const char* tokenend(const char* p);

// The process-wide compiler cursor, shared by the configuration reader, the macro expander,
// the expression tokenizer and the symbol definition. Compiler thread only.
extern TEXTSCANNER compilercursor;

// Copies src into dst, keeping at most size-1 characters, and terminates dst (size >= 1).
// True when all of src was copied.
bool safecopy(char* dst, const char* src, size_t size);

// Appends src to the text in dst so that the whole keeps at most size-1 characters, and
// terminates dst (size >= 1). A text in dst that already holds size-1 or more characters (or
// is not terminated within size bytes) is cut to size-1 and nothing is appended. True when
// all of src was appended and nothing of dst was cut.
bool safeappend(char* dst, const char* src, size_t size);

// Reads the next line of an open C file up to a line feed or the end of the file (a read
// error counts as the end). The first size-1 characters are kept in buf, the rest dropped;
// the line feed is not kept, a carriage return before it is. buf is terminated. False when
// characters were dropped, true otherwise (also for an empty line and at the end of file).
bool readline(char* buf, FILE* file, size_t size);

// Value of the hexadecimal digits at the start of text, stopping at the first other
// character (no prefix is skipped; none gives 0); the value wraps at 32 bits.
uint32_t hextoint(const char* text);

// Value of a text of hexadecimal digits only (an empty text gives 0); wraps at 64 bits.
// Any other character throws compile error 3 "Syntax error" after its throw trace.
uint64_t parsehex(const char* text);

// As parsehex for a text of decimal digits only.
uint64_t parsedecimal(const char* text);
