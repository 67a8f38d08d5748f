// Engine kinds and the names that follow from them: the three-letter engine code, the engine
// name, the build name, the engine description file, the display name of each engine type,
// and the engine-name table that the "Engine type~" parameter row offers as its choices
// (the built-in engines, then the engine servers registered on the PC).
//
// The table and the names are filled on the main window's thread during start-up (before
// the configuration loop and in it) and read afterwards by any thread.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/records.h"

// Engine kinds (and engine types) 0..19; 14 is the kind of this build, 19 an engine server.
constexpr int ENGINEKINDS = 20;
constexpr int ENGINEKIND_THU = 14;
constexpr int ENGINEKIND_COM = 19;

struct ENGINEKINDNAMES {
  const char* code;   // "THU": file names, discovery, the description folder
  const char* name;   // "DEDODEREV": window titles
  const char* build;  // "tesk_thu": the program file, profile and mutex names
};
// The names of an engine kind; null outside 0..19.
const ENGINEKINDNAMES* enginekindnames(int kind);
// The engine description file of an engine file kind ("THUengine.xmc"); null outside 0..19.
const char* enginefileof(int filekind);
// The display name of an engine type ("Tolmar + Pro Tools (HUI)"); null outside 0..19.
const char* enginedisplayof(int type);

// One entry of the engine-name table.
struct ENGINEENTRY {
  const char* name = nullptr;  // null for an unused entry
  ENGINEGUID guid;
};
constexpr int ENGINEENTRIES = 400;
// The first entry the registered engine servers take (it replaces "COM Engine Server").
constexpr int FIRSTSERVERENTRY = 19;
// Starts with the built-in entries.
extern std::array<ENGINEENTRY, ENGINEENTRIES> enginetable;

// The registry key of the registered engine servers: a sub-key per server named by its
// CLSID text, whose default value is the server's display name.
constexpr const char* ENGINESERVERSKEY = "Software\\Korvo AV Tesk\\EngineServers";

// Puts the 20 built-in entries back (entry n: the display name of type n and the GUID whose
// first word is n) and empties the rest.
void resetenginetable();
// resetenginetable, then each sub-key of the servers' key in turn fills entry 19 + i while
// that is below 400: its default value as the name ("Unnamed Engine Server" without one)
// and its name read as a CLSID (zero when unreadable). The number of sub-keys (those beyond
// the table too), or -1 when the key cannot be opened.
int loadengineservers();
// A CLSID text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (hexadecimal digits of either case)
// as a GUID; false, and a zero GUID, for any other text.
bool parseclsid(const char* text, ENGINEGUID& out);

// The names the configuration loop settles from the working values: `enginecode`,
// `enginename` and `buildname` by the engine kind (a kind outside 0..19 leaves them),
// `enginedisplayname` by the engine type, and `sceneroot`, "C:\Korvo Scenes\" and the build
// name's text after its first underscore. Empty texts until then.
extern const char* enginecode;
extern const char* enginename;
extern const char* buildname;
extern const char* enginedisplayname;
constexpr int SCENEROOTSIZE = 101;
extern char sceneroot[SCENEROOTSIZE];
void setenginenames(const CONFIGVALUES& values);
