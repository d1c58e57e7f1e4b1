// Result rows written out as text: tsv, paths, json and csv, every row of a result table in its order,
// through one buffer, to a file descriptor or to a file that appears whole under its name or not at all.
#pragma once
#include <string>

#include "core/result.h"
#include "search/result_table.h"

namespace tolvik {

enum class ExportFormat { Tsv, Paths, Json, Csv, TsvArchives };

// tsv: one line of nine cells per row (Name, Folder, Extension, Size, Modified, Database, RawSize,
// RawModified, TypeFile) with \ TAB CR LF written as \\ \t \r \n, after a line of those names when
// `header` is set; TsvArchives: the same with a tenth cell InArchive, 1 for a member of an archive, else 0;
// paths: folder and name, one per line; json: an array of objects with those fields, RawSize and RawModified
// as numbers (and "InArchive": true for a member of an archive), strings valid UTF-8 (other bytes become
// U+FFFD); csv (RFC 4180): Name, Folder, Extension, Size (bytes), Modified (local seconds), Database, lines
// ended by CR LF, a cell holding a quote, comma, CR or LF put between quotes with its quotes doubled, other
// bytes unchanged, after a line of those names when `header` is set. False when a write fails (errno tells
// why); what was written before stays written. Many rows are made by two threads when the machine has two
// processors or more (`threads` 0), or when `threads` is 2; 1 keeps to the calling thread. The text is the
// same either way.
bool writeResultRows(const ResultTable& table, ExportFormat format, bool header, int fd, int threads = 0);

// The same text (with its header line) as the whole file at `path`: written to a temporary file in its
// folder and renamed into place, so that a failed write reports why and leaves no file behind.
Status exportResults(const ResultTable& table, ExportFormat format, const std::string& path, int threads = 0);

}  // namespace tolvik
