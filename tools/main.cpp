// tavrin-tool: picks the command by its name and turns every error into one line on stderr and
// exit status 1.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/error.h"
#include "tools/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>&);
    const char* usage;
};

constexpr Command kCommands[] = {
#define TAVRIN_COMMAND_ENTRY(name, function, usage) {name, tavrin::tools::function, usage},
    TAVRIN_TOOL_COMMANDS(TAVRIN_COMMAND_ENTRY)
#undef TAVRIN_COMMAND_ENTRY
};

std::string usageLine() {
    std::string line = "bruk:";
    const char* separator = " tavrin-tool ";
    for (const auto& c : kCommands) {
        line += separator;
        line += c.usage;
        separator = " | ";
    }
    return line;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "tavrin-tool: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) return fail("ingen kommando (" + usageLine() + ")");
    for (const auto& c : kCommands) {
        if (args[0] != c.name) continue;
        try {
            return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const tavrin::tools::UsageError& e) {
            return fail(e.message + " (bruk: tavrin-tool " + c.usage + ")");
        } catch (const tavrin::engine::EngineError& e) {
            return fail(e.file().empty() ? e.message() : e.file() + ": " + e.message());
        } catch (const std::exception& e) {
            return fail(e.what());
        }
    }
    return fail("ukjent kommando «" + args[0] + "» (" + usageLine() + ")");
}
