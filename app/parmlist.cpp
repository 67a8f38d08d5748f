// The configuration parameters as a readable list.
#include "app/parmlist.h"

#include <sstream>

namespace {

// The description as the list writes it: each line break as the two characters "\n".
std::string listed(const char* description) {
  std::string text;
  for (const char* p = description; *p; ++p) {
    if (*p == '\n')
      text += "\\n";
    else
      text += *p;
  }
  return text;
}

bool hasvalue(const CONFIGPARM& r) { return r.type != PTYPE_HEADING && r.field.load != nullptr; }

}  // namespace

bool readparmlist(PARMTABLE& table, const std::string& list, std::string& error) {
  std::istringstream in(list);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The longest description followed by " = " that begins the line names the row.
    int found = -1;
    size_t length = 0;
    for (int i = 0; i < table.count(); i++) {
      if (!hasvalue(table.row(i))) continue;
      const std::string key = listed(table.row(i).description) + " = ";
      if (key.size() > length && line.compare(0, key.size(), key) == 0) {
        found = i;
        length = key.size();
      } else if (found < 0 && line == key.substr(0, key.size() - 1)) {
        found = i;  // an empty value whose blank an editor took away
        length = line.size();
      }
    }
    if (found < 0) {
      error = "line " + std::to_string(number) + ": no parameter is described as \"" +
              line.substr(0, line.find(" = ")) + "\"";
      return false;
    }
    table.parse(found, line.c_str() + length);
  }
  return true;
}

std::string writeparmlist(PARMTABLE& table) {
  std::string list;
  for (int i = 0; i < table.count(); i++) {
    if (!hasvalue(table.row(i))) continue;
    char value[PARMTEXTSIZE];
    table.formatvalue(i, value);
    list += listed(table.row(i).description) + " = " + value + "\n";
  }
  return list;
}
