// The compiler's trace output as the config tests capture it: install capture as the debug
// sink and read traced.
#pragma once

#include <string>

namespace configtest {

inline std::string traced;
inline void capture(const char* text) { traced += text; }

}  // namespace configtest
