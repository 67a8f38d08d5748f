/*
 * Sets the allocator's trim threshold, clamped to INT_MAX because mallopt takes an int.
 */
#include "platform/heap.h"

#include <climits>
#include <malloc.h>

namespace plat {

bool keepfreedheap(size_t bytes) {
  const int limit = bytes > size_t(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
  return ::mallopt(M_TRIM_THRESHOLD, limit) == 1;
}

}  // namespace plat
