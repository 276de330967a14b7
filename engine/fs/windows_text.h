// UTF-16 text from the Windows system calls as the UTF-8 the program uses everywhere else. Windows
// only; defined beside the Windows file layer, the one place that turns paths into UTF-16.
#pragma once

#ifdef _WIN32

#include <string>

namespace tavrin::engine {

std::string narrowText(const wchar_t* text);  // null-terminated UTF-16; empty for none

}  // namespace tavrin::engine

#endif
