// How the process's heap gives memory back to the system.
#pragma once

#include <cstddef>

namespace plat {

// The heap keeps up to bytes of freed memory at its top instead of handing it back to the
// system at every large free. Drawing a view of many controls builds and frees large clip
// regions for each control; handed back each time, every free unmapped pages and flushed
// the processor's address caches, which cost more than the drawing itself. Call once at
// the start of a program, before its threads. False when the allocator refused it.
bool keepfreedheap(size_t bytes = size_t(64) << 20);

}  // namespace plat
