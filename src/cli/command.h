// The command table of tolvik-cli: each command file registers one Command, which declares its options
// on its own CLI11 sub-command and runs once they are parsed.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace tolvik::cli {

// The global options, given before or after the command.
struct Args {
    std::string home;  // program folder (empty: the executable's rule, see core/program_folder.h)
};

class Command {
  public:
    virtual ~Command() = default;
    // Declares the options and positionals on `app`, bound to members of the command.
    virtual void define(CLI::App& app) = 0;
    // Runs after a successful parse; returns the exit status.
    virtual int run(const Args& args) = 0;
};

struct CommandInfo {
    int order;                 // place in the command list of --help
    std::string_view name;     // the word on the command line
    std::string_view usage;    // its synopsis after "tolvik-cli "
    std::string_view summary;  // one line on what it does
    std::unique_ptr<Command> (*make)();
};

std::vector<CommandInfo>& commandTable();

// Registers a command; one static instance per command file.
template <typename T>
struct CliCommand {
    CliCommand(int order, std::string_view name, std::string_view usage, std::string_view summary) {
        commandTable().push_back(
            {order, name, usage, summary, [] { return std::unique_ptr<Command>(new T); }});
    }
};

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command ran and something failed
inline constexpr int kExitUsage = 2;    // bad options or input; nothing was changed

// Prints "tolvik-cli: <message>" and a pointer to the help on stderr; returns kExitUsage.
int usageError(const std::string& message);

}  // namespace tolvik::cli
