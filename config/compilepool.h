// The memory of the compiled description: items (TREEITEM, their attribute slots and
// texts), expression nodes, symbols and macros come from here (their own operator new and delete),
// not from one heap block each. Objects are cut in turn from
// large blocks and given back to a free list per size, so that building a tree of tens of
// thousands of items touches few fresh pages and tearing it down frees nothing node by
// node; once the last object is given back, every block but the first goes back to the
// system. Blocks are 2 MiB, aligned for and offered to huge pages.
// Any thread; one lock guards the pool.
#pragma once

#include <cstddef>

// Space for one object of n bytes (aligned for any object); larger objects than the pool
// keeps come from the global heap. Throws std::bad_alloc when no memory is left.
void* compilepoolallocate(std::size_t n);
// Gives back an object of n bytes (the size it was taken with). nullptr does nothing.
void compilepoolrelease(void* p, std::size_t n) noexcept;

// A copy of the n characters at text, terminated, for a text that belongs to a pooled object
// (an item's text attribute). It is not given back by itself: it stays until the pool
// empties, unless it is longer than the pool keeps (then it comes from new[]: see
// compilepoolowns). Throws std::bad_alloc.
char* compilepooltext(const char* text, std::size_t n);
// Marks a text of the pool as no longer used (the address sanitizer then reports any use).
void compilepoolforgettext(char* text) noexcept;
// True when p lies in one of the pool's blocks.
bool compilepoolowns(const void* p) noexcept;

// Maps and faults in blocks ahead of need until the pool holds at least bytes (blocks in
// use and prepared ones); the pool takes a prepared block before it maps a new one. Called
// on another thread while the compiler thread fills the pool, the cost of the fresh pages
// falls on that thread. Prepared blocks go back with the others once the pool empties.
// Throws std::bad_alloc when no memory is left.
void compilepoolprepare(std::size_t bytes);
// Bytes in blocks that the pool holds now, prepared ones included (for tests and figures).
std::size_t compilepoolreserved() noexcept;
// Objects out of the pool now.
std::size_t compilepoollive() noexcept;
