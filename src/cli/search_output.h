// The command line's search output: every row of a result table, in its order, written to a file
// descriptor as tsv, paths or json by the result writer the window's export uses too.
#pragma once
#include <string_view>

#include "search/result_table.h"

namespace tolvik::cli {

enum class OutputFormat { Tsv, Paths, Json };

// "tsv", "paths" or "json".
bool parseOutputFormat(std::string_view name, OutputFormat& format);

// The formats, the threads and the failures as search/result_export.h tells for writeResultRows.
bool writeResults(const ResultTable& table, OutputFormat format, bool header, int fd, int threads = 0);

}  // namespace tolvik::cli
