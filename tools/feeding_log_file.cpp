#include "tools/feeding_log_file.h"

namespace tavrin::tools {

std::vector<engine::FieldInfo> feedingLogFields() {
    return {{"DATO", 'D', 8, 0},    {"KARNR", 'C', 4, 0},     {"FORMENGDE", 'N', 10, 2},
            {"FORTYPE", 'C', 8, 0}, {"UT_ANTALL", 'N', 8, 0}, {"UT_VEKT", 'N', 10, 2},
            {"NR", 'N', 10, 0}};
}

}  // namespace tavrin::tools
