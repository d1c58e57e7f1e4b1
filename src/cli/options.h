// Small option reader for the commands: "--name value" pairs, repeated options, flags, positionals.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace tolvik::cli {

class Options {
  public:
    // `valued` lists the options that take a value; `flags` those that do not.
    Options(const std::vector<std::string>& args, std::vector<std::string> valued,
            std::vector<std::string> flags);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    std::vector<std::string> all(const std::string& name) const;
    std::optional<std::string> last(const std::string& name) const;
    bool flag(const std::string& name) const;
    const std::vector<std::string>& positionals() const { return positionals_; }

  private:
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flagsSeen_;
    std::vector<std::string> positionals_;
    std::string error_;
};

// Prints "tolvik-cli: <message>" on stderr and returns kExitUsage.
int usageError(const std::string& message);

}  // namespace tolvik::cli
