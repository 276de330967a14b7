// The states of a dataset: closed, browsing, editing the current row, inserting a new one. The
// dataset keeps it; data sources and data-aware controls read it.
#pragma once

namespace tavrin::platform {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

}  // namespace tavrin::platform
