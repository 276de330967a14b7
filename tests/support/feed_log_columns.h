// The seven columns of a new feeding log, as log/feed_log_file.cpp makes them (NR is N10.0), for
// the tests of the layers below the log, which cannot link it. Tests of the log and above use
// log::feedLogColumns() itself; log_tests checks that this copy stays equal to it.
#pragma once

#include <vector>

#include "engine/dbf/record.h"

namespace tavrin::support {

inline std::vector<engine::FieldInfo> feedLogColumns() {
    return {{"DATO", 'D', 8, 0},    {"KARNR", 'C', 4, 0},     {"FORMENGDE", 'N', 10, 2},
            {"FORTYPE", 'C', 8, 0}, {"UT_ANTALL", 'N', 8, 0}, {"UT_VEKT", 'N', 10, 2},
            {"NR", 'N', 10, 0}};
}

}  // namespace tavrin::support
