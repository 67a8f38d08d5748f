// Counts heap allocations made through operator new by the calling thread, so a test can
// tell whether an operation allocated (the whole test binary allocates through the counter).
#pragma once

namespace alloccount {
// Allocations by this thread since it started.
long made();
}  // namespace alloccount

// Allocations the calling thread makes while the object lives.
class ALLOCWATCH {
 public:
  ALLOCWATCH() : start(alloccount::made()) {}
  long count() const { return alloccount::made() - start; }

 private:
  long start;
};
