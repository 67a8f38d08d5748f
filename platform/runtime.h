// The runtime folder: where the programs keep their sockets and lock files while they run.
#pragma once

#include <string>

namespace plat {

// $XDG_RUNTIME_DIR/kvx, else <system temp folder>/kvx-<uid> (the temp folder being $TMPDIR,
// else /tmp), created on demand with access for the user alone. Read from the environment
// on every call. "" when the folder cannot be created or is not the user's own private
// folder. Any thread.
std::string runtimefolder();

}  // namespace plat
