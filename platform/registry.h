// The settings store: a registry of keys below HKEY_CURRENT_USER, kept in files so that both
// programs (and several builds) share it.
//
// Keys are named by paths of components separated by a backslash, for example
// "Software\Korvo AV Tesk\tesk_thu\SETUP"; components and value names match without regard
// to ASCII letter case and keep the case they were created with. A value is a string, a 32-bit number (DWORD) or binary data;
// the value named "" is the key's default value.
//
// On disk, below the root folder (registryroot()):
//   - every key is a folder; its name is the key's component in lower case, with '%', '/',
//     control characters, DEL and a leading '.' written as %XX (upper-case hex);
//   - the folder holds the file ".key" (text, lines end in "\n"):
//       KVXREG 1
//       key <name as created>
//       sz <value name> <text>
//       dword <value name> <decimal number>
//       binary <value name> <hex digits, two per byte>
//     one value line per value, in the order the values were first set. Names and texts are
//     written with '%', space, control characters and DEL as %XX, and the empty text as a
//     lone "%". A key folder without ".key" is a key without values.
//   - ".lock" in the root folder: every write holds an exclusive flock on it, every read a
//     shared one (released by the kernel if the process dies).
// Every change is a read-modify-write of one ".key" written to a temporary file, synced and
// renamed over the old one; a new key appears by renaming a complete temporary folder; a
// deleted key is first renamed away. A process killed at any point leaves each key with its
// old or its new contents; names starting with '.' that a dead writer left are removed by the
// next writer. Two processes writing the same key never lose each other's values.
//
// All operations may run on any thread and in any process at once; none keeps a file open.
//
// The Run key (RUNKEYPATH, programs started at log-on) is not kept in the store: it is a view
// of the desktop's autostart entries, the ".desktop" files of the autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). Each file is one value: its name is
// the file's name without ".desktop", its data (a text) the entry's Exec line; values are
// enumerated in the files' name order and an entry with Hidden=true is absent. Setting a
// value rewrites (or creates) the file whole through a temporary file, keeping its other
// lines; deleting a value removes the file. Only text values, under plain file names
// (letters, digits and ' ', '_', '-', '.', '+', '@', not starting with '.'), can be set. The
// view has no sub-keys; it exists while the autostart folder does (create makes it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The Run key's path, matched without regard to case.
inline constexpr const char* RUNKEYPATH = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The autostart folder the Run key shows. Read from the environment on every call.
std::string autostartfolder();

// Value kinds, numbered as the system's registry numbers them.
enum class REGTYPE : uint32_t { NONE = 0, SZ = 1, BINARY = 3, DWORD = 4 };

// One value. data: SZ the text's bytes (no terminator), DWORD four bytes little-endian,
// BINARY the bytes as stored.
struct REGVALUE {
  std::string name;
  REGTYPE type = REGTYPE::NONE;
  std::vector<uint8_t> data;
};

// The root folder: $KVX_REGISTRY_ROOT, else $XDG_CONFIG_HOME/kvx/registry, else
// ~/.config/kvx/registry. Read from the environment on every call; created on first write.
std::string registryroot();

// A key opened by path. The handle names the key and holds no file: while its key is deleted
// every operation on it fails; a key created again under that path is found again.
class REGKEY {
 public:
  REGKEY() = default;

  // Opens an existing key ("" is HKEY_CURRENT_USER itself). False when it does not exist or
  // the path is not valid (an empty component, a component over 255 characters).
  bool open(std::string_view path);
  // Opens the key, creating it and every missing parent (each with the case given here).
  // False when the path is not valid or the store cannot be written.
  bool create(std::string_view path);
  void close();
  bool isopen() const { return opened; }
  // The path as given to open or create, without leading or trailing '\'.
  const std::string& path() const { return keypath; }

  // Write a value (replacing one of the same name, whose case and place are kept). False
  // when the key is closed or gone or the store cannot be written.
  bool setstring(std::string_view name, std::string_view text);
  bool setdword(std::string_view name, uint32_t value);
  bool setbinary(std::string_view name, const std::vector<uint8_t>& data);
  bool setvalue(std::string_view name, REGTYPE type, const std::vector<uint8_t>& data);

  // Read a value; false when it is missing (or of another kind for the typed reads).
  bool getvalue(std::string_view name, REGVALUE& out) const;
  bool getstring(std::string_view name, std::string& out) const;
  bool getdword(std::string_view name, uint32_t& out) const;
  bool getbinary(std::string_view name, std::vector<uint8_t>& out) const;

  // Removes a value; false when it was not there.
  bool deletevalue(std::string_view name);

  // The direct sub-keys' names as created, sorted without regard to case.
  std::vector<std::string> subkeys() const;
  // Every value, in the order they were first set.
  std::vector<REGVALUE> values() const;

 private:
  std::string keypath;     // as given
  std::string folder;      // relative folder below the root
  bool opened = false;
  bool runview = false;    // the Run key: the autostart folder
};

// Deletes the key with all its sub-keys and values. False when it did not exist or the path
// is "" or not valid.
bool regdeletekey(std::string_view path);

// True when the key exists.
bool regkeyexists(std::string_view path);

// While one lives on a thread, the values that thread writes are settings derived from
// others and written again by the next pass that finds them different: each key's file is
// still synced before it replaces the old one (a key is never left half written), but its
// folder is not synced after the replace, so a write a power cut takes away comes back with
// the next pass instead of every write waiting for the disk twice. Nests.
class REGDERIVEDWRITES {
 public:
  REGDERIVEDWRITES();
  ~REGDERIVEDWRITES();
  REGDERIVEDWRITES(const REGDERIVEDWRITES&) = delete;
  REGDERIVEDWRITES& operator=(const REGDERIVEDWRITES&) = delete;
};

}  // namespace plat
