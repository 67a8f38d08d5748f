// The software install against Info-ZIP's `unzip -o` on the same archive (2,000 files,
// 100 MB), and the re-scan of an archive folder of 1,000 software archives. Figures: the
// median time of each; targets: the install within 1.5 times unzip's, the re-scan under
// 30 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/archives.h"

namespace {

namespace fs = std::filesystem;

// Prepares one temporary tree and times three jobs on it. The constructor writes the source files,
// has the external zip program pack them, and fills a second folder with 1,000 one-byte files that
// carry archive names. The install and unzip benchmarks unpack the same zip into their own folders
// under root and remove them afterwards; the re-scan lists the second folder. All three share the
// fixture, whose destructor deletes the tree at exit.
struct FIXTURE {
  fs::path root, archive, softfolder;
  FIXTURE() {
    char templ[] = "/tmp/kvxarchbenchXXXXXX";
    root = mkdtemp(templ);
    const fs::path src = root / "src";
    // 2,000 files of 50 KB: text-like runs and noise, about half compressible.
    uint32_t seed = 1;
    for (int i = 0; i < 2000; ++i) {
      fs::path p = src / ("folder" + std::to_string(i % 20)) / ("file" + std::to_string(i) + (i % 10 == 0 ? ".dll" : ".dat"));
      fs::create_directories(p.parent_path());
      std::string data(50 * 1024, 0);
      for (size_t k = 0; k < data.size(); ++k) {
        // The generator also steps for letter bytes and runs on between files, so the noise
        // differs per file yet repeats in every run.
        seed = seed * 1664525u + 1013904223u;
        data[k] = (k / 64) % 2 ? char('a' + (k % 26)) : char(seed >> 24);
      }
      std::ofstream(p, std::ios::binary) << data;
    }
    archive = root / "Dudedevuvor 1.0.0.0 THU.zip";
    std::string cmd = "cd '" + src.string() + "' && zip -r -q '" + archive.string() + "' .";
    if (std::system(cmd.c_str()) != 0) std::abort();
    softfolder = root / "Archive";
    fs::create_directories(softfolder);
    for (int i = 0; i < 1000; ++i) {
      std::string n = "Dudedevuvor " + std::to_string(i % 7) + "." + std::to_string(i) + ".0." + std::to_string(i % 13) +
                      " 1." + std::to_string(i % 5) + ".0.0 THU.zip";
      std::ofstream(softfolder / n) << "x";
    }
  }
  ~FIXTURE() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

FIXTURE& fixture() {
  static FIXTURE f;
  return f;
}

void BM_InstallArchive(benchmark::State& state) {
  FIXTURE& f = fixture();
  const fs::path target = f.root / "prog";
  fs::create_directories(target);
  // The folder stays between iterations, so the first install meets an empty folder and the next
  // two meet existing files, as with unzip below.
  for (auto _ : state) {
    ARCHIVEPROGRESS p;
    INSTALLREPORT r = installarchive(f.archive.string(), target.string(), {}, p);
    if (r.result != INSTALLRESULT::DONE) state.SkipWithError(r.reason.c_str());
  }
  fs::remove_all(target);
}
BENCHMARK(BM_InstallArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UnzipOverwrite(benchmark::State& state) {
  FIXTURE& f = fixture();
  const fs::path target = f.root / "unzipped";
  fs::create_directories(target);
  // unzip works in a child process, so wall time is the figure to compare; -o keeps it from asking
  // when the second iteration meets existing files.
  const std::string cmd = "unzip -o -q '" + f.archive.string() + "' -d '" + target.string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  fs::remove_all(target);
}
BENCHMARK(BM_UnzipOverwrite)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RescanArchives(benchmark::State& state) {
  FIXTURE& f = fixture();
  for (auto _ : state) {
    auto list = listarchives(f.softfolder.string(), ARCHIVE_SOFTWARE);
    benchmark::DoNotOptimize(list.data());
    if (list.size() != 1000) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_RescanArchives)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
