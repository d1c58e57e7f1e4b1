// The results list with a million rows: sorting by each column (against GNU sort on the same rows as
// text, alternated, medians), the time to paint a screenful at ten places in the list (against the same
// view painting one screenful of ready-made texts), and the memory the model and its view add per row
// beyond the result table.
// Usage: results_model_bench [--rows N] [--reps N]
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QStandardItemModel>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <unordered_map>

#include "bench_util.h"
#include "store/state.h"
#include "views/results_model.h"
#include "views/results_view.h"

using namespace tolvik;

namespace {

// The list holds both .jpg and .JPG, which sort -f treats as one key, so the extension column gets
// ties between different spellings; the empty string gives names without an extension.
const char* kExtensions[] = {".jpg", ".txt", ".pdf", ".mp3", ".c", ".h", ".png", "", ".docx", ".zip", ".JPG"};

// Takes the second number of statm, the resident pages, and scales it by the page size: 1000 pages
// of 4096 bytes give 4000 KiB. If the file can't be read the result is 0.
long residentKiB() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// `rows` entries in folders of about 50, three databases, names with repeats (so ties are common).
void fill(ResultsModel& model, int64_t rows, const std::string& tsvPath) {
    // The fixed seed gives the same rows on every run with the same row count, so timings of
    // separate runs can be compared.
    std::mt19937_64 rng(42);
    std::ofstream tsv(tsvPath);
    ResultsModel::Fill sink(model);
    sink.rowStatusChanged(0);
    const char* databases[] = {"Photos", "archive", "Home"};
    std::string folder, name;
    char sizeText[24], timeText[24];
    int64_t folderNo = 0;
    for (int64_t i = 0; i < rows; ++i) {
        // Rows 0 to 49 share one folder, rows 50 to 99 the next. The running number keeps the
        // paths distinct even when the random part repeats.
        if (i % 50 == 0)
            folder = "/media/disk/folder" + std::to_string(rng() % 100000) + "/sub" +
                     std::to_string(folderNo++) + "/";
        const char* ext = kExtensions[rng() % std::size(kExtensions)];
        const bool isFolder = rng() % 20 == 0;
        // Only 200,000 numbers and two spellings that differ in case are drawn, so a million rows
        // hold many names that are equal without regard to case.
        name = (rng() % 2 ? "File" : "file") + std::to_string(rng() % 200000) + (isFolder ? "" : ext);
        const int64_t size = static_cast<int64_t>(rng() % 100000000);
        const int64_t time = 1500000000 + static_cast<int64_t>(rng() % 300000000);
        FoundItem f;
        f.folder = folder;
        f.name = name;
        f.kind = isFolder ? 'f' : 'a';
        // to_chars writes no terminating zero, so the length comes from the end pointer it
        // returns. The buffer is overwritten by the next row; 24 characters hold the longest
        // 64-bit number.
        f.rawSize = {sizeText,
                     static_cast<size_t>(std::to_chars(sizeText, sizeText + 24, size).ptr - sizeText)};
        f.rawTime = {timeText,
                     static_cast<size_t>(std::to_chars(timeText, timeText + 24, time).ptr - timeText)};
        f.size = size;
        f.time = time;
        // The database changes every 1000 rows: 0 to 999 are Photos, 1000 to 1999 archive, 2000 to
        // 2999 Home, then Photos again.
        f.row = static_cast<size_t>((i / 1000) % 3);
        f.database = databases[f.row];
        sink.add(f);
        // In byte order the leading space puts folders before every extension, and the tildes put
        // names without an extension after all the others.
        const char* key = isFolder ? " Folder" : (*ext ? ext : ".~~~");
        tsv << name << '\t' << folder << '\t' << key << '\t' << size << '\t' << time << '\t' << f.database
            << '\n';
    }
    sink.finished({});
}

// True when rows equal under the column's order kept their order from before the sort.
bool stable(const ResultsModel& m, int column, const std::unordered_map<const char*, uint32_t>& before,
            bool descending) {
    const ResultTable& t = m.table();
    auto key = [&](size_t i) -> std::string {
        switch (column) {
            case 1:
                return std::string(t.name(i));
            case 2:
                return std::string(t.folder(i));
            case 3:
                return std::string(t.extensionKey(i));
            case 4:
                return std::to_string(t.sizeBytes(i));
            case 5:
                return std::to_string(t.modifiedSeconds(i));
            default:
                return std::string(t.database(i));
        }
    };
    // Checking neighbours is enough: after a sort equal rows stand together, and if each
    // neighbouring pair kept its order, so did the whole run.
    for (size_t i = 1; i < t.size(); ++i) {
        std::string a = key(i - 1), b = key(i);
        const bool equal = (column == 4 || column == 5) ? a == b : compareFoldedText(a, b) == 0;
        if (!equal) continue;
        // The address of a name's characters identifies its row, which relies on a sort reordering
        // rows without moving their texts. An address missing from the map makes at() throw.
        if (before.at(t.name(i - 1).data()) > before.at(t.name(i).data())) return false;
    }
    (void)descending;
    // The direction plays no part, because ties must keep their earlier order in a descending sort
    // too.
    return true;
}

// Maps each row's name address to its place before a sort, for stable() to look up. The map hashes
// the pointer and not the text, so equal names in different rows stay separate entries.
std::unordered_map<const char*, uint32_t> positions(const ResultTable& t) {
    std::unordered_map<const char*, uint32_t> m;
    m.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) m.emplace(t.name(i).data(), static_cast<uint32_t>(i));
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("LC_ALL", "C", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int64_t rows = 1000000;
    int reps = 3;
    // Options are read as pairs, so an unknown pair is skipped and a flag without a value at the
    // end is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows")) rows = std::atoll(argv[i + 1]);
        if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
    }
    QApplication app(argc, argv);
    char tmpl[] = "/tmp/results_bench_XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    TolvikState state(dir + "/", true);
    ResultsView view(state);
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();

