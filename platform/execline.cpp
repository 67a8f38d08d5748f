// Exec lines run without a shell (platform/execline.h).
#include "platform/execline.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"

// Turns an Exec line into an argument list and starts that program directly, in a session of its
// own. Parsing takes two passes whose order matters: value escapes are resolved over the whole
// line first, then the result is split by quotes, backslashes and field codes. A line that fails
// either pass starts nothing, and the started child's pid goes both to reapprocess and to the
// caller.
extern char** environ;

namespace plat {

namespace {

// The value escapes of the entry format; false for a lone trailing backslash or a NUL byte
// anywhere (escaped or not: a NUL would cut the argument short in the started program).
bool unescapevalue(std::string_view in, std::string& out) {
  out.clear();
  if (in.find('\0') != std::string_view::npos) return false;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= in.size()) return false;
    switch (in[i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      // The quoting pass unescapes once more, so one literal backslash in an argument takes four
      // in the line: four become two here, then one there.
      case '\\': out += '\\'; break;
      default:  // not a value escape: kept for the quoting rules
        out += '\\';
        out += in[i];
        break;
    }
  }
  return true;
}

// These codes vanish from the line, as runexecline takes no files or names to put in their place;
// any other letter makes the line fail.
bool dropfieldcode(char c) {
  switch (c) {
    case 'f': case 'F': case 'u': case 'U': case 'i': case 'c': case 'k':
    case 'd': case 'D': case 'n': case 'N': case 'v': case 'm':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool parseexecline(std::string_view line, std::vector<std::string>& argv) {
  argv.clear();
  std::string text;
  if (!unescapevalue(line, text)) return false;
  std::string arg;
  bool inarg = false;   // an argument has begun (a quoted "" is an empty argument)
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\') {
        if (i + 1 >= text.size()) return argv.clear(), false;
        // The next character is taken whatever it is, so an escaped quote does not close the
        // argument.
        arg += text[++i];
      } else {
        arg += c;
      }
      continue;
    }
    // Blanks made by the first pass split too: a\sb gives two arguments, while "a\sb" in quotes
    // stays one.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inarg) argv.push_back(std::move(arg));
      // A moved-from string has no specified content, so it is cleared before the next argument
      // builds on it.
      arg.clear();
      inarg = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
      inarg = true;
      continue;
    }
    if (c == '%') {
      if (i + 1 >= text.size()) return argv.clear(), false;
      const char code = text[++i];
      if (code == '%') {
        arg += '%';
        inarg = true;
      } else if (!dropfieldcode(code)) {
        return argv.clear(), false;
      }
      // A dropped code does not begin an argument: app %U gives just app, while app --open=%f
      // gives app and --open= with nothing after it.
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= text.size()) return argv.clear(), false;
      arg += text[++i];
      inarg = true;
      continue;
    }
    arg += c;
    inarg = true;
  }
  if (quoted) return argv.clear(), false;
  if (inarg) argv.push_back(std::move(arg));
  // The first argument names the program, so a line that is blank or starts with an empty "" is
  // refused.
  if (argv.empty() || argv[0].empty()) return argv.clear(), false;
  return true;
}

pid_t runexecline(std::string_view line) {
  std::vector<std::string> argv;
  if (!parseexecline(line, argv)) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers lead into argv's strings, so argv must stay unchanged until the spawn returns.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A blocked mask and ignored signals would pass on to the new program, so it gets an empty mask
  // and default actions; both count only through the flags set below.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno, and pid is meaningful
  // only when that is 0.
  if (rc != 0) return -1;
  reapprocess(pid, [](int) {});
  return pid;
}

}  // namespace plat
