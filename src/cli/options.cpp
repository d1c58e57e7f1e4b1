/*
 * Sorts a command's words into valued options, flags and positionals in one pass of the
 * constructor; the accessors only look up what it stored. Parsing stops at the first bad word and
 * leaves a message in error_, so ok() comes before the other results, which then hold just the
 * words ahead of it.
 */
#include "cli/options.h"

#include <algorithm>
#include <iostream>

namespace tolvik::cli {

Options::Options(const std::vector<std::string>& args, std::vector<std::string> valued,
                 std::vector<std::string> flags) {
    bool onlyPositionals = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyPositionals || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            positionals_.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositionals = true;
            continue;
        }
        std::string name = a.substr(2), value;
        bool inlineValue = false;
        // Split at the first "=": "--a=b=c" gives name "a" and value "b=c", and "--a=" gives an
        // empty value that still counts as given.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    error_ = "option --" + name + " needs a value";
                    return;
                }
                // The next word is taken whatever it looks like, even one that starts with "--".
                value = args[++i];
            }
            values_.emplace_back(name, value);
        } else if (std::find(flags.begin(), flags.end(), name) != flags.end() && !inlineValue) {
            flagsSeen_.push_back(name);
        } else {
            // A flag written with "=value" ends here too.
            error_ = "unknown option --" + name;
            return;
        }
    }
}

std::vector<std::string> Options::all(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : values_)
        if (n == name) out.push_back(v);
    return out;
}

std::optional<std::string> Options::last(const std::string& name) const {
    std::optional<std::string> out;
    for (const auto& [n, v] : values_)
        if (n == name) out = v;
    return out;
}

bool Options::flag(const std::string& name) const {
    return std::find(flagsSeen_.begin(), flagsSeen_.end(), name) != flagsSeen_.end();
}

int usageError(const std::string& message) {
    std::cerr << "tolvik-cli: " << message << "\n(see tolvik-cli --help)\n";
    return kExitUsage;
}

}  // namespace tolvik::cli
