// The window's event loop while typing into a large selection: a timer-driven typist types 20 letters
// 30 ms apart into the query box of the real window (offscreen) whose ticked database holds a generated
// catalogue; each keystroke's wait is how late its timer fired plus how long the box's text change took
// to be handled, and a 1 ms probe timer gives the longest stretch the window's thread was busy. The
// reference, alternated in the same run: the same typing with search as you type off.
// Usage: window_typeahead_bench [--dir DIR] [--entries N] [--reps N]   (default 10,000,000 entries)
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_util.h"
#include "core/local_time.h"
#include "generated_share.h"
#include "index/database_files.h"
#include "index/index_run.h"
#include "store/catalogue.h"
#include "store/database_edit.h"
#include "store/state.h"
#include "views/results_model.h"
#include "views/results_view.h"
#include "views/run_controller.h"
#include "views/tolvik_main.h"
#include "views/typeahead_controller.h"

using namespace tolvik;

namespace {

const QString kText = QStringLiteral("holiday report draft");  // 20 letters
constexpr int kEveryMs = 30;

void runUntil(const std::function<bool()>& done, int limitMs = 600000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Typing {
    double longestWaitMs = 0;   // the longest keystroke wait
    double longestStallMs = 0;  // the longest the window's thread did not run the probe
    double lastResultsMs = -1;  // from the last keystroke to its rows in the list
    double handOverMs = 0;      // the longest hand-over of rows to the list
    int64_t found = 0;
};

Typing typeOnce(TTolvikMain& w) {
    w.findChild<QComboBox*>(QStringLiteral("ComboTypeYourSearch"))->setEditText(QString());
    runUntil([&] { return !w.typeahead().busy(); });
    Typing out;
    w.typeahead().takeLongestHandOverUs();
    QElapsedTimer clock;
    clock.start();
    double lastProbe = 0, lastKey = 0, lastShown = -1;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (lastProbe > 0) out.longestStallMs = std::max(out.longestStallMs, now - lastProbe - 1);
        lastProbe = now;
    });
    auto shown = QObject::connect(&w.typeahead(), &TypeaheadController::resultsShown,
                                  [&] { lastShown = clock.nsecsElapsed() / 1e6; });
    int typed = 0;
    QTimer typist;
    typist.setTimerType(Qt::PreciseTimer);
    const double start = clock.nsecsElapsed() / 1e6;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        const double due = start + (typed + 1) * kEveryMs;
        const double fired = clock.nsecsElapsed() / 1e6;
        ++typed;
        w.findChild<QComboBox*>(QStringLiteral("ComboTypeYourSearch"))->setEditText(kText.left(typed));
        const double handled = clock.nsecsElapsed() / 1e6;
        out.longestWaitMs = std::max(out.longestWaitMs, std::max(0.0, fired - due) + (handled - fired));
        lastKey = handled;
        if (typed == kText.size()) typist.stop();
    });
    probe.start(1);
    typist.start(kEveryMs);
    runUntil([&] { return typed == kText.size() && !w.typeahead().busy(); });
    QApplication::processEvents();
    probe.stop();
    QObject::disconnect(shown);
    if (lastShown >= lastKey) out.lastResultsMs = lastShown - lastKey;
    out.found = w.resultsView()->results()->rowCount();
    out.handOverMs = w.typeahead().takeLongestHandOverUs() / 1000.0;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/tolvik-typeahead-bench/";
    long entries = 10000000;
    int reps = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            dir = std::string(argv[++i]) + "/";
        else if (!std::strcmp(argv[i], "--entries") && i + 1 < argc)
            entries = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
            reps = std::atoi(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::mkdir(dir.c_str(), 0755);
    const std::string stem = entries % 1000000 == 0 ? "share" + std::to_string(entries / 1000000) + "m"
                                                    : "share" + std::to_string(entries);
    bench::ensureCatalogue(dir, stem, entries);

    // A program folder whose one database's files are the generated ones (hard links).
    const std::string home = dir + "window-" + stem + "/";
    if (::access((home + "Databases.ini").c_str(), F_OK) != 0 &&
        ::access((home + "databases").c_str(), F_OK) != 0) {
        ::mkdir(home.c_str(), 0755);
        ::mkdir((home + "tree").c_str(), 0755);
        if (FILE* fp = std::fopen((home + "tree/file").c_str(), "w")) std::fclose(fp);
        TolvikState s(home);
        DatabaseForm f = newDatabaseForm(nowLocalSeconds());
        f.title = "Share";
        f.includeText = home + "tree";
        int row = -1;
        if (Status st = newDatabase(s, f, {}, nowLocalSeconds(), true, row); !st) {
            std::fprintf(stderr, "cannot make the catalogue: %s\n", st.message.c_str());
            return 1;
        }
        IndexRun run(s);  // indexed once (a folder of one file), so that the selection lists it
        if (run.press() != IndexPress::Ran) return 1;
        const std::string base = s.vPathDB + s.indexList[0].entry.RealName;
        for (const char* ext : {".dbt", ".prt"}) {
            ::unlink((base + ext).c_str());
            if (::link((dir + stem + ext).c_str(), (base + ext).c_str()) != 0) {
                std::fprintf(stderr, "cannot link %s\n", (base + ext).c_str());
                return 1;
            }
        }
        if (Status st = WriteDataBases(s); !st) return 1;
    }
    TolvikState state(home);
    TTolvikMain w(state);
    w.startUp();
    w.show();
    bench::warm(dir + stem + ".dbt");
    QElapsedTimer load;
    load.start();
    w.findChild<QPushButton*>(QStringLiteral("BitBtnAllDB"))->click();
    runUntil([&] { return !w.typeahead().busy(); });
    std::printf("%s: loaded in %.0f ms on the worker; %.1f MB held\n", stem.c_str(), double(load.elapsed()),
                w.typeahead().loadedBytes() / 1e6);

    std::vector<double> onWait, offWait, onStall, offStall, ratios, results;
    for (int rep = -1; rep < reps; ++rep) {    // rep -1 warms up
        w.settings().searchAsYouType = false;  // the first keystroke drops the loaded form
        const Typing off = typeOnce(w);
        w.settings().searchAsYouType = true;
        w.findChild<QPushButton*>(QStringLiteral("BitBtnAllDB"))
            ->click();  // loaded again before the typing starts
        runUntil([&] { return !w.typeahead().busy(); });
        const Typing on = typeOnce(w);
        std::printf(
            "  %s: on: longest keystroke wait %.2f ms, longest stall %.2f ms, longest hand-over %.2f ms, "
            "last "
            "rows %.1f ms after the last key (%lld rows) | off: longest wait %.2f ms, stall %.2f ms\n",
            rep < 0 ? "warm-up" : "run", on.longestWaitMs, on.longestStallMs, on.handOverMs, on.lastResultsMs,
            static_cast<long long>(on.found), off.longestWaitMs, off.longestStallMs);
        if (rep < 0) continue;
        onWait.push_back(on.longestWaitMs);
        offWait.push_back(off.longestWaitMs);
        onStall.push_back(on.longestStallMs);
        offStall.push_back(off.longestStallMs);
        ratios.push_back(on.longestWaitMs / std::max(0.01, off.longestWaitMs));
        results.push_back(on.lastResultsMs);
    }
    std::printf(
        "%s, %d letters %d ms apart, medians of %d: longest keystroke wait %.2f ms with search as you type, "
        "%.2f ms without (ratio %.2f; goal: at most 16 ms); longest stall of the window's thread %.2f ms "
        "(without: %.2f ms); last rows %.1f ms after the last key\n",
        stem.c_str(), static_cast<int>(kText.size()), kEveryMs, reps, bench::median(onWait),
        bench::median(offWait), bench::median(ratios), bench::median(onStall), bench::median(offStall),
        bench::median(results));
    w.close();
    return 0;
}
