// The data link over a TDataSource: what the grid and the navigator see of its dataset.
#pragma once

#include "platform/controls/data_link.h"

namespace tavrin::platform {

class TDataSource;

class SourceLink : public DataLink {
  public:
    explicit SourceLink(TDataSource& source);
};

}  // namespace tavrin::platform
