// teskcfg: writes a parameter file from a readable list of configuration parameters, or
// prints the list of a parameter file.
//
//   teskcfg <list> <file.cfg>         rows the list does not name keep their start values
//   teskcfg --list <file.cfg>         prints "<description> = <value>" for every row
//   teskcfg --common [NAME=VALUE...]  sets values of the shared Common key (the outside
//                                     devices, the extension bay, the model) and prints
//                                     every Common value; addresses dotted or in hex
//   teskcfg --serial COM<n>=DEVICE    the device file of the serial port COM<n>
//   teskcfg --hardware-type N         the monitor program's hardware type (0-4)
//   teskcfg --take-restart            what the monitor program does with the Coexistence
//                                     key's Restart value, for a script standing in for it:
//                                     the key made when missing (a console program records
//                                     its request only in a key that exists) and Restart 0;
//                                     exit 0 when it was not 0 (a console program asked for
//                                     the console programs to be started again), else 1
// The registry ones write the settings store (KVX_REGISTRY_ROOT or the default one).
//
// Exit code 0, or 2 with a message on standard error (--take-restart: 1 for no request).
#include <arpa/inet.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/coexist.h"
#include "app/parmlist.h"
#include "app/parmtable.h"
#include "foundation/configvalues.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "links/serialport.h"
#include "platform/registry.h"
#include "platform/savefile.h"

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "teskcfg: %s\n", text.c_str());
  return 2;
}

bool isdecimal(const char* text) {
  char* end = nullptr;
  std::strtol(text, &end, 10);
  return *text != 0 && *end == 0;
}

// The text the Common key holds for a value given as NAME=VALUE; false when the value does
// not fit the name. Addresses are kept as eight hex digits of the host-order address.
bool commontext(const std::string& name, const std::string& value, std::string& text) {
  text = value;
  if (strcasecmp(name.c_str(), "ZemboExtensionBay") == 0)
    return extbaylayoutof(value.c_str()) != 0 || strcasecmp(value.c_str(), "NONE") == 0;
  if (name.size() > 2 && strcasecmp(name.c_str() + name.size() - 2, "IP") == 0) {
    in_addr a{};
    if (inet_pton(AF_INET, value.c_str(), &a) == 1) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%8.8x", ntohl(a.s_addr));
      text = hex;
      return true;
    }
    return !value.empty() && value.size() <= 8 &&
           value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  }
  return isdecimal(value.c_str());
}

// --common: the named values read into the Common values and the key written whole.
int common(int count, char** args) {
  CONFIGVALUES values;
  values.loadcommon();
  for (int a = 0; a < count; a++) {
    const std::string arg = args[a];
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const COMMONVALUE* found = nullptr;
    for (const COMMONVALUE& c : commonvalues)
      if (c.read != nullptr && strcasecmp(c.name, name.c_str()) == 0) found = &c;
    if (eq == std::string::npos || found == nullptr)
      return fail(arg + ": not NAME=VALUE of a Common value");
    std::string text;
    if (!commontext(name, arg.substr(eq + 1), text)) return fail(arg + ": not a value of " + name);
    SCOPEDLOCK hold(parmlock);
    found->read(values, text.c_str());
  }
  values.savecommon();
  plat::REGKEY key;
  if (!key.open(COMMONKEY)) return fail("the Common key cannot be written");
  for (const COMMONVALUE& c : commonvalues) {
    std::string text;
    key.getstring(c.name, text);
    std::printf("%s = %s\n", c.name, text.c_str());
  }
  return 0;
}

// --serial COM<n>=DEVICE.
int serial(const char* arg) {
  const std::string text = arg;
  const size_t eq = text.find('=');
  const std::string name = text.substr(0, eq);
  ASTRING path;
  if (eq == std::string::npos || eq + 1 == text.size() || !serialdevicepath(name.c_str(), path))
    return fail(text + ": not COM<n>=DEVICE");
  plat::REGKEY key;
  if (!key.create(SERIALPORTSKEY) || !key.setstring(name.c_str(), text.c_str() + eq + 1))
    return fail("the serial ports cannot be written");
  return 0;
}

// --hardware-type N.
int hardwaretype(const char* arg) {
  // Held to the 32-bit range before the check: a number past it is no type (not a wrapped one).
  const int32_t type = decimal32(arg);
  if (!isdecimal(arg) || type < 0 || type > 4)
    return fail(std::string(arg) + ": not a hardware type 0-4");
  plat::REGKEY key;
  if (!key.create(MONITORKEY) || !key.setdword("HARDWARETYPE", uint32_t(type)))
    return fail("the monitor's settings cannot be written");
  return 0;
}

// --take-restart.
int takerestart() {
  plat::REGKEY key;
  if (!key.create(COEXISTENCEKEY)) return fail("the Coexistence key cannot be written");
  uint32_t restart = 0;
  const bool asked = key.getdword("Restart", restart) && restart != 0;
  if (!key.setdword("Restart", 0)) return fail("the Coexistence key cannot be written");
  return asked ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--common") == 0) return common(argc - 2, argv + 2);
  if (argc == 3 && std::strcmp(argv[1], "--serial") == 0) return serial(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--hardware-type") == 0) return hardwaretype(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--take-restart") == 0) return takerestart();
  PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
    FILE* f = std::fopen(argv[2], "rb");
    if (f == nullptr) return fail(std::string(argv[2]) + ": Can't open");
    const char* reason = nullptr;
    try {
      table.readwrite(f, false);
    } catch (const RIFFERROR& e) {
      reason = e.text;
    } catch (const RIFFIOERROR&) {
      reason = "Read error";
    }
    std::fclose(f);
    if (reason != nullptr) return fail(std::string(argv[2]) + ": " + reason);
    std::fputs(writeparmlist(table).c_str(), stdout);
    return 0;
  }
  if (argc != 3) return fail(
        "usage: teskcfg <list> <file.cfg> | teskcfg --list <file.cfg> | teskcfg --common "
        "[NAME=VALUE...] | teskcfg --serial COM<n>=DEVICE | teskcfg --hardware-type N | teskcfg "
        "--take-restart");

  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return fail(std::string(argv[1]) + ": cannot be read");
  const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  if (!readparmlist(table, list, error)) return fail(std::string(argv[1]) + ": " + error);

  plat::SAVEFILE out(argv[2]);
  if (out.file() == nullptr) return fail(std::string(argv[2]) + ": cannot be written");
  try {
    table.readwrite(out.file(), true);
  } catch (const RIFFIOERROR&) {
    return fail(std::string(argv[2]) + ": write error");
  }
  if (!out.commit()) return fail(std::string(argv[2]) + ": write error");
  return 0;
}
