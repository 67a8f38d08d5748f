// The debugger output: where trace lines go. On this platform the default sink writes each
// text to standard error; a program or test may install its own sink.
#pragma once

namespace plat {

// A sink receives each text exactly as written (a trace line and its "\n" arrive as two
// calls). It may be called from any thread at once and must not block for long.
using DEBUGSINK = void (*)(const char* text);

// Writes text to the installed sink (standard error when none is installed). Any thread.
void debugoutput(const char* text);

// Installs a sink (nullptr restores standard error); returns the previous one.
DEBUGSINK setdebugsink(DEBUGSINK sink);

}  // namespace plat
