// Named caption keys for the texts the core itself writes into rows, panels and logs, and the named
// status codes of the database lists. Every key here is in the built-in English set (a test checks it).
#pragma once
#include <string_view>

namespace tolvik {

// Status codes kept beside each database row's status text; the code decides the text.
namespace status {
inline constexpr std::string_view kQueued = "01";              // ticked and waiting
inline constexpr std::string_view kSearching = "02";           // the search reads this database now
inline constexpr std::string_view kStopped = "03";             // the search was stopped in this database
inline constexpr std::string_view kFinished = "04";            // the search read this database to its end
inline constexpr std::string_view kDifferentDisk = "05";       // (kept for stored rows; not set any more)
inline constexpr std::string_view kPathNotFound = "06";        // an include folder or a database file is gone
inline constexpr std::string_view kScheduledCompleted = "07";  // a scheduled run indexed it
inline constexpr std::string_view kCompleted = "08";           // a run started by hand indexed it
inline constexpr std::string_view kWorking = "09";             // a run started by hand indexes it now
inline constexpr std::string_view kScheduledWorking = "10";    // a scheduled run indexes it now
inline constexpr std::string_view kWriteError = "21";  // its files could not be written; the old ones stay
}  // namespace status

namespace caption {
// Status texts, one per status code above.
inline constexpr std::string_view kQueued = "vCap4000";
inline constexpr std::string_view kSearching = "vCap4080";
inline constexpr std::string_view kStopped = "vCap4100";
inline constexpr std::string_view kFinished = "vCap4090";
inline constexpr std::string_view kDifferentDisk = "vCap4010";
inline constexpr std::string_view kPathNotFound = "vCap4020";
inline constexpr std::string_view kScheduledCompleted = "vCap4030";
inline constexpr std::string_view kCompleted = "vCap4040";
inline constexpr std::string_view kWorking = "vCap4050";
inline constexpr std::string_view kScheduledWorking = "vCap4060";
inline constexpr std::string_view kWriteError = "vCap4025";

// "Yes" / "No" of the Scheduled column (and the buttons of the window's questions).
inline constexpr std::string_view kScheduledYes = "vCap4120";
inline constexpr std::string_view kScheduledNo = "vCap4110";

// Idle captions of the index panels (each followed by its value while a run is active).
inline constexpr std::string_view kPanelIndexed = "vCap1200";
inline constexpr std::string_view kPanelItem = "vCap1210";
inline constexpr std::string_view kPanelTime = "vCap1220";
inline constexpr std::string_view kPanelDatabase = "vCap1230";

// Notices.
inline constexpr std::string_view kStopIndexTitle = "vCap1055";
inline constexpr std::string_view kPleaseStopIndex = "vCap4180";
inline constexpr std::string_view kStopSearchTitle = "vCap0105";
inline constexpr std::string_view kPleaseStopSearch = "vCap4190";

// Kind column of a folder in the results list.
inline constexpr std::string_view kFolder = "vCap4070";

// Import and export log lines.
inline constexpr std::string_view kSelectDatabaseToImport = "vCap4310";
inline constexpr std::string_view kBeginDecompress = "vCap4320";
inline constexpr std::string_view kEndDecompress = "vCap4330";
inline constexpr std::string_view kReadDatabases = "vCap4340";
inline constexpr std::string_view kConvertPrtToUtf8 = "vCap4350";
inline constexpr std::string_view kConvertDbtToUtf8 = "vCap4360";
inline constexpr std::string_view kConvertPrtV5 = "vCap4370";
inline constexpr std::string_view kConvertDbtV5 = "vCap4380";
inline constexpr std::string_view kDatabasesPrt = "vCap4390";
inline constexpr std::string_view kDatabasesDbt = "vCap4410";
inline constexpr std::string_view kEnding = "vCap4420";
inline constexpr std::string_view kUpdateDatabases = "vCap4430";
inline constexpr std::string_view kSuccessful = "vCap4440";
inline constexpr std::string_view kCompressDatabases = "vCap4450";
inline constexpr std::string_view kSelectDatabasesToExport = "vCap4460";
inline constexpr std::string_view kFindCopies = "vCap0760";
inline constexpr std::string_view kNotConnected = "vCap0770";
inline constexpr std::string_view kIndexOnConnect = "vCap3035";
// The question before a run started by hand empties a database whose folders hold nothing now.
inline constexpr std::string_view kConfirmEmptyIndex = "vCap1057";
// What went wrong in an import or an export, in the log ("%1", "%2", "%3": the values).
inline constexpr std::string_view kImportFinishedWithErrors = "vCap8510";
inline constexpr std::string_view kImportRefusedCount = "vCap8511";
inline constexpr std::string_view kImportItemCount = "vCap8512";
inline constexpr std::string_view kImportSize = "vCap8513";
inline constexpr std::string_view kImportLastUpdate = "vCap8514";
inline constexpr std::string_view kImportRenamed = "vCap8515";
inline constexpr std::string_view kImportLeftOutPresent = "vCap8516";
inline constexpr std::string_view kImportLeftOutOrphan = "vCap8517";
inline constexpr std::string_view kImportLeftOutNotDatabase = "vCap8518";
inline constexpr std::string_view kImportWithoutSideFile = "vCap8519";
inline constexpr std::string_view kImportLongLines = "vCap8520";
inline constexpr std::string_view kImportRemovedLeftovers = "vCap8521";
inline constexpr std::string_view kExportIntoScratch = "vCap8522";
inline constexpr std::string_view kExportLineBreak = "vCap8523";
// The database dialogs' box for listing archive members, and the mark of a member among the results.
inline constexpr std::string_view kListArchives = "vCap3036";
inline constexpr std::string_view kInsideArchive = "vCap0790";
// The index panel while the files are read for their fingerprints: "<caption>1.2 GB / 2.0 GB".
inline constexpr std::string_view kFingerprintBytes = "vCap7923";
}  // namespace caption

}  // namespace tolvik
