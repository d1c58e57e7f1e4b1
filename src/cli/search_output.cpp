/*
 * Maps the command line's format names to the formats of the shared result writer and passes the
 * rows on to it.
 */
#include "cli/search_output.h"

#include "search/result_export.h"

namespace tolvik::cli {

// Names must match exactly; any other returns false and leaves `format` untouched.
bool parseOutputFormat(std::string_view name, OutputFormat& format) {
    if (name == "tsv")
        format = OutputFormat::Tsv;
    else if (name == "paths")
        format = OutputFormat::Paths;
    else if (name == "json")
        format = OutputFormat::Json;
    else
        return false;
    return true;
}

bool writeResults(const ResultTable& table, OutputFormat format, bool header, int fd, int threads) {
    // Json is the remaining case, so a new OutputFormat needs its own branch here.
    const ExportFormat as = format == OutputFormat::Tsv     ? ExportFormat::Tsv
                            : format == OutputFormat::Paths ? ExportFormat::Paths
                                                            : ExportFormat::Json;
    return writeResultRows(table, as, header, fd, threads);
}

}  // namespace tolvik::cli
