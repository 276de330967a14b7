// One field of a table as its header describes it.
#pragma once

#include <string>

namespace tavrin::engine {

struct FieldInfo {
    std::string name;  // upper case, as in the file
    char type = 'C';   // C, D, N, F, L, M, ...
    int length = 0;
    int decimals = 0;
    int offset = 0;  // of the value within the record; byte 0 is the deletion flag
};

}  // namespace tavrin::engine
