// The catalogue of databases: Databases.ini in the databases folder, loaded into the state's index
// list (the master copy) and search-selection list, and written back whole after every change.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_names.h"
#include "core/result.h"
#include "store/state.h"

namespace tolvik {

// The file's positional layout, the one description the catalogue, export and import share: the header
// line, "NumberDatabases:" + count, a blank line, then per database a block of 15 keyed lines (values
// from character 17 on) and a blank line.
inline constexpr size_t kCatalogueFirstBlockLine = 3;  // 0-based line of the first block
inline constexpr size_t kCatalogueBlockLines = 16;
inline constexpr size_t kCatalogueValues = 15;
inline constexpr size_t kCatalogueValueColumn = 16;  // 0-based start of a value

// Position of each value in a block of the current layout.
enum CatalogueLine : size_t {
    kActive,
    kNameDatabase,
    kInclude,
    kExclude,
    kTotalItems,
    kSizeDatabase,
    kTimeIndex,
    kLastUpdate,
    kScheduledDB,
    kEvery,
    kTimeEvery,
    kStartDate,
    kStartTime,
    kRealName,
    kId
};

using CatalogueBlockValues = std::array<std::string_view, kCatalogueValues>;

// One database block as found by its labels ("   NameDatabase:" …): the values present, by line of the
// block, and where it starts. The reader re-aligns at every block's labels, so a lost line costs one block.
struct CatalogueBlock {
    size_t firstLine = 0;  // 0-based line of its first labelled line
    std::array<std::optional<std::string_view>, kCatalogueValues> values;
};

// Which of the 15 labelled lines `line` is (its CatalogueLine), with its trimmed value; -1 for none.
int catalogueKeyOf(std::string_view line, std::string_view& value);
// The blocks of a catalogue's lines, in file order; lines that are neither labelled, blank nor the header's
// are listed in `strayLines` (0-based).
std::vector<CatalogueBlock> catalogueBlocks(const std::vector<std::string_view>& lines,
                                            std::vector<size_t>* strayLines);
// Every plain RealName that a catalogue text names, in any block, loadable or not.
std::vector<std::string> catalogueRealNames(std::string_view text);

// The value of one catalogue line: character 17 on, trimmed (empty for a shorter line).
std::string_view catalogueValue(std::string_view line);
// The three header lines for `count` databases.
void appendCatalogueHeader(std::string& out, size_t count);

// What a load found wrong with the file; the blocks that read are loaded all the same.
struct CatalogueLoadReport {
    std::vector<std::string> problems;  // one readable line per faulty block or header fault
    bool damaged() const { return !problems.empty(); }
};

// Saves the index list to vPathDB + "Databases.ini" (creating vPathDB, one level, when missing) and
// rebuilds the search-selection list keeping its ticks by database. A damaged file found by the last
// load, or a file that cannot be read as a catalogue now, is first kept beside it as
// "Databases.ini.damaged-YYYYMMDD-HHMMSS".
Status WriteDataBases(TolvikState& state);

// Keeps a catalogue file that the last load found damaged beside it as
// "Databases.ini.damaged-YYYYMMDD-HHMMSS" (its bytes as loaded) and forgets the damage; nothing to do when
// the load found none. WriteDataBases calls it first; so must anything that deletes the catalogue file.
Status keepDamagedCatalogue(TolvikState& state);

// Rebuilds both lists from the file. A missing file gives empty lists and no problem.
CatalogueLoadReport ReadDataBases(TolvikState& state);

// The values of a row that the catalogue stores (trimmed, as a load gives them back), as one text:
// equal texts mean the file holds the same row.
std::string catalogueStoredValues(const DatabaseEntry& e);

// The text WriteDataBases would write for the index list.
std::string catalogueText(const TolvikState& state);

// Appends the 16-line block of one database (its Active line from `active`; ScheduledDB "True" exactly
// when its ScheduledCode is "1"). The export writes its own catalogue from these.
void appendCatalogueBlock(std::string& out, const DatabaseEntry& e, bool active);

}  // namespace tolvik
