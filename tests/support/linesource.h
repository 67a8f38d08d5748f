// Test support: a line source over a text held in memory, so tests can compile description
// texts without files.
#pragma once

#include <string>
#include <vector>

#include "config/textscanner.h"
#include "config/textsource.h"

// Lines of a text, delivered one by one.
class LINESOURCE : public TEXTSOURCE {
 public:
  explicit LINESOURCE(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  bool readline(char* buf, int size) override {
    if (next >= lines.size()) return false;
    safecopy(buf, lines[next++].c_str(), size);
    return true;
  }
  bool moreinput() override { return next < lines.size(); }

 private:
  std::vector<std::string> lines;
  size_t next = 0;
};
