#pragma once

namespace tolvik {

// True when this process may run on more than one processor: work is only split over two threads then.
bool severalProcessors();

}  // namespace tolvik
