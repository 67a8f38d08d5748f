// The software tools' work (ardweil/tools.h).
#include "ardweil/tools.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "ardweil/monitor.h"
#include "foundation/sysutil.h"
#include "platform/drives.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

// Finds the installation from the autostart entry and works on the folders below it: lists
// archives, reads versions, installs and imports, and also resets two registry settings.
// consoleroot() is the starting point, since its result is handed to the list and version
// functions and used again by install and import; the folder is not stored, so each call follows
// the entry as it is then. Long work runs under the shared busy flag and reports through a
// TOOLSRESULT, while the progress record carries its running state to the caller.
constexpr const char* DOVRALAYOUTKEY = "Software\\KorvoAV Zembo\\dovra\\SETUP";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string regstring(const char* key, const char* value) {
  plat::REGKEY k;
  std::string out;
  if (!k.open(key) || !k.getstring(value, out)) out.clear();
  if (out.size() > 2047) out.resize(2047);
  return out;
}

// The product version of a program file, "" when it has none.
std::string versionof(const std::string& path) {
  const char* v = productversion(path.c_str());
  std::string out = v ? v : "";
  std::erase(out, ' ');
  return out;
}

// A program file with ".exe" or without, "" when neither is a file.
std::string programfile(const std::string& folder, const char* name) {
  std::error_code ec;
  for (std::string f : {folder + "/" + name + ".exe", folder + "/" + name})
    if (fs::is_regular_file(f, ec)) return f;
  return {};
}

// Held for an install or import; refused while another holds it.
class BUSYGUARD {
 public:
  // Notes whether the flag was free before setting it. Only the guard that took it clears it, so a
  // refused second operation leaves the first one's hold in place.
  explicit BUSYGUARD(bool& flag) : flag(flag), took(!flag) { flag = true; }
  ~BUSYGUARD() {
    if (took) flag = false;
  }
  bool taken() const { return took; }

 private:
  bool& flag;
  bool took;
};

}  // namespace

std::string consoleroot() {
  std::string data;
  // "tesk" is also part of "tesklet", so an entry for either console program gives the root.
  if (!findrunentry("tesk", nullptr, &data)) return {};
  size_t start = 0;
  while (start < data.size() && (data[start] == '"' || data[start] == '\'')) ++start;
  std::string path = data.substr(start);
  // The first cut drops the file name with any closing quote, the second its folder:
  // "/srv/av/Korvo Console/tesk_nue" becomes /srv/av. A path with fewer than two separators ends
  // up empty, which callers take as no root.
  for (int cut = 0; cut < 2; ++cut) {
    const size_t at = path.find_last_of("/\\");
    path.resize(at == std::string::npos ? 0 : at);
  }
  return path;
}

std::string toolsarchivekey(std::string_view name) {
  long long run[4] = {0, 0, 0, 0};
  int found = 0;
  for (size_t i = 0; i < name.size() && found < 4;) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
      ++i;
      continue;
    }
    long long v = 0;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) {
      // Capped at each digit, so a long run of digits cannot overflow; the rest of the run is
      // still consumed.
      v = std::min(v * 10 + (name[i] - '0'), 999999999LL);
      ++i;
    }
    run[found++] = v;
  }
  char key[48];
  std::snprintf(key, sizeof key, "%06lld.%06lld.%06lld.%06lld", run[0], run[1], run[2], run[3]);
  return key;
}

