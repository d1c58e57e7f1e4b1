/*
 * Supplies one constant table of caption keys and English texts; an entry's position is also the
 * position of its text in every Captions object.
 */
#include "texts/english_set.h"

namespace tolvik {

const std::vector<CaptionDefault>& englishSet() {
    // The views point at string literals, so they stay valid for the whole run and can serve as
    // map keys.
    static const std::vector<CaptionDefault> set = {
        {"vCap1055", "Stop Index"},
        {"vCap1200", " Indexed: "},
        {"vCap1210", " Item: "},
        {"vCap1220", " Time: "},
        {"vCap1230", " Database: "},
        {"vCap4000", "Queued"},
        {"vCap4010", "Error: Different Disk"},
        {"vCap4020", "Error: Path not Found"},
        {"vCap4030", "Scheduled Completed"},
        {"vCap4040", "Completed"},
        {"vCap4050", "Working ..."},
        {"vCap4060", "Scheduled ..."},
        {"vCap4080", "Searching"},
        {"vCap4090", "Finish"},
        {"vCap4100", "Stopped"},
        {"vCap4110", "No"},
        {"vCap4120", "Yes"},
        {"vCap4140", "Ok"},
        {"vCap4180", "Please, Stop Index"},
        {"vCap4190", "Please, Stop Search"},
    };
    return set;
}

}  // namespace tolvik
