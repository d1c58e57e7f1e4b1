// tolvik-cli: the command-line companion. Same core and files as the window program.
#include <QCoreApplication>
#include <algorithm>
#include <iostream>
#include <string>

#include "cli/command.h"

namespace tolvik::cli {

std::vector<CommandInfo>& commandTable() {
    static std::vector<CommandInfo> table;
    return table;
}

CliCommand::CliCommand(int order, std::string_view name, std::string_view usage, std::string_view help,
                       CommandFn fn) {
    commandTable().push_back({order, name, usage, help, fn});
}

namespace {

void printHelp(std::ostream& out) {
    auto table = commandTable();
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    out << "Usage: tolvik-cli [--home DIR] COMMAND [OPTIONS]\n\n"
           "Catalogues folder trees into plain-text databases and searches them without touching the disk.\n"
           "Works on the program folder of the executable (tolvik.ini, databases/, lang/) unless --home\n"
           "names another.\n\nCommands:\n";
    for (const auto& c : table) {
        out << "  tolvik-cli " << c.usage << "\n";
        std::string_view help = c.help;
        while (!help.empty()) {
            size_t nl = help.find('\n');
            out << "      " << help.substr(0, nl) << "\n";
            if (nl == std::string_view::npos) break;
            help.remove_prefix(nl + 1);
        }
        out << "\n";
    }
    out << "Exit status: 0 success, 1 the command failed, 2 bad options or input (nothing changed).\n";
}

}  // namespace
}  // namespace tolvik::cli

int main(int argc, char** argv) {
    using namespace tolvik::cli;
    QCoreApplication app(argc, argv);  // locale, local sockets
    Args args;
    std::string command;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (command.empty()) {
            if (a == "--help" || a == "-h" || a == "help") {
                printHelp(std::cout);
                return kExitOk;
            }
            if (a == "--home") {
                if (i + 1 >= argc) {
                    std::cerr << "tolvik-cli: option --home needs a folder\n";
                    return kExitUsage;
                }
                args.home = argv[++i];
                continue;
            }
            if (a.rfind("--home=", 0) == 0) {
                args.home = a.substr(7);
                continue;
            }
            command = a;
            continue;
        }
        args.rest.push_back(a);
    }
    if (command.empty()) {
        printHelp(std::cerr);
        return kExitUsage;
    }
    for (const auto& c : commandTable()) {
        if (c.name == command) return c.fn(args);
    }
    std::cerr << "tolvik-cli: unknown command '" << command << "' (see tolvik-cli --help)\n";
    return kExitUsage;
}
