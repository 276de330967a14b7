// What the command line needs from the system it runs on, the same on every system: the
// arguments as UTF-8 text and standard output that passes the bytes written to it unchanged.
#pragma once

#include <string>
#include <vector>

namespace tavrin::tools {

// Standard output and error in binary mode, so that "\n" stays "\n" (Windows' text mode would
// write "\r\n" into exported files and dumps), and UTF-8 text shown as such in a console window.
void prepareConsole();

// The program's arguments after its name, as UTF-8. On Windows they are read from the wide
// command line, since argv holds them in the system's code page, in which æ, ø and å of a folder
// name may not exist.
std::vector<std::string> commandArguments(int argc, char** argv);

}  // namespace tavrin::tools
