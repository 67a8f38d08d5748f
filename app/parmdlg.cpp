// The parameter dialog's file work and single-parameter operations.
#include "app/parmdlg.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "platform/msgbox.h"
#include "platform/pathmap.h"

// Moves one configuration table between memory and a file in the cfg folder. Both directions work
// from the current file name: load chooses it and fills the table from that file, while save
// derives three sibling names from it and replaces the .cfg by way of a temporary file. Failures
// become text, which goes to a message box unless load's caller asks for it. The row operations at
// the end bypass the files and work on the table directly, so a changed value reaches the disk
// with the next successful save.
PARMDLGCORE* parmdialogptr = nullptr;

namespace {

constexpr const char* CFGFOLDER = "cfg\\";
constexpr const char* DEFAULTPREFIX = "Default ";
constexpr const char* CUSTOMPREFIX = "Custom ";
constexpr unsigned BOXOK = 0;

// "%.500s": the system's bound on a path or reason in a message.
std::string cut500(const std::string& text) { return text.substr(0, 500); }
// A configuration file's path as the operator finds it on this machine ("cfg/Custom THU.cfg"
// in the working folder), not in the program's own "cfg\" form.
std::string shownpath(const std::string& path) {
  // An empty mapping would leave a blank in the message, so the program's own form stands in for
  // it.
  const std::string mapped = plat::mappath(path);
  return mapped.empty() ? path : mapped;
}

// Both separators count, since a Windows-style name may carry either; load and save refuse such a
// name before opening anything.
bool namesfolder(const std::string& name) { return name.find_first_of("\\/") != std::string::npos; }

// The folder part of a mapped path ("." for none), to sync after a rename.
void syncfolderof(const std::string& path) {
  // "cfg/Custom THU.cfg" gives "cfg". A slash at index 0 needs its own case, because the part
  // before it would be empty.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  // A rename changes the folder's entries, so the folder itself is synced, through a read-only
  // descriptor. A failure is ignored: the new file is already in place.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

PARMDLGCORE::PARMDLGCORE(const char* title, const char* enginecode, const char* formtag,
                         const CONFIGPARM* rows, int count)
    : caption(title != nullptr ? title : ""),
      code(enginecode != nullptr ? enginecode : ""),
      parms(formtag, rows, count) {}

std::string PARMDLGCORE::filename() const { return file; }

std::string PARMDLGCORE::shownfile() const {
  std::string path = CFGFOLDER + file;
  if (path.find('.') == std::string::npos) path += ".cfg";
  return shownpath(path);
}

std::unique_ptr<PARMDLGCORE> createparmdlg(const char* title, const char* enginecode,
                                           const char* formtag, const CONFIGPARM* rows,
                                           int count, int identifier) {
  // A wrong identifier makes nothing, so the caller must test for null.
  if (identifier != 1002) return nullptr;
  return std::make_unique<PARMDLGCORE>(title, enginecode, formtag, rows, count);
}

void PARMDLGCORE::report(const std::string& text) const {
  // A result of -1 stands for no box shown; the text then goes to the log so that the failure is
  // still recorded.
  if (plat::messagebox(text.c_str(), caption.c_str(), BOXOK) != -1) return;
  logline("%s: %s", caption.c_str(), text.c_str());
}

bool PARMDLGCORE::load(const char* name, std::string* error) {
  // The name is replaced before the file is tried, so after a failed load it still names the file
  // that failed, and a later save starts from it.
  file = name != nullptr ? name : "";
  if (file.empty())
    file = static_cast<const char*>(readprofilestring(PARMCONFIGSECTION, PARMCONFIGFNAME));
  if (file.empty()) file = DEFAULTPREFIX + code;
  std::string path = CFGFOLDER + file;
  // With code THU and no other name this gives "cfg\Default THU.cfg". The extension goes to the
  // path alone; the stored name stays as given.
  if (path.find('.') == std::string::npos) path += ".cfg";

  std::string reason;
  FILE* f = nullptr;
  // Only the cfg folder's own files: a name with a separator could reach a file elsewhere.
  if (!namesfolder(file)) {
    const std::string mapped = plat::mappath(path);
    if (!mapped.empty()) f = std::fopen(mapped.c_str(), "rb");
  }
  // A name with a separator, an empty mapping and a failed fopen all arrive here as null and share
  // one reason.
  if (f == nullptr) {
    reason = "Can't open";
  } else {
    // Caught here so that the fclose below still runs and the caller gets a plain false.
    try {
      parms.readwrite(f, false);
    } catch (const RIFFERROR& e) {
      reason = e.text;
    } catch (const RIFFIOERROR&) {
      reason = "Read error";
    }
    std::fclose(f);
  }
  if (reason.empty()) return true;
  // Each half is cut on its own, so a long path cannot push out the reason.
  const std::string text = cut500(shownpath(path)) + "\n" + cut500(reason);
  if (error != nullptr)
    *error = text;
  else
    report(text);
  return false;
}

bool PARMDLGCORE::save(bool customise) {
  // Cleared first, so that savedfile is empty after each early return, including the true for an
  // empty name.
  saved.clear();
  // Without a '.', rfind gives npos and substr keeps the whole name. With customise, "Default
  // THU.cfg" becomes "Default THU" and then "Custom THU", which leaves the factory file alone.
  std::string base = file.substr(0, file.rfind('.'));
  if (customise && strncasecmp(base.c_str(), DEFAULTPREFIX, std::strlen(DEFAULTPREFIX)) == 0)
    base = CUSTOMPREFIX + base.substr(std::strlen(DEFAULTPREFIX));
  if (base.empty()) return true;

  const std::string name = CFGFOLDER + base;
  const std::string cfgname = name + ".cfg";
  if (namesfolder(base)) {
    report("Saving: Can't write configuration file\n" + cut500(shownpath(cfgname)));
    return false;
  }
  const std::string cfx = plat::mappath(name + ".cfx");
  const std::string cfg = plat::mappath(cfgname);
  const std::string cfb = plat::mappath(name + ".cfb");

  // O_TRUNC discards what an interrupted save may have left in the .cfx. An empty mapping counts
  // as a failed open.
  const int fd =
      cfx.empty() ? -1 : ::open(cfx.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (f == nullptr) {
    // fdopen takes over the descriptor only on success; after a failure it must still be closed
    // here.
    if (fd >= 0) ::close(fd);
    report("Saving: Can't write configuration file\n" + cut500(shownpath(cfgname)));
    return false;
  }
  bool written = true;
  try {
    parms.readwrite(f, true);
  } catch (const RIFFIOERROR&) {
    written = false;
  } catch (const RIFFERROR&) {
    written = false;
  }
  // fflush must precede fsync, which covers just what has left the stdio buffer. Syncing before
  // the rename keeps a crash from leaving a half-written file under the .cfg name.
  written = written && std::fflush(f) == 0 && std::ferror(f) == 0 && ::fsync(fileno(f)) == 0;
  // fclose stands on the left so that it runs even when an earlier step failed.
  written = std::fclose(f) == 0 && written;

  // The previous configuration becomes the backup by a second name, so that the .cfg
  // exists until the complete new file replaces it.
  if (written) {
    // link fails when the new name exists, hence the unlink first. ENOENT is accepted from both:
    // there is no backup yet, or no .cfg on a first save.
    if (::unlink(cfb.c_str()) != 0 && errno != ENOENT) written = false;
    if (written && ::link(cfg.c_str(), cfb.c_str()) != 0 && errno != ENOENT) written = false;
  }
  // rename replaces the .cfg in one step; the old content stays reachable as the .cfb.
  if (written) written = ::rename(cfx.c_str(), cfg.c_str()) == 0;
  if (!written) {
    ::unlink(cfx.c_str());
    report("Error writing " + cut500(shownpath(cfgname)));
    return false;
  }
  syncfolderof(cfg);
  // Only a file saved whole is named: a failed save leaves the profile on the file loaded.
  file = base + ".cfg";
  writeprofilestring(PARMCONFIGSECTION, PARMCONFIGFNAME, file.c_str());
  saved = cfg;
  return true;
}

// A row out of range still returns the count, so a caller can pass -1 to learn how many rows there
// are.
int PARMDLGCORE::parminfo(int row, const char** description, const char** typetext, char* value) {
  if (row >= 0 && row < parms.count()) {
    if (description != nullptr) *description = parms.row(row).description;
    if (typetext != nullptr) *typetext = parms.pagetypetext(row);
    if (value != nullptr) parms.formatvalue(row, value);
  }
  return parms.count();
}

double PARMDLGCORE::getparm(int row, const void** value, int* type, double* minimum,
                            double* maximum, uint32_t* flags, int* page) {
  if (row < 0 || row >= parms.count()) return 0.0;
  // Held to the end, so the value is read under the same lock as the row's other fields.
  SCOPEDLOCK hold(parmlock);
  const CONFIGPARM& r = parms.row(row);
  if (value != nullptr) *value = r.field.field;
  if (type != nullptr) *type = r.type;
  if (minimum != nullptr) *minimum = r.minimum;
  if (maximum != nullptr) *maximum = r.maximum;
  if (flags != nullptr) *flags = r.flags;
  if (page != nullptr) *page = r.page;
  return parms.getdouble(row);
}

void PARMDLGCORE::setparm(int row, double value, int octet) {
  if (row >= 0 && row < parms.count()) parms.setdouble(row, value, octet);
}
