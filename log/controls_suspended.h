// The table's controls suspended for one scope, whichever way it is left: a walk over the whole
// log does not move the grid row by row, and the controls are told of the data once at the end.
#pragma once

#include "platform/data/table.h"

namespace tavrin::log {

class ControlsSuspended {
public:
    explicit ControlsSuspended(platform::TTable& table) : table_(table) {
        table_.DisableControls();
    }
    ~ControlsSuspended() { table_.EnableControls(); }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;

private:
    platform::TTable& table_;
};

}  // namespace tavrin::log
