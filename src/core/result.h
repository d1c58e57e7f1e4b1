// Result of a core operation that can fail: success, or a message a person can read.
// The core returns these instead of throwing; only main() decides to exit.
#pragma once
#include <string>
#include <utility>

namespace tolvik {

struct Status {
    bool ok = true;
    std::string message;

    static Status success() { return {}; }
    static Status error(std::string msg) { return {false, std::move(msg)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace tolvik
