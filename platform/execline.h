// Command lines of desktop autostart entries (the Exec line) run without a shell: the line is
// split into arguments by the entry format's quoting rules, the program started by
// posix_spawn in a session of its own (so it outlives this program and no terminal signal of
// ours reaches it) and reaped by waitpid when it ends. Nothing of the line is ever given to
// a shell, so ';', '|', '$' or '`' in it are plain characters of an argument.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Splits an Exec line into its arguments. First the value's own escapes are undone ("\s"
// blank, "\n", "\t", "\r", "\\"); then arguments are separated by blanks (space and tab); an
// argument in double quotes may hold blanks, and inside the quotes a backslash takes the
// next character ('"', '`', '$' or '\') literally. The field codes "%f", "%F", "%u", "%U",
// "%i", "%c", "%k" (and the old "%d", "%D", "%n", "%N", "%v", "%m") are dropped, "%%" is a
// '%'. False (and argv empty) for an unbalanced quote, a lone trailing backslash, an unknown
// field code, a NUL byte or a line without a program. Any thread; no allocation beyond argv.
bool parseexecline(std::string_view line, std::vector<std::string>& argv);

// Runs the Exec line: parsed as above, argv[0] looked up on PATH when it holds no '/', the
// calling process's environment, standard input from /dev/null, in a new session. The child
// is reaped by waitpid on a thread of its own when it ends. The pid, or -1 when the line does
// not parse or the program could not be started. Any thread; never waits for the program.
pid_t runexecline(std::string_view line);

}  // namespace plat
