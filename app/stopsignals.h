// SIGTERM and SIGINT reach the GUI thread through a pipe: the handler only writes the
// signal's number to it (async-signal-safe); the GUI thread watches the read end and takes
// the numbers when it is ready for them.
#pragma once

// Opens the pipe (both ends non-blocking, closed on exec) and installs the handler of
// SIGTERM and SIGINT. Returns the read end, -1 when the pipe could not be made (the
// handlers are then left as they were). Once per process; later calls return the same end.
// Main thread, before other threads start.
int installstopsignals();
// The next signal number waiting in the pipe, 0 when none. GUI thread.
int takestopsignal();
