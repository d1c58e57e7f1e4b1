// The catalogue reader: the input is Databases.ini. What loads must be written back and load again to
// the same rows (a block's number follows its position; a ScheduledDB that is neither True nor False
// is stored as False).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "store/catalogue.h"
#include "store/state.h"

using namespace tolvik;

namespace {

bool sameRow(const IndexRow& a, const IndexRow& b) {
    const DatabaseEntry &x = a.entry, &y = b.entry;
    const bool scheduleKnown = !x.ScheduledCode.empty();
    return a.ticked == b.ticked && x.Status == y.Status && x.Name == y.Name &&
           x.IncludeShown == y.IncludeShown && x.ExcludeShown == y.ExcludeShown &&
           x.ItemsShown == y.ItemsShown && x.SizeShown == y.SizeShown && x.TimeIndex == y.TimeIndex &&
           x.LastUpdateShown == y.LastUpdateShown &&
           (!scheduleKnown || (x.ScheduledShown == y.ScheduledShown && x.ScheduledCode == y.ScheduledCode)) &&
           x.Every == y.Every && x.TimeEvery == y.TimeEvery && x.StartDate == y.StartDate &&
           x.StartTime == y.StartTime && x.RealName == y.RealName && x.SizeBytes == y.SizeBytes &&
           x.Include == y.Include && x.Exclude == y.Exclude && x.LastUpdate == y.LastUpdate &&
           x.DiskId == y.DiskId && x.Items == y.Items && x.StatusCode == y.StatusCode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string home = fuzz::freshFolder("catalogue");
    TolvikState state(home);
    fuzz::writeFile(state.vPathDB + kCatalogueFileName,
                    std::string_view(reinterpret_cast<const char*>(data), size));
    ReadDataBases(state);
    const std::vector<IndexRow> first = state.indexList;
    if (!WriteDataBases(state)) return 0;  // refused with a message: nothing to compare

    TolvikState again(home, false);
    CatalogueLoadReport report = ReadDataBases(again);
    if (report.damaged()) fuzz::fail("a written catalogue reads as damaged");
    if (again.indexList.size() != first.size()) fuzz::fail("the second read gives another number of rows");
    for (size_t i = 0; i < first.size(); ++i)
        if (!sameRow(first[i], again.indexList[i])) fuzz::fail("a row changed in the write and second read");
    return 0;
}
