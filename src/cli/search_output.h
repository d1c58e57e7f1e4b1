// The command line's search output: every row of a result table, in its order, written to a file
// descriptor through one buffer as tsv, paths or json, with texts made only for the fields printed.
#pragma once
#include <string_view>

#include "search/result_table.h"

namespace tolvik::cli {

enum class OutputFormat { Tsv, Paths, Json };

// "tsv", "paths" or "json".
bool parseOutputFormat(std::string_view name, OutputFormat& format);

// tsv: one line of nine cells per row (Name, Folder, Extension, Size, Modified, Database, RawSize,
// RawModified, TypeFile) with \ TAB CR LF written as \\ \t \r \n, after a line of those names when
// `header` is set; paths: folder and name, one per line; json: an array of objects with those fields,
// RawSize and RawModified as numbers, strings valid UTF-8 (other bytes become U+FFFD).
// False when a write fails (errno tells why); what was written before stays written. Many rows are made
// by two threads when the machine has two processors or more (`threads` 0), or when `threads` is 2;
// 1 keeps to the calling thread. The text is the same either way.
bool writeResults(const ResultTable& table, OutputFormat format, bool header, int fd, int threads = 0);

}  // namespace tolvik::cli
