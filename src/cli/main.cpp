// tolvik-cli: the command-line companion. Same core and files as the window program.
#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <algorithm>
#include <clocale>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "cli/command.h"
#include "core/local_time.h"
#include "core/version.h"

namespace tolvik::cli {

std::vector<CommandInfo>& commandTable() {
    static std::vector<CommandInfo> table;
    return table;
}

namespace {

std::string gCommandName;  // the command being parsed or run, for the pointer to its help

const char* kDescription =
    "Catalogues folder trees into plain-text databases and searches them without touching the disk.\n"
    "Works on the same program folder as the window program: beside the executables when that folder\n"
    "is writable, else ~/.local/share/tolvik ($XDG_DATA_HOME/tolvik); --home names another.";

const char* kFooter =
    "Run 'tolvik-cli help COMMAND' or 'tolvik-cli COMMAND --help' for the options of a command.\n"
    "Exit status: 0 success, 1 the command failed, 2 bad options or input (nothing changed).";

const CommandInfo* findCommand(std::string_view name) {
    for (const auto& c : commandTable())
        if (c.name == name) return &c;
    return nullptr;
}

// The first word that is not a global option: the command the user meant (empty when none).
std::string commandWord(int argc, char** argv, int& at) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--") {
            at = i + 1;
            return i + 1 < argc ? argv[i + 1] : "";
        }
        if (a == "--home") {
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') continue;
        at = i;
        return std::string(a);
    }
    return "";
}

// The top help: what the program does, its global options, and every command's synopsis and summary.
std::string topHelp(const std::vector<CommandInfo>& table) {
    std::string out = std::string(kDescription) +
                      "\n\nUsage: tolvik-cli [--home DIR] COMMAND [OPTIONS]\n"
                      "       tolvik-cli help [COMMAND] | --help | --version\n\n"
                      "Global options (before or after the command):\n"
                      "  --home DIR     program folder to work on (tolvik.ini, databases/, lang/)\n"
                      "  -h, --help     this help; after a command, that command's help\n"
                      "  --help-all     this help and the help of every command\n"
                      "  --version      the version\n\nCommands:\n";
    for (const auto& c : table) {
        out += "  tolvik-cli ";
        for (char ch : c.usage) out += ch == '\n' ? std::string("\n            ") : std::string(1, ch);
        out += "\n      ";
        out += c.summary;
        out += "\n";
    }
    out += "\n";
    out += kFooter;
    out += "\n";
    return out;
}

std::string parseMessage(const CLI::ParseError& e) {
    std::string what = e.what();
    // CLI11 calls an unknown option an argument that was not expected.
    const std::string extra = "The following argument was not expected: ";
    const std::string extras = "The following arguments were not expected: ";
    std::string rest;
    if (what.rfind(extra, 0) == 0) rest = what.substr(extra.size());
    if (what.rfind(extras, 0) == 0) rest = what.substr(extras.size());
    if (!rest.empty()) {
        if (rest[0] == '-')
            return "unknown option " + rest + " (a word that starts with \"-\" goes after \"--\")";
        return "unexpected argument " + rest;
    }
    return what;
}

}  // namespace

int usageError(const std::string& message) {
    std::cerr << "tolvik-cli: " << message << "\n(see tolvik-cli "
              << (gCommandName.empty() ? "" : gCommandName + " ") << "--help)\n";
    return kExitUsage;
}

}  // namespace tolvik::cli

int main(int argc, char** argv) {
    using namespace tolvik::cli;
    tolvik::nameZoneFileOnce();
    // The application object sets the C library's locale from the environment and readies Qt's event
    // machinery. A search needs only the locale, and it is the command run most often (from scripts
    // too): it starts without the object.
    std::optional<QCoreApplication> app;
    {
        int at = 0;
        if (commandWord(argc, argv, at) == "search")
            std::setlocale(LC_ALL, "");
        else
            app.emplace(argc, argv);
    }

    auto table = commandTable();
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.order < b.order; });

    CLI::App cli{kDescription, "tolvik-cli"};
    cli.footer(kFooter);
    cli.get_formatter()->column_width(30);
    Args args;
    cli.add_option("--home", args.home, "Program folder to work on (tolvik.ini, databases/, lang/)")
        ->type_name("DIR");
    cli.set_version_flag("--version", std::string("tolvik-cli ") + tolvik::kVersionText,
                         "Print the version and exit");
    cli.fallthrough();  // global options after the command too

    std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
    for (const auto& info : table) {
        CLI::App* sub = cli.add_subcommand(std::string(info.name), std::string(info.summary));
        sub->fallthrough();
        auto cmd = info.make();
        cmd->define(*sub);
        commands.emplace_back(sub, std::move(cmd));
    }
    cli.add_subcommand("help", "Print the help of a command (or this list)")->allow_extras();

    // Every help at once, for the manual page.
    if (argc == 2 && std::string_view(argv[1]) == "--help-all") {
        std::cout << topHelp(table);
        for (auto& [sub, cmd] : commands) std::cout << "\n" << sub->help("tolvik-cli");
        return kExitOk;
    }

    int at = 0;
    std::string word = commandWord(argc, argv, at);
    if (word == "help") {  // help [COMMAND]: the command's own --help
        if (at + 1 >= argc) {
            std::cout << topHelp(table);
            return kExitOk;
        }
        for (auto& [sub, cmd] : commands)
            if (sub->get_name() == argv[at + 1]) {
                std::cout << sub->help("tolvik-cli");
                return kExitOk;
            }
        word = argv[at + 1];
    }
    if (!word.empty() && !findCommand(word)) {
        std::cerr << "tolvik-cli: unknown command '" << word << "' (see tolvik-cli --help)\n";
        return kExitUsage;
    }
    gCommandName = word;

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        for (auto& [sub, cmd] : commands)
            if (sub->parsed()) return cli.exit(e);
        std::cout << topHelp(table);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        return usageError(parseMessage(e));
    }

    // "--home --help new ..." would make a program folder named "--help": an option word is never taken
    // for the folder (a folder of such a name is still reachable as "./--help").
    if (!args.home.empty() && args.home[0] == '-')
        return usageError("--home needs a folder, not the option '" + args.home + "' (write ./" + args.home +
                          " for a folder of that name)");
    for (auto& [sub, cmd] : commands) {
        if (!sub->parsed()) continue;
        // The edge of every command: a failed allocation anywhere in it ends it with a message, never
        // with an abort.
        try {
            return cmd->run(args);
        } catch (const std::bad_alloc&) {
            std::cout.flush();
            std::cerr << "tolvik-cli " << sub->get_name() << ": not enough memory; the command was ended\n";
            return kExitFailure;
        } catch (const std::system_error& e) {  // a thread that could not be started (its stack, a limit)
            std::cout.flush();
            std::cerr << "tolvik-cli " << sub->get_name() << ": " << e.what() << "; the command was ended\n";
            return kExitFailure;
        }
    }
    std::cerr << topHelp(table);
    return kExitUsage;
}
