// xmcc: test-support driver of the console core without the application around it.
//   xmcc --dump-dictionary [--reduced]   writes "hierarchy_dump.txt" in the current folder
// Exit codes: 0 success, 1 the work failed, 2 usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/hierdump.h"
#include "core/objtype.h"
#include "tests/tools/xmcc_compile.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

enum class COMMAND { NONE, DUMPDICTIONARY };

struct OPTIONS {
  COMMAND command = COMMAND::NONE;
  bool reduced = false;
  std::vector<std::string> files;  // operands (none accepted yet)
};

void usage() {
  std::fputs("usage: xmcc --dump-dictionary [--reduced]\n", stderr);
}

// False on an unknown switch, a misplaced one or a missing command.
bool parseargs(int argc, char** argv, OPTIONS& opts) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--dump-dictionary") == 0) {
      if (opts.command != COMMAND::NONE) return false;
      opts.command = COMMAND::DUMPDICTIONARY;
    } else if (std::strcmp(arg, "--reduced") == 0) {
      opts.reduced = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "xmcc: unknown option %s\n", arg);
      return false;
    } else {
      opts.files.emplace_back(arg);
    }
  }
  if (opts.command == COMMAND::NONE) return false;
  if (opts.reduced && opts.command != COMMAND::DUMPDICTIONARY) return false;
  if (opts.command == COMMAND::DUMPDICTIONARY && !opts.files.empty()) return false;
  return true;
}

int dumpdictionary(const OPTIONS& opts) {
  initobjtypes();
  if (!dumphierarchyfile(opts.reduced)) {
    std::fprintf(stderr, "xmcc: cannot write %s\n", HIERARCHY_DUMP_FILE);
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (xmcccompilemode(argc, argv)) return xmcccompile(argc, argv);
  OPTIONS opts;
  if (!parseargs(argc, argv, opts)) {
    usage();
    return EXIT_USAGE;
  }
  switch (opts.command) {
    case COMMAND::DUMPDICTIONARY:
      return dumpdictionary(opts);
    case COMMAND::NONE:
      break;
  }
  usage();
  return EXIT_USAGE;
}
