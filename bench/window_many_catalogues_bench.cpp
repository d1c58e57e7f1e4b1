// The window with thousands of catalogues (the program folders many_catalogues_bench makes):
// - start to window shown, and Enter in the query box to the "Found" panel, by window_start_search_bench
//   run as a process of its own for the folder of 5,000 catalogues and the one of 5, alternated, medians of
//   the ratios;
// - in this process, the window on 5,000 catalogues: every sortable column of both database lists sorted
//   both ways, and All, None and Invert under the search selection, each timed (the longest of each kind is
//   the pause a user would see; 16 ms is one frame).
// Usage: window_many_catalogues_bench [--dir DIR] [--reps N] [--many N] [--few N]
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "store/database_lists.h"
#include "store/state.h"
#include "views/database_list_models.h"
#include "views/tolvik_main.h"

using namespace tolvik;

namespace {

// Runs `program HOME report` with its output in a file; gives its two figures (ms): shown, found.
bool startAndSearch(const std::string& program, const std::string& home, double& shown, double& found) {
    const std::string out = home + "window-start.out";
    if (bench::timeCommand({program, home, "report"}, out) < 0) return false;
    FILE* fp = std::fopen(out.c_str(), "r");
    if (!fp) return false;
    const bool ok = std::fscanf(fp, "%lf %lf", &shown, &found) == 2;
    std::fclose(fp);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/tolvik-many-catalogues/";
    int reps = 5;
    long many = 5000, few = 5, total = 10000000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--dir")) dir = std::string(argv[++i]) + "/";
        if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--many")) many = std::atol(argv[++i]);
        if (!std::strcmp(argv[i], "--few")) few = std::atol(argv[++i]);
        if (!std::strcmp(argv[i], "--total")) total = std::atol(argv[++i]);
    }
    auto home = [&](long n) {
        return dir + "home-" + std::to_string(n) + "x" + std::to_string(total / n) + "/";
    };
    const std::string self = argv[0];
    const std::string starter = self.substr(0, self.rfind('/') + 1) + "window_start_search_bench";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    std::vector<double> shownRatios, foundRatios, shownMany, shownFew, foundMany, foundFew;
    for (int r = -1; r < reps; ++r) {  // -1 warms up
        double sm = 0, fm = 0, sf = 0, ff = 0;
        const bool manyFirst = r % 2 == 0;
        bool ok = true;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == manyFirst)
                ok = ok && startAndSearch(starter, home(many), sm, fm);
            else
                ok = ok && startAndSearch(starter, home(few), sf, ff);
        }
        if (!ok) {
            std::fprintf(stderr, "cannot run %s (make the folders with many_catalogues_bench first)\n",
                         starter.c_str());
            return 1;
        }
        if (r < 0) continue;
        shownMany.push_back(sm);
        shownFew.push_back(sf);
        foundMany.push_back(fm);
        foundFew.push_back(ff);
        shownRatios.push_back(sm / sf);
        foundRatios.push_back(fm / ff);
    }
    std::printf(
        "start to window: %ld catalogues %.0f ms, %ld catalogues %.0f ms, ratio %.2f (goal: at most 1.2)\n",
        many, bench::median(shownMany), few, bench::median(shownFew), bench::median(shownRatios));
    std::printf("Enter \"report\" to Found: %ld catalogues %.0f ms, %ld catalogues %.0f ms, ratio %.2f\n",
                many, bench::median(foundMany), few, bench::median(foundFew), bench::median(foundRatios));
    std::fflush(stdout);

    QApplication app(argc, argv);
    TolvikState state(home(many));
    TTolvikMain w(state);
    w.startUp();
    w.show();
    QApplication::processEvents();
    auto timeMs = [](const std::function<void()>& fn) {
        const double t0 = bench::nowSeconds();
        fn();
        QApplication::processEvents();  // the views take the change in
        return (bench::nowSeconds() - t0) * 1e3;
    };
    struct List {
        const char* name;
        DatabaseListModel* model;
        std::vector<int> columns;
    } lists[] = {
        {"index list", w.indexModel(), {2, 3, 4, 5, 6, 7, 8, 9, 10, 20}},
        {"search selection", w.searchModel(), {1, 2, 3}},
    };
    for (const List& l : lists) {
        double longest = 0;
        std::vector<double> all;
        for (int rep = 0; rep < reps; ++rep)
            for (int c : l.columns)
                for (bool ascending : {true, false}) {
                    all.push_back(timeMs([&] { l.model->sortRows(c, ascending); }));
                    longest = std::max(longest, all.back());
                }
        std::printf(
            "%s, %d rows: sort by a column (%zu columns, both ways) median %.2f ms, longest %.2f ms\n",
            l.name, l.model->rowCount(), l.columns.size(), bench::median(all), longest);
    }
    for (const char* button : {"BitBtnAllDB", "BitBtnNoneDB", "BitBtnInverDB"}) {
        std::vector<double> t;
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
        for (int rep = 0; rep < reps; ++rep) t.push_back(timeMs([&] { b->click(); }));
        std::printf("%s on %d rows: median %.2f ms\n", button, w.searchModel()->rowCount(), bench::median(t));
    }
    w.close();
    return 0;
}