    // Memory: what the model and view hold beyond the table, with every row laid out in the view.
    const std::string tsv = dir + "/rows.tsv";
    // Read after the empty window has been shown and its events handled, so that start-up memory
    // is not charged to the rows.
    const long rss0 = residentKiB();
    fill(*view.results(), rows, tsv);
    view.scrollToBottom();
    QCoreApplication::processEvents();
    view.grab();
    const long rss1 = residentKiB();
    const double tableBytes = static_cast<double>(view.results()->table().bytes());
    // Growth of 200,000 KiB is 204,800,000 bytes; less a table of 150,000,000 bytes, over a
    // million rows, that leaves 54.8 bytes per row.
    const double beyond = (static_cast<double>(rss1 - rss0) * 1024 - tableBytes) / static_cast<double>(rows);
    std::printf(
        "rows %lld: table %.1f bytes/row; model and view beyond the table %.1f bytes/row "
        "(model itself keeps nothing per row)\n",
        static_cast<long long>(rows), tableBytes / rows, beyond);

    // Sorting, each column ascending then descending, against GNU sort on the same rows.
    const char* names[] = {"", "Name", "Folder", "Extension", "Size", "Modified", "Database"};
    // Indexed by model column, matching the field order fill() writes. The n keys compare as
    // numbers and so do not take the global -f.
    const char* keys[] = {"", "-k1,1", "-k2,2", "-k3,3", "-k4,4n", "-k5,5n", "-k6,6"};
    const std::string out = dir + "/sorted.tsv";
    bench::warm(tsv);
    bench::timeCommand({"sort", "-s", "-f", "-t", "\t", "-k1,1", tsv}, out);  // warm-up
    std::printf("%-10s %10s %10s %10s %7s %7s\n", "column", "asc ms", "desc ms", "sort ms", "ratio",
                "stable");
    bool allUnder = true, allStable = true;
    for (int c = 1; c <= 6; ++c) {
        std::vector<double> asc, desc, ref;
        bool ok = true;
        for (int r = 0; r < reps; ++r) {
            for (bool descending : {false, true}) {
                // Taken anew before every sort and outside the timing, since each sort starts from
                // the order the previous one left.
                const auto before = positions(view.results()->table());
                const double t0 = bench::nowSeconds();
                view.results()->sort(c, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
                QCoreApplication::processEvents();  // the view's layout of the new order
                (descending ? desc : asc).push_back(bench::nowSeconds() - t0);
                if (r == 0) ok = ok && stable(*view.results(), c, before, descending);
            }
            std::vector<std::string> cmd = {"sort", "-s", "-f", "-t", "\t", keys[c], tsv};
            ref.push_back(bench::timeCommand(cmd, out));
        }
        const double a = bench::median(asc) * 1000, d = bench::median(desc) * 1000,
                     s = bench::median(ref) * 1000;
        // The ratio uses the slower direction: 400 ms up and 500 ms down against 1000 ms for sort
        // gives 0.500.
        std::printf("%-10s %10.1f %10.1f %10.1f %7.3f %7s\n", names[c], a, d, s, std::max(a, d) / s,
                    ok ? "yes" : "NO");
        allUnder = allUnder && a < 1000 && d < 1000;
        allStable = allStable && ok;
    }

    // Painting a screenful at ten places, against the same view over one screenful of ready texts.
    QStandardItemModel ready(0, kColumnCount);
    ResultsView reference(state);
    reference.resize(1280, 800);
    reference.show();
    // The lower bound of 1 guards the division when the view has no usable row height. The added
    // row covers one cut off at the bottom: 760 pixels at 24 each give 31 + 1.
    const int perScreen = view.viewport()->height() / std::max(1, view.sizeHintForRow(0)) + 1;
    for (int r = 0; r < perScreen; ++r) {
        QList<QStandardItem*> items;
        for (int c = 0; c < kColumnCount; ++c)
            items.push_back(new QStandardItem(view.results()->cellText(static_cast<int>(rows / 2) + r, c)));
        ready.appendRow(items);
    }
    reference.setModel(&ready);
    for (int c = 7; c < kColumnCount; ++c) reference.setColumnHidden(c, true);
    QCoreApplication::processEvents();
    std::vector<double> ours, theirs;
    std::printf("%-10s %10s %10s %7s\n", "place", "ours ms", "ready ms", "ratio");
    for (int p = 0; p < 10; ++p) {
        // Spreads the places from the first row to the last: for a million rows 0, 111111, 222222
        // and so on to 999999.
        const int row = static_cast<int>((rows - 1) * p / 9);
        view.scrollTo(view.results()->index(row, 1), QAbstractItemView::PositionAtTop);
        // Handles the scrolling before the clock starts, so the timed grabs measure painting
        // alone.
        QCoreApplication::processEvents();
        std::vector<double> a, b;
        for (int r = 0; r < 5; ++r) {
            double t0 = bench::nowSeconds();
            view.viewport()->grab();
            a.push_back(bench::nowSeconds() - t0);
            t0 = bench::nowSeconds();
            reference.viewport()->grab();
            b.push_back(bench::nowSeconds() - t0);
        }
        ours.push_back(bench::median(a));
        theirs.push_back(bench::median(b));
        std::printf("%-10d %10.2f %10.2f %7.2f\n", row, ours.back() * 1000, theirs.back() * 1000,
                    ours.back() / theirs.back());
    }
    std::printf("paint median: ours %.2f ms, ready texts %.2f ms, ratio %.2f (%d rows per screen)\n",
                bench::median(ours) * 1000, bench::median(theirs) * 1000,
                bench::median(ours) / bench::median(theirs), perScreen);
    std::printf("every sort under 1 s: %s; every sort stable: %s\n", allUnder ? "yes" : "NO",
                allStable ? "yes" : "NO");
    std::remove(tsv.c_str());
    std::remove(out.c_str());
    // Only the sorting decides the exit status; the memory and paint figures are just printed.
    return allUnder && allStable ? 0 : 1;
}
