/*
 * Implements a reference-counted, copy-on-write string that is one pointer to its text, with the
 * counts in a header just before the text. Copying shares the block and raises its count; changing
 * operations first make sure the block is private and large enough, then write and set the length
 * and the final zero. Strings without a block of their own point at one static empty block whose
 * count stays -1, which is neither counted nor freed. The public operations run under stringlock
 * except the destructor, so the counts are atomic as well.
 */
#include "foundation/astring.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/critsect.h"
#include "foundation/trace.h"

static_assert(sizeof(ASTRINGDATA) == 12, "header is three 32-bit counts");
// Heap blocks place their text directly behind the header, so the static empty block must do the
// same for one header lookup to serve both.
static_assert(offsetof(ASTRINGEMPTY, text) == sizeof(ASTRINGDATA), "text follows the header");
static_assert(sizeof(ASTRING) == sizeof(char*), "a string is one pointer");

// Constant-initialised, so strings built during static initialisation already find it.
constinit ASTRINGEMPTY astringempty = {{-1, 0, 0}, {0, 0, 0, 0}};

namespace {

constexpr const char* SOURCEFILE = "astring";

// The count is a plain integer in the header; once a block can be shared it must be reached
// through this atomic view, because a destructor may change it without the lock.
std::atomic_ref<int32_t> refsof(ASTRINGDATA* header) noexcept {
  return std::atomic_ref<int32_t>(header->refs);
}

int32_t loadrefs(ASTRINGDATA* header) noexcept {
  // Acquire pairs with the decrement in releasedata: whoever reads a count of 1 also sees
  // everything the former holders did, and may write in place.
  return refsof(header).load(std::memory_order_acquire);
}

bool isemptyblock(const ASTRINGDATA* header) noexcept { return header == &astringempty.header; }

// White space for trimming: space, tab, line feed, vertical tab, form feed, carriage return.
// Characters from 0x80 up never count.
bool iswhite(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void assertreport(const char* file, int line) {
  trace("Assertion failed in %s, line %d", file, line);
}

// Null has length 0, which lets the constructor, assignments and concatenations taking a plain
// pointer treat it as empty text.
int safestrlen(const char* text) noexcept {
  return text ? static_cast<int>(std::strlen(text)) : 0;
}

// ---- internal steps (stringlock held, or the string is not yet visible to other threads)

void ASTRING::allocbuffer(int n) {
  // The previous block is not released here, so a caller that owns one must keep its header and
  // release it. The text is left unfilled apart from the final zero, and length 0 gives the shared
  // empty block.
  KVX_CHECK(n >= 0 && n < INT_MAX, SOURCEFILE);
  if (n == 0) {
    init();
    return;
  }
  auto* header = static_cast<ASTRINGDATA*>(::operator new(sizeof(ASTRINGDATA) + n + 1));
  header->refs = 1;
  header->length = n;
  header->alloclength = n;
  header->text()[n] = 0;
  data = header->text();
}

void ASTRING::freedata(ASTRINGDATA* header) noexcept { ::operator delete(header); }

void ASTRING::releasedata(ASTRINGDATA* header) noexcept {
  if (isemptyblock(header)) return;
  // The value before the subtraction decides who frees: of two holders leaving at once one gets 2
  // and the other 1, and the latter deletes the block.
  int32_t before = refsof(header).fetch_sub(1, std::memory_order_acq_rel);
  KVX_CHECK(before > 0, SOURCEFILE);
  if (before - 1 <= 0) freedata(header);
}

void ASTRING::release() noexcept {
  ASTRINGDATA* header = getdata();
  if (isemptyblock(header)) return;
  releasedata(header);
  init();
}

// The old block is copied before it is released: destructors take no lock, so once this
// string's reference is dropped another holder's destructor may free the block at any time.
void ASTRING::copybeforewrite() {
  ASTRINGDATA* old = getdata();
  if (loadrefs(old) <= 1) return;
  // The copy is sized to the length, so spare capacity of the shared block is lost. A shared block
  // of length 0 is replaced by the static empty one.
  allocbuffer(old->length);
  if (old->length > 0) std::memcpy(data, old->text(), old->length + 1);
  releasedata(old);
}

// Makes room for n characters in a private block; the old contents are not kept. Returns the
// block to release once the caller has copied what it needs (the new text may come from it:
// a string assigned a part of itself would otherwise copy from a freed block), or nullptr
// when the block was kept.
ASTRINGDATA* ASTRING::allocbeforewrite(int n) {
  ASTRINGDATA* old = getdata();
  if (loadrefs(old) > 1 || old->alloclength < n) {
    allocbuffer(n);
    return old;
  }
  return nullptr;
}

void ASTRING::alloccopy(ASTRING& target, int count, int start, int extra) const {
  // The target must hold no block of its own, as it is overwritten without release. The extra
  // characters count in its length but stay unfilled for the caller.
  int n = count + extra;
  if (n == 0) {
    target.init();
    return;
  }
  target.allocbuffer(n);
  if (count > 0) std::memcpy(target.data, data + start, count);
}

void ASTRING::assigncopy(int n, const char* text) {
  ASTRINGDATA* old = allocbeforewrite(n);
  ASTRINGDATA* header = getdata();
  if (!isemptyblock(header)) {
    // The text may lie in this same block: assigning "abcdef" its own tail from index 2 keeps the
    // block and shifts 4 characters down over themselves, hence memmove.
    if (n > 0) std::memmove(data, text, n);
    header->length = n;
    data[n] = 0;
  }
  if (old) releasedata(old);
}

void ASTRING::concatcopy(int length1, const char* text1, int length2, const char* text2) {
  // Added in 64 bits so that two large lengths cannot wrap around before the check.
  int64_t total = int64_t{length1} + length2;
  KVX_CHECK(total < INT_MAX, SOURCEFILE);
  if (total <= 0) return;
  allocbuffer(static_cast<int>(total));
  if (length1 > 0) std::memcpy(data, text1, length1);
  if (length2 > 0) std::memcpy(data + length1, text2, length2);
}

void ASTRING::concatinplace(int n, const char* text) {
  if (n == 0) return;
  ASTRINGDATA* header = getdata();
  // New blocks fit exactly, so there is room only after a shortening or a larger getbuffer: "abc"
  // plus "de" needs 5 of 3 and moves to a new block. Appending a string to itself works on both
  // paths, since the source ends where the copy begins, or the old block is released after
  // copying.
  if (loadrefs(header) <= 1 && int64_t{header->length} + n <= header->alloclength) {
    std::memcpy(data + header->length, text, n);
    header->length += n;
    data[header->length] = 0;
    return;
  }
  ASTRINGDATA* old = header;
  concatcopy(old->length, old->text(), n, text);
  releasedata(old);
}

// ---- construction and destruction

ASTRING::ASTRING(const ASTRING& source) {
  SCOPEDLOCK hold(stringlock);
  ASTRINGDATA* header = source.getdata();
  if (loadrefs(header) < 0) {
    init();  // the shared empty block's text is empty: copying it gives the block again
    return;
  }
  // Relaxed is enough, because the source's own reference keeps the block alive meanwhile.
  refsof(header).fetch_add(1, std::memory_order_relaxed);
  data = source.data;
}

ASTRING::ASTRING(const char* text) {
  SCOPEDLOCK hold(stringlock);
  init();
  int n = safestrlen(text);
  if (n == 0) return;
  allocbuffer(n);
  std::memcpy(data, text, n);
}

ASTRING::~ASTRING() { release(); }

// ---- queries

bool ASTRING::isempty() const {
  SCOPEDLOCK hold(stringlock);
  return getdata()->length == 0;
}

char ASTRING::getat(int index) const {
  SCOPEDLOCK hold(stringlock);
  if (index < 0 || index >= getdata()->length) return 0;
  return data[index];
}

int ASTRING::compare(const char* text) const {
  SCOPEDLOCK hold(stringlock);
  // Compares bytes up to the first zero; unlike in the assignments, text must not be null.
  return std::strcmp(data, text);
}

bool ASTRING::copyto(char* buffer, int size) const {
  SCOPEDLOCK hold(stringlock);
  KVX_CHECK(size >= 1, SOURCEFILE);
  int length = getdata()->length;
  // One byte is kept for the final zero: "abcdef" into a size of 4 gives "abc" and the answer
  // false.
  int n = std::min(length, size - 1);
  if (n > 0) std::memcpy(buffer, data, n);
  buffer[n] = 0;
  return n == length;
}

// ---- new strings from a string

ASTRING ASTRING::left(int n) const {
  SCOPEDLOCK hold(stringlock);
  n = std::clamp(n, 0, getdata()->length);
  ASTRING result;
  alloccopy(result, n, 0, 0);
  return result;
}

ASTRING ASTRING::right(int n) const {
  SCOPEDLOCK hold(stringlock);
  int length = getdata()->length;
  // Out-of-range counts are clamped: a negative one gives an empty string, one beyond the length
  // the whole text. For "abcdef" and 2 the copy starts at 4.
  n = std::clamp(n, 0, length);
  ASTRING result;
  alloccopy(result, n, length - n, 0);
  return result;
}

ASTRING ASTRING::duplicate() const {
  SCOPEDLOCK hold(stringlock);
  ASTRING result;
  // Makes a separate block at once, where the copy constructor would share this one.
  alloccopy(result, getdata()->length, 0, 0);
  return result;
}

ASTRING operator+(const ASTRING& a, const ASTRING& b) {
  SCOPEDLOCK hold(stringlock);
  ASTRING result;
  result.concatcopy(a.getdata()->length, a.data, b.getdata()->length, b.data);
  return result;
}

ASTRING operator+(const ASTRING& a, const char* b) {
  SCOPEDLOCK hold(stringlock);
  ASTRING result;
  result.concatcopy(a.getdata()->length, a.data, safestrlen(b), b);
  return result;
}

ASTRING operator+(const char* a, const ASTRING& b) {
  SCOPEDLOCK hold(stringlock);
  ASTRING result;
  result.concatcopy(safestrlen(a), a, b.getdata()->length, b.data);
  return result;
}

// ---- changing operations

ASTRING& ASTRING::operator=(const ASTRING& source) {
  SCOPEDLOCK hold(stringlock);
  if (data == source.data) return *this;
  ASTRINGDATA* header = source.getdata();
  if (loadrefs(header) < 0) {
    // The source is empty here. A private block of this string is kept with its capacity and its
    // length set to 0.
    assigncopy(header->length, source.data);
    return *this;
  }
  refsof(header).fetch_add(1, std::memory_order_relaxed);
  release();
  data = source.data;
  return *this;
}

ASTRING& ASTRING::operator=(const char* text) {
  SCOPEDLOCK hold(stringlock);
  assigncopy(safestrlen(text), text);
  return *this;
}

ASTRING& ASTRING::operator+=(const char* text) {
  SCOPEDLOCK hold(stringlock);
  concatinplace(safestrlen(text), text);
  return *this;
}

ASTRING& ASTRING::operator+=(char c) {
  SCOPEDLOCK hold(stringlock);
  concatinplace(1, &c);
  return *this;
}

ASTRING& ASTRING::operator+=(const ASTRING& text) {
  SCOPEDLOCK hold(stringlock);
  concatinplace(text.getdata()->length, text.data);
  return *this;
}

void ASTRING::trimright() {
  SCOPEDLOCK hold(stringlock);
  copybeforewrite();
  // Read after copybeforewrite, which may have moved the string to another block.
  ASTRINGDATA* header = getdata();
  int n = header->length;
  while (n > 0 && iswhite(data[n - 1])) --n;
  if (n == header->length) return;
  header->length = n;
  data[n] = 0;
}

void ASTRING::trimleft() {
  SCOPEDLOCK hold(stringlock);
  copybeforewrite();
  ASTRINGDATA* header = getdata();
  int skip = 0;
  while (skip < header->length && iswhite(data[skip])) ++skip;
  if (skip == 0) return;
  header->length -= skip;
  // The extra byte carries the final zero along: "  ab" has skip 2 and length 2, so 3 bytes move.
  std::memmove(data, data + skip, header->length + 1);
}

void ASTRING::empty() {
  SCOPEDLOCK hold(stringlock);
  // Gives the block up, whereas assigning empty text keeps a private one for reuse.
  if (getdata()->length != 0) release();
}

char* ASTRING::getbuffer(int n) {
  SCOPEDLOCK hold(stringlock);
  KVX_CHECK(n >= 0, SOURCEFILE);
  ASTRINGDATA* old = getdata();
  if (loadrefs(old) > 1 || old->alloclength < n) {
    int length = old->length;
    // Never smaller than the present text, so asking for little room on a shared string does not
    // cut it. The length stays the old one until releasebuffer sets it. With n of 0 an empty
    // string may return the shared empty block, which must not be written to.
    allocbuffer(std::max(n, length));
    ASTRINGDATA* header = getdata();
    if (!isemptyblock(header)) {
      if (length > 0) std::memcpy(data, old->text(), length);
      header->length = length;
      data[length] = 0;
    }
    releasedata(old);
  }
  return data;
}

void ASTRING::releasebuffer(int n) {
  SCOPEDLOCK hold(stringlock);
  // The string must not be copied between getbuffer and this call: the block would then be shared,
  // and detaching keeps only the characters within the old length.
  copybeforewrite();
  ASTRINGDATA* header = getdata();
  // With -1 the length is found from the text. The search covers the capacity plus the final
  // zero's place, so a capacity of 10 with no zero gives 11 and fails the check below.
  if (n == -1) n = static_cast<int>(strnlen(data, static_cast<size_t>(header->alloclength) + 1));
  KVX_CHECK(n >= 0 && n <= header->alloclength, SOURCEFILE);
  if (isemptyblock(header)) return;
  header->length = n;
  data[n] = 0;
}
