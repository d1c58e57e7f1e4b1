// The command table of tolvik-cli: each command file registers itself with a static CliCommand.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tolvik::cli {

// Arguments after the command name, with the global options (--home) already taken out.
struct Args {
    std::string home;  // program folder (empty: folder of the executable)
    std::vector<std::string> rest;
};

using CommandFn = int (*)(Args&);

struct CliCommand {
    // `order` places the command in --help; `usage` is its synopsis, `help` the lines below it.
    CliCommand(int order, std::string_view name, std::string_view usage, std::string_view help, CommandFn fn);
};

struct CommandInfo {
    int order;
    std::string_view name, usage, help;
    CommandFn fn;
};
std::vector<CommandInfo>& commandTable();

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command ran and something failed
inline constexpr int kExitUsage = 2;    // bad options or input; nothing was changed

}  // namespace tolvik::cli
