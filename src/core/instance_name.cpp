#include "core/instance_name.h"

#include <unistd.h>

namespace tolvik {

std::string singleInstanceName() {
    return "tolvik-" + std::to_string(static_cast<unsigned long>(::getuid()));
}

}  // namespace tolvik
