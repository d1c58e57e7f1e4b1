// Opening files that the program reads as data (catalogue, settings, database files, archives) so
// that only regular files are ever read: a FIFO cannot block the open, a device cannot feed bytes forever.
#pragma once
#include <string>

#include "core/result.h"

namespace tolvik {

// Opens `path` read-only with O_NONBLOCK, checks with fstat that it is a regular file, then clears
// O_NONBLOCK. On success `fd` is the open descriptor (the caller closes it); otherwise `fd` is -1 and
// the message names the path and what is there instead.
Status openRegularFile(const std::string& path, int& fd);

}  // namespace tolvik
