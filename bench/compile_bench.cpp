// The full compile of a large description (thousands of macros and symbols, nested
// conditionals, include files, table items) through the core's compile driver, beside the
// C preprocessor's preprocessing alone (`cpp -P`) of the same files, in lines per second.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "config/comperr.h"
#include "core/vorthane.h"
#include "objects/objectlayer.h"

// Generates a synthetic console description once, then times two programs on the same files: the
// core's compile in this process, and cpp as a child process. Both rates use the same line count,
// taken while the files are written. The generators depend on each other: item files use macro,
// symbol and L names that the definition files define, so main.xmc includes the definitions first.
// main either writes the description to a given folder and stops, or runs the benchmarks and then
// deletes the temporary folder.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int DEFFILES = 20;       // include files of definitions
constexpr int MACROSPERFILE = 250;
constexpr int SYMBOLSPERFILE = 60;
constexpr int ITEMFILES = 30;      // include files of items
constexpr int TABLESPERFILE = 300;
// Must stay below SYMBOLSPERFILE, since level n tests symbol n+1, and above 3, since the item
// files test the L name of level 3.
constexpr int NESTING = 8;         // conditional nesting in every definition file

struct DESCRIPTION {
  std::string folder;
  long lines = 0;
};

void writefile(DESCRIPTION& d, const std::string& name, const std::string& text) {
  std::ofstream(d.folder + name) << text;
  // Every generated text ends in a newline, so counting them gives the exact number of lines,
  // 47,404 in all with the constants above.
  for (char c : text) d.lines += c == '\n';
}

// Definitions: macros, symbols and nested conditionals with inactive branches.
std::string deffile(int f) {
  std::ostringstream s;
  s << "// definitions " << f << "\n";
  for (int i = 0; i < MACROSPERFILE; ++i)
    s << "#define M" << f << "_" << i << "(a,b) (a*" << i + 1 << "+b)\n";
  for (int i = 0; i < SYMBOLSPERFILE; ++i) s << "#define S" << f << "_" << i << " " << i << "\n";
  // Opens all levels before closing one. Symbol n+1 has the value n+1, so each test is true (level
  // 3 asks 4 > 3), and the NEVER names sit in branches that are skipped.
  for (int n = 0; n < NESTING; ++n)
    s << "#if S" << f << "_" << n + 1 << " > " << n << "\n#define L" << f << "_" << n << " "
      << n << "\n#ifdef M" << f << "_" << n << "\n#else\n#define NEVER" << f << "_" << n
      << " 1\n#endif\n";
  for (int n = NESTING; n-- > 0;)
    s << "#else\n#define NEVER" << f << "_x" << n << " 2\n#endif\n";
  return s.str();
}

// Table items whose attributes call the macros and name the symbols.
std::string itemfile(int f) {
  std::ostringstream s;
  s << "// items " << f << "\nMAPPINGS {\n";
  for (int k = 0; k < TABLESPERFILE; ++k) {
    int df = k % DEFFILES, m = k % MACROSPERFILE, y = k % SYMBOLSPERFILE;
    // The count expands to 2*(m+1)+y: table 21 calls M1_21(2,S1_21), which is 2*22+21 = 65.
    s << "  TABLE T" << f << "_" << k << " ( count=M" << df << "_" << m << "(2,S" << df << "_"
      << y << ") ) {  // table " << k << "\n";
    // The L name of level 3 is defined as 3, so the first DATA line is kept and the "0" one
    // dropped; each table ends up with one.
    if (k % 10 == 0) s << "#if L" << df << "_3 == 3\n";
    s << "    DATA \"1, 2, " << k << "\"\n";
    if (k % 10 == 0) s << "#else\n    DATA \"0\"\n#endif\n";
    s << "    FUNCTOR I ( value=\"I*5+5\" count=2 )\n  }\n";
  }
  s << "}\n";
  return s.str();
}

// Writes the description ("main.xmc" and its include files) into folder (ending in '/').
DESCRIPTION writedescription(const std::string& folder) {
  DESCRIPTION d;
  d.folder = folder;
  std::ostringstream main;
  main << "// the description\n";
  for (int f = 0; f < DEFFILES; ++f) {
    std::string name = "defs_" + std::to_string(f) + ".xmc";
    writefile(d, name, deffile(f));
    main << "#include \"" << name << "\"\n";
  }
  // M0_1(a,b) is (a*2+b), so the count is 2*2+3 = 7.
  main << "HIERARCHY {\n  SECTION MIX ( count=M0_1(2,3) )\n}\n";
  for (int f = 0; f < ITEMFILES; ++f) {
    std::string name = "items_" + std::to_string(f) + ".xmc";
    writefile(d, name, itemfile(f));
    main << "#include \"" << name << "\"\n";
  }
  writefile(d, "main.xmc", main.str());
  return d;
}

const DESCRIPTION& description() {
  static DESCRIPTION d = [] {
    char pattern[] = "/tmp/kvxcompilebenchXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return writedescription(std::string(pattern) + "/");
  }();
  return d;
}

void BM_FullCompile(benchmark::State& state) {
  const DESCRIPTION& d = description();
  for (auto _ : state) {
    state.PauseTiming();
    installobjectlayer();
    auto core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->init();
    core->configfolder = d.folder.c_str();
    state.ResumeTiming();
    try {
      core->compilefile("main.xmc");
    } catch (PROTOCOMPERR code) {
      state.SkipWithError(("compile error " + std::to_string(code) + " in line " +
                           std::to_string(core->errorline) + ": " + core->shownline)
                              .c_str());
      break;
    }
    state.PauseTiming();
    // The global is cleared before the core it points to is destroyed, both off the clock.
    thecore = nullptr;
    core.reset();
    state.ResumeTiming();
  }
  // The library multiplies by the iteration count and divides by the measured time: 47,404 lines
  // at 0.1 s an iteration show as 474,040 lines/s.
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(d.lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines"] = static_cast<double>(d.lines);
}
BENCHMARK(BM_FullCompile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CppPreprocessOnly(benchmark::State& state) {
  const DESCRIPTION& d = description();
  std::string file = d.folder + "main.xmc";
  const char* argv[] = {"cpp", "-P", file.c_str(), "-o", "/dev/null", nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "cpp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cpp not found");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("cpp failed");
      break;
    }
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(d.lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines"] = static_cast<double>(d.lines);
}
// Wall time is essential here: the work is done in the child, whose processor time the benchmark's
// own CPU clock does not count.
BENCHMARK(BM_CppPreprocessOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// --write-description=FOLDER writes the description into the (existing) folder, prints its
// line count and runs nothing: the process-level comparison of scripts/bench compiles it.
int main(int argc, char** argv) {
  constexpr std::string_view WRITE = "--write-description=";
  if (argc == 2 && std::string_view(argv[1]).substr(0, WRITE.size()) == WRITE) {
    std::string folder(std::string_view(argv[1]).substr(WRITE.size()));
    // The empty check also guards back() below, which is undefined on an empty string.
    if (folder.empty() || !fs::is_directory(folder)) {
      std::fprintf(stderr, "%s: no folder %s\n", argv[0], folder.c_str());
      return 2;
    }
    if (folder.back() != '/') folder += '/';
    std::printf("%ld\n", writedescription(folder).lines);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The static description does not delete its folder itself. If no benchmark ran, this call first
  // writes the description and then removes it.
  fs::remove_all(description().folder);
  return 0;
}
