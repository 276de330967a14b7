// tavrin-tool chart, as the tool runs it: the drawing library (tools/drawing.h) does the whole
// command, reading the log too, so that the tool itself never loads Qt's GUI libraries.
#include "tools/commands.h"
#include "tools/drawing.h"

namespace tavrin::tools {

int runChart(const CommandLine& line) { return drawing().runChart(line); }

}  // namespace tavrin::tools