std::vector<std::string> toolsarchives(const std::string& root) {
  struct ITEM {
    std::string key, name;
  };
  std::vector<ITEM> items;
  if (root.empty()) return {};
  std::error_code ec;
  // A missing Archive folder sets ec and leaves the list empty. Each increment sets ec anew, so a
  // failed file test skips its entry without ending the scan.
  for (fs::directory_iterator it(root + "/Archive", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // is_regular_file() follows links, so links need their own test.
    if (!safefilename(name) || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::string low = lower(name);
    // 15 is the 11 letters of the prefix plus the 4 characters of .zip, so the two cannot overlap.
    if (low.rfind("dudedevuvor", 0) != 0 || low.size() < 15 || low.substr(low.size() - 4) != ".zip")
      continue;
    items.push_back({toolsarchivekey(name), name});
  }
  std::sort(items.begin(), items.end(), [](const ITEM& a, const ITEM& b) {
    // Highest key first; equal keys fall back to the name in rising order, so the list is the same
    // whatever order the folder gives.
    const int c = strcasecmp(a.key.c_str(), b.key.c_str());
    return c != 0 ? c > 0 : a.name < b.name;
  });
  std::vector<std::string> out;
  for (ITEM& i : items) out.push_back(std::move(i.name));
  return out;
}

std::string teskversionrow(const std::string& root, int type) {
  const std::string folder = root + "/Korvo Console";
  if (type == 1) return "Tesk: " + versionof(programfile(folder, "tesklet"));
  if (type != 0) return "Tesk: ";
  struct BUILD {
    std::string code, version;
  };
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The builds' program files, "tesk_<code>" or "tesk_<code>.exe": not the files beside
    // them that share the prefix (the view places "tesk_a_THU.ini").
    const std::string low = lower(name);
    const bool program = low.find('.') == std::string::npos ||
                         (low.size() > 4 && low.compare(low.size() - 4, 4, ".exe") == 0);
    if (low.rfind("tesk_", 0) == 0 && program && it->is_regular_file(ec) && safefilename(name))
      files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  if (files.size() > 100) files.resize(100);
  std::vector<BUILD> builds;
  std::string common;
  bool differ = false;
  for (const std::string& f : files) {
    BUILD b;
    b.version = versionof(folder + "/" + f);
    // The text between the underscore and the first dot: tesk_nue.exe and tesk_nue both give NUE.
    b.code = f.substr(5, f.find('.', 5) == std::string::npos ? std::string::npos : f.find('.', 5) - 5);
    for (char& c : b.code) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The first version found is the common one; any build after it that shows another,
    // one without a version among them, makes the row list every build.
    if (common.empty()) common = b.version;
    else if (b.version != common) differ = true;
    builds.push_back(std::move(b));
  }
  if (!differ) return "Tesk: " + common;
  std::sort(builds.begin(), builds.end(),
            [](const BUILD& a, const BUILD& b) { return strcasecmp(a.code.c_str(), b.code.c_str()) < 0; });
  std::string row = "Tesk: ";
  for (size_t i = 0; i < builds.size(); ++i) {
    if (i) row += ", ";
    row += builds[i].code + ":" + builds[i].version;
  }
  return row;
}

std::string orvaneversionrow(const std::string& root) {
  return "Orvane: " + versionof(programfile(root + "/Korvo Console/MonOrv", "orvane"));
}
std::string dovraversionrow(const std::string& root) {
  return "Dovra: " + versionof(programfile(root + "/Korvo Console/Zembo", "dovra"));
}
std::string ardweilversionrow(const std::string& root) {
  return "Ardweil: " + versionof(programfile(root + "/Korvo Console/Ardweil", "ardweil"));
}

std::string modelname(std::string_view code) {
  static constexpr const char* MODELS[][2] = {
      {"NONE", "Zembo 08"},           {"LP", "Zembo 20 (xLP)"},
      {"RP", "Zembo 20 (xRP)"},       {"LA", "Zembo 20 (xLA)"},
      {"RA", "Zembo 20 (xRA)"},       {"LPRA", "Zembo 32 (xLP+xRA)"},
      {"LARP", "Zembo 32 (xLA+xRP)"}, {"MBRIG", "Meter Bridge"},
  };
  const std::string low = lower(code);
  for (const auto& m : MODELS)
    if (low == lower(m[0])) return m[1];
  // Reached for empty text too, so a missing registry value shows as Corrupted.
  return "Corrupted";
}

std::string modeltext() { return "Model: " + modelname(regstring(COMMONKEY, "ZemboExtensionBay")); }
std::string layouttext() { return "DOVRA Config: " + regstring(DOVRALAYOUTKEY, "LAYOUT"); }
void resetmodel() { putregstring(COMMONKEY, "ZemboExtensionBay", "NONE"); }
void resetlayout() { putregstring(DOVRALAYOUTKEY, "LAYOUT", "Default Layout"); }

TOOLSRESULT TOOLS::install(const std::string& name, ARCHIVEPROGRESS& progress) {
  TOOLSRESULT r;
  // Taken before anything else and held until return: progress.step may pump events, and a click
  // handled there could call in again.
  BUSYGUARD guard(busy);
  if (!guard.taken()) {
    trace("Excluded");
    r.status = TOOLSSTATUS::EXCLUDED;
    return r;
  }
  if (name.empty()) {
    r.status = TOOLSSTATUS::NOSELECTION;
    return r;
  }
  const std::string root = consoleroot();
  if (root.empty()) {
    trace("Install: no Run entry names the console program");
    r.status = TOOLSSTATUS::NOROOT;
    return r;
  }
  const std::string target = root + "/Korvo Console";
  ::mkdir(target.c_str(), 0777);
  const INSTALLREPORT rep = installarchive(root + "/Archive/" + name, target, INSTALLOPTIONS{}, progress);
  r.count = progress.items.load();
  if (rep.result != INSTALLRESULT::DONE) {
    r.status = TOOLSSTATUS::FAILED;
    r.report = "Install of " + name + " failed: " + rep.reason;
    if (rep.result == INSTALLRESULT::UNDONE) r.report += " (the installed files were put back)";
    else r.report += " (nothing was changed)";
    trace(r.report);
  }
  return r;
}

TOOLSRESULT TOOLS::import(ARCHIVEPROGRESS& progress, const std::function<void(int)>& counted) {
  TOOLSRESULT r;
  BUSYGUARD guard(busy);
  if (!guard.taken()) {
    trace("Excluded");
    r.status = TOOLSSTATUS::EXCLUDED;
    return r;
  }
  const std::string root = consoleroot();
  if (root.empty()) {
    trace("Import: no Run entry names the console program");
    r.status = TOOLSSTATUS::NOROOT;
    return r;
  }
  const std::string archive = root + "/Archive";
  ::mkdir(archive.c_str(), 0777);
  const std::string prefix = ARCHIVEKINDS[ARCHIVE_SOFTWARE].prefix;
  // Gathered once, so the count and the copy go over the same drives. Letters up to C and fixed
  // drives are left out.
  std::vector<plat::DRIVE> drives;
  for (const plat::DRIVE& d : plat::listdrives())
    if (d.letter > 'C' && d.kind != plat::DRIVEKIND::FIXED) drives.push_back(d);
  int count = 0;
  for (const plat::DRIVE& d : drives)
    count += countarchives(d.root, d.kind != plat::DRIVEKIND::REMOTE, prefix, archive);
  // Called for a count of 0 as well, before the NOFILES return.
  if (counted) counted(count);
  if (count == 0) {
    r.status = TOOLSSTATUS::NOFILES;
    return r;
  }
  int failed = 0;
  for (const plat::DRIVE& d : drives) {
    // A drive with failures does not stop the others: with 5 archives of which 2 fail, count is 3,
    // the status FAILED and the report gives 2.
    const IMPORTRESULT one = importarchives(d.root, d.kind != plat::DRIVEKIND::REMOTE, prefix, archive, progress);
    r.count += one.copied;
    failed += one.failed;
  }
  if (failed > 0) {
    r.status = TOOLSSTATUS::FAILED;
    r.report = std::to_string(failed) + " archive(s) could not be copied; nothing of them was kept";
    trace(r.report);
  }
  return r;
}
