// teskcfg: writes a parameter file from a readable list of configuration parameters, or
// prints the list of a parameter file.
//
//   teskcfg <list> <file.cfg>   rows the list does not name keep their start values
//   teskcfg --list <file.cfg>   prints "<description> = <value>" for every row
//
// Exit code 0, or 2 with a message on standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/parmlist.h"
#include "app/parmtable.h"
#include "platform/savefile.h"

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "teskcfg: %s\n", text.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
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
  if (argc != 3) return fail("usage: teskcfg <list> <file.cfg> | teskcfg --list <file.cfg>");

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
